#pragma once

#include "chunk_source.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// A file on disk as a ChunkSource. Each read() reads one chunk on Qt's
// thread pool, so a slow disk never stalls the event loop, and nothing is
// read ahead: the caller's pace is the reading's pace.
//
// The file is opened by open() and closed as soon as the end is reached, a
// read fails, or cancel() is called (once a read already running on the
// pool has returned); at the latest when the source is destroyed.
class FileChunkSource : public ChunkSource {
public:
    // Bytes per read(), chosen with bench/throughput/run.sh on loopback:
    // 4 MiB beat 256 KiB, 1 MiB, 8 MiB and 16 MiB in throughput and CPU
    // per GiB, for about 9 MiB of memory above idle.
    static constexpr qint64 chunkBytes = qint64(4) << 20;

    // Opens `path` for reading. Throws IoError when it cannot be opened.
    // `chunk` is for the benchmark that chose chunkBytes.
    static std::shared_ptr<FileChunkSource> open(const QString& path, qint64 chunk = chunkBytes);

    // The file's length in bytes, queried on the thread pool. Throws
    // IoError when the file cannot be examined or is not a regular file.
    static QCoro::Task<qint64> length(const QString& path);

    ~FileChunkSource() override;
    FileChunkSource(const FileChunkSource&) = delete;
    FileChunkSource& operator=(const FileChunkSource&) = delete;

    // The next chunk, or none at the end of the file or after cancel().
    // Throws IoError when reading fails. One read() at a time.
    QCoro::Task<std::optional<QByteArray>> read() override;

    // Returns at once. A pending read() ends as the end of the file; later
    // ones read nothing.
    void cancel() override;

    // Completes once no read runs on the pool any more; by then the file is
    // closed if the source was cancelled or has ended.
    QCoro::Task<> finished() override;

    // Whether the file is still open (for tests and diagnostics).
    bool isOpen() const;

    // Implementation details, public only so that the pool job can name them.
    struct Handle;
    struct Outcome {
        QByteArray bytes;
        QString error;
        bool end = false;
    };

private:
    struct Pending;

    FileChunkSource(std::shared_ptr<Handle> handle, qint64 chunk);
    void settle(Outcome outcome);

    std::shared_ptr<Handle> _handle;
    qint64 _chunk;
    std::weak_ptr<Handle> _opened;
    std::shared_ptr<Pending> _pending;
    // Two buffers taken in turn: the caller still holds the previous chunk
    // while the next is read, and the one before is free again by then, so
    // steady reading allocates (and faults in) no new memory.
    QByteArray _buffers[2];
    int _turn = 0;
    QFuture<Outcome> _job;
    bool _cancelled = false;
    bool _ended = false;
    // Continuations of pool jobs run in this object's thread, and not at all
    // once the source is gone.
    QObject _context;
};
