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
//
// Two speeds are kept. The one shown follows the link within a few seconds.
// The time left rests on a settled one: a link that holds its rate still
// acknowledges in bursts, and a short average turns each burst into a new
// time left. The time left shown then counts down by the clock and takes a
// little pull towards each new estimate, so it reads 7, 6, 5 minutes rather
// than 6, 7, 8, 6.
//
// The rates are measured from the first report with bytes in it, not from
// the file's start: the first bytes fill the socket's and the network's
// queues at once, so the first report comes with more than the link has
// carried; counted from the start that burst read as a faster link for
// many seconds. The wait for that first report still counts as the usual
// wait between reports.
//
// The files of one batch are one stream: next() starts the count of the
// next file and keeps the rates, so the batch's time left and the file's
// come from the same rate and agree on the last file, and the waits for
// replies between files count as time the batch takes.
class TransferFigures {
public:
    using Clock = std::function<qint64()>;

    // The span the shown speed is averaged over: long enough to smooth a
    // burst, short enough to follow a change of network. No byte in that
    // span (beyond the usual wait for a report) is a stall: the speed reads
    // zero and no time left is given.
    static constexpr qint64 windowMs = 3000;
    // The time constant of the settled speed: each second weighs
    // exp(-1/10) of the next, so a burst or a gap of a second moves it by
    // a tenth of its size, and a lasting change of rate shows fully within
    // half a minute.
    static constexpr qint64 speedTimeConstantMs = 10000;
    // Speed and time left need this much data, from the first report with
    // bytes, before they mean anything.
    static constexpr qint64 figuresAfterMs = 1000;
    // The shown time left counts down by the clock and is pulled towards
    // each new estimate with this time constant, never faster than it
    // counts, so the noise of a steady link never makes it go up.
    static constexpr qint64 followMs = 5000;
    // An estimate further than this share from it (or this far, near the
    // end) means the link changed: the shown time left takes it at once.
    static constexpr double jumpShare = 0.15;
    static constexpr qint64 jumpFloorMs = 5000;
    // Redraws of the line are at least this far apart.
    static constexpr qint64 redrawIntervalMs = 250;

    explicit TransferFigures(Clock clock);

    // A new file of `total` bytes begins now, with nothing sent; the rates
    // start anew.
    void start(qint64 total);
    // The next file of the same batch, `total` bytes, begins now: its count
    // starts at nothing, the rates run on.
    void next(qint64 total);
    // `sent` bytes of the file are out. True when the line should be redrawn:
    // on the first report of a file, then at most once per redraw interval.
    bool report(qint64 sent);

    // Bytes per second over the last window, once a second of data exists.
    // The window ends at the last report while the next one is not later
    // than the gaps between reports have been; zero once a window has passed
    // without a byte beyond that.
    std::optional<double> speed() const;
    // Bytes per second averaged over the whole file so far, recent seconds
    // weighing most (time constant `speedTimeConstantMs`); in a stall the silence
    // counts as nothing sent. Known from the same second as `speed`.
    // Steady enough to divide a batch's remaining bytes by.
    std::optional<double> settledSpeed() const;
    // The time left as shown: seconds until the file is out at the settled
    // speed, counted down by the clock and steered towards each estimate. None while the speed is
    // unknown or zero (a stall gives no estimate rather than an endless one).
    std::optional<double> secondsLeft() const;
    // The time left of this file and of `laterBytes` after it: the file's
    // shown time left plus the rest at the settled speed, so that with
    // nothing after it, it is the file's time left itself.
    std::optional<double> secondsLeftWith(qint64 laterBytes) const;
    // `bytes` at the settled speed; none while the speed is unknown or zero.
    std::optional<double> secondsFor(qint64 bytes) const;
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
    double _sentAt(qint64 atMs) const;
    void _forgetBefore(qint64 atMs);
    qint64 _longestGap() const;
    qint64 _windowEnd(qint64 now) const;
    void _settle(qint64 now);
    std::optional<double> _estimatedSecondsLeft() const;
    double _countedDown(qint64 now) const;
    void _steerShownLeft(qint64 now);

    // A second of data since the first bytes.
    bool _measuredLongEnough(qint64 now) const;
    // Bytes of the stream: the earlier files' and this one's.
    qint64 _streamSent() const { return _earlier + _sent; }

    Clock _clock;
    qint64 _total = 0;
    qint64 _sent = 0;
    // Bytes sent of the earlier files of the batch.
    qint64 _earlier = 0;
    qint64 _startMs = 0;
    // The first report with bytes: the rates are measured from it. The
    // samples start there and count the stream's bytes.
    std::optional<qint64> _firstBytesMs;
    std::deque<Sample> _samples;
    std::optional<qint64> _lastRedrawMs;

    // The settled speed as an exponential average over irregular reports:
    // `sum` is the rate weighted by its decay, `weight` the weight gathered
    // since the start (1 - exp(-t/τ)); their quotient has no lean towards
    // zero in the first seconds.
    struct Settled {
        double sum = 0;
        double weight = 0;
    };
    // The average as it would be at `atMs`, the bytes since the last
    // settling spread over the time since.
    Settled _settledTo(qint64 atMs) const;
    Settled _settled;
    qint64 _settledAtMs = 0;
    qint64 _settledSent = 0;

    // The time left as last steered, and when.
    struct ShownLeft {
        qint64 atMs;
        double seconds;
    };
    std::optional<ShownLeft> _shownLeft;
};
