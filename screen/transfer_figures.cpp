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
    _earlier = 0;
    _startMs = _clock();
    _firstBytesMs.reset();
    _samples.clear();
    _lastRedrawMs.reset();
    _settled = {};
    _settledAtMs = _startMs;
    _settledSent = 0;
    _shownLeft.reset();
}

void TransferFigures::next(qint64 total)
{
    _earlier += _sent;
    _sent = 0;
    _total = std::max<qint64>(0, total);
    // A batch whose earlier files sent nothing has nothing to go on yet.
    if (!_firstBytesMs)
        _startMs = _clock();
    _lastRedrawMs.reset();
    // The time left shown is the file's; the new file's is taken afresh.
    _shownLeft.reset();
}

bool TransferFigures::report(qint64 sent)
{
    const qint64 now = _clock();
    _sent = std::clamp<qint64>(sent, _sent, std::max(_total, _sent));
    const qint64 stream = _streamSent();
    if (!_firstBytesMs) {
        if (stream > 0) {
            // The rates start here, from what this report already holds.
            _firstBytesMs = now;
            _samples.push_back({now, stream});
            _settledAtMs = now;
            _settledSent = stream;
        }
    } else if (_samples.back().atMs >= now) {
        // Reports within one millisecond tell nothing new about the rate;
        // the later count replaces the earlier, which also bounds the list.
        _samples.back().sent = stream;
        // The first report's bytes are the start of the measure, all of them.
        if (now == *_firstBytesMs)
            _settledSent = stream;
    } else {
        _samples.push_back({now, stream});
    }
    if (_firstBytesMs) {
        _forgetBefore(now - windowMs);
        _settle(now);
        _steerShownLeft(now);
    }

    if (_lastRedrawMs && now - *_lastRedrawMs < redrawIntervalMs)
        return false;
    _lastRedrawMs = now;
    return true;
}

void TransferFigures::_forgetBefore(qint64 atMs)
{
    // Keep one sample at or before the window's start to draw its line from.
    while (_samples.size() > 1 && _samples[1].atMs <= atMs)
        _samples.pop_front();
}

double TransferFigures::_sentAt(qint64 atMs) const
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

qint64 TransferFigures::_longestGap() const
{
    // While the first report is still the window's first sample, the wait
    // for it is one of the gaps between reports.
    qint64 longest = _samples.front().atMs == *_firstBytesMs ? *_firstBytesMs - _startMs : 0;
    for (std::size_t i = 1; i < _samples.size(); ++i)
        longest = std::max(longest, _samples[i].atMs - _samples[i - 1].atMs);
    return longest;
}

qint64 TransferFigures::_windowEnd(qint64 now) const
{
    // Progress comes once per chunk written. Until the next report is later
    // than any gap between reports in the window, the chunk on its way is
    // taken as coming, and its time is not counted as time without bytes;
    // after that, the silence counts.
    return std::max(_samples.back().atMs, now - _longestGap());
}

bool TransferFigures::_measuredLongEnough(qint64 now) const
{
    return _firstBytesMs && now - *_firstBytesMs >= figuresAfterMs;
}

std::optional<double> TransferFigures::speed() const
{
    const qint64 now = _clock();
    if (!_measuredLongEnough(now))
        return std::nullopt;
    const qint64 end = _windowEnd(now);
    const qint64 span = std::min(end - *_firstBytesMs, windowMs);
    if (span <= 0)
        return std::nullopt;
    const double bytes = _sentAt(end) - _sentAt(end - span);
    return std::max(0.0, bytes) * 1000.0 / double(span);
}

TransferFigures::Settled TransferFigures::_settledTo(qint64 atMs) const
{
    // Reports within one millisecond are one report: their bytes wait for
    // the next one that comes later.
    if (atMs <= _settledAtMs)
        return _settled;
    const double span = double(atMs - _settledAtMs);
    const double keep = std::exp(-span / double(speedTimeConstantMs));
    const double rate = double(_streamSent() - _settledSent) * 1000.0 / span;
    // A burst after a gap weighs as its bytes spread over the gap, so a
    // link that acknowledges in bursts settles at its mean rate.
    return {_settled.sum * keep + (1.0 - keep) * rate, _settled.weight * keep + (1.0 - keep)};
}

void TransferFigures::_settle(qint64 now)
{
    if (now <= _settledAtMs)
        return;
    _settled = _settledTo(now);
    _settledAtMs = now;
    _settledSent = _streamSent();
}

std::optional<double> TransferFigures::settledSpeed() const
{
    const qint64 now = _clock();
    if (!_measuredLongEnough(now))
        return std::nullopt;
    // As the speed shown, up to the end of its window: the wait for the
    // chunk on its way is not counted, a longer silence is.
    const Settled settled = _settledTo(_windowEnd(now));
    if (settled.weight <= 0)
        return std::nullopt;
    return std::max(0.0, settled.sum / settled.weight);
}

std::optional<double> TransferFigures::_estimatedSecondsLeft() const
{
    const std::optional<double> rate = settledSpeed();
    if (!rate || *rate <= 0)
        return std::nullopt;
    return double(_total - _sent) / *rate;
}

double TransferFigures::_countedDown(qint64 now) const
{
    return std::max(0.0, _shownLeft->seconds - double(now - _shownLeft->atMs) / 1000.0);
}

void TransferFigures::_steerShownLeft(qint64 now)
{
    const std::optional<double> rate = speed();
    const std::optional<double> estimate = _estimatedSecondsLeft();
    if (!rate || *rate <= 0 || !estimate) {
        _shownLeft.reset();
        return;
    }
    if (!_shownLeft) {
        _shownLeft = ShownLeft{now, *estimate};
        return;
    }
    const double counted = _countedDown(now);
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
        return _countedDown(_clock());
    return _estimatedSecondsLeft();
}

std::optional<double> TransferFigures::secondsFor(qint64 bytes) const
{
    const std::optional<double> rate = speed();
    const std::optional<double> settled = settledSpeed();
    if (!rate || *rate <= 0 || !settled || *settled <= 0)
        return std::nullopt;
    return double(std::max<qint64>(0, bytes)) / *settled;
}

std::optional<double> TransferFigures::secondsLeftWith(qint64 laterBytes) const
{
    const std::optional<double> left = secondsLeft();
    if (!left || laterBytes <= 0)
        return left;
    const std::optional<double> later = secondsFor(laterBytes);
    if (!later)
        return std::nullopt;
    return *left + *later;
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
