// Pictures of the send screen in its main states, saved as PNG files under
// the build folder for the README and for a look by eye.
#include "param_name.h"
#include "screen_scenario.h"
#include "send_page_view.h"
#include "spin.h"
#include "theme.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QStyleFactory>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Shot {
    // The screen scenario it shows, and the window's size; 0 wide: the
    // narrowest the column allows; 0 high: the lowest.
    const char* scenario;
    QSize size = {820, 760};
    // The state shown before it, when the picture is of the moment it starts.
    const char* before = nullptr;
    // The widget that has the focus, by its object name.
    const char* focused = nullptr;
};

// The window's default size.
constexpr QSize defaultSize{720, 820};

const Labelled<Shot> shots[] = {
    {"starting", {"starting"}},
    {"announced", {"announced"}},
    {"connected_idle", {"connected_idle"}},
    {"target_present", {"target_present"}},
    {"dragging", {"dragging"}},
    {"sending_40", {"sending_40"}},
    {"waiting_100", {"waiting_100"}},
    {"results", {"results"}},
    {"startup_failure", {"startup_failure"}},
    {"ended_not_sent", {"ended_not_sent"}},
    {"waiting_long", {"waiting_long"}},
    {"sending_batch", {"sending_batch"}},
    {"default_size_sending", {"sending_40", defaultSize}},
    {"narrowest_sending", {"sending_40", {0, defaultSize.height()}}},
    {"narrowest_ended_not_sent", {"ended_not_sent", {0, defaultSize.height()}}},
    {"ended_unconfirmed", {"ended_unconfirmed", {820, 1000}}},
    {"narrowest_ended_unconfirmed", {"ended_unconfirmed", {0, 1300}}},
    {"narrowest_waiting_long", {"waiting_long", {0, defaultSize.height()}}},
    {"walking_folders", {"walking_folders"}},
    {"drop_zone_focused", {"target_present", {820, 760}, nullptr, "dropZone"}},
    {"smallest_drop_zone_focused", {"dragging", {0, 0}, nullptr, "dropZone"}},
    // The smallest window scrolls to the batch, or to the walk, as it starts.
    {"smallest_sending_batch", {"sending_batch", {0, 0}, "target_present"}},
    {"smallest_walking_folders", {"walking_folders", {0, 0}, "target_present"}},
    {"smallest_sending_cancel_focused",
     {"sending_batch", {0, 0}, "target_present", "cancelButton"}},
};

// Pictures taken at a scale factor other than 1 carry it in their names.
QString scaleSuffix()
{
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    return scale.isEmpty() || scale == u"1"_s ? QString() : u"@"_s + scale + u"x"_s;
}

class Screenshots : public ::testing::TestWithParam<Labelled<Shot>> {
protected:
    static void SetUpTestSuite()
    {
        // The look the application itself sets up at start.
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        QApplication::setPalette(Theme::dark().palette());
    }
};

TEST_P(Screenshots, Saved)
{
    const Shot& shot = GetParam().is;
    SendPageView view;
    view.apply(screenScenario(shot.before ? shot.before : shot.scenario));
    view.resize(shot.size);
    view.show();
    // The narrowest width and the lowest height are known once the widgets
    // show.
    if (shot.size.width() <= 0 || shot.size.height() <= 0) {
        spinFor(std::chrono::milliseconds(20));
        const QSize least = view.minimumSizeHint();
        view.resize(shot.size.width() <= 0 ? least.width() : shot.size.width(),
                    shot.size.height() <= 0 ? least.height() : shot.size.height());
    }
    if (shot.before) {
        spinFor(std::chrono::milliseconds(20));
        view.apply(screenScenario(shot.scenario));
    }
    if (shot.focused) {
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(spinUntil([&] { return view.isActiveWindow(); }));
        auto* focused = view.findChild<QWidget*>(QString::fromLatin1(shot.focused));
        ASSERT_NE(focused, nullptr);
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return focused->hasFocus(); }));
    }
    spinFor(std::chrono::milliseconds(50));

    ASSERT_TRUE(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
    const QString path = QStringLiteral(SCREENSHOT_DIR) + u'/' +
                         QString::fromLatin1(GetParam().name) + scaleSuffix() + u".png"_s;
    const QImage image = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(path));
    // The window background is the theme's, not the system's.
    EXPECT_EQ(image.pixelColor(2, image.height() - 2).rgba(), 0xFF151B20u);
}

INSTANTIATE_TEST_SUITE_P(States, Screenshots, ::testing::ValuesIn(shots), ParamName());

} // namespace
