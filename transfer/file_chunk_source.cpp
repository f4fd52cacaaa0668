#include "file_chunk_source.h"

#include "failures.h"

#include <QFile>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <fcntl.h>
#include <qcoro/qcorofuture.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

// A plain descriptor rather than a QFile: a read still running on the pool
// keeps its own reference, so the last release (and the close) may happen
// on a pool thread, which a QObject must not see.
struct FileChunkSource::Handle {
    explicit Handle(int descriptor) : fd(descriptor) {}
    ~Handle() { ::close(fd); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    const int fd;
};

// The answer to the one read() in flight: settled by the pool job or by
// cancel(), whichever comes first.
struct FileChunkSource::Pending {
    QPromise<Outcome> promise;
};

namespace {

QString systemError(int error)
{
    return qt_error_string(error);
}

} // namespace

static FileChunkSource::Outcome readChunk(std::shared_ptr<FileChunkSource::Handle> handle,
                                          qint64 chunk, QByteArray& buffer);

std::shared_ptr<FileChunkSource> FileChunkSource::open(const QString& path, qint64 chunk)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    // O_NONBLOCK: should the path have become a FIFO since its length was
    // taken, the open must not hang the event loop; it is refused below as
    // no regular file, and on a regular file the flag changes nothing.
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw IoError(systemError(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        throw IoError(S_ISDIR(info.st_mode) ? systemError(EISDIR) : systemError(error));
    }
    // A regular file after all: reads may block again, on the pool.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::shared_ptr<FileChunkSource>(
        new FileChunkSource(std::make_shared<Handle>(fd), chunk > 0 ? chunk : chunkBytes));
}

QCoro::Task<qint64> FileChunkSource::length(const QString& path)
{
    struct Answer {
        qint64 length = -1;
        int error = 0;
    };
    const Answer answer = co_await QtConcurrent::run(
        [](QByteArray name) {
            struct stat info {};
            if (::stat(name.constData(), &info) != 0)
                return Answer{-1, errno};
            if (!S_ISREG(info.st_mode))
                return Answer{-1, S_ISDIR(info.st_mode) ? EISDIR : EINVAL};
            return Answer{qint64(info.st_size), 0};
        },
        QFile::encodeName(path));
    if (answer.length < 0)
        throw IoError(systemError(answer.error));
    co_return answer.length;
}

FileChunkSource::FileChunkSource(std::shared_ptr<Handle> handle, qint64 chunk)
    : _handle(std::move(handle)), _chunk(chunk), _opened(_handle)
{
}

FileChunkSource::~FileChunkSource() = default;

// Runs on the pool. Fills a whole chunk unless the end comes first, so that
// chunk boundaries do not depend on how the kernel splits reads.
static FileChunkSource::Outcome readChunk(std::shared_ptr<FileChunkSource::Handle> handle,
                                          qint64 chunk, QByteArray& buffer)
{
    FileChunkSource::Outcome outcome;
    // Reused only when nobody else holds it any more; the reference count
    // is atomic, and holding the only reference, no one can take another.
    if (buffer.isDetached() && buffer.capacity() >= chunk)
        buffer.resize(chunk);
    else
        buffer = QByteArray(chunk, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got =
            ::read(handle->fd, buffer.data() + filled, size_t(buffer.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            outcome.error = systemError(errno);
            return outcome;
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled == 0) {
        outcome.end = true;
        return outcome;
    }
    buffer.truncate(filled);
    outcome.bytes = std::move(buffer);
    return outcome;
}

QCoro::Task<std::optional<QByteArray>> FileChunkSource::read()
{
    if (_cancelled || _ended)
        co_return std::nullopt;
    if (_pending || _job.isRunning())
        throw std::logic_error("FileChunkSource::read: a read is already in flight");

    auto pending = std::make_shared<Pending>();
    pending->promise.start();
    _pending = pending;
    _turn = 1 - _turn;
    // Moved into the job, so that it holds the buffer's only reference; the
    // job object (and with it the handle) is gone before its result is out.
    _job = QtConcurrent::run(
        QThreadPool::globalInstance(),
        [handle = _handle, chunk = _chunk, buffer = std::move(_buffers[_turn])]() mutable {
            return readChunk(std::move(handle), chunk, buffer);
        });
    // The watcher belongs to _context: should the source go while the job
    // runs, the job finishes on its own and nothing here is called.
    auto* watcher = new QFutureWatcher<Outcome>(&_context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &_context, [this, watcher] {
        watcher->deleteLater();
        settle(watcher->future().result());
    });
    watcher->setFuture(_job);

    const QFuture<Outcome> answer = pending->promise.future();
    Outcome outcome = co_await answer;
    if (!outcome.error.isEmpty())
        throw IoError(outcome.error);
    if (outcome.end)
        co_return std::nullopt;
    co_return std::move(outcome.bytes);
}

void FileChunkSource::settle(Outcome outcome)
{
    if (!outcome.bytes.isEmpty())
        _buffers[_turn] = outcome.bytes;
    if (outcome.end || !outcome.error.isEmpty()) {
        _ended = true;
        _handle.reset();
    }
    if (auto pending = std::move(_pending)) {
        pending->promise.addResult(std::move(outcome));
        pending->promise.finish();
    }
}

void FileChunkSource::cancel()
{
    if (_cancelled)
        return;
    _cancelled = true;
    // A job still on the pool holds its own reference and closes the file
    // when it returns; otherwise this closes it now.
    _handle.reset();
    settle(Outcome{{}, {}, true});
}

QCoro::Task<> FileChunkSource::finished()
{
    if (_job.isRunning())
        co_await qCoro(_job).waitForFinished();
}

bool FileChunkSource::isOpen() const
{
    return !_opened.expired();
}
