// The view fed literal models: for each, the texts its widgets show, what is
// visible and enabled, what a screen reader reads, the colours it paints and
// how the result list keeps its rows.
#include "elided_label.h"
#include "param_name.h"
#include "qt_print.h"
#include "screen_harness.h"
#include "screen_scenario.h"
#include "send_page.h"
#include "send_page_view.h"
#include "send_page_view_model.h"
#include "view_parts.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// A row names only what it expects to see; the rest stay empty or off.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// What the widgets show for the screen scenario of the same name.
struct Shown {
    QString status;
    bool formatsShown = false;
    QString dropText;
    bool dropEnabled = false;
    bool disconnectShown = false;
    bool disconnectEnabled = false;
    bool progressShown = false;
    QString progressText = {};
    QString percent = {};
    QString cancelLabel = {};
    bool cancelEnabled = false;
    int bar = 0;
    bool waitingShown = false;
    bool figuresShown = false;
    int rows = 0;
};

const QString announced = u"No Android, toque em Importar pelo aplicativo e selecione Mac 0427."_s;
const QString target = u"Pixel 9  →  Músicas"_s;
const QString dropHere = u"Arraste e solte os arquivos aqui para enviar"_s;
const QString sending = u"Envio em andamento"_s;
const QString connectFirst = u"Conecte um destino para soltar arquivos"_s;
const QString file = u"Chorus of the Night Train (extended mix).mp3"_s;

const Labelled<Shown> rows[] = {
    {"starting", {.status = u"Preparando a conexão…"_s, .dropText = connectFirst}},
    {"announced", {.status = announced, .dropText = connectFirst}},
    {"connected_idle",
     {.status = u"Conectado a Pixel 9. Abra uma biblioteca no Android."_s,
      .dropText = connectFirst,
      .disconnectShown = true,
      .disconnectEnabled = true}},
    {"target_present",
     {.status = target,
      .formatsShown = true,
      .dropText = dropHere,
      .dropEnabled = true,
      .disconnectShown = true,
      .disconnectEnabled = true}},
    {"panel_showing",
     {.status = target,
      .formatsShown = true,
      .dropText = connectFirst,
      .disconnectShown = true,
      .disconnectEnabled = true}},
    {"startup_failure",
     {.status = u"Não foi possível anunciar o computador na rede."_s, .dropText = connectFirst}},
    {"sending_40",
     {.status = target,
      .formatsShown = true,
      .dropText = sending,
      .disconnectShown = true,
      .progressShown = true,
      .progressText = u"2/3 · "_s + file,
      .percent = u"40%"_s,
      .cancelLabel = u"Cancelar"_s,
      .cancelEnabled = true,
      .bar = 40,
      .figuresShown = true,
      .rows = 1}},
    {"last_at_99",
     {.status = target,
      .formatsShown = true,
      .dropText = sending,
      .disconnectShown = true,
      .progressShown = true,
      .progressText = u"3/3 · "_s + file,
      .percent = u"99%"_s,
      .cancelLabel = u"Cancelar"_s,
      .cancelEnabled = true,
      .bar = 99,
      .figuresShown = true}},
    {"remaining_at_100",
     {.status = target,
      .formatsShown = true,
      .dropText = sending,
      .disconnectShown = true,
      .progressShown = true,
      .progressText = u"1/3 · "_s + file,
      .percent = u"100%"_s,
      .cancelLabel = u"Cancelar restantes"_s,
      .cancelEnabled = true,
      .bar = 100,
      .waitingShown = true}},
    {"remaining_cancelled",
     {.status = target,
      .formatsShown = true,
      .dropText = sending,
      .disconnectShown = true,
      .progressShown = true,
      .progressText = u"1/3 · "_s + file,
      .percent = u"100%"_s,
      .cancelLabel = u"Cancelar restantes"_s,
      .bar = 100,
      .waitingShown = true}},
    {"waiting_100",
     {.status = target,
      .formatsShown = true,
      .dropText = sending,
      .disconnectShown = true,
      .progressShown = true,
      .progressText = u"3/3 · "_s + file,
      .percent = u"100%"_s,
      .cancelLabel = u"Cancelar"_s,
      .bar = 100,
      .waitingShown = true,
      .rows = 2}},
    {"cancelled_at_40",
     {.status = target,
      .formatsShown = true,
      .dropText = sending,
      .disconnectShown = true,
      .progressShown = true,
      .progressText = u"2/3 · "_s + file,
      .percent = u"40%"_s,
      .cancelLabel = u"Cancelar"_s,
      .bar = 40,
      .figuresShown = true}},
    {"results",
     {.status = target,
      .formatsShown = true,
      .dropText = dropHere,
      .dropEnabled = true,
      .disconnectShown = true,
      .disconnectEnabled = true,
      .rows = 5}},
};

class ViewTable : public ::testing::TestWithParam<Labelled<Shown>> {};

TEST_P(ViewTable, ShowsTheModel)
{
    const Shown& c = GetParam().is;
    SendPageView view;
    view.resize(680, 900);
    view.apply(screenScenario(GetParam().name));
    view.show();

    const auto shows = [&](const char16_t* name) {
        return viewPart<QWidget>(view, QString::fromUtf16(name)).isVisibleTo(&view);
    };
    EXPECT_EQ(viewPart<ElidedLabel>(view, u"name"_s).fullText(), u"Mac 0427"_s);
    EXPECT_EQ(viewPart<ElidedLabel>(view, u"status"_s).fullText(), c.status);
    EXPECT_EQ(shows(u"formats"), c.formatsShown);
    if (c.formatsShown) {
        EXPECT_EQ(viewPart<ElidedLabel>(view, u"formats"_s).fullText(),
                  u"MP3 · WAV • Até 8 GB por arquivo"_s);
    }
    auto& dropText = viewPart<QLabel>(view, u"dropText"_s);
    EXPECT_EQ(dropText.text(), c.dropText);
    EXPECT_EQ(dropText.accessibleName(), c.dropText);
    EXPECT_EQ(viewPart<QFrame>(view, u"dropZone"_s).isEnabled(), c.dropEnabled);
    EXPECT_EQ(viewPart<QPushButton>(view, u"selectButton"_s).isEnabled(), c.dropEnabled);
    auto& disconnect = viewPart<QPushButton>(view, u"disconnectButton"_s);
    EXPECT_EQ(disconnect.isVisibleTo(&view), c.disconnectShown);
    if (c.disconnectShown) {
        EXPECT_EQ(disconnect.isEnabled(), c.disconnectEnabled);
    }
    EXPECT_EQ(shows(u"progressBlock"), c.progressShown);
    if (c.progressShown) {
        EXPECT_EQ(viewPart<ElidedLabel>(view, u"progressText"_s).fullText(), c.progressText);
        EXPECT_EQ(viewPart<QLabel>(view, u"percent"_s).text(), c.percent);
        auto& cancel = viewPart<QPushButton>(view, u"cancelButton"_s);
        EXPECT_EQ(cancel.text(), c.cancelLabel);
        EXPECT_EQ(cancel.accessibleName(), c.cancelLabel);
        EXPECT_EQ(cancel.isEnabled(), c.cancelEnabled);
        EXPECT_EQ(viewPart<QProgressBar>(view, u"progressBar"_s).value(), c.bar);
        EXPECT_EQ(shows(u"waiting"), c.waitingShown);
        EXPECT_EQ(shows(u"figures"), c.figuresShown);
    }
    auto& list = viewPart<QListWidget>(view, u"resultList"_s);
    EXPECT_EQ(list.isVisibleTo(&view), c.rows > 0);
    EXPECT_EQ(list.count(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ViewTable, ::testing::ValuesIn(rows), ParamName());

// The drop zone as painted, read off its picture: filled with the theme's
// primary container and bordered in its primary colour while a drag hovers,
// otherwise its surface inside an outline; the same whether or not the zone
// takes drops.
struct ZoneCase {
    const char* scenario;
    QRgb fill;
    QRgb border;
};

class DropZoneColours : public ::testing::TestWithParam<Labelled<ZoneCase>> {};

TEST_P(DropZoneColours, Painted)
{
    const ZoneCase& c = GetParam().is;
    SendPageView view;
    view.resize(680, 900);
    // Another look first, so that the one under test is a change.
    view.apply(
        screenScenario(c.scenario == std::string_view("dragging") ? "target_present" : "dragging"));
    view.apply(screenScenario(c.scenario));
    view.show();
    ASSERT_TRUE(spinUntil([&] { return viewPart<QFrame>(view, u"dropZone"_s).height() > 40; }));
    const ZoneColours painted = zoneColours(viewPart<QFrame>(view, u"dropZone"_s));
    EXPECT_TRUE(near(painted.fill, c.fill)) << rgbText(painted.fill);
    EXPECT_TRUE(near(painted.border, c.border)) << rgbText(painted.border);
}

INSTANTIATE_TEST_SUITE_P(
    States, DropZoneColours,
    ::testing::Values(Labelled<ZoneCase>{"highlighted", {"dragging", 0x374E00, 0xA0D800}},
                      Labelled<ZoneCase>{"taking_drops", {"target_present", 0x13140D, 0x8F9284}},
                      Labelled<ZoneCase>{"sending", {"sending_40", 0x13140D, 0x8F9284}}),
    ParamName());

// The status line's ink, read off its picture: the pixel farthest from the
// card's surface is the text's own colour, where a stroke is solid. The
// start-up failure reads in the theme's error colour, any other status in
// its on-surface-variant.
QColor inkOf(QWidget& widget, QRgb background)
{
    // Taken from its parent, so that the card's surface is behind it.
    const QImage picture = widget.parentWidget()->grab(widget.geometry()).toImage();
    QColor ink = QColor::fromRgb(background);
    int farthest = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            const int distance = qAbs(qRed(pixel) - qRed(background)) +
                                 qAbs(qGreen(pixel) - qGreen(background)) +
                                 qAbs(qBlue(pixel) - qBlue(background));
            if (distance > farthest) {
                farthest = distance;
                ink = QColor::fromRgb(pixel);
            }
        }
    return ink;
}

struct InkCase {
    const char* scenario;
    QRgb ink;
};

class StatusInk : public ::testing::TestWithParam<Labelled<InkCase>> {};

TEST_P(StatusInk, Painted)
{
    const InkCase& c = GetParam().is;
    SendPageView view;
    view.resize(680, 900);
    view.apply(screenScenario(c.scenario));
    view.show();
    auto& status = viewPart<ElidedLabel>(view, u"status"_s);
    ASSERT_TRUE(spinUntil([&] { return status.width() > 0; }));
    const QColor ink = inkOf(status, 0x1F201B);
    EXPECT_TRUE(near(ink, c.ink, 6)) << rgbText(ink);
}

INSTANTIATE_TEST_SUITE_P(
    States, StatusInk,
    ::testing::Values(Labelled<InkCase>{"failure", {"startup_failure", 0xFFB3B0}},
                      Labelled<InkCase>{"target", {"target_present", 0xC5C8B9}}),
    ParamName());

// What a screen reader reads of a widget: the name of its accessible.
QString spoken(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

struct SpokenCase {
    const char* scenario;
    bool failed = false;
};

class Spoken : public ::testing::TestWithParam<Labelled<SpokenCase>> {};

// Every text a sighted user reads is the accessible name of its widget, in
// full where the eye sees it cut; the decorative icon has none; controls
// are named by their labels; the start-up failure is an alert.
TEST_P(Spoken, EveryShownTextIsItsAccessibleName)
{
    const SpokenCase& c = GetParam().is;
    SendPageViewModel model = screenScenario(c.scenario);
    model.status = QString(150, u'd') + u"  →  Músicas"_s;
    model.progressText = u"2/3 · "_s + QString(120, u'f') + u".mp3"_s;
    if (c.failed) {
        model.status = u"Não foi possível anunciar o computador na rede."_s;
        model.failed = true;
    }
    SendPageView view;
    view.resize(480, 900);
    view.apply(model);
    view.show();
    auto& progressText = viewPart<ElidedLabel>(view, u"progressText"_s);
    ASSERT_TRUE(spinUntil([&] { return progressText.width() > 0; }));

    const std::pair<const char16_t*, QString> texts[] = {
        {u"name", u"Mac 0427"_s},
        {u"status", model.status},
        {u"formats", u"MP3 · WAV • Até 8 GB por arquivo"_s},
        {u"dropText", u"Envio em andamento"_s},
        {u"progressText", u"2/3 · "_s + QString(120, u'f') + u".mp3"_s},
        {u"percent", model.percentText},
        {u"figures", u"1,6 GB de 4,0 GB · 85 MB/s · cerca de 29 s restantes"_s},
        {u"waiting", u"Aguardando confirmação do Android."_s},
        {u"subtitle", u"Envio de arquivos"_s},
        {u"logo", u"Zelvora Pro"_s},
        {u"selectButton", u"Selecionar e enviar arquivos"_s},
        {u"disconnectButton", u"Desconectar"_s},
        {u"cancelButton", model.cancelLabel},
    };
    int read = 0;
    for (const auto& [name, text] : texts) {
        QWidget& widget = viewPart<QWidget>(view, QString::fromUtf16(name));
        if (widget.isVisibleTo(&view)) {
            EXPECT_EQ(spoken(&widget), text) << QString::fromUtf16(name).toStdString();
            // Read once: a description that says the name again is read twice.
            EXPECT_NE(
                QAccessible::queryAccessibleInterface(&widget)->text(QAccessible::Description),
                text)
                << QString::fromUtf16(name).toStdString();
            ++read;
        }
    }
    // All but one of figures and waiting line show.
    EXPECT_EQ(read, 12);
    // Cut on screen, whole to the reader and in the tooltip.
    EXPECT_NE(progressText.text(), progressText.fullText());
    EXPECT_EQ(progressText.toolTip(), progressText.fullText());
    EXPECT_TRUE(spoken(&viewPart<QLabel>(view, u"dropIcon"_s)).isEmpty());
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(&viewPart<ElidedLabel>(view, u"status"_s));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), c.failed ? QAccessible::AlertMessage : QAccessible::StaticText);
}

INSTANTIATE_TEST_SUITE_P(States, Spoken,
                         ::testing::Values(Labelled<SpokenCase>{"sending", {"sending_40"}},
                                           Labelled<SpokenCase>{"waiting", {"remaining_at_100"}},
                                           Labelled<SpokenCase>{"startup_failure",
                                                                {"sending_40", true}}),
                         ParamName());

// A long device or library name stays on one line, cut in the middle, so
// that the end of the line shows too; the instruction the screen words
// itself wraps instead.
TEST(View, PhoneNamesAreElidedOnOneLine)
{
    SendPageViewModel model = screenScenario("target_present");
    model.status = u"Pixel  →  "_s + QString(150, u'n');
    SendPageView view;
    view.resize(480, 900);
    view.apply(model);
    view.show();
    auto& status = viewPart<ElidedLabel>(view, u"status"_s);
    ASSERT_TRUE(spinUntil([&] { return status.width() > 0; }));
    EXPECT_FALSE(status.wordWrap());
    EXPECT_TRUE(status.text().contains(u'…'));
    EXPECT_TRUE(status.text().startsWith(u"Pixel"_s));
    EXPECT_TRUE(status.text().endsWith(u"nnn"_s));
    EXPECT_EQ(status.toolTip(), u"Pixel  →  "_s + QString(150, u'n'));
    EXPECT_LE(status.fontMetrics().horizontalAdvance(status.text()), status.contentsRect().width());

    // Without a phone the status is the screen's own instruction: it wraps.
    view.apply(screenScenario("announced"));
    EXPECT_TRUE(status.wordWrap());
    // Whole, on two lines of the card at this width.
    EXPECT_TRUE(spinUntil([&] {
        return status.text() == announced &&
               status.height() >= 2 * status.fontMetrics().lineSpacing();
    })) << status.text().toStdString()
        << " " << status.height();
}

// Hundreds of extensions fill at most a few lines; the size limit after
// them always shows.
TEST(View, SizeLimitShowsAfterManyExtensions)
{
    SendPageView view;
    view.resize(480, 900);
    view.apply(screenScenario("many_extensions"));
    view.show();
    auto& formats = viewPart<ElidedLabel>(view, u"formats"_s);
    ASSERT_TRUE(spinUntil([&] { return formats.width() > 0; }));
    spinFor(std::chrono::milliseconds(20));
    const QString shown = formats.text();
    EXPECT_TRUE(shown.endsWith(u" • Até 8 GB por arquivo"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u'…'));
    EXPECT_LE(formats.height(), 3 * formats.fontMetrics().lineSpacing() + 4);
    EXPECT_TRUE(formats.fullText().startsWith(u"AA0 · AA1"_s));
}

// The number of pixels that differ clearly between two pictures of a button.
int changedPixels(const QImage& a, const QImage& b)
{
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40)
                ++changed;
    return changed;
}

// Focus shows on every button that can take it, and on the drop zone, in
// the state where it can:
// the focused button looks clearly unlike itself without focus, all round
// (a ring of two pixels over a tint changes about four times its perimeter).
TEST(View, FocusIsVisibleOnEveryButton)
{
    SendPageView view;
    view.resize(680, 900);
    view.apply(screenScenario("target_present"));
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(spinUntil([&] { return view.isActiveWindow(); }));
    const auto expectFocusShows = [&](QWidget& button) {
        ASSERT_TRUE(button.isEnabled()) << button.objectName().toStdString();
        view.setFocus();
        spinFor(std::chrono::milliseconds(10));
        const QImage without = button.grab().toImage();
        button.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return button.hasFocus(); }));
        spinFor(std::chrono::milliseconds(10));
        const QImage with = button.grab().toImage();
        ASSERT_EQ(with.size(), without.size());
        EXPECT_GT(changedPixels(with, without), 3 * (with.width() + with.height()))
            << button.objectName().toStdString();
    };
    expectFocusShows(viewPart<QWidget>(view, u"dropZone"_s));
    expectFocusShows(viewPart<QPushButton>(view, u"selectButton"_s));
    expectFocusShows(viewPart<QPushButton>(view, u"disconnectButton"_s));
    // During a send only the cancel button takes input.
    view.apply(screenScenario("sending_40"));
    expectFocusShows(viewPart<QPushButton>(view, u"cancelButton"_s));
}

// The logo is one line of two colours with no space between the words.
TEST(View, LogoReadsZelvoraProInTwoColours)
{
    SendPageView view;
    const QString html = viewPart<QLabel>(view, u"logo"_s).text();
    EXPECT_TRUE(html.contains(u"#f0f3f6"_s, Qt::CaseInsensitive));
    EXPECT_TRUE(html.contains(u"#ff952e"_s, Qt::CaseInsensitive));
    EXPECT_TRUE(html.contains(u"font-weight:900"_s));
    EXPECT_TRUE(html.contains(u"italic"_s));
    QTextDocument doc;
    doc.setHtml(html);
    EXPECT_EQ(doc.toPlainText(), u"ZelvoraPro"_s);
    EXPECT_EQ(viewPart<QLabel>(view, u"subtitle"_s).text(), u"Envio de arquivos"_s);
}

// The content is at most 680 px wide and centred in a wider window.
TEST(View, ContentIsCentredAndAtMost680Wide)
{
    SendPageView view;
    view.resize(1200, 800);
    view.show();
    QWidget* content = viewPart<QFrame>(view, u"card"_s).parentWidget();
    ASSERT_TRUE(spinUntil([&] { return content->width() == 680; }));
    EXPECT_NEAR(content->x(), (1200 - 680) / 2, 1);
    EXPECT_EQ(content->height(), 800);
}

// The file row is cut with an ellipsis at its end, anew when it is resized.
TEST(View, LongFileNameIsElidedAtTheEnd)
{
    SendPageViewModel model = screenScenario("sending_40");
    model.progressText = u"1/2 · "_s + QString(200, u'x') + u".mp3"_s;
    SendPageView view;
    view.resize(680, 800);
    view.apply(model);
    view.show();
    auto& progressText = viewPart<ElidedLabel>(view, u"progressText"_s);
    ASSERT_TRUE(spinUntil([&] { return progressText.width() > 0; }));
    const QString shown = progressText.text();
    EXPECT_TRUE(shown.startsWith(u"1/2 · x"_s));
    EXPECT_TRUE(shown.endsWith(u"…"_s));
    view.resize(400, 800);
    ASSERT_TRUE(spinUntil([&] { return progressText.text() != shown; }));
    EXPECT_LT(progressText.text().size(), shown.size());
}

// A result line is shown in full: a long one wraps onto more lines of its
// row instead of being cut.
TEST(View, LongResultLineWrapsInsteadOfBeingCut)
{
    const QString longLine = QString(30, u'x') + u".mp3 · O computador não conseguiu acessar o "_s +
                             u"Android pela rede local."_s;
    SendPageViewModel model = screenScenario("target_present");
    model.log = {u"a.mp3 · ok"_s, longLine};
    SendPageView view;
    view.resize(480, 800);
    view.apply(model);
    view.show();
    auto& list = viewPart<QListWidget>(view, u"resultList"_s);
    ASSERT_TRUE(spinUntil([&] { return list.viewport()->width() > 0; }));
    spinFor(std::chrono::milliseconds(50));
    const auto rowHeight = [&](int row) { return list.visualItemRect(list.item(row)).height(); };
    EXPECT_EQ(list.item(1)->text(), longLine);
    EXPECT_GT(rowHeight(1), rowHeight(0));
}

// Rows of one line share one height; a row that needs more lines takes
// them, whether it arrives after many short ones or the list narrows under
// it, and gives them back when the list widens or a new batch begins.
TEST(View, ResultRowsTakeTheHeightTheirTextNeedsAsTheyComeAndGo)
{
    // One line in the widest column, two in a window 480 wide.
    const QString longLine = u"ensaio geral 14-03.wav · O computador não conseguiu acessar."_s;
    SendPageViewModel model = screenScenario("target_present");
    model.log = scenario::results(30);
    SendPageView view;
    view.resize(480, 800);
    view.apply(model);
    view.show();
    auto& list = viewPart<QListWidget>(view, u"resultList"_s);
    const auto rowHeight = [&](int row) { return list.visualItemRect(list.item(row)).height(); };
    ASSERT_TRUE(spinUntil([&] { return list.viewport()->width() > 0 && rowHeight(29) == 48; }));

    model.log.append(longLine);
    view.apply(model);
    ASSERT_TRUE(spinUntil([&] { return rowHeight(30) > 48; })) << rowHeight(30);
    EXPECT_EQ(rowHeight(29), 48);

    // In the widest column it fits on one line.
    view.resize(1200, 800);
    ASSERT_TRUE(spinUntil([&] { return rowHeight(30) == 48; })) << rowHeight(30);

    // A new batch whose rows all fit there; narrowed, the long row wraps.
    model.log = scenario::results(3);
    model.log.append(longLine);
    view.apply(model);
    ASSERT_TRUE(spinUntil([&] { return list.count() == 4 && rowHeight(3) == 48; }));
    view.resize(480, 800);
    ASSERT_TRUE(spinUntil([&] { return rowHeight(3) > 48; })) << rowHeight(3);
    EXPECT_EQ(rowHeight(2), 48);

    // A new batch of short lines: one line each again.
    model.log = {u"nova.mp3 · Recebido"_s, u"outra.mp3 · Recebido"_s};
    view.apply(model);
    ASSERT_TRUE(spinUntil([&] { return list.count() == 2 && rowHeight(1) == 48; }));
    EXPECT_EQ(rowHeight(0), 48);
    EXPECT_EQ(list.visualItemRect(list.item(1)).top(),
              list.visualItemRect(list.item(0)).bottom() + 1);
}

// The result list keeps what it shows while the log is the same: the very
// same rows, and the place the user scrolled to, through every progress
// redraw; a line added at the end adds one row and keeps the others; a new
// batch's log replaces them all.
TEST(View, ResultListKeepsItsRowsAndScrollWhileTheLogStays)
{
    SendPageViewModel model = scenario::sendingAt(2, 3, 40);
    model.log = scenario::results(40);
    SendPageView view;
    view.resize(480, 800);
    view.apply(model);
    view.show();
    auto& list = viewPart<QListWidget>(view, u"resultList"_s);
    ASSERT_TRUE(spinUntil([&] { return list.verticalScrollBar()->maximum() > 0; }));
    QList<QListWidgetItem*> rows;
    for (int i = 0; i < list.count(); ++i)
        rows.append(list.item(i));
    ASSERT_EQ(rows.size(), 40);

    list.scrollToTop();
    ASSERT_EQ(list.verticalScrollBar()->value(), 0);
    model.percent = 41;
    model.percentText = u"41%"_s;
    view.apply(model);
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    ASSERT_EQ(list.count(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(list.item(i), rows.at(i)) << "row " << i;

    model.log.append(u"faixa 41.mp3 · Recebido"_s);
    view.apply(model);
    ASSERT_EQ(list.count(), 41);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(list.item(i), rows.at(i)) << "row " << i;
    EXPECT_EQ(list.item(40)->text(), u"faixa 41.mp3 · Recebido"_s);

    model.log = {u"nova.mp3 · Recebido"_s};
    view.apply(model);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), u"nova.mp3 · Recebido"_s);
}

// In a long batch the list follows the newest line: each line added, one
// redraw at a time, lands in sight, not below the rows the list shows.
TEST(View, NewResultLinesLandInSight)
{
    SendPageViewModel model = scenario::sendingAt(2, 60, 40);
    SendPageView view;
    view.resize(480, 640);
    view.apply(model);
    view.show();
    auto& list = viewPart<QListWidget>(view, u"resultList"_s);
    for (int lines = 1; lines <= 60; ++lines) {
        model.log = scenario::results(lines);
        view.apply(model);
        ASSERT_TRUE(spinUntil(
            [&] {
                const QRect last = list.visualItemRect(list.item(list.count() - 1));
                return !last.isEmpty() && list.viewport()->rect().contains(last);
            },
            std::chrono::milliseconds(500)))
            << "line " << lines << " lies at "
            << list.visualItemRect(list.item(list.count() - 1)).y() << " of a viewport "
            << list.viewport()->height() << " high";
    }
    // Many more rows than it shows: the list did scroll.
    EXPECT_GT(list.verticalScrollBar()->value(), 0);
}

// A click on each of the view's buttons, found by name, leaves the view as
// that button's signal and no other; a disabled button sends nothing. A
// click on the drop zone is a press of the select button, under the same
// rule.
struct PressCase {
    const char* scenario;
    const char16_t* button;
    // Which of the view's press signals the click sends: select, disconnect,
    // cancel, retry, retry of the files without confirmation; -1 for none.
    int pressed;
};

class Presses : public ::testing::TestWithParam<Labelled<PressCase>> {};

TEST_P(Presses, LeaveAsTheViewsSignal)
{
    const PressCase& c = GetParam().is;
    SendPageView view;
    view.resize(680, 1000);
    view.apply(screenScenario(c.scenario));
    view.show();
    QSignalSpy select(&view, &SendPageView::selectPressed);
    QSignalSpy disconnect(&view, &SendPageView::disconnectPressed);
    QSignalSpy cancel(&view, &SendPageView::cancelPressed);
    QSignalSpy retry(&view, &SendPageView::retryPressed);
    QSignalSpy retryUnconfirmed(&view, &SendPageView::retryUnconfirmedPressed);
    auto& button = viewPart<QWidget>(view, QString::fromUtf16(c.button));
    ASSERT_TRUE(spinUntil([&] { return button.isVisible() && button.width() > 0; }));
    QTest::mouseClick(&button, Qt::LeftButton);
    const int counts[] = {int(select.count()), int(disconnect.count()), int(cancel.count()),
                          int(retry.count()), int(retryUnconfirmed.count())};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(counts[i], i == c.pressed ? 1 : 0) << "signal " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Presses,
    ::testing::Values(
        Labelled<PressCase>{"select", {"target_present", u"selectButton", 0}},
        Labelled<PressCase>{"disconnect", {"connected_idle", u"disconnectButton", 1}},
        Labelled<PressCase>{"cancel", {"sending_40", u"cancelButton", 2}},
        Labelled<PressCase>{"cancel_remaining", {"remaining_at_100", u"cancelButton", 2}},
        Labelled<PressCase>{"retry", {"ended_not_sent", u"retryButton", 3}},
        Labelled<PressCase>{"retry_beside_unconfirmed", {"ended_unconfirmed", u"retryButton", 3}},
        Labelled<PressCase>{"send_anyway", {"ended_unconfirmed", u"retryUnconfirmedButton", 4}},
        Labelled<PressCase>{"select_without_target", {"connected_idle", u"selectButton", -1}},
        Labelled<PressCase>{"disconnect_while_sending", {"sending_40", u"disconnectButton", -1}},
        Labelled<PressCase>{"cancel_once_cancelled", {"cancelled_at_40", u"cancelButton", -1}},
        Labelled<PressCase>{"drop_zone", {"target_present", u"dropZone", 0}},
        Labelled<PressCase>{"drop_zone_without_target", {"connected_idle", u"dropZone", -1}},
        Labelled<PressCase>{"drop_zone_while_sending", {"sending_40", u"dropZone", -1}},
        Labelled<PressCase>{"drop_zone_while_walking", {"walking_folders", u"dropZone", -1}},
        Labelled<PressCase>{"drop_zone_while_picking", {"panel_showing", u"dropZone", -1}}),
    ParamName());

// The drop zone from the keyboard: with the focus on it, Enter, Return and
// Space each ask for the file dialog once; a zone that takes no drops takes
// no focus and no keys.
struct ZoneKeyCase {
    const char* scenario;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int presses;
};

class DropZoneKeys : public ::testing::TestWithParam<Labelled<ZoneKeyCase>> {};

TEST_P(DropZoneKeys, AskForTheFileDialog)
{
    const ZoneKeyCase& c = GetParam().is;
    SendPageView view;
    view.resize(680, 900);
    view.apply(screenScenario(c.scenario));
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(spinUntil([&] { return view.isActiveWindow(); }));
    QSignalSpy select(&view, &SendPageView::selectPressed);
    auto& zone = viewPart<QWidget>(view, u"dropZone"_s);
    zone.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(zone.hasFocus(), c.presses > 0);
    QTest::keyClick(&zone, c.key, c.modifiers);
    EXPECT_EQ(select.count(), c.presses);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DropZoneKeys,
    ::testing::Values(
        Labelled<ZoneKeyCase>{"enter", {"target_present", Qt::Key_Enter, Qt::KeypadModifier, 1}},
        Labelled<ZoneKeyCase>{"return", {"target_present", Qt::Key_Return, Qt::NoModifier, 1}},
        Labelled<ZoneKeyCase>{"space", {"target_present", Qt::Key_Space, Qt::NoModifier, 1}},
        Labelled<ZoneKeyCase>{"space_while_sending",
                              {"sending_40", Qt::Key_Space, Qt::NoModifier, 0}},
        Labelled<ZoneKeyCase>{"space_without_target",
                              {"connected_idle", Qt::Key_Space, Qt::NoModifier, 0}}),
    ParamName());

// A screen reader reads the drop zone by its name, as a button, with its
// instruction for a description; it offers to press it while drops are
// allowed, and that press asks for the file dialog.
TEST(View, DropZoneIsAButtonToAScreenReader)
{
    SendPageView view;
    view.resize(680, 900);
    view.apply(screenScenario("target_present"));
    view.show();
    QSignalSpy select(&view, &SendPageView::selectPressed);
    QAccessibleInterface* zone =
        QAccessible::queryAccessibleInterface(&viewPart<QWidget>(view, u"dropZone"_s));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->role(), QAccessible::Button);
    EXPECT_EQ(zone->text(QAccessible::Name), u"Área para soltar arquivos"_s);
    EXPECT_EQ(zone->text(QAccessible::Description),
              u"Arraste e solte os arquivos aqui para enviar"_s);
    EXPECT_TRUE(zone->state().focusable);
    QAccessibleActionInterface* actions = zone->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(select.count(), 1);

    view.apply(screenScenario("sending_40"));
    EXPECT_TRUE(zone->state().disabled);
    EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(select.count(), 1);
}

// Redraw requests within one turn of the event loop make one build.
TEST(View, RedrawRequestsAreCoalesced)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.started);
    int built = 0;
    screen.state->attachView([&built](const SendPageViewModel&) { ++built; });
    spinFor(std::chrono::milliseconds(20));
    const int before = built;
    for (int i = 0; i < 10; ++i)
        screen.state->requestRedraw();
    ASSERT_TRUE(spinUntil([&] { return built > before; }));
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(built, before + 1);
}

} // namespace
