// The screen from the keyboard alone: Tab reaches the select button, Enter
// opens the panel, and Escape closes the panel without a choice.
#include "fake_services.h"
#include "file_open_panel.h"
#include "screen_harness.h"
#include "send_page.h"
#include "send_page_view.h"
#include "view_parts.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(Keyboard, TabReachesSelectAndEnterOpensThePanel)
{
    auto panel = std::make_shared<FakePanel>();
    PlatformServices::instance().filePanel = panel;
    ScreenHarness screen;
    ASSERT_TRUE(screen.started);
    ASSERT_TRUE(screen.connectPhone());
    ASSERT_TRUE(screen.sendTarget(9));
    SendPageView view;
    view.resize(680, 700);
    SendPage::bind(view, screen.state);
    screen.state->build();
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(spinUntil([&] { return view.isActiveWindow(); }));

    auto& select = viewPart<QPushButton>(view, u"selectButton"_s);
    for (int presses = 0; presses < 10 && !select.hasFocus(); ++presses)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view,
                        Qt::Key_Tab);
    ASSERT_TRUE(select.hasFocus());

    QTest::keyClick(&select, Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return panel->multiples == 1; }));
    EXPECT_TRUE(spinUntil([&] { return !screen.state->flags().picking; }));
    PlatformServices::instance().filePanel = nullptr;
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
    ASSERT_TRUE(spinUntil([&] { return panel.showing() && panel.showing()->isVisible(); }));
    QTest::keyClick(panel.showing(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->isEmpty());
}

} // namespace
