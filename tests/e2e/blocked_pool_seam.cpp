// Loaded into the real executable by LD_PRELOAD: as the application object
// is made, one thread of Qt's global pool opens the FIFO named by
// ZELVORA_TEST_BLOCKING_FIFO and reads from it. The test holds the FIFO's
// other end open and never writes, so the thread stays blocked in read(), as
// a reader of a file on a stalled volume does.
#include <QCoreApplication>
#include <QThreadPool>
#include <fcntl.h>
#include <unistd.h>

namespace {

void blockOnePoolThread()
{
    const QByteArray fifo = qgetenv("ZELVORA_TEST_BLOCKING_FIFO");
    if (fifo.isEmpty())
        return;
    QThreadPool::globalInstance()->start([fifo] {
        const int fd = ::open(fifo.constData(), O_RDONLY);
        if (fd < 0)
            return;
        char byte = 0;
        while (::read(fd, &byte, 1) > 0) {
        }
        ::close(fd);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(blockOnePoolThread)
