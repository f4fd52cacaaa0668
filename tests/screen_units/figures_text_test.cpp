/*
 * Checks the texts that show sizes, speeds, durations and a batch's progress in Brazilian
 * Portuguese. Separate tables feed the size, duration and batch functions, while speeds are
 * checked directly. The batch line combines size and time texts, so a change in their rounding or
 * wording also shows up in its rows.
 */
#include "figures_text.h"
#include "qt_print.h"

#include <gtest/gtest.h>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The cast comes before the shift so that products such as 5000 * gib are computed in 64 bits;
// they would overflow an int.
constexpr qint64 kib = qint64(1) << 10;
constexpr qint64 mib = qint64(1) << 20;
constexpr qint64 gib = qint64(1) << 30;

// Holds a pointer to a null-terminated literal, which fromUtf16() turns into a QString when the
// test compares or prints it.
struct SizeCase {
    qint64 bytes;
    const char16_t* text;
};

// Prints as the case reads, so that the listed test names read as the table.
void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.bytes << " bytes read \"" << QString::fromUtf16(c.text).toStdString() << '"';
}

class SizeText : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeText, WritesTheBrazilianWay)
{
    EXPECT_EQ(sizeText(GetParam().bytes), QString::fromUtf16(GetParam().text));
}

// Values below ten in KB and above take one decimal with a comma, larger ones none. The choice
// follows the rounded value: 9.96 GB would round to 10,0 and so reads "10 GB", as 10239 bytes read
// "10 KB". Bytes have no decimal, negative sizes read as zero, and GB is the last unit however
// large the number.
INSTANTIATE_TEST_SUITE_P(
    Table, SizeText,
    testing::Values(SizeCase{0, u"0 B"}, SizeCase{1, u"1 B"}, SizeCase{1023, u"1023 B"},
                    SizeCase{kib, u"1,0 KB"}, SizeCase{kib + kib / 2, u"1,5 KB"},
                    SizeCase{10 * kib - 1, u"10 KB"}, SizeCase{10 * kib, u"10 KB"},
                    // Just under a megabyte would round to "1024 KB": the next unit reads better.
                    SizeCase{mib - 100, u"1,0 MB"}, SizeCase{85 * mib, u"85 MB"},
                    SizeCase{1288490189, u"1,2 GB"}, SizeCase{4 * gib, u"4,0 GB"},
                    // Past 32 bits, and past the last unit.
                    SizeCase{4 * gib + 1, u"4,0 GB"},
                    SizeCase{qint64(9.96 * double(gib)), u"10 GB"},
                    SizeCase{5000 * gib, u"5000 GB"}, SizeCase{-5, u"0 B"}));

// Speeds follow the size rules with "/s" added, including the decimal below ten and the clamp of
// negative values to zero.
TEST(SpeedText, IsASizePerSecond)
{
    EXPECT_EQ(speedText(85.0 * double(mib)), u"85 MB/s"_s);
    EXPECT_EQ(speedText(1.5 * double(gib)), u"1,5 GB/s"_s);
    EXPECT_EQ(speedText(512), u"512 B/s"_s);
    EXPECT_EQ(speedText(0), u"0 B/s"_s);
    EXPECT_EQ(speedText(-3), u"0 B/s"_s);
}

// One length of time with both of its texts, so that the plain duration and the time left are
// checked against the same rounding.
struct DurationCase {
    double seconds;
    const char16_t* duration;
    const char16_t* timeLeft;
};

// Prints the duration alone; a mismatch in the time left shows in the failing expectation itself.
void PrintTo(const DurationCase& c, std::ostream* out)
{
    *out << c.seconds << " s read \"" << QString::fromUtf16(c.duration).toStdString() << '"';
}

class Duration : public testing::TestWithParam<DurationCase> {};

TEST_P(Duration, RoundsToTheLargestUnitsThatFit)
{
    EXPECT_EQ(durationText(GetParam().seconds), QString::fromUtf16(GetParam().duration));
    EXPECT_EQ(timeLeftText(GetParam().seconds), QString::fromUtf16(GetParam().timeLeft));
}

// Rounding happens before the unit is chosen: 59.6 s becomes 60 s and reads "1 min", and 3599 s is
// 59.98 minutes, which reads "1 h" rather than "60 min". In minutes, 89 s is 1.48 and gives 1,
// while 91 s is 1.52 and gives 2. Anything under a second still shows 1 s, and hours run past 24
// without a day unit. "restante" is singular for a lone 1; "1 h 1 min" takes the plural.
INSTANTIATE_TEST_SUITE_P(
    Table, Duration,
    testing::Values(DurationCase{0.2, u"1 s", u"cerca de 1 s restante"},
                    DurationCase{1.4, u"1 s", u"cerca de 1 s restante"},
                    DurationCase{29.6, u"30 s", u"cerca de 30 s restantes"},
                    DurationCase{59.4, u"59 s", u"cerca de 59 s restantes"},
                    DurationCase{59.6, u"1 min", u"cerca de 1 min restante"},
                    DurationCase{89, u"1 min", u"cerca de 1 min restante"},
                    DurationCase{91, u"2 min", u"cerca de 2 min restantes"},
                    DurationCase{3569, u"59 min", u"cerca de 59 min restantes"},
                    DurationCase{3599, u"1 h", u"cerca de 1 h restante"},
                    DurationCase{4800, u"1 h 20 min", u"cerca de 1 h 20 min restantes"},
                    DurationCase{7200, u"2 h", u"cerca de 2 h restantes"},
                    DurationCase{3660, u"1 h 1 min", u"cerca de 1 h 1 min restantes"},
                    DurationCase{30 * 3600 + 5 * 60, u"30 h 5 min",
                                 u"cerca de 30 h 5 min restantes"}));

// The index is the current file's position counted from 1, so it equals total on the last file.
struct BatchCase {
    qint64 index;
    qint64 total;
    qint64 bytesDone;
    qint64 bytesTotal;
    // Empty while no speed is known, which differs from 0.0, where the time is known and has run
    // out.
    std::optional<double> secondsLeft;
    const char16_t* line;
};

void PrintTo(const BatchCase& c, std::ostream* out)
{
    *out << "file " << c.index << " of " << c.total << " reads \""
         << QString::fromUtf16(c.line).toStdString() << '"';
}

class BatchLine : public testing::TestWithParam<BatchCase> {};

TEST_P(BatchLine, ReadsAsTheFiguresLine)
{
    const BatchCase& c = GetParam();
    EXPECT_EQ(batchLineText(c.index, c.total, c.bytesDone, c.bytesTotal, c.secondsLeft),
              QString::fromUtf16(c.line));
}

// In the first row 1717986918 bytes are 1.6 GB, 7730941133 are 7.2 GB, and 110 s is 1.83 minutes,
// shown as 2. A time of 0.0 drops the time part instead of reading "1 s", and a byte total of 0
// drops both sizes and time even though 5.0 s is given.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchLine,
    testing::Values(
        BatchCase{2, 5, 1717986918, 7730941133, 110.0,
                  u"Lote: 2 de 5 arquivos · 1,6 GB de 7,2 GB · cerca de 2 min restantes"},
        // No speed known yet: no time part.
        BatchCase{1, 3, 0, 3 * mib, std::nullopt, u"Lote: 1 de 3 arquivos · 0 B de 3,0 MB"},
        BatchCase{3, 3, 2 * mib + 512 * kib, 3 * mib, 1.0,
                  u"Lote: 3 de 3 arquivos · 2,5 MB de 3,0 MB · cerca de 1 s restante"},
        // Every byte out, the last reply awaited: nothing is left to time.
        BatchCase{4, 4, 12 * gib, 12 * gib, 0.0, u"Lote: 4 de 4 arquivos · 12 GB de 12 GB"},
        // Past 32 bits of files and bytes.
        BatchCase{3000000000, 4000000000, 5000 * gib, 6000 * gib, 7200.0,
                  u"Lote: 3000000000 de 4000000000 arquivos · 5000 GB de 6000 GB · cerca de 2 h "
                  u"restantes"},
        // The files' lengths not in yet: the count alone.
        BatchCase{2, 3, 0, 0, 5.0, u"Lote: 2 de 3 arquivos"},
        // A batch of one file has its own figures line only.
        BatchCase{1, 1, 100, 200, 5.0, u""}));

} // namespace
