// A dropped folder on a volume that stalls: its walk hangs on the pool, and
// the window goes on painting, "Cancelar" gives the drop up at once, and the
// screen can end while the walk still hangs.
#include "global_pool_of_one.h"
#include "ready_drop.h"
#include "screen_harness.h"
#include "scripted_http_endpoint.h"
#include "spin.h"
#include "stalled_volume.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString walking = u"Procurando arquivos nas pastas…"_s;

TEST(WalkOnStalledVolume, TheWindowStaysFreeAndCancelEndsTheWalk)
{
    StalledVolume volume;
    if (!volume.mounted())
        GTEST_SKIP() << volume.reason().toStdString();
    // As on a machine of one core: the walk must not sit on Qt's own pool.
    GlobalPoolOfOne oneCore;
    ScriptedHttpEndpoint endpoint;
    auto screen = std::make_unique<ScreenHarness>();
    ASSERT_TRUE(screen->started);
    ASSERT_TRUE(screen->connectPhone());
    ASSERT_TRUE(screen->sendTarget(endpoint.port()));
    // The volume's folder holds a file that reads and one whose look-up
    // never ends: the walk hangs on the second.
    const DroppedItem folder{QFileInfo(volume.readyPath()).path(), true, std::nullopt};

    volume.armWatchdog(8);
    screen->state->dropped(readyDrop({folder}));
    ASSERT_TRUE(spinUntil([&] { return screen->state->viewModel().dropText == walking; }));
    EXPECT_EQ(screen->state->viewModel().progressText, walking);
    EXPECT_EQ(screen->state->viewModel().cancelLabel, u"Cancelar"_s);
    EXPECT_TRUE(screen->state->viewModel().cancelEnabled);
    // The loop keeps turning while the walk waits on the volume.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    spinFor(300ms);
    EXPECT_GE(ticks, 10);

    QElapsedTimer clock;
    clock.start();
    screen->state->cancelPressed();
    EXPECT_LT(clock.elapsed(), 200);
    const SendPageViewModel after = screen->state->viewModel();
    EXPECT_TRUE(after.dropEnabled);
    EXPECT_FALSE(after.progressVisible);
    EXPECT_EQ(after.dropText, u"Arraste e solte os arquivos aqui para enviar"_s);
    EXPECT_TRUE(screen->batch().log.isEmpty());

    // Another walk hangs the same way; the screen ends under it.
    screen->state->dropped(readyDrop({folder}));
    ASSERT_TRUE(spinUntil([&] { return screen->state->viewModel().dropText == walking; }));
    screen.reset();
    EXPECT_TRUE(volume.disarmWatchdog()) << "the UI thread waited for the stalled volume";

    // The volume goes: the hung walks end, and tell nobody.
    volume.end();
    spinFor(300ms);
    EXPECT_EQ(endpoint.requests(), 0);
}

} // namespace
