// The screen from the keyboard alone: Tab reaches the drop zone and the
// select button, Enter or Space on either opens the panel, a batch and its
// retry need no mouse, and Escape closes the panel without a choice.
#include "fake_services.h"
#include "file_open_panel.h"
#include "screen_harness.h"
#include "scripted_http_endpoint.h"
#include "send_page.h"
#include "send_page_view.h"
#include "shown_file_dialog.h"
#include "view_parts.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shows `view` bound to the screen's state, as the active window.
bool showBound(SendPageView& view, ScreenHarness& screen, QSize size)
{
    view.resize(size);
    SendPage::bind(view, screen.state);
    screen.state->build();
    view.show();
    QApplication::setActiveWindow(&view);
    return spinUntil([&] { return view.isActiveWindow(); });
}

// Presses Tab until `button` has the focus, ten times at most.
bool tabTo(SendPageView& view, QWidget& button)
{
    for (int presses = 0; presses < 10 && !button.hasFocus(); ++presses)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view,
                        Qt::Key_Tab);
    return button.hasFocus();
}

// With a library open, Tab reaches the control named `control`, and `key`
// on it opens the panel once; the pick then ends.
void tabToAndPress(const QString& control, Qt::Key key)
{
    auto panel = std::make_shared<FakePanel>();
    SendPageState::Services services;
    services.filePanel = panel;
    ScreenHarness screen({}, services);
    ASSERT_TRUE(screen.started);
    ASSERT_TRUE(screen.connectPhone());
    ASSERT_TRUE(screen.sendTarget(9));
    SendPageView view;
    ASSERT_TRUE(showBound(view, screen, {680, 700}));
    auto& target = viewPart<QWidget>(view, control);
    ASSERT_TRUE(tabTo(view, target));

    QTest::keyClick(&target, key);
    EXPECT_TRUE(spinUntil([&] { return panel->multiples == 1; }));
    EXPECT_TRUE(spinUntil([&] { return !screen.state->flags().picking; }));
}

TEST(Keyboard, TabReachesTheDropZoneAndSpaceOpensThePanel)
{
    tabToAndPress(u"dropZone"_s, Qt::Key_Space);
}

TEST(Keyboard, TabReachesSelectAndEnterOpensThePanel)
{
    tabToAndPress(u"selectButton"_s, Qt::Key_Return);
}

// A whole batch and its retry with keys alone: Enter on the select button
// sends the picked files, one of which the phone refuses for lack of room;
// when the batch ends the focus is back on the select button, Tab reaches
// "Enviar de novo", and Enter sends the refused file again.
TEST(Keyboard, ABatchAndItsRetryWithKeysAlone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList paths;
    for (const QString& name : {u"a.mp3"_s, u"b.mp3"_s}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("abc");
        paths.append(file.fileName());
    }
    auto panel = std::make_shared<FakePanel>();
    panel->answer = paths;
    SendPageState::Services services;
    services.filePanel = panel;
    ScriptedHttpEndpoint endpoint;
    endpoint.script(1, {507, "Sem espaço"});
    ScreenHarness screen({}, services);
    ASSERT_TRUE(screen.started);
    ASSERT_TRUE(screen.connectPhone());
    ASSERT_TRUE(screen.sendTarget(endpoint.port()));
    SendPageView view;
    ASSERT_TRUE(showBound(view, screen, {680, 900}));
    auto& select = viewPart<QPushButton>(view, u"selectButton"_s);
    ASSERT_TRUE(tabTo(view, select));
    QTest::keyClick(&select, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return screen.batch().notSent == QStringList{u"b.mp3"_s}; }));
    ASSERT_TRUE(spinUntil([&] { return !screen.state->flags().picking; }));
    EXPECT_EQ(screen.batch().log, (QStringList{u"a.mp3 · ok"_s, u"b.mp3 · Sem espaço"_s}));
    ASSERT_TRUE(spinUntil([&] { return select.isEnabled() && select.hasFocus(); }))
        << "the focus was lost when the batch ended";

    auto& retry = viewPart<QPushButton>(view, u"retryButton"_s);
    ASSERT_TRUE(tabTo(view, retry));
    QTest::keyClick(&retry, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return endpoint.completeRequests() == 3; }));
    ASSERT_TRUE(spinUntil([&] { return !screen.batch().running; }));
    EXPECT_EQ(screen.batch().log, QStringList{u"b.mp3 · ok"_s});
    EXPECT_TRUE(screen.batch().notSent.isEmpty());
    EXPECT_EQ(panel->multiples, 1);
}

// A file whose reply the user stopped waiting for, sent again with keys
// alone: Tab reaches "Enviar mesmo assim" and Enter sends that file, and
// only it, a second time.
TEST(Keyboard, AFileWithoutConfirmationIsSentAnywayWithKeysAlone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(u"a.mp3"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    auto panel = std::make_shared<FakePanel>();
    panel->answer = {file.fileName()};
    qint64 nowMs = 0;
    SendPageState::Services services;
    services.filePanel = panel;
    SendPageState::Options options;
    options.clock = [&nowMs] { return nowMs; };
    ScriptedHttpEndpoint endpoint;
    // The phone takes every byte and says nothing.
    endpoint.script(0, {200, "ok", true});
    ScreenHarness screen(std::move(options), services);
    ASSERT_TRUE(screen.started);
    ASSERT_TRUE(screen.connectPhone());
    ASSERT_TRUE(screen.sendTarget(endpoint.port()));
    SendPageView view;
    ASSERT_TRUE(showBound(view, screen, {680, 900}));
    screen.state->selectPressed();
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1 && screen.batch().percent == 100; }));
    nowMs += 30'000;
    screen.state->cancelPressed();
    ASSERT_TRUE(spinUntil([&] { return !screen.state->flags().picking; }));
    ASSERT_EQ(screen.batch().unconfirmed, QStringList{u"a.mp3"_s});

    auto& anyway = viewPart<QPushButton>(view, u"retryUnconfirmedButton"_s);
    ASSERT_TRUE(tabTo(view, anyway));
    QTest::keyClick(&anyway, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return endpoint.completeRequests() == 2; }));
    ASSERT_TRUE(spinUntil([&] { return !screen.batch().running; }));
    EXPECT_EQ(screen.batch().log, QStringList{u"a.mp3 · ok"_s});
    EXPECT_TRUE(screen.batch().unconfirmed.isEmpty());
    EXPECT_EQ(endpoint.requests(), 2);
}

// A batch started with Enter on the select button, which the batch then
// disables, puts the focus on "Cancelar" at once; Space there stops it.
TEST(Keyboard, ABatchStartedFromTheKeysTakesTheFocusToCancel)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(u"grande.mp3"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(64 * 1024 * 1024));
    file.close();
    auto panel = std::make_shared<FakePanel>();
    panel->answer = {file.fileName()};
    SendPageState::Services services;
    services.filePanel = panel;
    ScriptedHttpEndpoint endpoint;
    // The phone stops reading: the file stays below 100 %.
    endpoint.setBehaviour(ScriptedHttpEndpoint::Behaviour::Stall);
    ScreenHarness screen({}, services);
    ASSERT_TRUE(screen.started);
    ASSERT_TRUE(screen.connectPhone());
    ASSERT_TRUE(screen.sendTarget(endpoint.port(), R"({"maxBytes": 1073741824})"));
    SendPageView view;
    ASSERT_TRUE(showBound(view, screen, {680, 700}));
    auto& select = viewPart<QPushButton>(view, u"selectButton"_s);
    ASSERT_TRUE(tabTo(view, select));
    QTest::keyClick(&select, Qt::Key_Return);
    auto& cancel = viewPart<QPushButton>(view, u"cancelButton"_s);
    ASSERT_TRUE(spinUntil([&] { return screen.batch().running && cancel.isVisible(); }));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"cancelButton"_s);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return !screen.batch().running; }));
    EXPECT_EQ(screen.batch().log, QStringList{u"grande.mp3 · Envio cancelado."_s});
}

TEST(Keyboard, EscapeClosesThePanelWithoutAChoice)
{
    QWidget window;
    window.show();
    QtFileOpenPanel panel;
    std::optional<QStringList> answer;
    auto run = [](QtFileOpenPanel* panel, std::optional<QStringList>* answer) -> QCoro::Task<> {
        const FileFilter filter{u"Arquivos do Zelvora Pro"_s, QStringList{u"mp3"_s}};
        *answer = co_await panel->pickMany(filter);
    };
    auto task = run(&panel, &answer);
    ASSERT_TRUE(spinUntil([&] { return shownFileDialog(); }));
    QTest::keyClick(shownFileDialog(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->isEmpty());
}

} // namespace
