#pragma once

#include <QString>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <optional>

// The figures of the file being sent: how much of how much, how fast, how
// long. Fed with the upload's progress reports, read by the view. The clock
// is injected (milliseconds of a monotonic clock) so the figures can be
// checked against a fake one.
class TransferFigures {
public:
    using Clock = std::function<qint64()>;

    // The span the speed is averaged over: long enough to settle, short
    // enough to follow a change of network.
    static constexpr qint64 windowMs = 3000;
    // Speed and time left need this much data before they mean anything.
    static constexpr qint64 settleMs = 1000;
    // Redraws of the line are at least this far apart.
    static constexpr qint64 redrawIntervalMs = 250;

    explicit TransferFigures(Clock clock);

    // A new file of `total` bytes begins now, with nothing sent.
    void start(qint64 total);
    // `sent` bytes of the file are out. True when the line should be redrawn:
    // on the first report of a file, then at most once per redraw interval.
    bool report(qint64 sent);

    // Bytes per second over the last window, once a second of data exists.
    std::optional<double> speed() const;
    // Seconds until the file is out at that speed; none while the speed is
    // unknown or zero (a stall gives no estimate rather than an endless one).
    std::optional<double> secondsLeft() const;
    // "1,2 GB de 4,0 GB · 85 MB/s · cerca de 30 s restantes"; sizes only
    // until the speed is known.
    QString text() const;

private:
    struct Sample {
        qint64 atMs;
        qint64 sent;
    };

    // Bytes sent by `atMs`, read off the reports in straight lines between
    // them; nothing more is assumed sent after the last one.
    double sentAt(qint64 atMs) const;
    void forgetBefore(qint64 atMs);

    Clock _clock;
    qint64 _total = 0;
    qint64 _sent = 0;
    qint64 _startMs = 0;
    std::deque<Sample> _samples;
    std::optional<qint64> _lastRedrawMs;
};
