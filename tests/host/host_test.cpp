#include "app_main.h"
#include "captured_stderr.h"
#include "dnssd_broadcaster.h"
#include "listening_ports.h"
#include "main_window.h"
#include "param_name.h"
#include "platform_services.h"
#include "screen_end.h"
#include "scripted_phone.h"
#include "send_page.h"
#include "send_page_state.h"
#include "send_page_view.h"
#include "task_wait.h"
#include "transfer_host.h"
#include "zelvora_pro_envio.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// With no DNS-SD daemon to talk to (the system bus leads nowhere), the
// registration is refused at once: start throws, quietly.
TEST(DnssdBroadcaster, StartFailsWithoutADaemonAndStopIsSafe)
{
    QTemporaryDir dir;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.filePath(u"no-bus"_s).toUtf8());
    DnssdBroadcaster broadcaster(u"Mac 0427"_s, u"_zelvorapro._tcp"_s, 40000);
    ASSERT_EQ(endOf(broadcaster.initialise()), TaskEnd::Done);
    TaskEnd started = TaskEnd::Pending;
    const QByteArray log = capturedStderr([&] { started = endOf(broadcaster.start()); });
    EXPECT_EQ(started, TaskEnd::Threw);
    EXPECT_FALSE(log.contains("WARNING")) << log.toStdString();
    EXPECT_EQ(endOf(broadcaster.stop()), TaskEnd::Done);
    EXPECT_EQ(endOf(broadcaster.stop()), TaskEnd::Done);
}

struct BadService {
    const char* name;
    QString instance;
    quint16 port;
};

class DnssdRefuses : public ::testing::TestWithParam<BadService> {};

TEST_P(DnssdRefuses, AtInitialise)
{
    DnssdBroadcaster broadcaster(GetParam().instance, u"_zelvorapro._tcp"_s, GetParam().port);
    EXPECT_EQ(endOf(broadcaster.initialise()), TaskEnd::Threw);
}

INSTANTIATE_TEST_SUITE_P(Cases, DnssdRefuses,
                         ::testing::Values(BadService{"EmptyName", QString(), 4000},
                                           BadService{"LongName", QString(64, u'x'), 4000},
                                           BadService{"PortZero", u"Mac 0001"_s, 0}),
                         ParamName());

TEST(MainWindow, KeepsItsFrameRegistersServicesAndStartsTheAppNextTurn)
{
    QTemporaryDir dir;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.filePath(u"no-bus"_s).toUtf8());
    QPointer<MainWindow> window = new MainWindow;
    // The frame it was given, not the one it ended with: installing the
    // container must not have changed it.
    EXPECT_EQ(window->geometry().size(), MainWindow::initialSize(window->screen()));
    // The app's entry has not run yet: it runs on the next loop turn.
    EXPECT_EQ(window->findChild<ZelvoraProEnvio*>(), nullptr);

    const std::set<quint16> listening = listeningPorts();
    window->show();
    // The root and its screen come in the same turn; the wait is for the
    // screen, so that what follows never reaches through a missing one.
    SendPage* page = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        page = window->findChild<SendPage*>();
        return page != nullptr;
    }));
    EXPECT_NE(window->findChild<ZelvoraProEnvio*>(), nullptr);
    EXPECT_EQ(window->geometry().size(), MainWindow::initialSize(window->screen()));
    // The view was given the host's drop target, which takes drops on the zone.
    auto* zone = page->view()->findChild<QWidget*>(u"dropZone"_s);
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(zone->acceptDrops());
    EXPECT_EQ(window->windowTitle(), u"Zelvora Pro · Envio"_s);
    std::shared_ptr<SendPageState> state = page->state();
    ASSERT_NE(state, nullptr);
    // No daemon answers: the start fails and says so.
    ASSERT_TRUE(spinUntil([&] { return state->announcement().error.has_value(); }));
    EXPECT_EQ(*state->announcement().error, u"Não foi possível anunciar o computador na rede."_s);

    // Closing the window removes the screen for good.
    window->close();
    ASSERT_TRUE(spinUntil([&] { return window.isNull(); }));
    EXPECT_FALSE(state->alive());
    EXPECT_EQ(listeningPorts(), listening) << "the control port still listens";
    ASSERT_TRUE(endScreen(state));
}

// The services are registered broadcaster first, then the drop target, then
// the file-open panel with its bookmark access, then the sleep inhibitor and
// the batch notice; each step adds its own.
TEST(MainWindow, RegistersThePlatformServicesInTheirOrder)
{
    const QList<MainWindow::Registration>& steps = MainWindow::registrations();
    QStringList order;
    for (const auto& step : steps)
        order.append(QString::fromUtf8(step.service));
    EXPECT_EQ(order, (QStringList{u"broadcaster"_s, u"drop target"_s, u"file-open panel"_s,
                                  u"sleep inhibitor"_s, u"batch notice"_s}));
    ASSERT_EQ(steps.size(), 5);

    PlatformServices services;
    const auto registered = [&services] {
        return std::vector<bool>{bool(services.broadcaster),     bool(services.dropTarget),
                                 bool(services.nativeFilePanel), bool(services.bookmarks),
                                 bool(services.sleepInhibitor),  bool(services.batchNotice)};
    };
    const std::vector<std::vector<bool>> after = {
        {true, false, false, false, false, false}, {true, true, false, false, false, false},
        {true, true, true, true, false, false},    {true, true, true, true, true, false},
        {true, true, true, true, true, true},
    };
    for (int i = 0; i < int(steps.size()); ++i) {
        steps[i].install(services);
        EXPECT_EQ(registered(), after[i]) << "after " << steps[i].service;
    }
}

} // namespace
