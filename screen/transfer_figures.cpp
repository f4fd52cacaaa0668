#include "transfer_figures.h"

#include "figures_text.h"

#include <algorithm>
#include <cmath>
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
    _settledSum = 0;
    _settledWeight = 0;
    _settledAtMs = _startMs;
    _settledSent = 0;
    _shownLeft.reset();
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
    settle(now);
    steerShownLeft(now);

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

bool TransferFigures::stalled(qint64 now) const
{
    return now - _samples.back().atMs >= windowMs;
}

std::optional<double> TransferFigures::speed() const
{
    const qint64 now = _clock();
    if (now - _startMs < settleMs)
        return std::nullopt;
    if (stalled(now))
        return 0.0;
    // The window ends at the last report, not now: the bytes of the chunk
    // being written are on their way, and counting its time without them
    // would read a steady link slower between each report and the next.
    const qint64 end = _samples.back().atMs;
    const qint64 span = std::min(end - _startMs, windowMs);
    if (span <= 0)
        return 0.0;
    const double bytes = double(_samples.back().sent) - sentAt(end - span);
    return std::max(0.0, bytes) * 1000.0 / double(span);
}

void TransferFigures::settle(qint64 now)
{
    // Reports within one millisecond are one report: their bytes wait for
    // the next one that comes later.
    if (now <= _settledAtMs)
        return;
    const double span = double(now - _settledAtMs);
    const double keep = std::exp(-span / double(settlingMs));
    const double rate = double(_sent - _settledSent) * 1000.0 / span;
    // A burst after a gap weighs as its bytes spread over the gap, so a
    // link that acknowledges in bursts settles at its mean rate.
    _settledSum = _settledSum * keep + (1.0 - keep) * rate;
    _settledWeight = _settledWeight * keep + (1.0 - keep);
    _settledAtMs = now;
    _settledSent = _sent;
}

std::optional<double> TransferFigures::settledSpeed() const
{
    const qint64 now = _clock();
    if (now - _startMs < settleMs)
        return std::nullopt;
    // As the speed shown, the average holds between reports; in a stall the
    // silence since the last report counts, as if settled now with no bytes.
    const double keep =
        stalled(now) ? std::exp(-double(now - _settledAtMs) / double(settlingMs)) : 1.0;
    const double weight = _settledWeight * keep + (1.0 - keep);
    if (weight <= 0)
        return std::nullopt;
    return std::max(0.0, _settledSum * keep / weight);
}

std::optional<double> TransferFigures::estimatedSecondsLeft() const
{
    const std::optional<double> rate = settledSpeed();
    if (!rate || *rate <= 0)
        return std::nullopt;
    return double(_total - _sent) / *rate;
}

double TransferFigures::countedDown(qint64 now) const
{
    return std::max(0.0, _shownLeft->seconds - double(now - _shownLeft->atMs) / 1000.0);
}

void TransferFigures::steerShownLeft(qint64 now)
{
    const std::optional<double> rate = speed();
    const std::optional<double> estimate = estimatedSecondsLeft();
    if (!rate || *rate <= 0 || !estimate) {
        _shownLeft.reset();
        return;
    }
    if (!_shownLeft) {
        _shownLeft = ShownLeft{now, *estimate};
        return;
    }
    const double counted = countedDown(now);
    const double gap = *estimate - counted;
    if (std::abs(gap) > std::max(jumpShare * counted, double(jumpFloorMs) / 1000.0)) {
        // The link changed: a countdown that slews would take too long.
        _shownLeft = ShownLeft{now, *estimate};
        return;
    }
    // Pull towards the estimate, by no more than the time counted down
    // since the last pull: the countdown may pause or run at double speed,
    // but what it shows never goes up.
    const double since = double(now - _shownLeft->atMs) / 1000.0;
    const double pull = gap * (1.0 - std::exp(-since * 1000.0 / double(followMs)));
    _shownLeft = ShownLeft{now, counted + std::clamp(pull, -since, since)};
}

std::optional<double> TransferFigures::secondsLeft() const
{
    const std::optional<double> rate = speed();
    if (!rate || *rate <= 0)
        return std::nullopt;
    if (_sent >= _total)
        return 0.0;
    if (_shownLeft)
        return countedDown(_clock());
    return estimatedSecondsLeft();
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
