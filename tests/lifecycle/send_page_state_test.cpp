#include "detached.h"
#include "fake_broadcaster.h"
#include "listening_ports.h"
#include "param_name.h"
#include "scripted_broadcast_test.h"
#include "scripted_phone.h"
#include "send_page_state.h"
#include "transfer_host.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Op = BroadcastScript::Op;

namespace {

// Starts the state with a seeded draw, and reads the broadcaster's journal.
class Lifecycle : public ScriptedBroadcastTest {
protected:
    // The builds the view was given.
    int built = 0;

    void start(quint32 draw = 427, bool withBroadcaster = true)
    {
        SendPageState::Options options;
        options.random = [this, draw](quint32 bound) {
            drawBound = bound;
            return draw;
        };
        options.makeHost = [this](std::function<void()> callback) {
            onChanged = callback;
            return TransferHost::create(callback);
        };
        SendPageState::Services given = services();
        if (!withBroadcaster)
            given.broadcaster = nullptr;
        state = SendPageState::create(std::move(given), options);
        state->attachView([this](const SendPageViewModel&) { ++built; });
        state->initState();
    }

    // The port the broadcaster was created with, from the journal.
    quint16 announcedPort() const
    {
        for (const QString& line : script->journal)
            if (line.startsWith(u"create "_s))
                return quint16(line.section(u' ', -1).toUInt());
        // No create line yet. Zero is never a port that a phone could connect to, so callers can
        // test for it.
        return 0;
    }

    // Waits for exactly `count` held operations. A step that is not held raises and lowers the
    // counter without suspending in between, so it is never seen here.
    bool waitPending(int count = 1)
    {
        return spinUntil([&] { return script->pending == count; });
    }

    std::function<void()> onChanged;
    quint32 drawBound = 0;
};

TEST_F(Lifecycle, AnnouncesNameTypeAndControlPort)
{
    script->steps[Op::Initialise].hold = true;
    start(427);
    ASSERT_TRUE(waitPending());
    const quint16 port = announcedPort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(script->journal.first(), u"create Mac 0427 _zelvorapro._tcp %1"_s.arg(port));
    EXPECT_EQ(state->announcement().name, u"Mac 0427"_s);
    EXPECT_EQ(drawBound, 10000u);

    // The control port is open before the announcement exists, and the
    // change callback redraws meanwhile.
    ScriptedPhone phone;
    ASSERT_TRUE(phone.connectTo(port));
    EXPECT_EQ(phone.readAtLeast(3), QByteArray("OK\n"));
    const int before = built;
    phone.sendLine(ScriptedPhone::idleLine("Pixel 8"));
    ASSERT_TRUE(spinUntil([&] { return built > before; }));
    EXPECT_EQ(state->host()->device(), std::optional<QString>(u"Pixel 8"_s));
    EXPECT_FALSE(state->announcement().announced);

    script->release(Op::Initialise);
    ASSERT_TRUE(spinUntil([&] { return state->announcement().announced; }));
    EXPECT_FALSE(state->announcement().error);
    EXPECT_EQ(script->count(u"stop"_s), 0);

    state->dispose();
    EXPECT_TRUE(phone.waitForClose());
    ASSERT_TRUE(spinUntil([&] { return script->count(u"stop done"_s) == 1; }));
    EXPECT_TRUE(ScriptedPhone::portRefuses(port));
}

struct DisposalCase {
    const char* name;
    int heldOp;          // -1: dispose before the loop turns, while listen waits
    QStringList journal; // after the create line
};

// Runs one disposal for each point at which the start-up can be waiting.
class DisposedDuring : public Lifecycle, public ::testing::WithParamInterface<DisposalCase> {};

TEST_P(DisposedDuring, EndsQuietlyAndStopsWhatWasInitialised)
{
    const DisposalCase& c = GetParam();
    if (c.heldOp >= 0)
        script->steps[c.heldOp].hold = true;
    start();
    if (c.heldOp >= 0) {
        ASSERT_TRUE(waitPending());
    }
    const int builds = built;
    state->dispose();
    if (c.heldOp >= 0)
        script->release(Op(c.heldOp));
    ASSERT_TRUE(spinUntil([&] { return script->pending == 0; }));

    QStringList journal = script->journal;
    if (c.heldOp >= 0 && !journal.isEmpty())
        journal.removeFirst(); // the create line, with its port
    EXPECT_EQ(journal, c.journal);
    EXPECT_FALSE(state->announcement().announced);
    EXPECT_FALSE(state->announcement().error);
    // Nothing listens on the port announced, if listen got as far.
    EXPECT_TRUE(c.heldOp < 0 || ScriptedPhone::portRefuses(announcedPort()));
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(built, builds) << "a disposed screen was redrawn";
}

INSTANTIATE_TEST_SUITE_P(Cases, DisposedDuring,
                         ::testing::Values(
                             // listen fails because the host was closed; no broadcaster is made.
                             DisposalCase{"Listen", -1, {}},
                             // Its own stop ends the unkept broadcaster; it is never started.
                             DisposalCase{"Initialise",
                                          Op::Initialise,
                                          {u"initialise"_s, u"initialise done"_s, u"stop"_s,
                                           u"stop done"_s, u"destroyed"_s}},
                             // dispose stops it while its start is still pending.
                             DisposalCase{"Start",
                                          Op::Start,
                                          {u"initialise"_s, u"initialise done"_s, u"start"_s,
                                           u"stop"_s, u"stop done"_s, u"start done"_s}}),
                         ParamName());

// One failing step, and whether the start-up had come far enough to keep the broadcaster.
struct FailureCase {
    const char* name;
    int failingOp;
    bool kept; // the broadcaster was kept, to be stopped by dispose
};

class StartFailure : public Lifecycle, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartFailure, ClosesTheHostAndShowsTheMessageForGood)
{
    const FailureCase& c = GetParam();
    script->steps[c.failingOp].fail = true;
    // Hold the start-up at the listening port so that a phone gets in first.
    script->steps[Op::Initialise].hold = true;
    start();
    ScriptedPhone phone;
    ASSERT_TRUE(waitPending());
    ASSERT_TRUE(phone.connectTo(announcedPort()));
    EXPECT_EQ(phone.readAtLeast(3), QByteArray("OK\n"));
    script->release(Op::Initialise);
    EXPECT_TRUE(phone.waitForClose()) << "the phone connected meanwhile was not dropped";
    ASSERT_TRUE(spinUntil([&] { return state->announcement().error.has_value(); }));
    EXPECT_EQ(*state->announcement().error, startFailed);
    EXPECT_FALSE(state->announcement().announced);
    EXPECT_TRUE(ScriptedPhone::portRefuses(announcedPort()));
    // The failure path itself stops nothing.
    EXPECT_EQ(script->count(u"stop"_s), 0);

    // A phone that tries again is refused: the port is closed.
    ScriptedPhone late;
    EXPECT_FALSE(late.connectTo(announcedPort(), std::chrono::milliseconds(500)) &&
                 late.readAtLeast(3, std::chrono::milliseconds(300)) == "OK\n");

    state->dispose();
    EXPECT_EQ(*state->announcement().error, startFailed);
    ASSERT_TRUE(endScreen(state));
    EXPECT_EQ(script->count(u"stop done"_s), c.kept ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartFailure,
                         ::testing::Values(FailureCase{"Start", Op::Start, true},
                                           FailureCase{"Initialise", Op::Initialise, false}),
                         ParamName());

// A broadcaster that was never registered is a wiring mistake: the link is
// closed as after any failed start, and then the error reaches the
// application-wide handler instead of passing for a network failure.
TEST_F(Lifecycle, MissingBroadcasterReachesTheHandlerAfterClosing)
{
    std::exception_ptr caught;
    setUncaughtHandler([&caught](std::exception_ptr failure) { caught = failure; });
    const std::set<quint16> listening = listeningPorts();
    start(427, false);
    ASSERT_TRUE(spinUntil([&] { return caught != nullptr; }));
    setUncaughtHandler(nullptr);
    EXPECT_THROW(std::rethrow_exception(caught), std::logic_error);
    EXPECT_EQ(listeningPorts(), listening) << "the control port still listens";
    EXPECT_FALSE(state->announcement().announced);
}

TEST_F(Lifecycle, ChangeCallbackAfterDisposeDoesNothing)
{
    start();
    ASSERT_TRUE(spinUntil([&] { return state->announcement().announced; }));
    ASSERT_TRUE(onChanged);
    state->dispose();
    spinFor(std::chrono::milliseconds(20));
    const int builds = built;
    onChanged();
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(built, builds);

    // Nor once the state itself is gone.
    ASSERT_TRUE(endScreen(state));
    onChanged();
    spinFor(std::chrono::milliseconds(20));
}

TEST_F(Lifecycle, RedrawRequestsCoalesceToOneBuildPerTurn)
{
    start();
    ASSERT_TRUE(spinUntil([&] { return state->announcement().announced; }));
    spinFor(std::chrono::milliseconds(20));
    const int builds = built;
    for (int i = 0; i < 5; ++i)
        onChanged();
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(built, builds + 1);
}

struct NameCase {
    quint32 draw;
    const char* name;
};

class Names : public Lifecycle, public ::testing::WithParamInterface<NameCase> {};

// Checks the formatting function alone and then the name a started state shows. For a draw of 7
// both give "Mac 0007": four characters of prefix and four digits, hence the size of 8.
TEST_P(Names, AreMacAndFourDigits)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(Announcement::nameFor(c.draw), QString::fromUtf8(c.name));
    start(c.draw);
    // Read without spinning: the name must be drawn by the time initState returns.
    EXPECT_EQ(state->announcement().name, QString::fromUtf8(c.name));
    EXPECT_EQ(state->announcement().name.size(), 8);
}

INSTANTIATE_TEST_SUITE_P(Draws, Names,
                         ::testing::Values(NameCase{0, "Mac 0000"}, NameCase{7, "Mac 0007"},
                                           NameCase{427, "Mac 0427"}, NameCase{9999, "Mac 9999"}),
                         [](const auto& info) { return std::to_string(info.param.draw); });

TEST_F(Lifecycle, SystemDrawGivesANameOfFourDigits)
{
    const QRegularExpression pattern(u"^Mac [0-9]{4}$"_s);
    for (int i = 0; i < 20; ++i) {
        auto drawn = SendPageState::create(services());
        drawn->initState();
        EXPECT_TRUE(pattern.match(drawn->announcement().name).hasMatch())
            << drawn->announcement().name.toStdString();
        drawn->dispose();
        ASSERT_TRUE(endScreen(drawn));
    }
}

} // namespace
