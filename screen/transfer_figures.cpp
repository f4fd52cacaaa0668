#include "transfer_figures.h"

#include "figures_text.h"

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

TransferFigures::TransferFigures(Clock clock) : _clock(std::move(clock)) {}

void TransferFigures::start(qint64 total)
{
    _total = std::max<qint64>(0, total);
    _sent = 0;
    _startMs = _clock();
    _samples.clear();
    _samples.push_back({_startMs, 0});
    _lastRedrawMs.reset();
}

bool TransferFigures::report(qint64 sent)
{
    const qint64 now = _clock();
    _sent = std::clamp<qint64>(sent, _sent, std::max(_total, _sent));
    // Reports within one millisecond tell nothing new about the rate; the
    // later count replaces the earlier, which also bounds the list.
    if (_samples.size() > 1 && _samples.back().atMs >= now)
        _samples.back().sent = _sent;
    else
        _samples.push_back({now, _sent});
    forgetBefore(now - windowMs);

    if (_lastRedrawMs && now - *_lastRedrawMs < redrawIntervalMs)
        return false;
    _lastRedrawMs = now;
    return true;
}

void TransferFigures::forgetBefore(qint64 atMs)
{
    // Keep one sample at or before the window's start to draw its line from.
    while (_samples.size() > 1 && _samples[1].atMs <= atMs)
        _samples.pop_front();
}

double TransferFigures::sentAt(qint64 atMs) const
{
    if (atMs <= _samples.front().atMs)
        return double(_samples.front().sent);
    for (std::size_t i = 1; i < _samples.size(); ++i) {
        const Sample& later = _samples[i];
        if (atMs <= later.atMs) {
            const Sample& earlier = _samples[i - 1];
            const double fraction = double(atMs - earlier.atMs) / double(later.atMs - earlier.atMs);
            return double(earlier.sent) + fraction * double(later.sent - earlier.sent);
        }
    }
    return double(_samples.back().sent);
}

std::optional<double> TransferFigures::speed() const
{
    const qint64 now = _clock();
    const qint64 elapsed = now - _startMs;
    if (elapsed < settleMs)
        return std::nullopt;
    const qint64 span = std::min(elapsed, windowMs);
    const double bytes = sentAt(now) - sentAt(now - span);
    return std::max(0.0, bytes) * 1000.0 / double(span);
}

std::optional<double> TransferFigures::secondsLeft() const
{
    const std::optional<double> rate = speed();
    if (!rate || *rate <= 0)
        return std::nullopt;
    return double(_total - _sent) / *rate;
}

QString TransferFigures::text() const
{
    QString line = sizeText(_sent) + u" de "_s + sizeText(_total);
    // Once every byte is out (or a file of no bytes waits for its reply) a
    // speed would only fall towards zero: the sizes say all there is.
    if (_sent >= _total)
        return line;
    const std::optional<double> rate = speed();
    if (!rate)
        return line;
    line += u" · "_s + speedText(*rate);
    if (const std::optional<double> left = secondsLeft())
        line += u" · "_s + timeLeftText(*left);
    return line;
}
