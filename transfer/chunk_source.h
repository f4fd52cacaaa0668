#pragma once

#include <QByteArray>
#include <optional>
#include <qcoro/qcorotask.h>

// A file's contents as a stream of byte chunks, handed out one per request,
// so that a large file is never held in memory.
class ChunkSource {
public:
    virtual ~ChunkSource() = default;

    // The next chunk (possibly empty), or none once the source has ended.
    // A read failure is thrown as IoError.
    virtual QCoro::Task<std::optional<QByteArray>> read() = 0;

    // Stops reading without waiting: a pending read() ends as the end of the
    // source, and a source never asked never reads.
    virtual void cancel() = 0;

    // Completes once no read is in flight any more and the file is closed;
    // after cancel(), at once: a read in flight that hangs is not waited
    // for, and closes the file whenever it returns.
    virtual QCoro::Task<> finished() = 0;
};
