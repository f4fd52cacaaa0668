#include "chunk_reader.h"

ChunkReader::ChunkReader(std::shared_ptr<ChunkSource> source) : _source(std::move(source)) {}

QCoro::Task<std::optional<QByteArray>> ChunkReader::next()
{
    if (_cancelled)
        co_return std::nullopt;
    // Keeps the source alive across the wait even if the reader is dropped.
    auto source = _source;
    auto chunk = co_await source->read();
    if (_cancelled)
        co_return std::nullopt;
    co_return chunk;
}

void ChunkReader::cancel()
{
    if (_cancelled)
        return;
    _cancelled = true;
    _source->cancel();
}

QCoro::Task<> ChunkReader::cancelAndWait()
{
    cancel();
    auto source = _source;
    co_await source->finished();
}
