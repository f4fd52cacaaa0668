#pragma once

#include "fake_broadcaster.h"
#include "screen_end.h"
#include "send_page_state.h"
#include "spin.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>

// The start-up failure's fixed text.
inline const QString startFailed =
    QStringLiteral("Não foi possível anunciar o computador na rede.");

// A send page state with a real TransferHost on loopback and a scripted
// broadcaster. Every test ends with every hold released and every wait of
// the start-up finished: the state is then held by the test alone.
class ScriptedBroadcastTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto& step : script->steps)
            step.hold = false;
        EXPECT_TRUE(endScreen(state)) << "a wait of the start-up never ended";
    }

    // The screen's services, its broadcaster the scripted one.
    SendPageState::Services services() const { return {fakeBroadcaster(script), {}, {}, {}, {}}; }

    std::shared_ptr<BroadcastScript> script = std::make_shared<BroadcastScript>();
    std::shared_ptr<SendPageState> state;
};
