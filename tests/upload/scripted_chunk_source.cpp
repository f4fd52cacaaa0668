/*
 * Plays a scripted list of chunks back one read at a time, with every wait done by sleeping on the
 * event loop, so that a test can release or cancel a held read from outside.
 */
#include "scripted_chunk_source.h"

#include "failures.h"

#include <qcoro/qcorotimer.h>

using namespace Qt::Literals::StringLiterals;

QCoro::Task<std::optional<QByteArray>> ScriptedChunkSource::read()
{
    // Counted before any check, so a read made after cancel() still shows in reads().
    const int index = _reads++;
    if (_cancelled)
        co_return std::nullopt;
    if (_holdAt == index) {
        _holding = true;
        while (!_released && !_cancelled)
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        _holding = false;
        if (_cancelled)
            co_return std::nullopt;
    } else {
        // Every chunk arrives on a later turn of the loop, as a file's would.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    if (_failAt == index)
        throw IoError(u"leitura falhou"_s);
    if (_cancelled || _next >= _chunks.size())
        co_return std::nullopt;
    co_return _chunks[_next++];
}

QCoro::Task<> ScriptedChunkSource::finished()
{
    _finishedAwaited = true;
    co_return;
}
