#include "param_name.h"
#include "qt_print.h"
#include "transfer_figures.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 mib = qint64(1) << 20;
constexpr qint64 gib = qint64(1) << 30;

struct Report {
    qint64 atMs;
    qint64 sent;
};

// Reports every `everyMs` from `fromMs` (exclusive) to `toMs` (inclusive),
// at `bytesPerSecond`, starting from `sentAtFrom` bytes.
std::vector<Report> steady(qint64 fromMs, qint64 toMs, qint64 everyMs, qint64 bytesPerSecond,
                           qint64 sentAtFrom = 0)
{
    std::vector<Report> reports;
    for (qint64 t = fromMs + everyMs; t <= toMs; t += everyMs)
        reports.push_back({t, sentAtFrom + bytesPerSecond * (t - fromMs) / 1000});
    return reports;
}

// A report of `bytes` after each gap of `gapsMs` in turn, over and over, from
// `fromMs` (exclusive) to `toMs` (inclusive), starting from `sentAtFrom`:
// a link that acknowledges in bursts.
std::vector<Report> bursts(qint64 fromMs, qint64 toMs, std::vector<qint64> gapsMs, qint64 bytes,
                           qint64 sentAtFrom = 0)
{
    std::vector<Report> reports;
    qint64 sent = sentAtFrom;
    for (qint64 t = fromMs, i = 0; t + gapsMs[std::size_t(i)] <= toMs;
         i = (i + 1) % qint64(gapsMs.size())) {
        t += gapsMs[std::size_t(i)];
        sent += bytes;
        reports.push_back({t, sent});
    }
    return reports;
}

std::vector<Report> operator+(std::vector<Report> first, const std::vector<Report>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct Sequence {
    const char* name;
    qint64 total;
    std::vector<Report> reports;
    qint64 readAtMs;
    QString text;
    int redraws;
};

class Figures : public testing::TestWithParam<Sequence> {};

// The file starts at 0 ms on a fake clock; every report moves the clock to
// its time, and the line is read at `readAtMs`.
TEST_P(Figures, LineAndRedrawsFollowTheReports)
{
    const Sequence& sequence = GetParam();
    qint64 now = 0;
    TransferFigures figures([&now] { return now; });
    figures.start(sequence.total);
    int redraws = 0;
    for (const Report& report : sequence.reports) {
        now = report.atMs;
        redraws += figures.report(report.sent) ? 1 : 0;
    }
    now = sequence.readAtMs;
    EXPECT_EQ(figures.text(), sequence.text);
    EXPECT_EQ(redraws, sequence.redraws);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Figures,
    testing::Values(
        // 85 MiB/s for 15 s of a 4 GiB file: 1275 MiB out, 2821 MiB left.
        Sequence{"steady", 4 * gib, steady(0, 15000, 100, 85 * mib), 15000,
                 u"1,2 GB de 4,0 GB · 85 MB/s · cerca de 33 s restantes"_s, 50},
        Sequence{"sizes only before a second of data", 4 * gib, steady(0, 800, 100, 85 * mib), 800,
                 u"68 MB de 4,0 GB"_s, 3},
        // The rates count from the first report, at 100 ms: a second later
        // they are known.
        Sequence{"sizes only until a second after the first bytes", 4 * gib,
                 steady(0, 1000, 100, 85 * mib), 1099, u"85 MB de 4,0 GB"_s, 4},
        Sequence{"speed a second after the first bytes", 4 * gib, steady(0, 1000, 100, 85 * mib),
                 1100, u"85 MB de 4,0 GB · 85 MB/s · cerca de 47 s restantes"_s, 4},
        // The first report holds the queues filled at once, 1 GiB in 100 ms
        // on a link of 100 MiB/s: not counted as speed, and the first speed
        // is the link's.
        Sequence{"first report a burst", 4 * gib,
                 std::vector<Report>{{100, gib}} + steady(100, 1100, 100, 100 * mib, gib), 1100,
                 u"1,1 GB de 4,0 GB · 100 MB/s · cerca de 30 s restantes"_s, 4},
        // Reports, 100 ms apart, stop after 5 s. One second on, the window
        // ends 100 ms (the usual wait for a report) before now: [2,9 s, 5,9 s]
        // holds 2,1 s of sending; the 43 s left at 5 s have counted down by
        // one. Three seconds beyond that wait the speed reads zero.
        Sequence{"stall, one second in", 4 * gib, steady(0, 5000, 100, 85 * mib), 6000,
                 u"425 MB de 4,0 GB · 60 MB/s · cerca de 42 s restantes"_s, 17},
        // A slow link reports a 4 MiB chunk every 700 ms (5,7 MiB/s). Read
        // 600 ms after a report, the speed is still the link's: the chunk on
        // its way is not counted as time without bytes.
        Sequence{"read between chunk reports", 512 * mib, bursts(0, 10000, {700}, 4 * mib), 10400,
                 u"56 MB de 512 MB · 5,7 MB/s · cerca de 1 min restante"_s, 14},
        // At 1 MiB/s a chunk takes longer than the window: 3,4 s after a
        // report the speed is still the link's, not a stall.
        Sequence{"chunks slower than the window", 64 * mib, bursts(0, 12000, {4000}, 4 * mib),
                 15400, u"12 MB de 64 MB · 1,0 MB/s · cerca de 49 s restantes"_s, 3},
        Sequence{"stall, speed zero, no time left", 4 * gib, steady(0, 5000, 100, 85 * mib), 8100,
                 u"425 MB de 4,0 GB · 0 B/s"_s, 17},
        // The network speeds up from 10 to 100 MiB/s at 3 s: the speed shown
        // follows within its window, the time left (37 s at the new rate)
        // only as the settled speed catches up.
        Sequence{"speed-up, halfway", 4 * gib,
                 steady(0, 3000, 100, 10 * mib) + steady(3000, 4000, 100, 100 * mib, 30 * mib),
                 4000, u"130 MB de 4,0 GB · 40 MB/s · cerca de 2 min restantes"_s, 14},
        Sequence{"speed-up, settled", 4 * gib,
                 steady(0, 3000, 100, 10 * mib) + steady(3000, 6000, 100, 100 * mib, 30 * mib),
                 6000, u"330 MB de 4,0 GB · 100 MB/s · cerca de 1 min restante"_s, 20},
        // One large report after two silent seconds counts as sent across them.
        Sequence{"burst after silence", gib,
                 steady(0, 3000, 100, 100 * mib) + std::vector<Report>{{5000, 500 * mib}}, 5000,
                 u"500 MB de 1,0 GB · 100 MB/s · cerca de 5 s restantes"_s, 11},
        // A thousand reports in one second redraw four times, not a thousand.
        Sequence{"flood of small reports", 4 * gib, steady(0, 1000, 1, 1000 * mib), 1001,
                 u"1000 MB de 4,0 GB · 1000 MB/s · cerca de 3 s restantes"_s, 4},
        // A file of no bytes gets no reports; its line stays sizes only.
        Sequence{"0-byte file", 0, {}, 5000, u"0 B de 0 B"_s, 0},
        Sequence{"1-byte file", 1, {{5, 1}}, 2000, u"1 B de 1 B"_s, 1},
        // Past 4 GiB, at 1 GiB/s.
        Sequence{"above 4 GiB", 6 * gib, steady(0, 5000, 250, gib), 5000,
                 u"5,0 GB de 6,0 GB · 1,0 GB/s · cerca de 1 s restante"_s, 20}),
    ParamName());

// The time left of a line ("cerca de 6 min restantes"), or "none".
QString timeLeftOf(const QString& line)
{
    const QStringList parts = line.split(u" · "_s);
    return parts.size() == 3 ? parts.at(2) : u"none"_s;
}

// A stretch of readings that all show the same time left.
struct Stretch {
    QString timeLeft;
    int readings;

    bool operator==(const Stretch&) const = default;
};

void PrintTo(const Stretch& stretch, std::ostream* out)
{
    *out << stretch.timeLeft.toStdString() << " x" << stretch.readings;
}

struct Readings {
    const char* name;
    qint64 total;
    std::vector<Report> reports;
    // The link's rate while it holds (0: it does not hold): every time left
    // read is then within `share` of the remaining bytes over it.
    double linkBytesPerSecond;
    // One reading a second from `firstReadMs` to 60 s, as stretches of
    // equal readings.
    std::vector<Stretch> stretches;
    qint64 firstReadMs = 5000;
    // How close to the link's time left every reading must be.
    double share = 0.15;
};

class TimeLeft : public testing::TestWithParam<Readings> {};

// The line is read once a second between the reports, as the window's tick
// does: the time left counts down steadily while the link holds its rate.
TEST_P(TimeLeft, ReadsSteadilyOverTime)
{
    const Readings& readings = GetParam();
    qint64 now = 0;
    TransferFigures figures([&now] { return now; });
    figures.start(readings.total);
    auto next = readings.reports.begin();
    qint64 sent = 0;
    std::vector<Stretch> stretches;
    for (qint64 readAt = readings.firstReadMs; readAt <= 60000; readAt += 1000) {
        for (; next != readings.reports.end() && next->atMs <= readAt; ++next) {
            now = next->atMs;
            figures.report(next->sent);
            sent = next->sent;
        }
        now = readAt;
        const QString timeLeft = timeLeftOf(figures.text());
        if (stretches.empty() || stretches.back().timeLeft != timeLeft)
            stretches.push_back({timeLeft, 0});
        ++stretches.back().readings;
        if (readings.linkBytesPerSecond > 0) {
            const double truth = double(readings.total - sent) / readings.linkBytesPerSecond;
            ASSERT_TRUE(figures.secondsLeft()) << "at " << readAt << " ms";
            EXPECT_NEAR(*figures.secondsLeft(), truth, readings.share * truth)
                << "at " << readAt << " ms";
        }
    }
    EXPECT_EQ(stretches, readings.stretches);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimeLeft,
    testing::Values(
        // 10 MiB/s into 4 GiB: 409.6 s in all, so 6,5 min are left at 19.6 s.
        Readings{"steady, smooth reports",
                 4 * gib,
                 steady(0, 60000, 100, 10 * mib),
                 10.0 * mib,
                 {{u"cerca de 7 min restantes"_s, 15}, {u"cerca de 6 min restantes"_s, 41}}},
        Readings{"steady, 4 MiB bursts every 400 ms",
                 4 * gib,
                 bursts(0, 60000, {400}, 4 * mib),
                 10.0 * mib,
                 {{u"cerca de 7 min restantes"_s, 15}, {u"cerca de 6 min restantes"_s, 41}}},
        // The same mean rate with acknowledgements bunched unevenly. The
        // first burst, 100 ms in, is where the measure starts, so the first
        // seconds hold fewer bursts than their share and read 10 % slow.
        Readings{"steady, uneven bursts",
                 4 * gib,
                 bursts(0, 60000, {100, 900, 300, 200, 700, 100, 500}, 4 * mib),
                 10.0 * mib,
                 {{u"cerca de 8 min restantes"_s, 6},
                  {u"cerca de 7 min restantes"_s, 30},
                  {u"cerca de 6 min restantes"_s, 20}}},
        // 24 Mbit/s (2.87 MB/s of payload) whose first report, at 100 ms,
        // holds the queues the first bytes filled (1 MiB) with the 0.1 s of
        // the link: every time left from 3 s on is within 10 % of the link's.
        Readings{"first second a burst, 24 Mbit/s",
                 4 * gib,
                 std::vector<Report>{{100, mib + 287'000}} +
                     steady(100, 60000, 100, 2'870'000, mib + 287'000),
                 2'870'000.0,
                 {{u"cerca de 25 min restantes"_s, 24}, {u"cerca de 24 min restantes"_s, 34}},
                 3000,
                 0.10},
        // The link halves at 20 s (13 min left at the new rate, 12 min by
        // 60 s): the time left grows in steps as the settled speed follows.
        Readings{"slow-down at 20 s",
                 4 * gib,
                 steady(0, 20000, 100, 10 * mib) + steady(20000, 60000, 100, 5 * mib, 200 * mib),
                 0,
                 {{u"cerca de 7 min restantes"_s, 15},
                  {u"cerca de 6 min restantes"_s, 3},
                  {u"cerca de 7 min restantes"_s, 4},
                  {u"cerca de 9 min restantes"_s, 5},
                  {u"cerca de 10 min restantes"_s, 9},
                  {u"cerca de 11 min restantes"_s, 20}}},
        // Nothing moves from 20 s to 30 s: no time left once the window is
        // empty; when bytes flow again the settled speed still carries the
        // silence, and the time left comes back down to the link's 6 min
        // within half a minute.
        Readings{"stall from 20 s to 30 s",
                 4 * gib,
                 steady(0, 20000, 100, 10 * mib) + steady(30000, 60000, 100, 10 * mib, 200 * mib),
                 0,
                 {{u"cerca de 7 min restantes"_s, 15},
                  {u"cerca de 6 min restantes"_s, 4},
                  {u"none"_s, 7},
                  {u"cerca de 16 min restantes"_s, 2},
                  {u"cerca de 14 min restantes"_s, 1},
                  {u"cerca de 12 min restantes"_s, 3},
                  {u"cerca de 10 min restantes"_s, 4},
                  {u"cerca de 8 min restantes"_s, 11},
                  {u"cerca de 7 min restantes"_s, 4},
                  {u"cerca de 6 min restantes"_s, 5}}}),
    ParamName());

TEST(Figures, ANewFileForgetsThePreviousOne)
{
    qint64 now = 0;
    TransferFigures figures([&now] { return now; });
    figures.start(gib);
    for (const Report& report : steady(0, 5000, 100, 100 * mib)) {
        now = report.atMs;
        figures.report(report.sent);
    }
    figures.start(2 * gib);
    EXPECT_EQ(figures.text(), u"0 B de 2,0 GB"_s);
    EXPECT_FALSE(figures.speed());
    now += 10;
    EXPECT_TRUE(figures.report(mib)) << "the first report of a file always redraws";
}

// The next file of a batch keeps the rate: its line has speed and time
// left from its first report, and the batch's time left is the file's
// plus the files after it at the same rate, so on the last file the two
// are one.
TEST(Figures, TheNextFileKeepsTheRateAndTheBatchAddsToTheFilesTimeLeft)
{
    qint64 now = 0;
    TransferFigures figures([&now] { return now; });
    figures.start(gib);
    for (const Report& report : steady(0, 5000, 100, 100 * mib)) {
        now = report.atMs;
        figures.report(report.sent);
    }
    figures.next(2 * gib);
    EXPECT_EQ(figures.text(), u"0 B de 2,0 GB · 100 MB/s · cerca de 20 s restantes"_s);
    for (const Report& report : steady(5000, 6000, 100, 100 * mib)) {
        now = report.atMs;
        figures.report(report.sent);
    }
    EXPECT_EQ(figures.text(), u"100 MB de 2,0 GB · 100 MB/s · cerca de 19 s restantes"_s);
    ASSERT_TRUE(figures.secondsLeft());
    EXPECT_NEAR(*figures.secondsLeft(), 19.48, 0.05);
    EXPECT_EQ(figures.secondsLeftWith(0), figures.secondsLeft());
    ASSERT_TRUE(figures.secondsLeftWith(gib));
    EXPECT_NEAR(*figures.secondsLeftWith(gib), 19.48 + 10.24, 0.05);
    ASSERT_TRUE(figures.secondsFor(gib));
    EXPECT_NEAR(*figures.secondsFor(gib), 10.24, 0.05);
}

TEST(Figures, CountsNeverRunBackwardsOrPastTheTotal)
{
    qint64 now = 0;
    TransferFigures figures([&now] { return now; });
    figures.start(100);
    now = 10;
    figures.report(60);
    now = 20;
    figures.report(40);
    EXPECT_EQ(figures.text(), u"60 B de 100 B"_s);
    now = 30;
    figures.report(500);
    EXPECT_EQ(figures.text(), u"100 B de 100 B"_s);
}

} // namespace
