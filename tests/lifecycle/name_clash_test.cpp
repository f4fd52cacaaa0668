// A name that the network already holds: the page draws another, shows it
// and announces that instead, a bounded number of times.
#include "fake_broadcaster.h"
#include "param_name.h"
#include "scripted_broadcast_test.h"
#include "scripted_phone.h"
#include "send_page_state.h"
#include "transfer_host.h"

#include <QList>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Op = BroadcastScript::Op;

namespace {

QString announcing(const QString& name)
{
    return u"No Android, toque em Importar pelo aplicativo e selecione "_s + name + u"."_s;
}

// A send page state on a real TransferHost, with a scripted broadcaster
// and a seeded draw: 427 first, then 1001, 1002, … Every frame the view
// is given is kept.
class NameClash : public ScriptedBroadcastTest {
protected:
    void start()
    {
        SendPageState::Options options;
        options.random = [this](quint32) { return draws++ == 0 ? 427u : 1000u + draws - 1; };
        state = SendPageState::create(services(), options);
        state->attachView([this](const SendPageViewModel& model) {
            frames.append(model);
            clashesAtFrame.append(script->count(u"conflict"_s));
        });
        state->initState();
    }

    bool announcedAs(const QString& name)
    {
        return spinUntil([&] {
            return state->announcement().announced && state->announcement().name == name &&
                   !frames.isEmpty() && frames.last().name == name &&
                   frames.last().status == announcing(name);
        });
    }

    // The names the broadcasters were created with, in order, and the port
    // each was given.
    QStringList createdNames() const
    {
        QStringList names;
        for (const QString& line : script->journal)
            if (line.startsWith(u"create "_s))
                names.append(line.section(u' ', 1, 2));
        return names;
    }
    QList<quint16> createdPorts() const
    {
        QList<quint16> ports;
        for (const QString& line : script->journal)
            if (line.startsWith(u"create "_s))
                ports.append(quint16(line.section(u' ', -1).toUInt()));
        return ports;
    }

    // No frame drawn once the clash numbered `clash` (from 1) was reported
    // pointed the phone at the name it found taken. (Until the report,
    // nobody knows the name is taken.)
    void expectNotAnnouncedAfterClash(const QString& name, qsizetype clash) const
    {
        for (qsizetype i = 0; i < frames.size(); ++i) {
            if (clashesAtFrame[i] >= clash && frames[i].name == name) {
                EXPECT_NE(frames[i].status, announcing(name))
                    << "the window pointed at a taken name";
            }
        }
    }

    QList<SendPageViewModel> frames;
    QList<qsizetype> clashesAtFrame; // how many clashes were reported when each frame was drawn
    quint32 draws = 0;
};

TEST_F(NameClash, FirstDrawTakenShowsAndAnnouncesTheSecond)
{
    script->clashingStarts = 1;
    start();
    ASSERT_TRUE(announcedAs(u"Mac 1001"_s));
    EXPECT_EQ(createdNames(), (QStringList{u"Mac 0427"_s, u"Mac 1001"_s}));
    const QList<quint16> ports = createdPorts();
    ASSERT_EQ(ports.size(), 2);
    EXPECT_EQ(ports[0], ports[1]) << "the control port changed with the name";
    // The taken one was stopped and freed before the next was made.
    const QStringList journal = script->journal;
    const qsizetype second =
        journal.lastIndexOf(u"create Mac 1001 _zelvorapro._tcp %1"_s.arg(ports[1]));
    EXPECT_EQ(journal.mid(0, second).mid(1),
              (QStringList{u"initialise"_s, u"initialise done"_s, u"start"_s, u"start done"_s,
                           u"conflict"_s, u"stop"_s, u"stop done"_s, u"destroyed"_s}));
    EXPECT_FALSE(state->announcement().error);
    EXPECT_FALSE(ScriptedPhone::portRefuses(ports[1])) << "the control port closed";
    // The name line showed the first name, then the second.
    EXPECT_EQ(frames.first().name, u"Mac 0427"_s);
    expectNotAnnouncedAfterClash(u"Mac 0427"_s, 1);
}

TEST_F(NameClash, EveryDrawTakenEndsInTheFailureAfterTheBound)
{
    script->clashingStarts = 1000;
    start();
    ASSERT_TRUE(spinUntil([&] { return state->announcement().error.has_value(); }));
    EXPECT_EQ(*state->announcement().error, startFailed);
    EXPECT_EQ(createdNames(), (QStringList{u"Mac 0427"_s, u"Mac 1001"_s, u"Mac 1002"_s,
                                           u"Mac 1003"_s, u"Mac 1004"_s}));
    EXPECT_EQ(draws, quint32(Announcement::maxDraws));
    EXPECT_EQ(script->count(u"destroyed"_s), Announcement::maxDraws);
    EXPECT_FALSE(state->announcement().announced);
    EXPECT_TRUE(ScriptedPhone::portRefuses(createdPorts().last()));
    ASSERT_TRUE(
        spinUntil([&] { return !frames.isEmpty() && frames.last().status == startFailed; }));
    const QStringList names = createdNames();
    for (qsizetype i = 0; i < names.size(); ++i)
        expectNotAnnouncedAfterClash(names[i], i + 1);
    // The failure is final: nothing more is drawn or made.
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(createdNames().size(), Announcement::maxDraws);
}

TEST_F(NameClash, TakenAfterALongRunKeepsThePhoneAndRenames)
{
    start();
    ASSERT_TRUE(announcedAs(u"Mac 0427"_s));
    ScriptedPhone phone;
    ASSERT_TRUE(phone.connectTo(createdPorts().first()));
    EXPECT_EQ(phone.readAtLeast(3), QByteArray("OK\n"));
    phone.sendLine(ScriptedPhone::idleLine("Pixel 8"));
    ASSERT_TRUE(spinUntil([&] { return state->host()->device().has_value(); }));
    spinFor(std::chrono::milliseconds(300));

    // The taken broadcaster reports again while its stop runs: the second
    // report is stale and draws nothing.
    script->steps[Op::Stop].hold = true;
    script->clash();
    ASSERT_TRUE(spinUntil([&] { return script->pending == 1; }));
    EXPECT_EQ(state->announcement().name, u"Mac 1001"_s);
    script->clash();
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(script->count(u"conflict"_s), 2);
    script->release(Op::Stop);
    ASSERT_TRUE(
        spinUntil([&] { return createdNames().size() == 2 && state->announcement().announced; }));
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(createdNames(), (QStringList{u"Mac 0427"_s, u"Mac 1001"_s}));
    EXPECT_EQ(state->announcement().name, u"Mac 1001"_s);
    ASSERT_TRUE(
        spinUntil([&] { return !frames.isEmpty() && frames.last().name == u"Mac 1001"_s; }));
    // The connected phone is served on as before.
    EXPECT_TRUE(phone.stillOpen());
    EXPECT_EQ(frames.last().status, u"Conectado a Pixel 8. Abra uma biblioteca no Android."_s);

    phone.hangUp();
    ASSERT_TRUE(announcedAs(u"Mac 1001"_s));
}

TEST_F(NameClash, TakenWhileTheStartRunsIsNeverShownAsAnnounced)
{
    script->steps[Op::Start].hold = true;
    start();
    ASSERT_TRUE(spinUntil([&] { return script->pending == 1; }));
    script->clash();
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(script->count(u"conflict"_s), 1);
    script->release(Op::Start);
    ASSERT_TRUE(announcedAs(u"Mac 1001"_s));
    EXPECT_EQ(createdNames(), (QStringList{u"Mac 0427"_s, u"Mac 1001"_s}));
    // Found taken before its start completed: never shown as announced.
    for (const SendPageViewModel& frame : frames)
        EXPECT_NE(frame.status, announcing(u"Mac 0427"_s));
}

struct DisposalCase {
    const char* name;
    int heldOp;          // held for the re-registration after the clash
    QStringList journal; // from the clash on
};

class DisposedDuringRename : public NameClash,
                             public ::testing::WithParamInterface<DisposalCase> {};

TEST_P(DisposedDuringRename, EndsQuietlyAndStopsWhatItMade)
{
    const DisposalCase& c = GetParam();
    start();
    ASSERT_TRUE(announcedAs(u"Mac 0427"_s));
    script->steps[c.heldOp].hold = true;
    const qsizetype before = script->journal.size();
    script->clash();
    ASSERT_TRUE(spinUntil([&] { return script->pending == 1; }));
    const int builds = int(frames.size());
    state->dispose();
    script->release(Op(c.heldOp));
    ASSERT_TRUE(spinUntil([&] { return script->pending == 0; }));

    QStringList journal = script->journal.mid(before);
    for (QString& line : journal)
        if (line.startsWith(u"create "_s))
            line = line.section(u' ', 0, 2);
    EXPECT_EQ(journal, c.journal);
    EXPECT_FALSE(state->announcement().announced);
    EXPECT_FALSE(state->announcement().error);
    EXPECT_TRUE(ScriptedPhone::portRefuses(createdPorts().last()));
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(int(frames.size()), builds) << "a disposed screen was redrawn";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisposedDuringRename,
    ::testing::Values(
        // The taken broadcaster's stop is awaited, then nothing new is made.
        DisposalCase{"StopOfTheTakenName",
                     Op::Stop,
                     {u"conflict"_s, u"stop"_s, u"stop done"_s, u"destroyed"_s}},
        // The new broadcaster is stopped by its own start-up, never started.
        DisposalCase{"InitialiseOfTheNewName",
                     Op::Initialise,
                     {u"conflict"_s, u"stop"_s, u"stop done"_s, u"destroyed"_s,
                      u"create Mac 1001"_s, u"initialise"_s, u"initialise done"_s, u"stop"_s,
                      u"stop done"_s, u"destroyed"_s}},
        // dispose stops the new broadcaster while its start is pending.
        DisposalCase{"StartOfTheNewName",
                     Op::Start,
                     {u"conflict"_s, u"stop"_s, u"stop done"_s, u"destroyed"_s,
                      u"create Mac 1001"_s, u"initialise"_s, u"initialise done"_s, u"start"_s,
                      u"stop"_s, u"stop done"_s, u"start done"_s}}),
    ParamName());

TEST_F(NameClash, DisposedWhileAnnouncingEndsTheWaitForAClash)
{
    start();
    ASSERT_TRUE(announcedAs(u"Mac 0427"_s));
    state->dispose();
    ASSERT_TRUE(spinUntil([&] { return script->count(u"stop done"_s) == 1; }));
    // A clash reported after the screen is gone changes nothing.
    script->clash();
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(createdNames().size(), 1);
    EXPECT_EQ(state->announcement().name, u"Mac 0427"_s);
    // A start-up left waiting for a clash would keep the announcement, and
    // the broadcaster it owns, for ever.
    state.reset();
    EXPECT_TRUE(spinUntil([&] { return script->count(u"destroyed"_s) == 1; }))
        << "the start-up still waits for a clash";
}

} // namespace
