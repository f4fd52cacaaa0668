// A connection must name itself with a good line soon after the greeting;
// once it has, it may stay quiet for as long as it likes.
#include "control_host.h"
#include "control_lines.h"
#include "param_name.h"
#include "spin.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The one test that waits for the real limit, as production sets it.
TEST(ControlSilence, SilentPhoneIsDroppedEightSecondsAfterTheGreeting)
{
    ControlHost fixture;
    ScriptedPhone phone;
    // Started before the connection, so the host's timer cannot have begun earlier.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(fixture.greet(phone));
    ASSERT_TRUE(phone.waitForClose(12s));
    const auto elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 8000);
    EXPECT_LE(elapsed, 10500);
    ASSERT_EQ(fixture.changes().size(), 1);
    EXPECT_TRUE(fixture.changes()[0].cleared());
}

constexpr auto shortSilence = 300ms;

struct SilenceCase {
    const char* label;
    QList<QByteArray> chunks;
    bool dropped;
};

class ControlSilenceTable : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(ControlSilenceTable, DropsOnlyPhonesWithoutAGoodLine)
{
    ControlHost fixture(TransferTimeouts{.silence = shortSilence});
    ScriptedPhone phone;
    ASSERT_TRUE(fixture.greet(phone));
    phone.sendChunks(GetParam().chunks);
    if (GetParam().dropped) {
        EXPECT_TRUE(phone.waitForClose(3s));
    } else {
        // Several times the limit: the timer must be gone, not merely late.
        EXPECT_TRUE(phone.stillOpen(4 * shortSilence));
    }
}

const SilenceCase silenceCases[] = {
    {"nothing sent", {}, true},
    {"unfinished line", {idle("A")}, true},
    {"good idle line", {idle("A") + '\n'}, false},
    {"good target line", {target("A") + '\n'}, false},
    {"empty device", {idle("") + '\n'}, false},
    {"idle after target", {target("A") + '\n', idle("B") + '\n'}, false},
    {"good line then unfinished one", {idle("A") + '\n' + idle("B")}, false},
};

INSTANTIATE_TEST_SUITE_P(Table, ControlSilenceTable, ::testing::ValuesIn(silenceCases),
                         ParamName());

// The timer belongs to one connection: a phone that was dropped leaves no
// timer behind to cut off the next one.
TEST(ControlSilence, NextPhoneGetsItsOwnTimer)
{
    ControlHost fixture(TransferTimeouts{.silence = shortSilence});
    {
        ScriptedPhone first;
        ASSERT_TRUE(fixture.greet(first));
        first.hangUp();
        ASSERT_TRUE(spinUntil([&] { return fixture.changes().size() == 1; }, 3s));
    }
    ScriptedPhone second;
    ASSERT_TRUE(fixture.greet(second));
    second.sendLine(idle("B"));
    EXPECT_TRUE(second.stillOpen(4 * shortSilence));
}

} // namespace
