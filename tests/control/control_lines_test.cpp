// What a phone's lines do to the host, over a real loopback connection: the
// chunks of each case arrive as reads of their own, in order.
#include "control_host.h"
#include "control_lines.h"
#include "namespace_link.h"
#include "param_name.h"
#include "qt_print.h"
#include "spin.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// What one onChanged saw: the device (none after a drop) and whether a
// destination was current.
struct Seen {
    std::optional<QString> device;
    bool destination = false;

    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << (seen.device ? '"' + seen.device->toStdString() + '"' : std::string("none"))
         << (seen.destination ? " +destination" : "");
}

const Seen gone{std::nullopt, false};

Seen idleSeen(const char* device)
{
    return {QString::fromUtf8(device), false};
}

Seen targetSeen(const char* device)
{
    return {QString::fromUtf8(device), true};
}

// What the phone does after its last chunk.
enum class Then {
    Stay,
    HangUp,          // closes its end
    ReconnectAtOnce, // closes its end and at once connects again
    Vanish,          // is cut off without closing, as when its Wi-Fi drops
};

// Short enough for a test, through the same settings production uses.
const TransferTimeouts quickKeepalive{.keepaliveIdle = std::chrono::seconds(1),
                                      .keepaliveInterval = std::chrono::seconds(1),
                                      .keepaliveProbes = 1};

struct WireCase {
    const char* label;
    QList<QByteArray> chunks;
    QList<Seen> changes; // every onChanged, in order
    bool dropped;
    Then then = Then::Stay;
};

class ControlWire : public ::testing::TestWithParam<WireCase> {};

TEST_P(ControlWire, AppliesOrDrops)
{
    const WireCase& c = GetParam();
    // A phone that vanishes needs a link that can be cut: two network
    // namespaces, the phone in the far one.
    std::unique_ptr<NamespaceLink> link;
    if (c.then == Then::Vanish) {
        if (const auto why = NamespaceLink::unavailable())
            GTEST_SKIP() << "needs a network namespace: " << why->toStdString();
        link = std::make_unique<NamespaceLink>();
        ASSERT_TRUE(link->ready());
    }
    ControlHost fixture(link ? quickKeepalive : TransferTimeouts{});
    ScriptedPhone phone;
    if (link) {
        const int fd = link->connectFromFar(fixture.port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(phone.socket().setSocketDescriptor(fd));
        ASSERT_EQ(phone.readAtLeast(3), QByteArray("OK\n"));
    } else {
        ASSERT_TRUE(fixture.greet(phone));
    }

    phone.sendChunks(c.chunks);
    std::optional<ScriptedPhone> next;
    if (c.then == Then::HangUp || c.then == Then::ReconnectAtOnce)
        phone.hangUp();
    if (c.then == Then::ReconnectAtOnce) {
        // Its old connection has ended, unread: the phone may come back at once.
        next.emplace();
        EXPECT_TRUE(fixture.greet(*next)) << "the returning phone is greeted";
        EXPECT_TRUE(next->stillOpen(100ms)) << "and kept";
    } else if (c.then == Then::Vanish) {
        link->cut();
        // Keepalive probes go unanswered; the host gives the phone up.
        ASSERT_TRUE(spinUntil([&] { return fixture.changes().size() == c.changes.size(); }, 10s));
    } else if (c.dropped) {
        ASSERT_TRUE(spinUntil([&] { return fixture.changes().size() == c.changes.size(); }, 3s));
        if (c.then == Then::Stay) {
            EXPECT_TRUE(phone.waitForClose(3s));
        }
    } else {
        EXPECT_TRUE(phone.stillOpen(200ms));
    }

    QList<Seen> seen;
    for (const ControlHost::Change& change : fixture.changes())
        seen.append({change.device, change.destination != nullptr});
    EXPECT_EQ(seen, c.changes);
    // The computer never answers: the greeting is all that ever comes back.
    EXPECT_EQ(phone.readAtLeast(4, 50ms), QByteArray("OK\n"));
}

const WireCase wireCases[] = {
    {"one idle line", {idle("A") + '\n'}, {idleSeen("A")}, false},
    {"one target line", {target("A") + '\n'}, {targetSeen("A")}, false},
    {"line of exactly 4096 bytes", {padded(idle("A"), 4096) + '\n'}, {idleSeen("A")}, false},
    {"line of 4097 bytes", {padded(idle("A"), 4097) + '\n'}, {gone}, true},
    {"3000 bytes then 1097 without line feed",
     {padded(idle("A"), 3000), QByteArray(1097, ' ')},
     {gone},
     true},
    {"3000 bytes then 1096 then line feed",
     {padded(idle("A"), 3000), QByteArray(1096, ' '), "\n"},
     {idleSeen("A")},
     false},
    {"carriage return and line feed", {idle("A") + "\r\n"}, {idleSeen("A")}, false},
    {"empty line", {"\n"}, {gone}, true},
    {"two messages in one chunk",
     {idle("A") + '\n' + target("B") + '\n'},
     {idleSeen("A"), targetSeen("B")},
     false},
    {"message split across three chunks",
     {target("A").left(20), target("A").mid(20, 60), target("A").mid(80) + '\n'},
     {targetSeen("A")},
     false},
    {"version 1.0",
     {message(R"("version":1.0,"device":"A","type":"idle")")},
     {idleSeen("A")},
     false},
    {"version as a string", {message(R"("version":"1","device":"A","type":"idle")")}, {gone}, true},
    {"version missing", {message(R"("device":"A","type":"idle")")}, {gone}, true},
    {"type in upper case", {message(R"("version":1,"device":"A","type":"IDLE")")}, {gone}, true},
    {"overlong UTF-8",
     {message("\"version\":1,\"device\":\"\xC0\xAF\",\"type\":\"idle\"")},
     {gone},
     true},
    {"UTF-8 surrogate",
     {message("\"version\":1,\"device\":\"\xED\xA0\x80\",\"type\":\"idle\"")},
     {gone},
     true},
    {"truncated UTF-8",
     {message("\"version\":1,\"device\":\"\xE2\x82\",\"type\":\"idle\"")},
     {gone},
     true},
    {"not JSON", {"hello\n"}, {gone}, true},
    {"NUL after the object", {idle("A") + QByteArray(1, '\0') + "x\n"}, {gone}, true},
    {"not an object", {"[1,2]\n"}, {gone}, true},
    {"device not text", {message(R"("version":1,"device":7,"type":"idle")")}, {gone}, true},
    {"device empty", {idle("") + '\n'}, {idleSeen("")}, false},
    {"bad target", {target("A", R"("port":0)") + '\n'}, {gone}, true},
    {"target with list of extensions",
     {target("A", R"("extensions":[".zip"])") + '\n'},
     {gone},
     true},
    {"idle after target",
     {target("A") + '\n', idle("B") + '\n'},
     {targetSeen("A"), idleSeen("B")},
     false},
    {"good then bad line in one chunk", {idle("A") + "\nnope\n"}, {idleSeen("A"), gone}, true},
    {"good then bad line in two chunks", {idle("A") + '\n', "nope\n"}, {idleSeen("A"), gone}, true},
    {"bad line hides the good one after it", {"nope\n" + idle("A") + '\n'}, {gone}, true},
    {"good line then over-long in one chunk",
     {idle("A") + '\n' + QByteArray(4097, ' ')},
     {idleSeen("A"), gone},
     true},
    {"bytes after the last line feed are dropped at the end",
     {idle("A") + '\n' + idle("Tail")},
     {idleSeen("A"), gone},
     true,
     Then::HangUp},
    {"phone that leaves after a good line and returns at once",
     {idle("A") + '\n'},
     {idleSeen("A"), gone},
     true,
     Then::ReconnectAtOnce},
    {"phone that leaves without a word and returns at once",
     {},
     {gone},
     true,
     Then::ReconnectAtOnce},
    {"phone that vanishes after a good line",
     {idle("A") + '\n'},
     {idleSeen("A"), gone},
     true,
     Then::Vanish},
};

INSTANTIATE_TEST_SUITE_P(Table, ControlWire, ::testing::ValuesIn(wireCases));

// The limit is checked at each chunk end, so the peer is dropped as soon as
// its unfinished line passes 4096 bytes, not only at the line feed.
TEST(ControlWireTiming, UnfinishedLineIsDroppedAtTheChunkThatPassesTheLimit)
{
    ControlHost fixture;
    ScriptedPhone phone;
    ASSERT_TRUE(fixture.greet(phone));
    phone.send(padded(idle("A"), 3000));
    EXPECT_TRUE(phone.stillOpen(150ms));
    phone.send(QByteArray(1097, ' '));
    EXPECT_TRUE(phone.waitForClose(3s));
}

TEST(ControlWireTiming, SplitMessageTakesEffectOnlyAtItsLineFeed)
{
    ControlHost fixture;
    ScriptedPhone phone;
    ASSERT_TRUE(fixture.greet(phone));
    const QByteArray line = target("A");
    phone.sendChunks({line.left(30), line.mid(30, 30)});
    spinFor(100ms);
    EXPECT_TRUE(fixture.changes().isEmpty());
    EXPECT_EQ(fixture.host().device(), std::nullopt);
    phone.send(line.mid(60) + '\n');
    ASSERT_TRUE(spinUntil([&] { return fixture.changes().size() == 1; }, 3s));
    spinFor(100ms);
    EXPECT_EQ(fixture.changes().size(), 1);
    EXPECT_NE(fixture.host().destination(), nullptr);
}

// Identity is the only equality: the same target twice is a change twice.
TEST(ControlWireTiming, SameTargetTwiceGivesTwoDestinations)
{
    ControlHost fixture;
    ScriptedPhone phone;
    ASSERT_TRUE(fixture.greet(phone));
    phone.sendChunks({target("A") + '\n', target("A") + '\n'});
    ASSERT_TRUE(spinUntil([&] { return fixture.changes().size() == 2; }, 3s));
    const auto& changes = fixture.changes();
    ASSERT_NE(changes[0].destination, nullptr);
    ASSERT_NE(changes[1].destination, nullptr);
    EXPECT_NE(changes[0].destination, changes[1].destination);
    EXPECT_EQ(fixture.host().destination(), changes[1].destination);
    EXPECT_EQ(changes[1].destination->uri.host(), u"127.0.0.1"_s);
}

} // namespace
