/*
 * Runs one whole exchange over a connection: listen, greet, take a target line, close.
 */
#include "control_lines.h"
#include "scripted_phone.h"
#include "task_wait.h"
#include "transfer_host.h"

#include <gtest/gtest.h>

TEST(ControlSmoke, GreetsAndTakesTarget)
{
    // Declared before host, so the counter outlives the callback that refers to it.
    int changes = 0;
    auto host = TransferHost::create([&] { ++changes; });
    const quint16 port = finish(host->listen());
    ScriptedPhone phone;
    ASSERT_TRUE(phone.connectTo(port));
    EXPECT_EQ(phone.readAtLeast(3), QByteArray("OK\n"));
    phone.sendLine(ScriptedPhone::targetLine(8080));
    ASSERT_TRUE(spinUntil([&] { return host->destination() != nullptr; }));
    EXPECT_EQ(host->destination()->uri.toString().toStdString(),
              "http://127.0.0.1:8080/0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0/upload");
    // One target line must report exactly one change.
    EXPECT_EQ(changes, 1);
    finish(host->close());
}
