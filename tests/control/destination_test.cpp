/*
 * Checks how Destination::fromMessage validates a target message and what the resulting object
 * reports. Tests start from one valid JSON message built by target() and change just the fields
 * they are about, so a refusal can be traced to that change. The field table goes through judge(),
 * which reduces a call to a Verdict, while the later tests use withExtensions() to get objects
 * whose accepts(), formats(), singleZip() and sizeLimit() they compare with small tables.
 */
#include "destination.h"
#include "failures.h"
#include "param_name.h"
#include "qt_print.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Ends up in the path of the upload address, so the literal address expected further down must
// change along with it.
constexpr const char* route = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
constexpr const char* session = "11111111-2222-3333-4444-555555555555";

// A valid target message, with the keys of `patch` (raw JSON text, so that
// literals such as 8080.0 or 2^64 reach the reader exactly as a phone would
// write them) replacing the defaults, and the keys in `without` removed.
nlohmann::json target(const std::string& patch = "{}", const std::vector<std::string>& without = {})
{
    // These defaults must stay valid as a whole, since rows expecting Valid change one field or
    // none and rely on the rest passing.
    nlohmann::json message = {
        {"version", 1},       {"device", "Pixel"},   {"type", "target"},
        {"name", "Músicas"},  {"port", 8080},        {"route", route},
        {"session", session}, {"maxBytes", 1 << 20}, {"extensions", ".mp3,.wav"},
    };
    // The parsed patch must outlive the loop: items() only borrows it.
    const nlohmann::json members = nlohmann::json::parse(patch);
    // Assignment through operator[] replaces a key that exists and adds one that doesn't, which is
    // how "host" and "extra" get into the message.
    for (const auto& [key, value] : members.items())
        message[key] = value;
    // Runs after the patch, so a key named in both places ends up missing. Erasing a key that
    // isn't there does nothing.
    for (const std::string& key : without)
        message.erase(key);
    return message;
}

// Invalid stands for a FormatError and Type for a TypeError; the two are kept apart because a
// missing port gives the first and a missing name the second.
enum class Verdict { Valid, Invalid, Type };

std::ostream& operator<<(std::ostream& out, Verdict verdict)
{
    // The strings must stay in the order of Verdict, whose value is the index.
    const char* names[] = {"Valid", "Invalid", "Type"};
    return out << names[int(verdict)];
}

// Turns the call's outcome into a value that the table can compare. An exception of another type
// is not caught here and fails the test through GoogleTest.
Verdict judge(const nlohmann::json& message)
{
    try {
        // The returned object is dropped, as just the absence of an exception matters here.
        Destination::fromMessage(message, u"192.168.1.20"_s);
        return Verdict::Valid;
    } catch (const FormatError& error) {
        // Checked on each refusal, so a row can't pass as Invalid with a different text, even
        // though the table has no column for it.
        EXPECT_EQ(error.message(), u"Destino inválido."_s);
        return Verdict::Invalid;
    } catch (const TypeError&) {
        return Verdict::Type;
    }
}

struct FieldCase {
    const char* label;
    // Raw JSON text with the members to replace; "{}" keeps the defaults.
    std::string patch;
    // Keys to remove, for the rows about missing fields. JSON null is a different case and goes
    // into the patch instead.
    std::vector<std::string> without;
    Verdict expected;
};

class DestinationFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DestinationFields, AcceptsOrRefuses)
{
    // The rows with two faults reveal the order of the checks. An extensions list with port 0
    // gives Type, so the type of extensions is settled before the port is judged. A missing name
    // with port 0, or with ".ZIP", gives Invalid, so the name is read after both of those checks.
    EXPECT_EQ(judge(target(GetParam().patch, GetParam().without)), GetParam().expected);
}

// The checks run in a fixed order and stop at the first failure, and a type
// error is a kind of its own, so some rows break two rules at once.
const FieldCase fieldCases[] = {
    {"defaults", "{}", {}, Verdict::Valid},

    {"ext single zip", R"({"extensions": ".zip"})", {}, Verdict::Valid},
    {"ext duplicates", R"({"extensions": ".zip,.zip"})", {}, Verdict::Valid},
    {"ext digits", R"({"extensions": ".mp4,.7z"})", {}, Verdict::Valid},
    {"ext blank after comma", R"({"extensions": ".mp3, .wav"})", {}, Verdict::Invalid},
    {"ext blank before", R"({"extensions": " .mp3"})", {}, Verdict::Invalid},
    {"ext empty text", R"({"extensions": ""})", {}, Verdict::Invalid},
    {"ext trailing comma", R"({"extensions": ".zip,"})", {}, Verdict::Invalid},
    {"ext leading comma", R"({"extensions": ",.zip"})", {}, Verdict::Invalid},
    {"ext upper case", R"({"extensions": ".ZIP"})", {}, Verdict::Invalid},
    {"ext second dot", R"({"extensions": ".tar.gz"})", {}, Verdict::Invalid},
    {"ext no dot", R"({"extensions": "zip"})", {}, Verdict::Invalid},
    {"ext dot alone", R"({"extensions": "."})", {}, Verdict::Invalid},
    {"ext trailing line feed", R"({"extensions": ".zip\n"})", {}, Verdict::Invalid},
    {"ext non-ascii letter", R"({"extensions": ".zíp"})", {}, Verdict::Invalid},
    {"ext missing", "{}", {"extensions"}, Verdict::Type},
    {"ext null", R"({"extensions": null})", {}, Verdict::Type},
    {"ext number", R"({"extensions": 5})", {}, Verdict::Type},
    {"ext list", R"({"extensions": [".zip"]})", {}, Verdict::Type},
    {"ext list and port 0", R"({"extensions": [".zip"], "port": 0})", {}, Verdict::Type},

    {"port 1", R"({"port": 1})", {}, Verdict::Valid},
    {"port 65535", R"({"port": 65535})", {}, Verdict::Valid},
    {"port 0", R"({"port": 0})", {}, Verdict::Invalid},
    {"port 65536", R"({"port": 65536})", {}, Verdict::Invalid},
    {"port -1", R"({"port": -1})", {}, Verdict::Invalid},
    {"port string", R"({"port": "8080"})", {}, Verdict::Invalid},
    {"port real 8080.0", R"({"port": 8080.0})", {}, Verdict::Invalid},
    {"port exponent 5e3", R"({"port": 5e3})", {}, Verdict::Invalid},
    {"port above INT64_MAX", R"({"port": 9223372036854775808})", {}, Verdict::Invalid},
    // 2^63 + 8080: a cast to int64 would wrap to a negative number, to 16 bits to 8080.
    {"port 2^63+8080", R"({"port": 9223372036854783888})", {}, Verdict::Invalid},
    {"port above UINT64_MAX", R"({"port": 18446744073709551616})", {}, Verdict::Invalid},
    {"port 2^64+8080", R"({"port": 18446744073709559696})", {}, Verdict::Invalid},
    {"port true", R"({"port": true})", {}, Verdict::Invalid},
    {"port missing", "{}", {"port"}, Verdict::Invalid},

    {"route upper hex",
     R"({"route": "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"})",
     {},
     Verdict::Invalid},
    {"route braces",
     R"({"route": "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}"})",
     {},
     Verdict::Invalid},
    {"route hyphen missing",
     R"({"route": "0f1e2d3c4b5a-6978-8796-a5b4c3d2e1f0"})",
     {},
     Verdict::Invalid},
    {"route line feed at end",
     R"({"route": "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\n"})",
     {},
     Verdict::Invalid},
    {"route line feed at start",
     R"({"route": "\n0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"})",
     {},
     Verdict::Invalid},
    {"route path escape",
     R"({"route": "../../0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"})",
     {},
     Verdict::Invalid},
    {"route number", R"({"route": 5})", {}, Verdict::Invalid},
    {"route missing", "{}", {"route"}, Verdict::Invalid},
    {"session upper hex",
     R"({"session": "AAAAAAAA-2222-3333-4444-555555555555"})",
     {},
     Verdict::Invalid},
    {"session braces",
     R"({"session": "{11111111-2222-3333-4444-555555555555}"})",
     {},
     Verdict::Invalid},
    {"session hyphen missing",
     R"({"session": "11111111-222233334444-555555555555"})",
     {},
     Verdict::Invalid},
    {"session line feed at end",
     R"({"session": "11111111-2222-3333-4444-555555555555\n"})",
     {},
     Verdict::Invalid},
    {"session missing", "{}", {"session"}, Verdict::Invalid},

    {"maxBytes 1", R"({"maxBytes": 1})", {}, Verdict::Valid},
    {"maxBytes INT64_MAX", R"({"maxBytes": 9223372036854775807})", {}, Verdict::Valid},
    {"maxBytes 0", R"({"maxBytes": 0})", {}, Verdict::Invalid},
    {"maxBytes -1", R"({"maxBytes": -1})", {}, Verdict::Invalid},
    {"maxBytes real 1.5e9", R"({"maxBytes": 1.5e9})", {}, Verdict::Invalid},
    {"maxBytes exponent 5e3", R"({"maxBytes": 5e3})", {}, Verdict::Invalid},
    {"maxBytes real 100.0", R"({"maxBytes": 100.0})", {}, Verdict::Invalid},
    {"maxBytes string", R"({"maxBytes": "100"})", {}, Verdict::Invalid},
    {"maxBytes above INT64_MAX", R"({"maxBytes": 9223372036854775808})", {}, Verdict::Invalid},
    {"maxBytes above UINT64_MAX", R"({"maxBytes": 18446744073709551616})", {}, Verdict::Invalid},
    {"maxBytes missing", "{}", {"maxBytes"}, Verdict::Invalid},

    {"device empty", R"({"device": ""})", {}, Verdict::Valid},
    {"name empty", R"({"name": ""})", {}, Verdict::Valid},
    {"device missing", "{}", {"device"}, Verdict::Type},
    {"name missing", "{}", {"name"}, Verdict::Type},
    {"name number", R"({"name": 7})", {}, Verdict::Type},
    {"name missing and port 0", R"({"port": 0})", {"name"}, Verdict::Invalid},
    {"name missing and bad ext", R"({"extensions": ".ZIP"})", {"name"}, Verdict::Invalid},
    {"unknown keys ignored", R"({"host": "10.0.0.1", "extra": [1, 2]})", {}, Verdict::Valid},
};

INSTANTIATE_TEST_SUITE_P(Table, DestinationFields, ::testing::ValuesIn(fieldCases), ParamName());

TEST(Destination, FieldsComeFromMessageAndPeerAddress)
{
    // The values are picked to expose shortcuts: a repeated extension, a "host" that differs from
    // the peer address, and a limit of 5000000000, which does not fit in 32 bits.
    const auto destination = Destination::fromMessage(
        target(R"({"extensions": ".wav,.mp3,.wav", "host": "10.9.9.9", "maxBytes": 5000000000})"),
        u"192.168.1.20"_s);
    EXPECT_EQ(destination->device, u"Pixel"_s);
    EXPECT_EQ(destination->name, u"Músicas"_s);
    // Order and duplicates survive: the list is neither sorted nor reduced to distinct entries.
    EXPECT_EQ(destination->extensions, (QStringList{u".wav"_s, u".mp3"_s, u".wav"_s}));
    EXPECT_EQ(destination->maxBytes, 5000000000);
    EXPECT_EQ(destination->session, QString::fromLatin1(session));
    // The host is the connection's peer, never the message's "host".
    EXPECT_EQ(destination->uri.toString(),
              u"http://192.168.1.20:8080/0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0/upload"_s);
}

// Two equal messages must yield separate objects, so identity can tell one announcement from a
// repeat with the same content.
TEST(Destination, IdenticalMessagesGiveDistinctObjects)
{
    const auto message = target();
    const auto first = Destination::fromMessage(message, u"127.0.0.1"_s);
    const auto second = Destination::fromMessage(message, u"127.0.0.1"_s);
    // Compares the pointers, not the contents. Both objects are still held here, so they can't
    // share an address by one reusing the other's memory.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->uri, second->uri);
}

// Builds a valid destination that differs from the defaults in these two fields. The text must
// pass validation, since a FormatError thrown here would end the calling test. The default of 1 is
// the smallest limit that is accepted.
std::shared_ptr<const Destination> withExtensions(const char* extensions, qint64 maxBytes = 1)
{
    nlohmann::json message = target();
    message["extensions"] = extensions;
    message["maxBytes"] = maxBytes;
    return Destination::fromMessage(message, u"127.0.0.1"_s);
}

struct AcceptsCase {
    const char* extensions;
    const char* fileName;
    bool expected;
};

TEST(Destination, Accepts)
{
    // Together the rows describe a case-insensitive match on the end of the name, dot included:
    // "archive.ZIP" fits ".zip", but "zip" lacks the dot and "a.zip.txt" ends differently. A name
    // that is nothing but the extension is accepted, and with several extensions one match is
    // enough.
    const AcceptsCase cases[] = {
        {".zip", "archive.ZIP", true},  {".zip", ".zip", true},        {".zip", "zip", false},
        {".zip", "a.zip.txt", false},   {".zip", "ARCHIVE.Zip", true}, {".mp3", "Song.MP3", true},
        {".mp3", "mp3", false},         {".mp3", "", false},           {".mp3,.wav", "b.wav", true},
        {".mp3,.wav", "b.flac", false}, {".mp3", "Canção.mp3", true},  {".7z", "backup.7Z", true},
    };
    for (const AcceptsCase& c : cases) {
        // The file names are UTF-8 literals, so they are decoded as such; "Canção.mp3" would be
        // garbled if read as Latin-1.
        EXPECT_EQ(withExtensions(c.extensions)->accepts(QString::fromUtf8(c.fileName)), c.expected)
            << c.extensions << " / " << c.fileName;
    }
}

struct ShownCase {
    const char* extensions;
    const char* formats;
    bool singleZip;
};

TEST(Destination, FormatsAndSingleZip)
{
    // The shown text is the extensions in upper case without their dots, joined by " · ".
    // ".zip,.zip" gives "ZIP · ZIP" and does not count as a single zip: the list must have exactly
    // one entry, not just one distinct value.
    const ShownCase cases[] = {
        {".zip", "ZIP", true},
        {".mp3,.wav", "MP3 · WAV", false},
        {".zip,.zip", "ZIP · ZIP", false},
        {".mp3", "MP3", false},
        {".zip,.mp3", "ZIP · MP3", false},
    };
    for (const ShownCase& c : cases) {
        const auto destination = withExtensions(c.extensions);
        // The separator is not ASCII, so the expected text has to be decoded from UTF-8.
        EXPECT_EQ(destination->formats(), QString::fromUtf8(c.formats)) << c.extensions;
        EXPECT_EQ(destination->singleZip(), c.singleZip) << c.extensions;
    }
}

TEST(Destination, SizeLimit)
{
    // Typed as qint64 so that products such as 3 * gib, which is 3221225472, are computed in 64
    // bits instead of overflowing an int.
    constexpr qint64 gib = qint64(1) << 30;
    // Exact multiples of 2^30 are shown in GB, and other sizes in MB of 2^20 bytes, rounded down.
    // 1.5 * 2^30 gives 1536 MB, and 1000000000 / 1048576 is about 953.7, shown as 953 MB. One byte
    // past 4 GB switches the unit to 4096 MB, and a limit below 2^20 shows 0 MB. The largest
    // qint64, 2^63 - 1, gives 2^43 - 1 = 8796093022207 MB, so rounding up must not creep in.
    const std::pair<qint64, const char*> cases[] = {
        {gib, "1 GB"},
        {3 * gib, "3 GB"},
        {gib + gib / 2, "1536 MB"},
        {1000000000, "953 MB"},
        {1, "0 MB"},
        {(qint64(1) << 20) - 1, "0 MB"},
        {qint64(1) << 20, "1 MB"},
        {qint64(1) << 31, "2 GB"},
        {(qint64(1) << 32) + 1, "4096 MB"},
        {qint64(1) << 62, "4294967296 GB"},
        {std::numeric_limits<qint64>::max(), "8796093022207 MB"},
    };
    for (const auto& [maxBytes, shown] : cases)
        EXPECT_EQ(withExtensions(".zip", maxBytes)->sizeLimit(), QString::fromUtf8(shown))
            << maxBytes;
}

} // namespace
