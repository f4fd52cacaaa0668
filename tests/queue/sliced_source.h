#pragma once

#include "chunk_source.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <chrono>
#include <functional>
#include <qcoro/qcorotimer.h>

// A test's chunk source over a small file: slices of a fixed size, and an
// optional gate before slice `gateAt` that holds the read until the source
// is cancelled. Each read first notes what the test wants to watch.
class SlicedSource : public ChunkSource {
public:
    SlicedSource(const QString& path, qsizetype slice, qsizetype gateAt = -1,
                 std::function<void()> onRead = {})
        : _slice(slice), _gateAt(gateAt), _onRead(std::move(onRead))
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            _bytes = file.readAll();
    }

    QCoro::Task<std::optional<QByteArray>> read() override
    {
        if (_onRead)
            _onRead();
        _reading = true;
        while (_index == _gateAt && !_cancelled)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        _reading = false;
        if (_cancelled || _index * _slice >= _bytes.size())
            co_return std::nullopt;
        co_return _bytes.mid(_index++ * _slice, _slice);
    }

    void cancel() override { _cancelled = true; }

    QCoro::Task<> finished() override
    {
        while (_reading)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }

private:
    QByteArray _bytes;
    qsizetype _slice;
    qsizetype _gateAt;
    std::function<void()> _onRead;
    qsizetype _index = 0;
    bool _cancelled = false;
    bool _reading = false;
};
