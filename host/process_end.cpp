#include "process_end.h"

#include "scratch_settings.h"

#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZELVORA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVORA_LEAK_CHECK 1
#endif
#endif
#ifdef ZELVORA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

ProcessEnd::~ProcessEnd()
{
    removeScratchSettings();
#ifdef ZELVORA_LEAK_CHECK
    // _exit skips the sanitizer's check at exit: run it here, over what is
    // still reachable now.
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    // _exit rather than quick_exit: it is POSIX, and so there on macOS too.
    // The threads still blocked end with the process.
    ::_exit(_status);
}
