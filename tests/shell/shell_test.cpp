/*
 * Checks the application's start-up from the inside out: the send page and the state it owns, the
 * root widget's application-wide settings, the theme's colours, and the installing of a file panel
 * that may fail. The widget tests share a fixture whose fake broadcaster writes what happens to it
 * into a journal, which the test keeps and reads after the page is gone. The page starts its state
 * when built and disposes it when destroyed, but the stopping goes on in the event loop, so tests
 * wait before they count or tear down. The theme test needs none of this and works from colour
 * values alone.
 */
#include "app_main.h"
#include "captured_stderr.h"
#include "elided_label.h"
#include "fake_broadcaster.h"
#include "param_name.h"
#include "platform_services.h"
#include "screen_end.h"
#include "scripted_phone.h"
#include "send_page.h"
#include "send_page_view.h"
#include "theme.h"
#include "transfer_host.h"
#include "zelvora_pro_envio.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QPixmapCache>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// CIE L* (the tone) of a colour.
double toneOf(const QColor& colour)
{
    // Undoes the sRGB transfer curve, since luminance is a weighted sum of linear light, not of
    // the stored channel values.
    auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double y = 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
                     0.0722 * linear(colour.blueF());
    // The two branches meet at tone 8: there the linear one gives 216 / 27 = 8 and the cube root
    // one 116 × 6/29 − 16 = 8. White has y = 1 and so tone 100; black has 0.
    return y > 216.0 / 24389.0 ? 116 * std::cbrt(y) - 16 : y * 24389.0 / 27.0;
}

// A panel that is never shown: these tests only install it.
class IdlePanel : public FileOpenPanel {
public:
    // Finishes without waiting, with the answer for no file chosen.
    QCoro::Task<std::optional<QString>> pickOne(const FileFilter&) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<QStringList> pickMany(const FileFilter&) override { co_return QStringList{}; }
};

// The app's widgets with a fake broadcaster that announces at once.
class Shell : public ::testing::Test {
protected:
    void SetUp() override { services.broadcaster = fakeBroadcaster(script); }
    void TearDown() override
    {
        // Let the disposed states finish their waits before the fakes go.
        spinFor(std::chrono::milliseconds(20));
    }
    // Only the broadcaster is supplied; the other services stay at their empty defaults.
    SendPage::Services pageServices() const { return {{services.broadcaster, {}, {}, {}, {}}, {}}; }

    std::shared_ptr<BroadcastScript> script = std::make_shared<BroadcastScript>();
    PlatformServices services;
};

TEST_F(Shell, SendPageStartsItsStateAndDisposesItOnDestruction)
{
    // Held by pointer so that the test can destroy the page midway and look at what remains.
    auto page = std::make_unique<SendPage>(pageServices());
    std::shared_ptr<SendPageState> state = page->state();
    EXPECT_TRUE(state->alive());
    // The first build follows initState: the first frame has the name.
    const auto* name = page->view()->findChild<ElidedLabel*>(u"name"_s);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->fullText().startsWith(u"Mac "_s));
    EXPECT_TRUE(state->announcement().name.startsWith(u"Mac "_s));
    ASSERT_TRUE(spinUntil([&] { return state->announcement().announced; }));

    // A fresh state has every field at its initial value.
    auto fresh = SendPageState::create(pageServices().state);
    // Creating a state does not start it: it isn't alive and has no host yet.
    EXPECT_NE(fresh, state);
    EXPECT_FALSE(fresh->alive());
    EXPECT_EQ(fresh->host(), nullptr);
    const AnnouncementSnapshot announcement = fresh->announcement();
    EXPECT_TRUE(announcement.name.isEmpty());
    EXPECT_FALSE(announcement.announced);
    EXPECT_FALSE(announcement.error);
    EXPECT_FALSE(fresh->flags().picking || fresh->flags().dragging);
    const BatchSnapshot batch = fresh->batch();
    EXPECT_FALSE(batch.running || batch.cancelAsked || batch.cancelRemaining);
    EXPECT_TRUE(batch.currentFile.isEmpty());
    EXPECT_EQ(batch.currentIndex + batch.totalFiles + batch.percent, 0);
    EXPECT_FALSE(batch.figures);
    EXPECT_TRUE(batch.log.isEmpty());
    fresh->dispose(); // never started: nothing to stop or close

    page.reset();
    EXPECT_FALSE(state->alive());
    // The control port, as the broadcaster was made with it, is closed.
    EXPECT_TRUE(
        ScriptedPhone::portRefuses(quint16(script->journal.first().section(u' ', -1).toUInt())));
    // Disposal marks the state dead at once, but the broadcaster's stop ends later. Counting "stop
    // done" before this wait could find none; exactly one shows that it wasn't stopped twice.
    ASSERT_TRUE(endScreen(state));
    EXPECT_EQ(script->count(u"stop done"_s), 1);
}

TEST_F(Shell, RootHasTheTitleThemeAndLocaleWhateverTheSystem)
{
    // A light system palette and another language beforehand change nothing.
    QApplication::setPalette(QPalette(Qt::white));
    // The default locale, like the palette, belongs to the whole process, so the root has to
    // replace it rather than only set its own.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ZelvoraProEnvio root(pageServices());
    EXPECT_EQ(root.windowTitle(), u"Zelvora Pro · Envio"_s);
    // A default-constructed QLocale reads the process default, which the root must have changed
    // from pt_BR.
    EXPECT_EQ(QLocale().name(), u"en_US"_s);
    EXPECT_EQ(root.locale().name(), u"en_US"_s);
    EXPECT_EQ(root.home()->locale().name(), u"en_US"_s);
    EXPECT_EQ(QApplication::style()->name().toLower(), u"fusion"_s);
    // Qt's pixmap cache is bounded to what one window needs.
    EXPECT_EQ(QPixmapCache::cacheLimit(), 1024);
    EXPECT_EQ(root.palette().color(QPalette::Window).rgba(), 0xFF151B20u);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(), 0xFF151B20u);
    // A child widget does not paint its palette's background unless this is on, and appMain places
    // the root inside a frame.
    EXPECT_TRUE(root.autoFillBackground());
    ASSERT_NE(root.home(), nullptr);
    EXPECT_TRUE(root.home()->state()->alive());
}

TEST(Theme, TonesFollowTheSeed)
{
    const Theme& theme = Theme::dark();
    struct ToneCase {
        const char* role;
        QColor colour;
        double low;
        double high;
    };
    // Narrow ranges leave one tone either side of 80, 30, 60 and 90, as eight-bit channels can't
    // hit a tone exactly.
    const ToneCase cases[] = {
        {"primary", theme.primary, 79, 81},
        {"primaryContainer", theme.primaryContainer, 29, 31},
        {"surface", theme.surface, 5, 10},
        {"outline", theme.outline, 59, 61},
        {"onSurface", theme.onSurface, 89, 91},
    };
    for (const ToneCase& c : cases) {
        const double tone = toneOf(c.colour);
        EXPECT_GE(tone, c.low) << c.role;
        EXPECT_LE(tone, c.high) << c.role;
    }
    // The primary keeps the seed's hue (a yellow-green) and is vivid; the
    // surface is nearly grey.
    const QColor seed = QColor::fromRgba(Theme::seedColor);
    // Hue comes as a fraction of a turn, so it is scaled to degrees; the two may differ by up to
    // 12.
    EXPECT_NEAR(theme.primary.hslHueF() * 360, seed.hslHueF() * 360, 12);
    EXPECT_GT(theme.primary.hslSaturationF(), 0.5);
    const QColor s = theme.surface;
    // The spread between the strongest and weakest channel measures greyness: 0x151B20, for
    // example, gives 32 − 21 = 11.
    EXPECT_LT(std::max({s.red(), s.green(), s.blue()}) - std::min({s.red(), s.green(), s.blue()}),
              12);
    EXPECT_EQ(theme.windowBackground.rgba(), 0xFF151B20u);
}

struct PanelCase {
    const char* name;
    // May be empty, for a platform without a panel, or may throw when called.
    std::function<std::shared_ptr<FileOpenPanel>()> native;
    bool installed;
    const char* logged; // a text the one console line holds; empty: nothing logged
};

class FilePanelRegistration : public Shell, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(FilePanelRegistration, InstallsOrWarnsOnceAndGoesOn)
{
    const PanelCase& c = GetParam();
    services.nativeFilePanel = c.native;
    std::shared_ptr<FileOpenPanel> panel;
    // This direct call checks only the returned panel. Its output is captured and dropped, so that
    // the log below holds what appMain alone wrote.
    capturedStderr([&] { panel = registerFilePanel(services); });
    EXPECT_EQ(panel != nullptr, c.installed);
    QWidget frame;
    const QString log = QString::fromUtf8(capturedStderr([&] { appMain(&frame, services); }));
    // An empty text starts with the terminating zero, which selects the silent case.
    if (*c.logged) {
        EXPECT_EQ(log.count(u'\n'), 1) << log.toStdString();
        EXPECT_TRUE(log.contains(u"file-open panel"_s)) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.toStdString();
        EXPECT_TRUE(log.contains(u"may not work as expected"_s)) << log.toStdString();
    } else {
        EXPECT_TRUE(log.isEmpty()) << log.toStdString();
    }
    // Start-up went on: the root is the frame's content, on the send screen.
    auto* root = frame.findChild<ZelvoraProEnvio*>();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->home()->state()->alive());
    EXPECT_EQ(frame.window()->windowTitle(), u"Zelvora Pro · Envio"_s);
}

// Covers success and three ways to fail: a standard exception, whose message must reach the log; a
// thrown int, which has no message and is logged as unknown; and an empty factory. In each failing
// case the panel is null and start-up still completes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilePanelRegistration,
    ::testing::Values(PanelCase{"Installs", [] { return std::make_shared<IdlePanel>(); }, true, ""},
                      PanelCase{"Throws",
                                []() -> std::shared_ptr<FileOpenPanel> {
                                    throw std::runtime_error("panel plug-in missing");
                                },
                                false, "panel plug-in missing"},
                      PanelCase{"ThrowsNonStandard",
                                []() -> std::shared_ptr<FileOpenPanel> { throw 42; }, false,
                                "unknown type"},
                      PanelCase{"NoneRegistered", nullptr, false, "no native implementation"}),
    ParamName());

} // namespace
