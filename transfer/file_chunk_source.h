#pragma once

#include "chunk_source.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

template <typename T> class QPromise;

// A file on disk as a ChunkSource. Opening and reading run on Qt's thread
// pool, so a slow disk or a stalled network volume never freezes the window.
//
// The file is opened by the first read(), never before. From then on the
// source reads one chunk ahead: when it hands out chunk N it starts reading
// chunk N+1 into its other buffer, so that reading the next chunk overlaps
// sending this one. A chunk read ahead waits in a slot until it is asked
// for; at most two chunks are held at once, the one handed out and the one
// in the slot, and the caller's pace still paces the reading.
//
// The file's identity and times (device, inode, size, modification and
// change time) are taken at the opening and checked after every read, the
// last one that meets the end included: a file that changed meanwhile fails
// the read, whatever its new bytes.
//
// The file is closed as soon as the end is reached, a read fails, or
// cancel() is called; a job already running on the pool then closes it when
// it returns, however late, and nobody waits for that: a read that hangs
// holds one pool thread, never the caller.
class FileChunkSource : public ChunkSource {
public:
    // Bytes per read(), chosen with bench/throughput/run.sh on loopback:
    // 4 MiB beat 256 KiB, 1 MiB, 8 MiB and 16 MiB in throughput and CPU
    // per GiB.
    static constexpr qint64 chunkBytes = qint64(4) << 20;

    // A source for `path`; nothing is opened yet. A file that cannot be
    // opened fails the first read() with IoError. `chunk` is for the
    // benchmark that chose chunkBytes.
    static std::shared_ptr<FileChunkSource> open(const QString& path, qint64 chunk = chunkBytes);
    // The same for a path given as the system's own bytes, which need not be
    // UTF-8: a name the system gave is opened as it was given.
    static std::shared_ptr<FileChunkSource> openNative(QByteArray nativePath,
                                                       qint64 chunk = chunkBytes);

    // The file's length in bytes, queried on the thread pool. Throws
    // IoError when the file cannot be examined or is not a regular file.
    static QCoro::Task<qint64> length(const QString& path);
    static QCoro::Task<qint64> lengthNative(QByteArray nativePath);

    ~FileChunkSource() override;
    FileChunkSource(const FileChunkSource&) = delete;
    FileChunkSource& operator=(const FileChunkSource&) = delete;

    // The next chunk, or none at the end of the file or after cancel().
    // Throws IoError when opening or reading fails, or when the file is no
    // longer the one opened, with the reason as its message. One read() at
    // a time.
    QCoro::Task<std::optional<QByteArray>> read() override;

    // Returns at once. The chunk read ahead is dropped, a pending read()
    // ends as the end of the file, and later ones read nothing.
    void cancel() override;

    // Completes once no job runs on the pool any more, and at once after
    // cancel(): a job still running then closes the file when it returns.
    QCoro::Task<> finished() override;

    // Whether the file is still open.
    bool isOpen() const;

    // Implementation details, public only so that the pool job can name them.
    struct Handle;
    struct Outcome {
        QByteArray bytes;
        QString error;
        bool end = false;
        // Set by the job that opened the file.
        std::shared_ptr<Handle> opened;
    };

private:
    struct Pending;

    FileChunkSource(QByteArray path, qint64 chunk);
    void _startJob();
    void _settle(Outcome outcome);
    static std::optional<QByteArray> _unpack(Outcome outcome);

    const QByteArray _path;
    const qint64 _chunk;
    std::shared_ptr<Handle> _handle;
    std::weak_ptr<Handle> _opened;
    // The read() that waits for the job in flight.
    std::shared_ptr<Pending> _pending;
    // A chunk (or the end, or a failure) read ahead and not asked for yet.
    std::optional<Outcome> _ready;
    // Two buffers taken in turn: the caller still holds the chunk handed
    // out while the next is read into the other, and by the time that one
    // is handed out the caller has let go of the first, so steady reading
    // allocates (and faults in) no new memory.
    QByteArray _buffers[2];
    int _turn = 0;
    // Our own record of a job on the pool. QFuture::isRunning() turns false
    // before the watcher's finished() arrives, and trusting it would start
    // a second job whose chunk could overtake the first.
    bool _inFlight = false;
    // Finished when the job in flight has been settled.
    std::shared_ptr<QPromise<void>> _idle;
    bool _cancelled = false;
    bool _ended = false;
    // Continuations of pool jobs run in this object's thread, and not at all
    // once the source is gone.
    QObject _context;
};
