#include "line_reader.h"
#include "param_name.h"
#include "qt_print.h"

#include <gtest/gtest.h>
#include <ostream>

// Beside LineReader, where argument-dependent lookup finds it.
void PrintTo(LineReader::Outcome outcome, std::ostream* out)
{
    // The outcome's numeric value is the index, so the names must stand in the order of the
    // enumerators, counted from 0.
    const char* names[] = {"NeedMore", "Overlong", "Stopped"};
    *out << names[int(outcome)];
}

namespace {

using Outcome = LineReader::Outcome;

struct ReaderCase {
    const char* label;
    QList<QByteArray> chunks;
    QList<QByteArray> lines; // every line handed over, in order
    Outcome last;            // outcome of the last chunk fed
    QByteArray held;         // the line that a line feed fed next completes
};

// Feeds every chunk until one ends the reader, as the host does.
struct Fed {
    QList<QByteArray> lines;
    Outcome last = Outcome::NeedMore;
};

// What the reader holds of the line under way, seen as a phone would: the
// line that a line feed completes, fed to a copy so that the reader itself
// goes on untouched.
QByteArray heldLine(const LineReader& reader)
{
    LineReader probe = reader;
    QList<QByteArray> lines;
    const Outcome outcome = probe.feed("\n", [&](const QByteArray& line) {
        lines.append(line);
        return true;
    });
    EXPECT_EQ(outcome, Outcome::NeedMore);
    EXPECT_EQ(lines.size(), 1);
    return lines.value(0);
}

Fed feedAll(LineReader& reader, const QList<QByteArray>& chunks,
            const LineReader::LineHandler& onLine = {})
{
    Fed fed;
    for (const QByteArray& chunk : chunks) {
        fed.last = reader.feed(chunk, [&](const QByteArray& line) {
            fed.lines.append(line);
            return onLine ? onLine(line) : true;
        });
        EXPECT_LE(heldLine(reader).size(), LineReader::maxLineBytes);
        if (fed.last != Outcome::NeedMore)
            break;
    }
    return fed;
}

// The longest line the table expects to be accepted. readerCases copies it during static
// initialisation, so it has to be defined above that table.
const QByteArray b4096(4096, 'a');

class LineReaderTable : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(LineReaderTable, SplitsLines)
{
    LineReader reader;
    const Fed fed = feedAll(reader, GetParam().chunks);
    EXPECT_EQ(fed.lines, GetParam().lines);
    EXPECT_EQ(fed.last, GetParam().last);
    EXPECT_EQ(heldLine(reader), GetParam().held);
}

const ReaderCase readerCases[] = {
    {"one line", {"abc\n"}, {"abc"}, Outcome::NeedMore, ""},
    {"two lines one chunk", {"a\nb\n"}, {"a", "b"}, Outcome::NeedMore, ""},
    {"split across three chunks", {"{\"a\"", ":", "1}\n"}, {"{\"a\":1}"}, Outcome::NeedMore, ""},
    {"empty line", {"\n"}, {""}, Outcome::NeedMore, ""},
    {"carriage return stays", {"a\r\n"}, {"a\r"}, Outcome::NeedMore, ""},
    {"tail is kept", {"a\nbc"}, {"a"}, Outcome::NeedMore, "bc"},
    {"tail over chunks", {"a\nb", "", "c"}, {"a"}, Outcome::NeedMore, "bc"},
    {"empty chunk", {"", "x\n", ""}, {"x"}, Outcome::NeedMore, ""},
    {"line feed alone in its chunk", {"ab", "\n"}, {"ab"}, Outcome::NeedMore, ""},
    {"4096 then line feed", {b4096 + '\n'}, {b4096}, Outcome::NeedMore, ""},
    {"4096 in pieces", {b4096.left(1000), b4096.mid(1000), "\n"}, {b4096}, Outcome::NeedMore, ""},
    {"4096 plus next line", {b4096 + "\nxy\n"}, {b4096, "xy"}, Outcome::NeedMore, ""},
    {"4097 then line feed", {b4096 + "a\n"}, {}, Outcome::Overlong, ""},
    {"4096 then one more byte", {b4096, "a"}, {}, Outcome::Overlong, b4096},
    {"3000 then 1096",
     {QByteArray(3000, 'a'), QByteArray(1096, 'a')},
     {},
     Outcome::NeedMore,
     b4096},
    {"3000 then 1097",
     {QByteArray(3000, 'a'), QByteArray(1097, 'a')},
     {},
     Outcome::Overlong,
     QByteArray(3000, 'a')},
    {"good line then overlong", {"ok\n" + b4096 + "a"}, {"ok"}, Outcome::Overlong, ""},
    {"overlong stops the chunk", {b4096 + "a\nok\n"}, {}, Outcome::Overlong, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, LineReaderTable, ::testing::ValuesIn(readerCases));

TEST(LineReader, HandlerStopsTheRestOfTheChunk)
{
    LineReader reader;
    // The handler refuses "first", so neither the complete "second" nor the unfinished "third" may
    // come out.
    const Fed fed = feedAll(reader, {"first\nsecond\nthird"},
                            [](const QByteArray& line) { return line != "first"; });
    EXPECT_EQ(fed.lines, QList<QByteArray>{"first"});
    EXPECT_EQ(fed.last, Outcome::Stopped);
}

// A peer that streams megabytes without a line feed never makes the reader
// hold more than one line's worth, whatever the size of its chunks.
TEST(LineReader, FloodWithoutLineFeedHoldsAtMostTheLimit)
{
    for (const qsizetype chunkSize : {qsizetype(1), qsizetype(1000), qsizetype(4096),
                                      qsizetype(64 * 1024), qsizetype(4 * 1024 * 1024)}) {
        LineReader reader;
        const QByteArray chunk(chunkSize, 'x');
        qsizetype fedBytes = 0;
        Outcome outcome = Outcome::NeedMore;
        while (outcome == Outcome::NeedMore && fedBytes < 8 * 1024 * 1024) {
            outcome = reader.feed(chunk, [](const QByteArray&) { return true; });
            fedBytes += chunkSize;
            ASSERT_LE(heldLine(reader).size(), LineReader::maxLineBytes) << chunkSize;
        }
        EXPECT_EQ(outcome, Outcome::Overlong) << chunkSize;
        // Refused at the first chunk end past the limit, not at some later line feed.
        EXPECT_LE(fedBytes, LineReader::maxLineBytes + chunkSize) << chunkSize;
    }
}

} // namespace
