// The host's life around its connections: one phone at a time, disconnect,
// close, and a close that overtakes listen.
#include "control_host.h"
#include "control_lines.h"
#include "failures.h"
#include "qt_print.h"
#include "spin.h"
#include "task_wait.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <gtest/gtest.h>
#include <list>
#include <string_view>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The sockets this process holds open, listening ones included.
int openSockets()
{
    int count = 0;
    const QDir fds(u"/proc/self/fd"_s);
    for (const QString& name : fds.entryList(QDir::NoDotAndDotDot | QDir::System)) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(fds.filePath(name));
        const ssize_t length = ::readlink(path.constData(), target, sizeof target - 1);
        if (length > 0 && std::string_view(target, size_t(length)).starts_with("socket:"))
            ++count;
    }
    return count;
}

TEST(ControlLifecycle, SecondConnectionIsDestroyedAtOnceWithNothingWritten)
{
    ControlHost fixture;
    ScriptedPhone first;
    ASSERT_TRUE(fixture.greet(first));
    first.sendLine(target("A"));
    ASSERT_TRUE(spinUntil([&] { return fixture.changes().size() == 1; }, 3s));

    ScriptedPhone second;
    second.connectTo(fixture.port());
    EXPECT_TRUE(second.waitForClose(3s));
    EXPECT_EQ(second.received(), QByteArray());

    // The current connection goes on undisturbed and keeps its destination.
    EXPECT_TRUE(first.stillOpen(100ms));
    EXPECT_EQ(fixture.changes().size(), 1);
    EXPECT_NE(fixture.host().destination(), nullptr);
    first.sendLine(idle("B"));
    ASSERT_TRUE(spinUntil([&] { return fixture.changes().size() == 2; }, 3s));
    EXPECT_EQ(fixture.host().device(), u"B"_s);
}

TEST(ControlLifecycle, PhoneThatLeavesIsForgottenAndTheNextIsGreeted)
{
    ControlHost fixture;
    for (const bool reset : {false, true}) {
        ScriptedPhone phone;
        ASSERT_TRUE(fixture.greet(phone));
        phone.sendLine(target("A"));
        ASSERT_TRUE(spinUntil([&] { return fixture.host().destination() != nullptr; }, 3s));
        const auto before = fixture.changes().size();
        if (reset)
            phone.socket().abort(); // an abrupt end reaches the host as an error
        else
            phone.hangUp();
        ASSERT_TRUE(spinUntil([&] { return fixture.changes().size() > before; }, 3s)) << reset;
        EXPECT_EQ(fixture.changes().size(), before + 1) << reset;
        EXPECT_EQ(fixture.host().device(), std::nullopt);
        EXPECT_EQ(fixture.host().destination(), nullptr);
    }
    ScriptedPhone next;
    EXPECT_TRUE(fixture.greet(next));
}

TEST(ControlLifecycle, DisconnectDropsTheConnectionAndForgets)
{
    ControlHost fixture;
    ScriptedPhone phone;
    ASSERT_TRUE(fixture.greet(phone));
    phone.sendLine(target("A"));
    ASSERT_TRUE(spinUntil([&] { return fixture.changes().size() == 1; }, 3s));

    fixture.host().disconnect();
    EXPECT_EQ(fixture.host().device(), std::nullopt);
    EXPECT_EQ(fixture.host().destination(), nullptr);
    ASSERT_EQ(fixture.changes().size(), 2);
    EXPECT_TRUE(fixture.changes()[1].cleared());
    EXPECT_TRUE(phone.waitForClose(3s));
    spinFor(100ms);
    // The end event of the destroyed connection must not count as a second change.
    EXPECT_EQ(fixture.changes().size(), 2);
    EXPECT_EQ(phone.received(), QByteArray("OK\n"));
}

TEST(ControlLifecycle, DisconnectWithoutConnectionStillRunsOnChanged)
{
    ControlHost fixture;
    fixture.host().disconnect();
    fixture.host().disconnect();
    EXPECT_EQ(fixture.changes().size(), 2);
}

TEST(ControlLifecycle, AfterCloseNothingChangesAndNoPhoneIsServed)
{
    ControlHost fixture;
    ScriptedPhone phone;
    ASSERT_TRUE(fixture.greet(phone));
    phone.sendLine(idle("A"));
    ASSERT_TRUE(spinUntil([&] { return fixture.changes().size() == 1; }, 3s));

    finish(fixture.host().close());
    EXPECT_TRUE(phone.waitForClose(3s));
    EXPECT_TRUE(ScriptedPhone::portRefuses(fixture.port())) << "the port still listens";
    EXPECT_EQ(fixture.host().device(), std::nullopt);
    fixture.host().disconnect();
    spinFor(100ms);
    EXPECT_EQ(fixture.changes().size(), 1);

    // The port is closed: a new phone is refused or cut off, never greeted.
    ScriptedPhone late;
    late.connectTo(fixture.port(), 2s);
    EXPECT_TRUE(late.waitForClose(3s));
    EXPECT_EQ(late.received(), QByteArray());
    EXPECT_EQ(fixture.changes().size(), 1);
}

// A phone already queued in the kernel when close begins must not be greeted.
TEST(ControlLifecycle, PhoneArrivingAsCloseBeginsIsNotGreeted)
{
    ControlHost fixture;
    ScriptedPhone phone;
    phone.socket().connectToHost(QHostAddress::LocalHost, fixture.port());
    ASSERT_TRUE(phone.socket().waitForConnected(3000));
    finish(fixture.host().close());
    EXPECT_TRUE(phone.waitForClose(3s));
    EXPECT_EQ(phone.received(), QByteArray());
    EXPECT_TRUE(fixture.changes().isEmpty());
}

TEST(ControlLifecycle, CloseDuringListenFailsListenAndLeavesNoSocket)
{
    const int before = openSockets();
    int changes = 0;
    auto host = TransferHost::create([&] { ++changes; });
    auto listening = host->listen();
    // The listening socket exists while listen waits for its bind.
    EXPECT_EQ(openSockets(), before + 1);
    auto closing = host->close();

    try {
        finish(std::move(listening));
        ADD_FAILURE() << "listen completed after close";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), u"O aplicativo foi fechado."_s);
    }
    finish(std::move(closing));
    EXPECT_EQ(openSockets(), before);
    EXPECT_EQ(changes, 0);
}

TEST(ControlLifecycle, CloseBeforeListenCompletesAtOnce)
{
    auto host = TransferHost::create({});
    finish(host->close());
    EXPECT_THROW(finish(host->listen()), StateError);
}

// A phone that sends a good line, closes and connects again at once, before
// the host has read either: its old connection has ended, so the newcomer
// is greeted, after the old one's line has taken effect.
TEST(ControlLifecycle, PhoneReconnectingAtOnceIsGreetedWhateverItLeftUnread)
{
    ControlHost fixture;
    std::list<ScriptedPhone> phones(1);
    ASSERT_TRUE(fixture.greet(phones.back()));
    const int rounds = 50;
    int greeted = 0;
    for (int i = 0; i < rounds; ++i) {
        // Nothing below runs the host's event loop until the newcomer is
        // connected: the line and the end wait unread behind it.
        QTcpSocket& old = phones.back().socket();
        const QByteArray line = idle(QByteArray::number(i).constData()) + '\n';
        old.write(line);
        ASSERT_TRUE(old.waitForBytesWritten(3000));
        old.disconnectFromHost();
        ScriptedPhone& next = phones.emplace_back();
        next.socket().connectToHost(QHostAddress::LocalHost, fixture.port());
        ASSERT_TRUE(next.socket().waitForConnected(3000));
        if (next.readAtLeast(3, 3s) == "OK\n" && next.stillOpen(0ms))
            ++greeted;
        else
            break;
        phones.pop_front();
    }
    EXPECT_EQ(greeted, rounds);
    // Each old line was applied, then its connection's end forgot it.
    ASSERT_TRUE(spinUntil([&] { return fixture.changes().size() == 2 * greeted; }, 3s));
    for (int i = 0; i < greeted; ++i) {
        EXPECT_EQ(fixture.changes()[2 * i].device, QString::number(i)) << i;
        EXPECT_EQ(fixture.changes()[2 * i + 1].device, std::nullopt) << i;
    }
    EXPECT_TRUE(phones.back().stillOpen(100ms)) << "the last newcomer is kept";
}

// A phone that streams megabytes without a line feed is cut off once its
// line passes the limit; the host never reads on towards the end.
TEST(ControlLifecycle, FloodWithoutLineFeedIsDropped)
{
    ControlHost fixture;
    ScriptedPhone phone;
    ASSERT_TRUE(fixture.greet(phone));
    const QByteArray chunk(64 * 1024, 'x');
    for (int i = 0; i < 64 && phone.stillOpen(5ms); ++i)
        phone.socket().write(chunk);
    EXPECT_TRUE(phone.waitForClose(5s));
    ASSERT_EQ(fixture.changes().size(), 1);
    EXPECT_TRUE(fixture.changes()[0].cleared());
    EXPECT_EQ(phone.received(), QByteArray("OK\n"));
}

} // namespace

// The screen may simply drop its host. That must neither call back into a
// screen that is going away nor leave handlers behind that reach the host.
TEST(ControlLifecycleEnd, DestroyingTheHostRunsNoCallback)
{
    for (const bool identified : {false, true}) {
        auto changes = std::make_shared<int>(0);
        auto host = TransferHost::create(
            [changes] { ++*changes; }, TransferTimeouts{.silence = std::chrono::milliseconds(200)});
        const quint16 port = finish(host->listen());
        ScriptedPhone phone;
        ASSERT_TRUE(phone.connectTo(port));
        ASSERT_EQ(phone.readAtLeast(3), QByteArray("OK\n"));
        if (identified) {
            phone.sendLine(idle("A"));
            ASSERT_TRUE(spinUntil([&] { return *changes == 1; }, 3s));
        }
        const int before = *changes;
        host.reset();
        EXPECT_EQ(*changes, before) << identified;
        EXPECT_TRUE(phone.waitForClose(3s)) << identified;
        spinFor(400ms); // past the silence limit: no timer of the dead host may fire
        EXPECT_EQ(*changes, before) << identified;
    }
}
