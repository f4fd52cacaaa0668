/*
 * Runs FreedesktopNotifier against a fake notification server on a private bus. The fixture's
 * show() sends a notification and finds its id in the events the server reports; the tests then
 * compare the recorded call, or have the server signal a click or a close and count callback runs.
 * Clicks are delivered by the event loop, so a test has to spin after causing one. The last test
 * uses no fixture, since it needs a server that refuses and a bus that is not there.
 */
#include "captured_stderr.h"
#include "freedesktop_notifier.h"
#include "private_bus.h"
#include "qt_print.h"
#include "spin.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Expected back from the server both as the icon and as the desktop-entry hint.
const QString appId = u"io.github.zelvora.Envio"_s;

class Notifications : public testing::Test {
protected:
    // The fixture's members are built before SetUp() runs, so the notifier already exists when the
    // fake server starts. The bus is checked first because the fakes are started with its address.
    void SetUp() override
    {
        ASSERT_TRUE(bus.isUp());
        ASSERT_TRUE(bus.startFakes({u"--notifications"_s}));
    }

    // Shows one notification and returns the server's id for it.
    uint show(const QString& body, int* clicks)
    {
        // Events pile up over a test, so only a count above this one proves that the new call
        // arrived. On a timeout the result is 0, which callers treat as failure. The callback
        // keeps the clicks pointer, so the counter must live as long as a click can still be
        // delivered.
        const qsizetype before = bus.events(u"Notify"_s).size();
        notifier.notify(u"Envio concluído"_s, body, [clicks] { ++*clicks; });
        spinUntil([&] { return bus.events(u"Notify"_s).size() > before; });
        // Let the server's answer (the id) reach the notifier.
        spinFor(100ms);
        const QList<QJsonObject> calls = bus.events(u"Notify"_s);
        return calls.size() > before ? uint(calls.back().value(u"id"_s).toInt()) : 0;
    }

    // Declared before the notifier, which takes its connection from it, and therefore destroyed
    // after it.
    PrivateBus bus;
    FreedesktopNotifier notifier{appId, bus.connection()};
};

TEST_F(Notifications, ShowsTheTextsAsTheApplication)
{
    int clicks = 0;
    ASSERT_NE(show(u"3 arquivos enviados para Músicas do ensaio; 1 com falha."_s, &clicks), 0u);
    const QJsonObject call = bus.events(u"Notify"_s).front();
    EXPECT_EQ(call.value(u"app"_s).toString(), u"Zelvora Pro · Envio"_s);
    EXPECT_EQ(call.value(u"summary"_s).toString(), u"Envio concluído"_s);
    EXPECT_EQ(call.value(u"body"_s).toString(),
              u"3 arquivos enviados para Músicas do ensaio; 1 com falha."_s);
    EXPECT_EQ(call.value(u"icon"_s).toString(), appId);
    EXPECT_TRUE(call.value(u"actions"_s).toArray().contains(u"default"_s));
    EXPECT_EQ(call.value(u"hints"_s).toObject().value(u"desktop-entry"_s).toString(), appId);
    // Showing a notification must not run its callback by itself.
    EXPECT_EQ(clicks, 0);
}

TEST_F(Notifications, AClickRunsThatNotificationsCallback)
{
    int clicks = 0;
    const uint id = show(u"1 arquivo enviado para Fotos."_s, &clicks);
    ASSERT_NE(id, 0u);
    bus.invokeAction(id, u"default"_s);
    EXPECT_TRUE(spinUntil([&] { return clicks == 1; }));
    // Another action, or another notification's click, is not ours.
    bus.invokeAction(id, u"other"_s);
    bus.invokeAction(id + 100, u"default"_s);
    // A click that is wrongly accepted would show up only later, so the test gives it time before
    // checking that the count is still 1.
    spinFor(300ms);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Notifications, TheNextNotificationReplacesThePrevious)
{
    int firstClicks = 0;
    int secondClicks = 0;
    const uint first = show(u"1 arquivo enviado para Fotos."_s, &firstClicks);
    ASSERT_NE(first, 0u);
    const uint second = show(u"2 arquivos enviados para Fotos."_s, &secondClicks);
    // The second call must name the first one's id. The notifier learns that id from the server's
    // reply, which is why show() spins a little longer after the event.
    EXPECT_EQ(bus.events(u"Notify"_s).back().value(u"replaces"_s).toInt(), int(first));
    bus.invokeAction(second, u"default"_s);
    EXPECT_TRUE(spinUntil([&] { return secondClicks == 1; }));
    // The replaced notification's callback must not run along with the new one.
    EXPECT_EQ(firstClicks, 0);
}

TEST_F(Notifications, AClosedNotificationForgetsItsCallback)
{
    int clicks = 0;
    const uint id = show(u"1 arquivo enviado para Fotos."_s, &clicks);
    ASSERT_NE(id, 0u);
    bus.closeNotification(id);
    // The close signal has to be handled before the click is sent; otherwise the callback would
    // still be there legitimately.
    spinFor(200ms);
    bus.invokeAction(id, u"default"_s);
    spinFor(300ms);
    EXPECT_EQ(clicks, 0);
    // And the next one starts afresh rather than replacing a closed one.
    show(u"2 arquivos enviados para Fotos."_s, &clicks);
    // In the notification protocol a replaces id of 0 asks for a new notification.
    EXPECT_EQ(bus.events(u"Notify"_s).back().value(u"replaces"_s).toInt(), 0);
}

TEST(NoNotificationServer, AFailureIsQuiet)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    ASSERT_TRUE(bus.startFakes({u"--refuse"_s, u"notifications"_s}));
    // Two ways to fail: a live bus whose notification service refuses, and a connection that never
    // reached a bus.
    for (const QDBusConnection& connection : {bus.connection(), PrivateBus::nowhere()}) {
        const QByteArray log = capturedStderr([&] {
            FreedesktopNotifier notifier(appId, connection);
            EXPECT_NO_THROW(notifier.notify(u"Envio concluído"_s, u"x"_s, [] {}));
            // A failure reported asynchronously needs the event loop to arrive, so the spin stays
            // inside the capture, with the notifier still alive.
            spinFor(500ms);
        });
        EXPECT_TRUE(log.isEmpty()) << log.toStdString();
    }
}

} // namespace
