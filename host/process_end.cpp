#include "process_end.h"

#include "scratch_settings.h"

#include <cstdio>
#include <unistd.h>

ProcessEnd::~ProcessEnd()
{
    removeScratchSettings();
    std::fflush(nullptr);
    // _exit rather than quick_exit: it is POSIX, and so there on macOS too.
    // The threads still blocked end with the process.
    ::_exit(_status);
}
