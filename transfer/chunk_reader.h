#pragma once

#include "chunk_source.h"

#include <QByteArray>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The upload's view of its chunk source: nothing is read before the first
// next(), and once cancelled it asks the source for nothing more.
class ChunkReader {
public:
    explicit ChunkReader(std::shared_ptr<ChunkSource> source);

    // The next chunk, or none once the source has ended or the reader is
    // cancelled. Read failures of the source pass through.
    QCoro::Task<std::optional<QByteArray>> next();

    // Returns at once; a pending next() ends as the end of the source.
    void cancel();

    // cancel(), then waits until the source has stopped reading; a read
    // in flight that hangs is not waited for.
    QCoro::Task<> cancelAndWait();

private:
    std::shared_ptr<ChunkSource> _source;
    bool _cancelled = false;
};
