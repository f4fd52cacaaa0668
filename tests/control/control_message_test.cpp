/*
 * Feeds raw protocol lines to parseControlLine and checks which of four outcomes comes back: an
 * idle message, a target message, a FormatError or a TypeError. A table of labelled lines drives
 * one parameterised test, which turns the returned value or the thrown exception into a Kind and
 * compares it with the expected one. Two single tests then look at the decoded fields, which the
 * table ignores. The shared byte strings and error texts are defined ahead of the table because
 * its rows copy them during start-up, and initialisation follows the order of definition.
 */
#include "control_message.h"
#include "failures.h"
#include "param_name.h"
#include "qt_print.h"

#include <gtest/gtest.h>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// Idle and Target stand for a successful parse, Format and Type for the exception that ended it,
// so one comparison covers both results and failures.
enum class Kind { Idle, Target, Format, Type };

// Lets a failed EXPECT_EQ print the outcome's name instead of raw bytes or a number.
std::ostream& operator<<(std::ostream& out, Kind kind)
{
    // Indexed by the enumerator's value, so the strings must keep the order of Kind, and a new
    // enumerator needs its string here or the lookup runs past the end.
    const char* names[] = {"Idle", "Target", "Format", "Type"};
    return out << names[int(kind)];
}

struct LineCase {
    const char* label;
    // Holds bytes rather than a QString, since many rows carry malformed UTF-8 or a NUL that a
    // conversion would alter.
    QByteArray line;
    Kind expected;
    // For Format: the error's text when it is one of the fixed ones.
    QString message = {};
};

// An idle line whose "device" value is the raw bytes given, so that a
// malformed UTF-8 sequence sits inside an otherwise well-formed message.
QByteArray idleWithDevice(const QByteArray& deviceBytes)
{
    return R"({"version":1,"type":"idle","device":")" + deviceBytes + R"("})";
}

// A complete, valid target message. The port row derives its line by replacing the text "8080", so
// those digits must not turn up in another field.
const QByteArray targetLine =
    R"({"version":1,"device":"Pixel","type":"target","name":"Fotos","port":8080,)"
    R"("route":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",)"
    R"("session":"11111111-2222-3333-4444-555555555555","maxBytes":1048576,"extensions":".jpg"})";

QByteArray nested(int depth)
{
    // A depth of 2 gives "[[]]". The result is balanced and therefore valid JSON, so the row that
    // uses it expects a type error for not being an object, whereas the unclosed row expects a
    // format error.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

class ControlLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ControlLines, Decodes)
{
    const LineCase& c = GetParam();
    Kind got;
    QString message;
    try {
        const ControlMessage decoded = parseControlLine(c.line, u"10.0.0.7"_s);
        // An idle message is recognised by its null destination; the parsed type itself is not
        // looked at.
        got = decoded.destination ? Kind::Target : Kind::Idle;
    } catch (const FormatError& error) {
        got = Kind::Format;
        // Kept for the comparison below. On the other paths the text stays empty, so a row that
        // names a message fails on both expectations when something else happens.
        message = error.message();
    } catch (const TypeError&) {
        got = Kind::Type;
    }
    EXPECT_EQ(got, c.expected);
    // Rows for malformed JSON or bad UTF-8 leave the message empty, which means the text is not
    // pinned down and just the kind of error counts.
    if (!c.message.isEmpty()) {
        EXPECT_EQ(message, c.message);
    }
}

const QString badVersion = u"Versão inválida."_s;
const QString badType = u"Mensagem inválida."_s;
const QString badTarget = u"Destino inválido."_s;

// Some rows break two rules to fix the order of the checks. Version 2 with a numeric device must
// report the version, and a numeric device with type "IDLE" must give a type error, so the order
// is version, device, type. The version 2^64+1 would become 1 if it were cut to 64 bits. Rows with
// a NUL add it through insert or append, because building a QByteArray from a C string stops at
// the first NUL.
const LineCase lineCases[] = {
    {"idle", R"({"version":1,"device":"Pixel","type":"idle"})", Kind::Idle},
    {"target", targetLine, Kind::Target},
    {"keys in any order", R"({"type":"idle","device":"Pixel","version":1})", Kind::Idle},
    {"unknown keys", R"({"version":1,"device":"P","type":"idle","x":{"y":[]}})", Kind::Idle},
    {"carriage return at end",
     R"({"version":1,"device":"P","type":"idle"})"
     "\r",
     Kind::Idle},
    {"white space around", " \t{\"version\":1,\"device\":\"P\",\"type\":\"idle\"} ", Kind::Idle},

    {"version 1.0", R"({"version":1.0,"device":"P","type":"idle"})", Kind::Idle},
    {"version 1e0", R"({"version":1e0,"device":"P","type":"idle"})", Kind::Idle},
    {"version string", R"({"version":"1","device":"P","type":"idle"})", Kind::Format, badVersion},
    {"version missing", R"({"device":"P","type":"idle"})", Kind::Format, badVersion},
    {"version 2", R"({"version":2,"device":"P","type":"idle"})", Kind::Format, badVersion},
    {"version 1.5", R"({"version":1.5,"device":"P","type":"idle"})", Kind::Format, badVersion},
    {"version -1", R"({"version":-1,"device":"P","type":"idle"})", Kind::Format, badVersion},
    {"version true", R"({"version":true,"device":"P","type":"idle"})", Kind::Format, badVersion},
    {"version null", R"({"version":null,"device":"P","type":"idle"})", Kind::Format, badVersion},
    {"version 2^64+1", R"({"version":18446744073709551617,"device":"P","type":"idle"})",
     Kind::Format, badVersion},
    {"version before device", R"({"version":2,"device":5,"type":"idle"})", Kind::Format,
     badVersion},

    {"device empty", R"({"version":1,"device":"","type":"idle"})", Kind::Idle},
    {"device number", R"({"version":1,"device":5,"type":"idle"})", Kind::Type},
    {"device null", R"({"version":1,"device":null,"type":"idle"})", Kind::Type},
    {"device missing", R"({"version":1,"type":"idle"})", Kind::Type},
    {"device before type", R"({"version":1,"device":5,"type":"IDLE"})", Kind::Type},

    {"type upper case", R"({"version":1,"device":"P","type":"IDLE"})", Kind::Format, badType},
    {"type Target", R"({"version":1,"device":"P","type":"Target"})", Kind::Format, badType},
    {"type padded", R"({"version":1,"device":"P","type":"idle "})", Kind::Format, badType},
    {"type number", R"({"version":1,"device":"P","type":1})", Kind::Format, badType},
    {"type missing", R"({"version":1,"device":"P"})", Kind::Format, badType},
    {"target with port 0", QByteArray(targetLine).replace("8080", "0"), Kind::Format, badTarget},
    {"target without extensions", QByteArray(targetLine).replace(R"(,"extensions":".jpg")", ""),
     Kind::Type},

    {"empty line", "", Kind::Format},
    {"blank line", "   ", Kind::Format},
    {"not JSON", "hello", Kind::Format},
    {"unfinished object", R"({"version":1)", Kind::Format},
    {"trailing garbage", R"({"version":1,"device":"P","type":"idle"}x)", Kind::Format},
    {"two objects", R"({"version":1,"device":"P","type":"idle"}{})", Kind::Format},
    {"single quotes", R"({'version':1,'device':'P','type':'idle'})", Kind::Format},
    {"NUL inside", QByteArray(R"({"version":1,"device":"P","type":"idle"})").insert(1, '\0'),
     Kind::Format},
    // nlohmann's lexer stops at a NUL; a raw NUL is never part of JSON text.
    {"NUL after the object",
     QByteArray(R"({"version":1,"device":"P","type":"idle"})").append('\0').append("anything"),
     Kind::Format},
    {"NUL alone after the object",
     QByteArray(R"({"version":1,"device":"P","type":"idle"})").append('\0'), Kind::Format},
    {"escaped NUL inside a string stays valid", idleWithDevice(R"(a\u0000b)"), Kind::Idle},
    {"byte order mark",
     "\xEF\xBB\xBF"
     R"({"version":1,"device":"P","type":"idle"})",
     Kind::Format},
    {"lone escaped surrogate", idleWithDevice(R"(\ud800)"), Kind::Format},
    {"escaped surrogate pair", idleWithDevice(R"(\ud83d\ude00)"), Kind::Idle},

    {"array", "[]", Kind::Type},
    {"number", "1", Kind::Type},
    {"string", R"("idle")", Kind::Type},
    {"null", "null", Kind::Type},
    {"deeply nested array", nested(2000), Kind::Type},
    {"deeply nested unclosed", QByteArray(4096, '['), Kind::Format},

    {"UTF-8 two-byte", idleWithDevice("M\xC3\xBAsica"), Kind::Idle},
    {"UTF-8 four-byte", idleWithDevice("\xF0\x9F\x93\xB1"), Kind::Idle},
    {"overlong slash", idleWithDevice("\xC0\xAF"), Kind::Format},
    {"overlong three-byte", idleWithDevice("\xE0\x80\xAF"), Kind::Format},
    {"encoded surrogate", idleWithDevice("\xED\xA0\x80"), Kind::Format},
    {"truncated sequence", idleWithDevice("\xE2\x82"), Kind::Format},
    {"truncated at end of line",
     R"({"version":1,"device":"P","type":"idle"})"
     "\xE2\x82",
     Kind::Format},
    {"lone continuation", idleWithDevice("\x80"), Kind::Format},
    {"byte FF", idleWithDevice("\xFF"), Kind::Format},
    {"above U+10FFFF", idleWithDevice("\xF4\x90\x80\x80"), Kind::Format},
    {"Latin-1 text", idleWithDevice("M\xFAsica"), Kind::Format},
};

INSTANTIATE_TEST_SUITE_P(Table, ControlLines, ::testing::ValuesIn(lineCases), ParamName());

// The table shows just that an empty device is accepted; here the decoded text must be empty too,
// and the message must still count as idle.
TEST(ControlLine, EmptyDeviceIsPresentAndEmpty)
{
    const auto decoded = parseControlLine(R"({"version":1,"device":"","type":"idle"})", u"x"_s);
    EXPECT_TRUE(decoded.device.isEmpty());
    EXPECT_EQ(decoded.destination, nullptr);
}

TEST(ControlLine, TargetUsesThePeerAddress)
{
    const auto decoded = parseControlLine(targetLine, u"10.0.0.7"_s);
    // ASSERT rather than EXPECT, because the pointer is dereferenced below and a null one would
    // crash the test program.
    ASSERT_NE(decoded.destination, nullptr);
    EXPECT_EQ(decoded.device, u"Pixel"_s);
    EXPECT_EQ(decoded.destination->uri.host(), u"10.0.0.7"_s);
}

} // namespace
