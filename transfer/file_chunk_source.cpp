#include "file_chunk_source.h"

#include "blocking_pool.h"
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

namespace {

// What the file was when it was opened. A file rewritten in place keeps its
// descriptor readable, so only this tells that the bytes handed out so far
// and the ones still to come may belong to different versions of it.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    explicit Identity(const struct stat& info)
        : device(info.st_dev), inode(info.st_ino), size(info.st_size)
    {
#ifdef __APPLE__
        modified = info.st_mtimespec;
        changed = info.st_ctimespec;
#else
        modified = info.st_mtim;
        changed = info.st_ctim;
#endif
    }
};

bool operator==(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Why the file is no longer the one opened, or an empty text if it still is.
QString changeOf(const Identity& opened, const Identity& now)
{
    if (opened.device != now.device || opened.inode != now.inode)
        return QStringLiteral("O arquivo foi substituído durante o envio.");
    if (opened.size != now.size)
        return QStringLiteral("O tamanho do arquivo mudou durante o envio.");
    if (!(opened.modified == now.modified) || !(opened.changed == now.changed))
        return QStringLiteral("O arquivo foi modificado durante o envio.");
    return {};
}

} // namespace

// A plain descriptor rather than a QFile: a job still running on the pool
// keeps its own reference, so the last release (and the close) may happen
// on a pool thread, which a QObject must not see.
struct FileChunkSource::Handle {
    Handle(int descriptor, const struct stat& info) : fd(descriptor), identity(info) {}
    ~Handle() { ::close(fd); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    const int fd;
    const Identity identity;
};

// The answer to the one read() that waits: settled by the pool job or by
// cancel(), whichever comes first.
struct FileChunkSource::Pending {
    QPromise<Outcome> promise;
};

namespace {

QString systemError(int error)
{
    return qt_error_string(error);
}

// Runs on the pool.
std::shared_ptr<FileChunkSource::Handle> openFile(const QByteArray& name, QString& error)
{
    int fd = -1;
    // O_NONBLOCK: should the path have become a FIFO since its length was
    // taken, the open must not hang; it is refused below as no regular
    // file, and on a regular file the flag changes nothing.
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = systemError(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = systemError(errno);
        ::close(fd);
        return nullptr;
    }
    auto handle = std::make_shared<FileChunkSource::Handle>(fd, info);
    if (!S_ISREG(info.st_mode)) {
        error = systemError(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        return nullptr;
    }
    // A regular file after all: reads may block again, here on the pool.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return handle;
}

// Runs on the pool. Fills a whole chunk unless the end comes first, so that
// chunk boundaries do not depend on how the kernel splits reads.
void readChunk(const FileChunkSource::Handle& handle, qint64 chunk, QByteArray& buffer,
               FileChunkSource::Outcome& outcome)
{
    // The job holds the buffer's only reference (see _startJob).
    buffer.resize(chunk);
    qint64 filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got =
            ::read(handle.fd, buffer.data() + filled, size_t(buffer.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            outcome.error = systemError(errno);
            return;
        }
        if (got == 0)
            break;
        filled += got;
    }
    // Checked after the read: a change that came before or during it shows
    // now, so every chunk handed out was read whole from the file as it was
    // opened, and a body that mixes two versions never reaches the phone.
    // The end of the file is checked too: it may be a truncation.
    struct stat info {};
    if (::fstat(handle.fd, &info) != 0) {
        outcome.error = systemError(errno);
        return;
    }
    if (QString change = changeOf(handle.identity, Identity(info)); !change.isEmpty()) {
        outcome.error = std::move(change);
        return;
    }
    if (filled == 0) {
        outcome.end = true;
        return;
    }
    buffer.truncate(filled);
    outcome.bytes = std::move(buffer);
}

} // namespace

std::shared_ptr<FileChunkSource> FileChunkSource::open(const QString& path, qint64 chunk)
{
    return openNative(QFile::encodeName(path), chunk);
}

std::shared_ptr<FileChunkSource> FileChunkSource::openNative(QByteArray nativePath, qint64 chunk)
{
    return std::shared_ptr<FileChunkSource>(
        new FileChunkSource(std::move(nativePath), chunk > 0 ? chunk : chunkBytes));
}

QCoro::Task<qint64> FileChunkSource::length(const QString& path)
{
    return lengthNative(QFile::encodeName(path));
}

QCoro::Task<qint64> FileChunkSource::lengthNative(QByteArray nativePath)
{
    struct Answer {
        qint64 length = -1;
        int error = 0;
    };
    const Answer answer = co_await QtConcurrent::run(
        &blockingPool(),
        [](QByteArray name) {
            struct stat info {};
            if (::stat(name.constData(), &info) != 0)
                return Answer{-1, errno};
            if (!S_ISREG(info.st_mode))
                return Answer{-1, S_ISDIR(info.st_mode) ? EISDIR : EINVAL};
            return Answer{qint64(info.st_size), 0};
        },
        nativePath);
    if (answer.length < 0)
        throw IoError(systemError(answer.error));
    co_return answer.length;
}

FileChunkSource::FileChunkSource(QByteArray path, qint64 chunk)
    : _path(std::move(path)), _chunk(chunk)
{
}

FileChunkSource::~FileChunkSource() = default;

void FileChunkSource::_startJob()
{
    _inFlight = true;
    _idle = std::make_shared<QPromise<void>>();
    _idle->start();
    _turn = 1 - _turn;
    // Reused only when nobody else holds it any more (the socket may still
    // share the chunk sent from it); otherwise a fresh one, allocated here
    // on the event loop's thread: a pool thread would take it from an
    // allocator arena of its own, and over many chunks the arenas of the
    // pool's threads would all keep freed chunks, raising the memory held.
    QByteArray& buffer = _buffers[_turn];
    if (!buffer.isDetached() || buffer.capacity() < _chunk)
        buffer = QByteArray(_chunk, Qt::Uninitialized);
    // The buffer is moved into the job, so that it holds its only reference;
    // the job's copy of the handle is gone before its result is out, and
    // only a handle it opened travels back in the outcome.
    QFuture<Outcome> job =
        QtConcurrent::run(&blockingPool(), [path = _path, handle = _handle, chunk = _chunk,
                                            buffer = std::move(_buffers[_turn])]() mutable {
            Outcome outcome;
            if (!handle) {
                outcome.opened = openFile(path, outcome.error);
                if (!outcome.opened)
                    return outcome;
                handle = outcome.opened;
            }
            readChunk(*handle, chunk, buffer, outcome);
            return outcome;
        });
    // The watcher belongs to _context: should the source go while the job
    // runs, the job finishes on its own and nothing here is called.
    auto* watcher = new QFutureWatcher<Outcome>(&_context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &_context, [this, watcher] {
        watcher->deleteLater();
        // Taken out of the future, so that a handle it carries is released
        // here and not whenever the future's last copy goes.
        _settle(watcher->future().takeResult());
    });
    watcher->setFuture(job);
}

void FileChunkSource::_settle(Outcome outcome)
{
    _inFlight = false;
    if (auto idle = std::move(_idle))
        idle->finish();
    if (std::shared_ptr<Handle> opened = std::move(outcome.opened); opened && !_cancelled) {
        _handle = std::move(opened);
        _opened = _handle;
    }
    if (_cancelled)
        return;
    if (!outcome.bytes.isEmpty())
        _buffers[_turn] = outcome.bytes;
    if (outcome.end || !outcome.error.isEmpty()) {
        _ended = true;
        _handle.reset();
    }
    auto pending = std::move(_pending);
    if (!pending) {
        _ready = std::move(outcome);
        return;
    }
    // Chunk N is handed out: chunk N+1 is read meanwhile.
    if (!_ended)
        _startJob();
    pending->promise.addResult(std::move(outcome));
    pending->promise.finish();
}

std::optional<QByteArray> FileChunkSource::_unpack(Outcome outcome)
{
    if (!outcome.error.isEmpty())
        throw IoError(outcome.error);
    if (outcome.end)
        return std::nullopt;
    return std::move(outcome.bytes);
}

QCoro::Task<std::optional<QByteArray>> FileChunkSource::read()
{
    if (_cancelled)
        co_return std::nullopt;
    if (_pending)
        throw std::logic_error("FileChunkSource::read: a read is already waiting");
    if (_ready) {
        Outcome outcome = std::move(*_ready);
        _ready.reset();
        if (!_ended)
            _startJob();
        co_return _unpack(std::move(outcome));
    }
    if (_ended)
        co_return std::nullopt;

    auto pending = std::make_shared<Pending>();
    pending->promise.start();
    _pending = pending;
    // The chunk read ahead may still be on its way; then it answers this.
    if (!_inFlight)
        _startJob();
    const QFuture<Outcome> answer = pending->promise.future();
    Outcome outcome = co_await answer;
    co_return _unpack(std::move(outcome));
}

void FileChunkSource::cancel()
{
    if (_cancelled)
        return;
    _cancelled = true;
    _ready.reset();
    _buffers[0] = QByteArray();
    _buffers[1] = QByteArray();
    // A job still on the pool holds its own reference and closes the file
    // when it returns (or _settle() drops the one it opened); otherwise this
    // closes it now.
    _handle.reset();
    // Whoever waits in finished() stops waiting for that job.
    if (auto idle = std::move(_idle))
        idle->finish();
    if (auto pending = std::move(_pending)) {
        pending->promise.addResult(Outcome{{}, {}, true, {}});
        pending->promise.finish();
    }
}

QCoro::Task<> FileChunkSource::finished()
{
    // Once cancelled nothing waits for the read in flight: one that hangs on
    // a volume that stopped answering must not hold the upload's end. It
    // closes the file itself when it returns, and its result is dropped.
    while (_inFlight && !_cancelled) {
        const QFuture<void> idle = _idle->future();
        co_await idle;
    }
}

bool FileChunkSource::isOpen() const
{
    return !_opened.expired();
}
