// The end of a batch in the view, fed literal models: which lines report a
// success, the files not sent with their button, the long wait's line and
// label, the batch line, and where the focus goes when the progress hides.
#include "param_name.h"
#include "qt_print.h"
#include "screen_scenario.h"
#include "send_page_view.h"
#include "send_page_view_model.h"
#include "spin.h"
#include "view_parts.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

SendPageViewModel endedWithFilesNotSent()
{
    SendPageViewModel model = scenario::targetPresent();
    model.log = {u"a.mp3 · Recebido"_s, u"b.mp3 · Envio cancelado."_s};
    model.logMarks = {LineMark::Sent, LineMark::NotSent};
    model.notSent = {u"b.mp3"_s, u"c.mp3"_s};
    model.notSentSummary = u"2 arquivos não enviados"_s;
    model.retryEnabled = true;
    return model;
}

// The colour that dominates an icon's picture: its stroke, wherever it is
// not transparent.
QColor strokeOf(const QIcon& icon)
{
    const QImage picture = icon.pixmap(18).toImage();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255)
                return picture.pixelColor(x, y);
    return {};
}

TEST(BatchEndView, ResultRowsSayWhetherTheirFileWasSent)
{
    SendPageView view;
    view.apply(endedWithFilesNotSent());
    auto& list = viewPart<QListWidget>(view, u"resultList"_s);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->text(), u"a.mp3 · Recebido"_s);
    EXPECT_EQ(list.item(0)->data(Qt::AccessibleDescriptionRole).toString(), u"enviado"_s);
    EXPECT_EQ(list.item(1)->data(Qt::AccessibleDescriptionRole).toString(), u"não enviado"_s);
    // A green tick and a red cross, in the theme's success and error tones.
    EXPECT_TRUE(near(strokeOf(list.item(0)->icon()), 0x73dc84))
        << rgbText(strokeOf(list.item(0)->icon()));
    EXPECT_TRUE(near(strokeOf(list.item(1)->icon()), 0xffb3b0))
        << rgbText(strokeOf(list.item(1)->icon()));
}

TEST(BatchEndView, FilesNotSentShowUnderTheirSummaryWithTheButton)
{
    SendPageView view;
    view.resize(720, 820);
    view.show();
    QSignalSpy retried(&view, &SendPageView::retryPressed);
    view.apply(endedWithFilesNotSent());
    EXPECT_TRUE(viewPart<QWidget>(view, u"notSentBlock"_s).isVisible());
    EXPECT_EQ(viewPart<QLabel>(view, u"notSentSummary"_s).text(), u"2 arquivos não enviados"_s);
    auto& names = viewPart<QListWidget>(view, u"notSentList"_s);
    ASSERT_EQ(names.count(), 2);
    EXPECT_EQ(names.item(0)->text(), u"b.mp3"_s);
    EXPECT_EQ(names.item(1)->text(), u"c.mp3"_s);
    auto& retry = viewPart<QPushButton>(view, u"retryButton"_s);
    EXPECT_EQ(retry.text(), u"Enviar de novo"_s);
    EXPECT_EQ(retry.accessibleName(), u"Enviar de novo"_s);
    ASSERT_TRUE(retry.isEnabled());
    retry.click();
    EXPECT_EQ(retried.count(), 1);
    // Below the result lines, once the column has been laid out again
    // around the part that apply() hid.
    const auto& results = viewPart<QListWidget>(view, u"resultList"_s);
    const auto& block = viewPart<QWidget>(view, u"notSentBlock"_s);
    EXPECT_TRUE(spinUntil([&] {
        return block.mapTo(&view, QPoint(0, 0)).y() >=
               results.mapTo(&view, QPoint(0, results.height())).y();
    })) << block.mapTo(&view, QPoint(0, 0)).y()
        << " above " << results.mapTo(&view, QPoint(0, results.height())).y();

    SendPageViewModel none = endedWithFilesNotSent();
    none.notSent.clear();
    none.retryEnabled = false;
    view.apply(none);
    EXPECT_FALSE(viewPart<QWidget>(view, u"notSentBlock"_s).isVisible());
}

// A file whose reply the user stopped waiting for: its row has a mark of
// its own, neither the tick nor the cross, and says so in words; the file
// is listed apart with the button that sends it anyway, and each part of
// the block hides on its own.
TEST(BatchEndView, FilesWithoutConfirmationShowApartWithTheirButton)
{
    SendPageView view;
    view.resize(720, 820);
    view.show();
    QSignalSpy retried(&view, &SendPageView::retryPressed);
    QSignalSpy anyway(&view, &SendPageView::retryUnconfirmedPressed);
    SendPageViewModel model = screenScenario("ended_unconfirmed");
    view.apply(model);

    auto& results = viewPart<QListWidget>(view, u"resultList"_s);
    ASSERT_EQ(results.count(), 2);
    const QListWidgetItem& row = *results.item(1);
    EXPECT_EQ(row.text(), u"backup_grande.wav · Sem confirmação do Android."_s);
    EXPECT_EQ(row.data(Qt::AccessibleDescriptionRole).toString(), u"sem confirmação"_s);
    // The theme's neutral on-surface-variant tone, the status line's.
    EXPECT_TRUE(near(strokeOf(row.icon()), 0xc5c8b9)) << rgbText(strokeOf(row.icon()));

    EXPECT_TRUE(viewPart<QWidget>(view, u"notSentPart"_s).isVisible());
    EXPECT_EQ(viewPart<QLabel>(view, u"notSentSummary"_s).text(), u"1 arquivo não enviado"_s);
    auto& part = viewPart<QWidget>(view, u"unconfirmedPart"_s);
    EXPECT_TRUE(part.isVisible());
    auto& summary = viewPart<QLabel>(view, u"unconfirmedSummary"_s);
    EXPECT_EQ(summary.text(), u"1 sem confirmação do Android"_s);
    EXPECT_EQ(summary.accessibleName(), u"1 sem confirmação do Android"_s);
    auto& names = viewPart<QListWidget>(view, u"unconfirmedList"_s);
    EXPECT_EQ(names.accessibleName(), u"Arquivos sem confirmação do Android"_s);
    ASSERT_EQ(names.count(), 1);
    EXPECT_EQ(names.item(0)->text(), u"backup_grande.wav"_s);
    auto& button = viewPart<QPushButton>(view, u"retryUnconfirmedButton"_s);
    EXPECT_EQ(button.text(), u"Enviar mesmo assim"_s);
    EXPECT_EQ(button.accessibleName(), u"Enviar mesmo assim"_s);
    ASSERT_TRUE(button.isEnabled());
    button.click();
    EXPECT_EQ(anyway.count(), 1);
    EXPECT_EQ(retried.count(), 0);
    // Under the files not sent.
    const auto& notSent = viewPart<QWidget>(view, u"notSentPart"_s);
    EXPECT_TRUE(spinUntil([&] {
        return part.mapTo(&view, QPoint(0, 0)).y() >=
               notSent.mapTo(&view, QPoint(0, notSent.height())).y();
    }));

    // No destination: shown, but it takes no press.
    model.retryUnconfirmedEnabled = false;
    view.apply(model);
    EXPECT_FALSE(button.isEnabled());

    // Only files without confirmation: the not-sent part hides alone.
    model.notSent.clear();
    model.retryEnabled = false;
    view.apply(model);
    EXPECT_TRUE(viewPart<QWidget>(view, u"notSentBlock"_s).isVisible());
    EXPECT_FALSE(notSent.isVisible());
    EXPECT_TRUE(part.isVisible());

    // Only files not sent: the other part hides alone.
    SendPageViewModel notSentOnly = screenScenario("ended_unconfirmed");
    notSentOnly.unconfirmed.clear();
    notSentOnly.retryUnconfirmedEnabled = false;
    view.apply(notSentOnly);
    EXPECT_TRUE(notSent.isVisible());
    EXPECT_FALSE(part.isVisible());
}

TEST(BatchEndView, ALongWaitIsCountedAndCanBeStopped)
{
    SendPageViewModel model = scenario::sendingAt(3, 3, 100);
    model.cancelLabel = u"Parar de aguardar"_s;
    model.cancelEnabled = true;
    model.waitingText = u"Aguardando confirmação do Android há 45 s."_s;
    SendPageView view;
    view.show();
    view.apply(model);
    auto& waiting = viewPart<QLabel>(view, u"waiting"_s);
    EXPECT_TRUE(waiting.isVisible());
    EXPECT_EQ(waiting.text(), u"Aguardando confirmação do Android há 45 s."_s);
    EXPECT_EQ(waiting.accessibleName(), waiting.text());
    auto& cancel = viewPart<QPushButton>(view, u"cancelButton"_s);
    EXPECT_EQ(cancel.text(), u"Parar de aguardar"_s);
    EXPECT_TRUE(cancel.isEnabled());
}

TEST(BatchEndView, TheBatchLineShowsUnderTheFiguresWhileItIsGiven)
{
    SendPageViewModel model = scenario::sendingAt(2, 5, 40);
    model.batchLine = u"Lote: 2 de 5 arquivos · 1,6 GB de 7,2 GB · cerca de 2 min restantes"_s;
    SendPageView view;
    view.show();
    view.apply(model);
    auto& line = viewPart<QLabel>(view, u"batchLine"_s);
    EXPECT_TRUE(line.isVisible());
    EXPECT_EQ(line.text(), *model.batchLine);
    EXPECT_GT(line.y(), viewPart<QLabel>(view, u"figures"_s).y());
    model.batchLine.reset();
    view.apply(model);
    EXPECT_FALSE(line.isVisible());
}

struct FocusCase {
    // The control that ends with the focus, by its object name.
    const char* label;
    bool selectEnabled;
};

class FocusAfterTheBatch : public ::testing::TestWithParam<FocusCase> {};

// The cancel button had the focus until it was disabled at 100 % of the
// last file, which leaves no control to hold it; when the progress block
// hides, the focus goes to the next control.
TEST_P(FocusAfterTheBatch, GoesToTheNextControl)
{
    SendPageView view;
    view.show();
    view.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return view.isActiveWindow(); }));
    view.apply(scenario::sendingAt(2, 2, 40));
    viewPart<QPushButton>(view, u"cancelButton"_s).setFocus();
    ASSERT_TRUE(viewPart<QPushButton>(view, u"cancelButton"_s).hasFocus());
    view.apply(scenario::sendingAt(2, 2, 100));
    // No control takes input then: the page itself holds the focus.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), u"sendPage"_s);

    SendPageViewModel ended = endedWithFilesNotSent();
    ended.dropEnabled = GetParam().selectEnabled;
    view.apply(ended);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromUtf8(GetParam().label));
}

INSTANTIATE_TEST_SUITE_P(Controls, FocusAfterTheBatch,
                         ::testing::Values(FocusCase{"selectButton", true},
                                           FocusCase{"retryButton", false}),
                         ParamName());

// Where the focus goes when a batch, or a walk of dropped folders, starts,
// and when "Desconectar" goes: from a control the change disables or hides,
// or from nowhere, to the cancel button while there is one, else to the
// page itself; a control that stays enabled keeps it.
struct FocusMove {
    const char* from;
    // The widget focused before, by object name ("sendPage": the page
    // itself); none: no focus at all.
    const char* focused;
    const char* to;
    const char* expected;
};

class FocusFollows : public ::testing::TestWithParam<Labelled<FocusMove>> {};

TEST_P(FocusFollows, ToAControlThatTakesInput)
{
    const FocusMove& c = GetParam().is;
    SendPageView view;
    view.resize(720, 820);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return view.isActiveWindow(); }));
    view.apply(screenScenario(c.from));
    spinFor(std::chrono::milliseconds(10));
    if (c.focused) {
        const QString name = QString::fromLatin1(c.focused);
        QWidget& widget = name == view.objectName() ? view : viewPart<QWidget>(view, name);
        widget.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(widget.hasFocus()) << c.focused;
    } else if (QApplication::focusWidget()) {
        QApplication::focusWidget()->clearFocus();
    }
    ASSERT_EQ(QApplication::focusWidget() != nullptr, c.focused != nullptr);

    view.apply(screenScenario(c.to));
    const QWidget* now = QApplication::focusWidget();
    EXPECT_EQ(now ? now->objectName() : u"none"_s, QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, FocusFollows,
    ::testing::Values(
        Labelled<FocusMove>{"start_from_select",
                            {"target_present", "selectButton", "sending_40", "cancelButton"}},
        Labelled<FocusMove>{"start_from_drop_zone",
                            {"target_present", "dropZone", "sending_40", "cancelButton"}},
        Labelled<FocusMove>{"start_from_disconnect",
                            {"target_present", "disconnectButton", "sending_40", "cancelButton"}},
        Labelled<FocusMove>{"start_from_retry",
                            {"ended_not_sent", "retryButton", "sending_batch", "cancelButton"}},
        Labelled<FocusMove>{
            "start_from_send_anyway",
            {"ended_unconfirmed", "retryUnconfirmedButton", "sending_batch", "cancelButton"}},
        Labelled<FocusMove>{"start_without_focus",
                            {"target_present", nullptr, "sending_40", "cancelButton"}},
        Labelled<FocusMove>{"walk_from_drop_zone",
                            {"target_present", "dropZone", "walking_folders", "cancelButton"}},
        Labelled<FocusMove>{"walk_without_focus",
                            {"target_present", nullptr, "walking_folders", "cancelButton"}},
        // "Desconectar" stays enabled while folders are walked.
        Labelled<FocusMove>{
            "walk_keeps_disconnect",
            {"target_present", "disconnectButton", "walking_folders", "disconnectButton"}},
        Labelled<FocusMove>{"walk_becomes_batch",
                            {"walking_folders", "cancelButton", "sending_40", "cancelButton"}},
        // Nothing else takes input once the phone has gone.
        Labelled<FocusMove>{"disconnect_idle",
                            {"connected_idle", "disconnectButton", "announced", "sendPage"}},
        Labelled<FocusMove>{"disconnect_with_target",
                            {"target_present", "disconnectButton", "announced", "sendPage"}},
        // From the page the focus goes on to the first control that takes it.
        Labelled<FocusMove>{"target_after_disconnect",
                            {"announced", "sendPage", "target_present", "selectButton"}},
        Labelled<FocusMove>{"no_focus_to_lose", {"announced", nullptr, "connected_idle", "none"}}),
    ParamName());

// A batch picked in the file dialog starts while the dialog still has the
// window's focus: the window's own focus, which it gets back when the
// dialog closes, is the cancel button, not the select button the panel
// disabled.
TEST(FocusFollows, ToCancelWhenTheDialogOfABatchCloses)
{
    SendPageView view;
    view.resize(720, 820);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return view.isActiveWindow(); }));
    view.apply(screenScenario("target_present"));
    auto& select = viewPart<QPushButton>(view, u"selectButton"_s);
    select.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(select.hasFocus());

    // A dialog with a field of its own that has the focus.
    auto dialog = std::make_unique<QWidget>();
    auto* field = new QLineEdit(dialog.get());
    dialog->resize(300, 200);
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return dialog->isActiveWindow(); }));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    view.apply(screenScenario("panel_showing"));
    view.apply(screenScenario("sending_40"));
    ASSERT_TRUE(dialog->isActiveWindow());
    ASSERT_NE(view.focusWidget(), nullptr);
    EXPECT_EQ(view.focusWidget()->objectName(), u"cancelButton"_s);
    dialog.reset();
    view.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return view.isActiveWindow(); }));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"cancelButton"_s);
}

} // namespace
