// The notice at a batch's end, as the host builds it: a real window of the
// application and the desktop notifier talking to a fake notification
// server on a private session bus.
#include "freedesktop_notifier.h"
#include "private_bus.h"
#include "qt_print.h"
#include "spin.h"
#include "window_batch_notice.h"

#include <QApplication>
#include <QMainWindow>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const BatchSummary threeOfFour{u"Músicas do ensaio"_s, 3, 1, 0, false};

class Notice : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isUp());
        ASSERT_TRUE(bus.startFakes({u"--notifications"_s}));
        window.show();
        ASSERT_TRUE(spinUntil([this] { return QApplication::activeWindow() == &window; }));
    }

    // The user puts the window away (hidden, as a minimised or closed-to-tray
    // window is): none of ours is active.
    void putAway()
    {
        window.hide();
        ASSERT_TRUE(spinUntil([] { return QApplication::activeWindow() == nullptr; }));
    }

    PrivateBus bus;
    std::shared_ptr<FreedesktopNotifier> notifier =
        std::make_shared<FreedesktopNotifier>(QString::fromUtf8(ZELVORA_APP_ID), bus.connection());
    QMainWindow window;
    WindowBatchNotice notice{[this] { return &window; }, notifier};
};

TEST_F(Notice, AnInactiveWindowGetsANotificationWhoseClickRaisesIt)
{
    putAway();
    notice.batchEnded(threeOfFour);
    const std::optional<QJsonObject> shown = bus.waitFor(u"Notify"_s);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->value(u"summary"_s).toString(), u"Envio concluído"_s);
    EXPECT_EQ(shown->value(u"body"_s).toString(),
              u"3 arquivos enviados para Músicas do ensaio; 1 com falha."_s);
    // Let the server's id reach the notifier before the click.
    spinFor(100ms);
    bus.invokeAction(uint(shown->value(u"id"_s).toInt()), u"default"_s);
    // The offscreen platform does not activate a window shown again, so
    // what is seen here is the window back on screen and not minimised.
    ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }))
        << "the click did not bring the window back";
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(Notice, AnActiveWindowGetsNone)
{
    notice.batchEnded(threeOfFour);
    spinFor(300ms);
    EXPECT_TRUE(bus.events(u"Notify"_s).isEmpty());
}

TEST_F(Notice, ABatchOfNoFilesGetsNone)
{
    putAway();
    notice.batchEnded(BatchSummary{u"Músicas do ensaio"_s, 0, 0, 0, false});
    spinFor(300ms);
    EXPECT_TRUE(bus.events(u"Notify"_s).isEmpty());
}

TEST_F(Notice, ACancelledBatchSaysSo)
{
    putAway();
    notice.batchEnded(BatchSummary{u"Fotos"_s, 1, 0, 2, true});
    const std::optional<QJsonObject> shown = bus.waitFor(u"Notify"_s);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->value(u"summary"_s).toString(), u"Envio cancelado"_s);
    EXPECT_EQ(shown->value(u"body"_s).toString(),
              u"1 arquivo enviado para Fotos; 2 não enviados."_s);
}

} // namespace
