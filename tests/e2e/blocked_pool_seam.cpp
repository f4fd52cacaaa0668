// Loaded into the real executable by LD_PRELOAD: the announcement's
// registration with the DNS-SD daemon never returns, as with a daemon that
// stopped answering. The call opens the FIFO named by
// ZELVORA_TEST_BLOCKING_FIFO and reads from it; the test holds the FIFO's
// other end open and never writes, so the pool thread that made the call
// stays blocked in read(), as a reader of a file on a stalled volume does.
#include <cstdlib>
#include <dns_sd.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" DNSServiceErrorType DNSSD_API DNSServiceRegister(DNSServiceRef*, DNSServiceFlags,
                                                            uint32_t, const char*, const char*,
                                                            const char*, const char*, uint16_t,
                                                            uint16_t, const void*,
                                                            DNSServiceRegisterReply, void*)
{
    const char* fifo = std::getenv("ZELVORA_TEST_BLOCKING_FIFO");
    if (fifo) {
        const int fd = ::open(fifo, O_RDONLY);
        if (fd >= 0) {
            char byte = 0;
            while (::read(fd, &byte, 1) > 0) {
            }
            ::close(fd);
        }
    }
    return kDNSServiceErr_Unknown;
}
