// A picture of the file dialog as a user meets it: over the window with a
// phone's library open, in Portuguese, showing a folder of music. Run on a
// real X server (file_dialog_screenshot.sh starts Xvfb), which draws the
// window and the dialog together as the screen shows them.
#include "file_open_panel.h"
#include "qt_translation.h"
#include "screen_harness.h"
#include "send_page.h"
#include "send_page_view.h"
#include "shown_file_dialog.h"
#include "theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(FileDialogScreenshot, Saved)
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        GTEST_SKIP() << "needs an X server, not " << QGuiApplication::platformName().toStdString();
    // The look and the language the application sets up at start.
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    QApplication::setPalette(Theme::dark().palette());
    ASSERT_NE(installQtTranslation(), nullptr) << "qt6-translations-l10n is not installed";

    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // A user's home, as the dialog lists it beside the folders it shows.
    const QString home = scratch.filePath(u"ana"_s);
    qputenv("HOME", QFile::encodeName(home));
    const QString music = home + u"/Música"_s;
    ASSERT_TRUE(QDir().mkpath(music));
    for (const char* name : {"Abertura.mp3", "Canção nova.mp3", "Ensaio geral.wav",
                             "Final ao vivo.mp3", "letras.txt"}) {
        QFile file(music + u'/' + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3 << 20, '\0'));
    }

    ScreenHarness screen;
    ASSERT_TRUE(screen.started);
    ASSERT_TRUE(screen.connectPhone());
    ASSERT_TRUE(screen.sendTarget(9, R"({"maxBytes": 8589934592})"));
    SendPageView view;
    SendPage::bind(view, screen.state);
    screen.state->build();
    view.resize(720, 820);
    view.move(0, 0);
    view.show();

    QtFileOpenPanel panel;
    bool done = false;
    auto run = [](QtFileOpenPanel* panel, FileFilter filter, bool* done) -> QCoro::Task<> {
        co_await panel->pickMany(filter);
        *done = true;
    };
    auto task = run(&panel, {u"Arquivos do Zelvora Pro"_s, {u"mp3"_s, u"wav"_s}}, &done);
    ASSERT_TRUE(spinUntil([&] { return shownFileDialog(); }));
    QFileDialog* dialog = shownFileDialog();
    dialog->setDirectory(music);
    dialog->selectFile(music + u"/Canção nova.mp3"_s);
    // The folder's files are listed by a thread of the dialog's model.
    auto* list = dialog->findChild<QAbstractItemView*>(u"listView"_s);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(spinUntil([&] { return list->model()->rowCount(list->rootIndex()) == 4; }));
    spinFor(std::chrono::milliseconds(300));

    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const QImage image = shot.copy(view.frameGeometry()).toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
    ASSERT_TRUE(image.save(QStringLiteral(SCREENSHOT_DIR) + u"/file_dialog.png"_s));
    dialog->reject();
    EXPECT_TRUE(spinUntil([&] { return done; }));
}

} // namespace
