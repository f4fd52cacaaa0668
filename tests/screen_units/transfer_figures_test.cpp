#include "param_name.h"
#include "qt_print.h"
#include "transfer_figures.h"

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

void PrintTo(const Sequence& sequence, std::ostream* out)
{
    *out << sequence.name;
}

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
        Sequence{"speed from the first second on", 4 * gib, steady(0, 1000, 100, 85 * mib), 1000,
                 u"85 MB de 4,0 GB · 85 MB/s · cerca de 47 s restantes"_s, 4},
        // Reports stop after 5 s: one second on, the window [3 s, 6 s] holds
        // two seconds of sending; three seconds on it holds none.
        Sequence{"stall, one second in", 4 * gib, steady(0, 5000, 100, 85 * mib), 6000,
                 u"425 MB de 4,0 GB · 57 MB/s · cerca de 1 min restante"_s, 17},
        Sequence{"stall, speed zero, no time left", 4 * gib, steady(0, 5000, 100, 85 * mib), 8000,
                 u"425 MB de 4,0 GB · 0 B/s"_s, 17},
        // The network speeds up from 10 to 100 MiB/s at 3 s: the average
        // follows within the window.
        Sequence{"speed-up, halfway", 4 * gib,
                 steady(0, 3000, 100, 10 * mib) + steady(3000, 4000, 100, 100 * mib, 30 * mib),
                 4000, u"130 MB de 4,0 GB · 40 MB/s · cerca de 2 min restantes"_s, 14},
        Sequence{"speed-up, settled", 4 * gib,
                 steady(0, 3000, 100, 10 * mib) + steady(3000, 6000, 100, 100 * mib, 30 * mib),
                 6000, u"330 MB de 4,0 GB · 100 MB/s · cerca de 38 s restantes"_s, 20},
        // One large report after two silent seconds counts as sent across them.
        Sequence{"burst after silence",
                 gib,
                 {{2000, 200 * mib}},
                 2000,
                 u"200 MB de 1,0 GB · 100 MB/s · cerca de 8 s restantes"_s,
                 1},
        // A thousand reports in one second redraw four times, not a thousand.
        Sequence{"flood of small reports", 4 * gib, steady(0, 1000, 1, 1000 * mib), 1000,
                 u"1000 MB de 4,0 GB · 1000 MB/s · cerca de 3 s restantes"_s, 4},
        // A file of no bytes gets no reports; its line stays sizes only.
        Sequence{"0-byte file", 0, {}, 5000, u"0 B de 0 B"_s, 0},
        Sequence{"1-byte file", 1, {{5, 1}}, 2000, u"1 B de 1 B"_s, 1},
        // Past 4 GiB, at 1 GiB/s.
        Sequence{"above 4 GiB", 6 * gib, steady(0, 5000, 250, gib), 5000,
                 u"5,0 GB de 6,0 GB · 1,0 GB/s · cerca de 1 s restante"_s, 20}),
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
