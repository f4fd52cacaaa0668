#pragma once

#include "chunk_source.h"

#include <QList>
#include <optional>

// A chunk source that hands out the test's chunks. It can hold a read
// until release() or cancel(), fail a read, and reports how it was used.
class ScriptedChunkSource : public ChunkSource {
public:
    explicit ScriptedChunkSource(QList<QByteArray> chunks) : _chunks(std::move(chunks)) {}

    // The read with this index (from 0) waits until release() or cancel().
    void holdAt(int index) { _holdAt = index; }
    void release() { _released = true; }
    // The read with this index throws IoError.
    void failAt(int index) { _failAt = index; }

    QCoro::Task<std::optional<QByteArray>> read() override;
    void cancel() override { _cancelled = true; }
    QCoro::Task<> finished() override;

    int reads() const { return _reads; }
    bool cancelled() const { return _cancelled; }
    bool holding() const { return _holding; }
    bool finishedAwaited() const { return _finishedAwaited; }

private:
    QList<QByteArray> _chunks;
    int _next = 0;
    int _reads = 0;
    std::optional<int> _holdAt;
    std::optional<int> _failAt;
    bool _released = false;
    bool _holding = false;
    bool _cancelled = false;
    bool _finishedAwaited = false;
};
