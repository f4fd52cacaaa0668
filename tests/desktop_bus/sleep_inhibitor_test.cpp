/*
 * Checks DBusSleepInhibitor against fake desktop services on a private bus, by comparing the
 * inhibit and release events those services report. The inhibitor takes two connections: logind is
 * sought on the first, and the portal or screen saver on the second when logind gives nothing.
 * Each test takes a SleepHold, lets the event loop run, then releases or destroys the hold and
 * looks for the matching event. Because events accumulate for the life of the bus, their counts
 * cover a whole test.
 */
#include "captured_stderr.h"
#include "dbus_sleep_inhibitor.h"
#include "param_name.h"
#include "private_bus.h"
#include "qt_print.h"
#include "spin.h"

#include <gtest/gtest.h>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString reason = u"Enviando arquivos para o Android"_s;

class Logind : public testing::Test {
protected:
    // The fixture's members are built before SetUp() runs, so the inhibitor exists before the
    // fakes do and must not need logind at construction.
    void SetUp() override
    {
        ASSERT_TRUE(bus.isUp());
        ASSERT_TRUE(bus.startFakes({u"--login1"_s}));
    }

    bool released() { return !bus.events(u"login1.Released"_s).isEmpty(); }

    // Declared before the inhibitor, so that the bus is built first and destroyed last.
    PrivateBus bus;
    DBusSleepInhibitor inhibitor{bus.connection(), bus.connection()};
};

TEST_F(Logind, BlocksSleepAndIdleUntilReleased)
{
    SleepHold hold = inhibitor.hold(reason);
    const std::optional<QJsonObject> call = bus.waitFor(u"login1.Inhibit"_s);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->value(u"what"_s).toString(), u"sleep:idle"_s);
    EXPECT_EQ(call->value(u"who"_s).toString(), u"Zelvora Pro · Envio"_s);
    EXPECT_EQ(call->value(u"why"_s).toString(), reason);
    EXPECT_EQ(call->value(u"mode"_s).toString(), u"block"_s);
    // Held while the hold lives...
    spinFor(300ms);
    // That nothing happened can't be waited for, so the test runs the loop for a fixed time and
    // then looks.
    EXPECT_FALSE(released());
    // ...and let go the moment it is released.
    hold.release();
    EXPECT_TRUE(spinUntil([&] { return released(); }));
    // Counts the whole test, so a second lock taken at any point, even around the release, would
    // show.
    EXPECT_EQ(bus.events(u"login1.Inhibit"_s).size(), 1);
}

TEST_F(Logind, DestroyingTheHoldReleasesIt)
{
    {
        // Lives one block longer than the hold it is filled from, so the two destructions can be
        // told apart: the inner one must release nothing, the outer one must release the lock.
        std::optional<SleepHold> moved;
        {
            SleepHold hold = inhibitor.hold(reason);
            ASSERT_TRUE(bus.waitFor(u"login1.Inhibit"_s));
            moved.emplace(std::move(hold));
        } // The hold moved from goes here, empty.
        spinFor(200ms);
        EXPECT_FALSE(released()) << "moving a hold must not release it";
    }
    EXPECT_TRUE(spinUntil([&] { return released(); }));
}

// A batch that ends before logind has answered: the lock it then gets is
// closed at once, not kept for the rest of the run.
TEST_F(Logind, ReleasedBeforeTheAnswerLetsGoWhenItComes)
{
    inhibitor.hold(reason).release();
    ASSERT_TRUE(bus.waitFor(u"login1.Inhibit"_s));
    EXPECT_TRUE(spinUntil([&] { return released(); }));
}

TEST_F(Logind, EachBatchHoldsItsOwnLock)
{
    SleepHold first = inhibitor.hold(reason);
    SleepHold second = inhibitor.hold(reason);
    // Both locks must be granted before the first is released; otherwise the count of one below
    // could not show that the second is still held.
    ASSERT_TRUE(spinUntil([&] { return bus.events(u"login1.Inhibit"_s).size() == 2; }));
    first.release();
    ASSERT_TRUE(spinUntil([&] { return released(); }));
    // Time for a wrong release of the second lock to be reported before the count is taken.
    spinFor(200ms);
    EXPECT_EQ(bus.events(u"login1.Released"_s).size(), 1);
    second.release();
    EXPECT_TRUE(spinUntil([&] { return bus.events(u"login1.Released"_s).size() == 2; }));
}

// Where logind is missing or refuses, the session's inhibitors stand in.
struct FallbackCase {
    const char* name;
    // False puts an address where nothing listens in place of the system bus; true uses the
    // private bus, where logind may still be absent or refuse.
    bool systemBus;
    // Flags for startFakes(); --refuse is followed by the name of the service that is to refuse.
    QStringList fakes;
    // The event kind expected from the inhibitor that should be chosen, paired with the kind its
    // release reports.
    QString inhibit;
    QString released;
};

class Fallback : public testing::TestWithParam<FallbackCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isUp());
        ASSERT_TRUE(bus.startFakes(GetParam().fakes));
    }

    PrivateBus bus;
    DBusSleepInhibitor inhibitor{GetParam().systemBus ? bus.connection() : PrivateBus::nowhere(),
                                 bus.connection()};
};

TEST_P(Fallback, TakesTheNextInhibitorAndReleasesIt)
{
    const FallbackCase& c = GetParam();
    QByteArray log;
    {
        SleepHold hold = inhibitor.hold(reason);
        const std::optional<QJsonObject> call = bus.waitFor(c.inhibit);
        ASSERT_TRUE(call);
        EXPECT_EQ(call->value(u"reason"_s).toString(), reason);
        // The two services report different fields: the portal a flags number, here 4 | 8 = 12,
        // and the screen saver the application's name.
        if (c.inhibit == u"portal.Inhibit"_s)
            EXPECT_EQ(call->value(u"flags"_s).toInt(), 4 | 8) << "suspend and idle";
        else
            EXPECT_EQ(call->value(u"app"_s).toString(), u"Zelvora Pro · Envio"_s);
        // Only the release is captured; its event is awaited afterwards, while the hold, already
        // released, is still in scope.
        log = capturedStderr([&] { hold.release(); });
        const std::optional<QJsonObject> release = bus.waitFor(c.released);
        ASSERT_TRUE(release);
        // The release must name the very id that was granted, not merely be some release.
        EXPECT_EQ(release->value(u"id"_s), call->value(u"id"_s));
    }
    // Holds for the case where logind refuses as well, so a refused request must not be reported
    // as an Inhibit event.
    EXPECT_TRUE(bus.events(u"login1.Inhibit"_s).isEmpty());
    EXPECT_TRUE(log.isEmpty()) << log.toStdString();
}

// Released at once: whatever was granted meanwhile is given back, and once
// released no further fallback is asked at all.
TEST_P(Fallback, ReleasedAtOnceLeavesNothingHeld)
{
    const FallbackCase& c = GetParam();
    inhibitor.hold(reason).release();
    spinFor(1s);
    // Compares counts rather than expecting one of each: 0 and 0 is right if the release came
    // before this inhibitor was asked, 1 and 1 if a grant was given back.
    EXPECT_EQ(bus.events(c.inhibit).size(), bus.events(c.released).size());
}

// The first two cases offer no usable logind, through a missing bus and through a refusal. The
// first also starts both fallbacks and expects the portal, which fixes the order of preference;
// the last two reach the screen saver because the portal is absent or refuses.
INSTANTIATE_TEST_SUITE_P(
    Table, Fallback,
    testing::Values(FallbackCase{"no system bus, portal",
                                 false,
                                 {u"--portal"_s, u"--screensaver"_s},
                                 u"portal.Inhibit"_s,
                                 u"portal.Released"_s},
                    FallbackCase{"logind refuses, portal",
                                 true,
                                 {u"--login1"_s, u"--refuse"_s, u"login1"_s, u"--portal"_s},
                                 u"portal.Inhibit"_s,
                                 u"portal.Released"_s},
                    FallbackCase{"no logind, no portal, screen saver",
                                 true,
                                 {u"--screensaver"_s},
                                 u"screensaver.Inhibit"_s,
                                 u"screensaver.Released"_s},
                    FallbackCase{"portal refuses, screen saver",
                                 false,
                                 {u"--portal"_s, u"--refuse"_s, u"portal"_s, u"--screensaver"_s},
                                 u"screensaver.Inhibit"_s,
                                 u"screensaver.Released"_s}),
    ParamName());

// Nothing answers at all: the batch gets an empty-handed hold, never an
// exception, and nothing reaches stderr.
TEST(NoInhibitor, AFailureIsQuiet)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    // With no flags the fakes offer none of the inhibitors, yet must still start and print their
    // ready line.
    ASSERT_TRUE(bus.startFakes({}));
    // First round: neither connection leads to a bus. Second round: both do, but no inhibitor is
    // there to answer.
    for (const bool anyBus : {false, true}) {
        // The inhibitor is built and destroyed inside the capture, so output from its whole life
        // is checked.
        const QByteArray log = capturedStderr([&] {
            DBusSleepInhibitor inhibitor(anyBus ? bus.connection() : PrivateBus::nowhere(),
                                         anyBus ? bus.connection() : PrivateBus::nowhere());
            // Declared apart from the assignment so that the hold outlives the EXPECT_NO_THROW
            // statement and can be released later.
            SleepHold hold;
            EXPECT_NO_THROW(hold = inhibitor.hold(reason));
            // Lets failed answers arrive on the event loop while the hold is still alive; the
            // shorter wait below does the same after the release.
            spinFor(500ms);
            EXPECT_NO_THROW(hold.release());
            spinFor(100ms);
        });
        EXPECT_TRUE(log.isEmpty()) << log.toStdString();
    }
}

} // namespace
