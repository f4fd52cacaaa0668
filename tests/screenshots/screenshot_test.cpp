// Pictures of the send screen in its main states, saved as PNG files under
// the build folder for the README and for a look by eye.
#include "screen_harness.h"
#include "send_page.h"
#include "send_page_view.h"
#include "send_page_view_model.h"
#include "theme.h"
#include "upload_cancellation.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QStyleFactory>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Phone { none, idle, target };

struct Shot {
    const char* file;
    Phone phone = Phone::none;
    bool announced = true;
    bool dragging = false;
    qint64 index = 0; // a batch runs when above 0
    qint64 total = 0;
    qint64 percent = 0;
    QStringList log = {};
    // The window's size; 0 wide: the narrowest the column allows.
    QSize size = {820, 760};
};

// The window's default size, and the figures line a running batch shows: a
// 4 GB file at 40 %, into a library that takes up to 8 GB a file.
constexpr QSize defaultSize{720, 820};
const QString sampleFigures = u"1,6 GB de 4,0 GB · 85 MB/s · cerca de 29 s restantes"_s;

// Prints as its file name, so that the listed test names read as the shots.
void PrintTo(const Shot& shot, std::ostream* out)
{
    *out << shot.file;
}

const Shot shots[] = {
    {"starting", Phone::none, false},
    {"announced"},
    {"connected_idle", Phone::idle},
    {"target_present", Phone::target},
    {"dragging", Phone::target, true, true},
    {"sending_40",
     Phone::target,
     true,
     false,
     2,
     3,
     40,
     {u"Sunset Boulevard (Live at the Riverside Hall, 2019 remaster).mp3 · Recebido"_s}},
    {"waiting_100",
     Phone::target,
     true,
     false,
     3,
     3,
     100,
     {u"intro.mp3 · Recebido"_s, u"verse.mp3 · Recebido"_s}},
    {"results",
     Phone::target,
     true,
     false,
     0,
     0,
     0,
     {u"intro.mp3 · Recebido"_s, u"notes.txt · Formato ou tamanho de arquivo incompatível."_s,
      u"verse.wav · Recebido"_s, u"chorus.mp3 · Conexão interrompida."_s,
      u"outro.mp3 · Envio cancelado."_s}},
    {"default_size_sending",
     Phone::target,
     true,
     false,
     2,
     5,
     40,
     {u"intro.mp3 · Recebido"_s, u"verse.mp3 · Recebido"_s},
     defaultSize},
    {"narrowest_sending",
     Phone::target,
     true,
     false,
     2,
     5,
     40,
     {u"intro.mp3 · Recebido"_s, u"verse.mp3 · Recebido"_s},
     {0, defaultSize.height()}},
};

// Pictures taken at a scale factor other than 1 carry it in their names.
QString scaleSuffix()
{
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    return scale.isEmpty() || scale == u"1"_s ? QString() : u"@"_s + scale + u"x"_s;
}

class Screenshots : public ::testing::TestWithParam<Shot> {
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
    const Shot& shot = GetParam();
    ScreenHarness screen;
    ASSERT_TRUE(screen.started);
    SendPageStateProbe state = screen.fields();
    if (shot.phone != Phone::none) {
        ASSERT_TRUE(screen.connectPhone());
        ASSERT_TRUE(shot.phone == Phone::idle
                        ? screen.sendIdle("Pixel 8")
                        : screen.sendTarget(9, R"({"maxBytes": 8589934592})"));
    }
    SendPageView view;
    SendPage::bind(view, screen.state);
    state._announced = shot.announced;
    state._dragging = shot.dragging;
    if (shot.index > 0) {
        state._cancellation = std::make_shared<UploadCancellation>();
        state._currentIndex = shot.index;
        state._totalFiles = shot.total;
        state._percent = shot.percent;
        state._currentFile = u"Chorus of the Night Train (extended mix).mp3"_s;
    }
    state._log = shot.log;
    state.build();
    SendPageViewModel model = screen.state->viewModel();
    if (shot.index > 0 && shot.percent < 100)
        model.figures = sampleFigures;
    view.apply(model);
    view.resize(shot.size);
    view.show();
    // The narrowest width is known once the widgets show.
    if (shot.size.width() <= 0) {
        spinFor(std::chrono::milliseconds(20));
        view.resize(view.minimumSizeHint().width(), shot.size.height());
    }
    spinFor(std::chrono::milliseconds(50));

    ASSERT_TRUE(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
    const QString path = QStringLiteral(SCREENSHOT_DIR) + u'/' + QString::fromLatin1(shot.file) +
                         scaleSuffix() + u".png"_s;
    const QImage image = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(path));
    // The window background is the theme's, not the system's.
    EXPECT_EQ(image.pixelColor(2, image.height() - 2).rgb(), Theme::dark().windowBackground.rgb());
    state._cancellation = nullptr;
}

INSTANTIATE_TEST_SUITE_P(States, Screenshots, ::testing::ValuesIn(shots),
                         [](const auto& info) { return std::string(info.param.file); });

} // namespace
