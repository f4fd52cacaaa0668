// The view against one table of screen states: for each, the texts it
// shows, what is visible and what is enabled.
#include "elided_label.h"
#include "screen_harness.h"
#include "send_page.h"
#include "send_page_view.h"
#include "send_page_view_model.h"
#include "upload_cancellation.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <cctype>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Phone { none, idle, target };

struct Batch {
    qint64 index = 1;
    qint64 total = 1;
    qint64 percent = 0;
    bool cancelled = false;
    bool cancelRemaining = false;
};

struct ViewCase {
    const char* label;
    // Given.
    Phone phone = Phone::none;
    bool announced = true;
    std::optional<QString> error = {};
    bool picking = false;
    bool dragging = false;
    std::optional<Batch> batch = {};
    QStringList log = {};
    // Expected.
    QString status;
    bool formatsShown = false;
    QString dropText;
    bool dropEnabled = false;
    bool selectEnabled = false;
    bool disconnectShown = false;
    bool disconnectEnabled = false;
    bool progressShown = false;
    QString progressText = {};
    QString percent = {};
    QString cancelLabel = {};
    bool cancelEnabled = false;
    bool waitingShown = false;
};

// Prints as its label, so that the listed test names read as the cases.
void PrintTo(const ViewCase& c, std::ostream* out)
{
    *out << c.label;
}

const QString preparing = u"Preparando a conexão…"_s;
const QString announcedStatus =
    u"No Android, toque em Importar pelo aplicativo e selecione Mac 0427."_s;
const QString idleStatus = u"Conectado a Pixel. Abra uma biblioteca no Android."_s;
const QString targetStatus = u"Pixel  →  Músicas"_s;
const QString dropHere = u"Arraste e solte os arquivos aqui para enviar"_s;
const QString sending = u"Envio em andamento"_s;
const QString connectFirst = u"Conecte um destino para soltar arquivos"_s;
const QString startFailed = u"Não foi possível anunciar o computador na rede."_s;

const ViewCase cases[] = {
    {.label = "starting", .announced = false, .status = preparing, .dropText = connectFirst},
    {.label = "announced", .status = announcedStatus, .dropText = connectFirst},
    {.label = "idle phone",
     .phone = Phone::idle,
     .status = idleStatus,
     .dropText = connectFirst,
     .disconnectShown = true,
     .disconnectEnabled = true},
    {.label = "target",
     .phone = Phone::target,
     .status = targetStatus,
     .formatsShown = true,
     .dropText = dropHere,
     .dropEnabled = true,
     .selectEnabled = true,
     .disconnectShown = true,
     .disconnectEnabled = true},
    {.label = "target while dragging",
     .phone = Phone::target,
     .dragging = true,
     .status = targetStatus,
     .formatsShown = true,
     .dropText = dropHere,
     .dropEnabled = true,
     .selectEnabled = true,
     .disconnectShown = true,
     .disconnectEnabled = true},
    {.label = "error wins over target",
     .phone = Phone::target,
     .error = startFailed,
     .status = startFailed,
     .formatsShown = true,
     .dropText = dropHere,
     .dropEnabled = true,
     .selectEnabled = true,
     .disconnectShown = true,
     .disconnectEnabled = true},
    {.label = "error before announcement",
     .announced = false,
     .error = startFailed,
     .status = startFailed,
     .dropText = connectFirst},
    {.label = "panel showing",
     .phone = Phone::target,
     .picking = true,
     .status = targetStatus,
     .formatsShown = true,
     .dropText = connectFirst,
     .disconnectShown = true,
     .disconnectEnabled = true},
    {.label = "batch at 40%",
     .phone = Phone::target,
     .batch = Batch{2, 3, 40},
     .status = targetStatus,
     .formatsShown = true,
     .dropText = sending,
     .disconnectShown = true,
     .progressShown = true,
     .progressText = u"2/3 · song.mp3"_s,
     .percent = u"40%"_s,
     .cancelLabel = u"Cancelar"_s,
     .cancelEnabled = true},
    {.label = "last file at 99%",
     .phone = Phone::target,
     .batch = Batch{3, 3, 99},
     .status = targetStatus,
     .formatsShown = true,
     .dropText = sending,
     .disconnectShown = true,
     .progressShown = true,
     .progressText = u"3/3 · song.mp3"_s,
     .percent = u"99%"_s,
     .cancelLabel = u"Cancelar"_s,
     .cancelEnabled = true},
    {.label = "not last at 100%",
     .phone = Phone::target,
     .batch = Batch{1, 3, 100},
     .status = targetStatus,
     .formatsShown = true,
     .dropText = sending,
     .disconnectShown = true,
     .progressShown = true,
     .progressText = u"1/3 · song.mp3"_s,
     .percent = u"100%"_s,
     .cancelLabel = u"Cancelar restantes"_s,
     .cancelEnabled = true,
     .waitingShown = true},
    {.label = "remaining cancelled",
     .phone = Phone::target,
     .batch = Batch{1, 3, 100, false, true},
     .status = targetStatus,
     .formatsShown = true,
     .dropText = sending,
     .disconnectShown = true,
     .progressShown = true,
     .progressText = u"1/3 · song.mp3"_s,
     .percent = u"100%"_s,
     .cancelLabel = u"Cancelar restantes"_s,
     .waitingShown = true},
    {.label = "last file at 100%",
     .phone = Phone::target,
     .batch = Batch{3, 3, 100},
     .status = targetStatus,
     .formatsShown = true,
     .dropText = sending,
     .disconnectShown = true,
     .progressShown = true,
     .progressText = u"3/3 · song.mp3"_s,
     .percent = u"100%"_s,
     .cancelLabel = u"Cancelar"_s,
     .waitingShown = true},
    {.label = "cancelled below 100%",
     .phone = Phone::target,
     .batch = Batch{2, 3, 40, true},
     .status = targetStatus,
     .formatsShown = true,
     .dropText = sending,
     .disconnectShown = true,
     .progressShown = true,
     .progressText = u"2/3 · song.mp3"_s,
     .percent = u"40%"_s,
     .cancelLabel = u"Cancelar"_s},
    {.label = "batch without a device",
     .batch = Batch{1, 1, 10},
     .status = announcedStatus,
     .dropText = sending,
     .progressShown = true,
     .progressText = u"1/1 · song.mp3"_s,
     .percent = u"10%"_s,
     .cancelLabel = u"Cancelar"_s,
     .cancelEnabled = true},
    {.label = "results after a batch",
     .phone = Phone::target,
     .log = {u"a.mp3 · ok"_s, u"b.mp3 · Falha no envio."_s},
     .status = targetStatus,
     .formatsShown = true,
     .dropText = dropHere,
     .dropEnabled = true,
     .selectEnabled = true,
     .disconnectShown = true,
     .disconnectEnabled = true},
};

class ViewTable : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewTable, ShowsTheState)
{
    const ViewCase& c = GetParam();
    ScreenHarness screen;
    ASSERT_TRUE(screen.started);
    SendPageStateProbe state = screen.fields();
    if (c.phone != Phone::none) {
        ASSERT_TRUE(screen.connectPhone());
        ASSERT_TRUE(c.phone == Phone::idle ? screen.sendIdle() : screen.sendTarget(9));
    }
    SendPageView view;
    view.resize(680, 900);
    SendPage::bind(view, screen.state);
    state._announced = c.announced;
    state._error = c.error;
    state._picking = c.picking;
    state._dragging = c.dragging;
    if (c.batch) {
        state._cancellation = std::make_shared<UploadCancellation>();
        state._cancellation->cancelled = c.batch->cancelled;
        state._cancelRemaining = c.batch->cancelRemaining;
        state._currentIndex = c.batch->index;
        state._totalFiles = c.batch->total;
        state._percent = c.batch->percent;
        state._currentFile = u"song.mp3"_s;
    }
    state._log = c.log;
    state.build();
    view.show();

    EXPECT_EQ(view.name->text(), u"Mac 0427"_s);
    EXPECT_EQ(view.status->text(), c.status);
    EXPECT_EQ(view.formats->isVisibleTo(&view), c.formatsShown);
    if (c.formatsShown) {
        EXPECT_EQ(view.formats->text(), u"MP3 · WAV • Até 1 MB por arquivo"_s);
    }
    EXPECT_EQ(view.dropText->text(), c.dropText);
    EXPECT_EQ(view.dropZone->isEnabled(), c.dropEnabled);
    EXPECT_EQ(view.dropZone->styleSheet(), SendPageView::dropZoneStyle(c.dragging));
    EXPECT_EQ(view.selectButton->isEnabled(), c.selectEnabled);
    EXPECT_EQ(view.disconnectButton->isVisibleTo(&view), c.disconnectShown);
    if (c.disconnectShown) {
        EXPECT_EQ(view.disconnectButton->isEnabled(), c.disconnectEnabled);
    }
    EXPECT_EQ(view.progressBlock->isVisibleTo(&view), c.progressShown);
    if (c.progressShown) {
        EXPECT_EQ(view.progressText->fullText(), c.progressText);
        EXPECT_EQ(view.percent->text(), c.percent);
        EXPECT_EQ(view.cancelButton->text(), c.cancelLabel);
        EXPECT_EQ(view.cancelButton->accessibleName(), c.cancelLabel);
        EXPECT_EQ(view.cancelButton->isEnabled(), c.cancelEnabled);
        EXPECT_EQ(view.progressBar->value(), c.batch->percent);
        EXPECT_EQ(view.waiting->isVisibleTo(&view), c.waitingShown);
    }
    EXPECT_EQ(view.resultList->isVisibleTo(&view), !c.log.isEmpty());
    ASSERT_EQ(view.resultList->count(), c.log.size());
    for (int i = 0; i < c.log.size(); ++i)
        EXPECT_EQ(view.resultList->item(i)->text(), c.log.at(i));
    state._cancellation = nullptr;
}

INSTANTIATE_TEST_SUITE_P(States, ViewTable, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string name = info.param.label;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// What a screen reader reads of a widget: the name of its accessible.
QString spoken(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

struct SpokenCase {
    const char* label;
    std::optional<QString> error = {};
    qint64 percent = 40;
};

void PrintTo(const SpokenCase& c, std::ostream* out)
{
    *out << c.label;
}

class Spoken : public ::testing::TestWithParam<SpokenCase> {};

// Every text a sighted user reads is the accessible name of its widget, in
// full where the eye sees it cut; the decorative icon has none; controls
// are named by their labels; the start-up failure is an alert.
TEST_P(Spoken, EveryShownTextIsItsAccessibleName)
{
    const SpokenCase& c = GetParam();
    ScreenHarness screen;
    ASSERT_TRUE(screen.started);
    ASSERT_TRUE(screen.connectPhone());
    ASSERT_TRUE(screen.sendTarget(9, "{\"device\": \"" + QByteArray(150, 'd') + "\"}"));
    SendPageView view;
    view.resize(480, 900);
    SendPageStateProbe state = screen.fields();
    state._error = c.error;
    state._cancellation = std::make_shared<UploadCancellation>();
    state._currentIndex = 2;
    state._totalFiles = 3;
    state._percent = c.percent;
    state._currentFile = QString(120, u'f') + u".mp3"_s;
    state._log = {u"a.mp3 · Recebido"_s};
    SendPageViewModel model = screen.state->viewModel();
    model.figures = u"1,2 GB de 4,0 GB · 85 MB/s · cerca de 30 s restantes"_s;
    view.apply(model);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.progressText->width() > 0; }));

    const QString status = c.error ? *c.error : QString(150, u'd') + u"  →  Músicas"_s;
    const QList<std::pair<QWidget*, QString>> texts = {
        {view.name, u"Mac 0427"_s},
        {view.status, status},
        {view.formats, u"MP3 · WAV • Até 1 MB por arquivo"_s},
        {view.dropText, u"Envio em andamento"_s},
        {view.progressText, u"2/3 · "_s + QString(120, u'f') + u".mp3"_s},
        {view.percent, QString::number(c.percent) + u"%"_s},
        {view.figures, *model.figures},
        {view.waiting, u"Aguardando confirmação do Android."_s},
        {view.subtitle, u"Envio de arquivos"_s},
        {view.selectButton, u"Selecionar e enviar arquivos"_s},
        {view.disconnectButton, u"Desconectar"_s},
        {view.cancelButton, c.percent == 100 ? u"Cancelar restantes"_s : u"Cancelar"_s},
    };
    for (const auto& [widget, text] : texts) {
        if (widget->isVisibleTo(&view)) {
            EXPECT_EQ(spoken(widget), text) << widget->metaObject()->className();
        }
    }
    EXPECT_EQ(view.waiting->isVisibleTo(&view), c.percent == 100);
    EXPECT_EQ(view.figures->isVisibleTo(&view), true);
    // Cut on screen, whole to the reader and in the tooltip.
    EXPECT_NE(view.progressText->text(), view.progressText->fullText());
    EXPECT_EQ(view.progressText->toolTip(), view.progressText->fullText());
    EXPECT_TRUE(spoken(view.dropIcon).isEmpty());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view.status);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), c.error ? QAccessible::AlertMessage : QAccessible::StaticText);
    state._cancellation = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    States, Spoken,
    ::testing::Values(SpokenCase{"sending"}, SpokenCase{"waiting", {}, 100},
                      SpokenCase{"startup_failure",
                                 u"Não foi possível anunciar o computador na rede."_s}),
    [](const auto& info) { return std::string(info.param.label); });

// A long device or library name stays on one line, cut in the middle, so
// that the end of the line shows too; the instruction the screen words
// itself wraps instead.
TEST(View, PhoneNamesAreElidedOnOneLine)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.started);
    ASSERT_TRUE(screen.connectPhone());
    const QByteArray name(150, 'n');
    ASSERT_TRUE(screen.sendTarget(9, "{\"name\": \"" + name + "\"}"));
    SendPageView view;
    view.resize(480, 900);
    SendPage::bind(view, screen.state);
    screen.fields().build();
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.status->width() > 0; }));
    EXPECT_EQ(view.status->maximumLines(), 1);
    EXPECT_TRUE(view.status->text().contains(u'…'));
    EXPECT_TRUE(view.status->text().startsWith(u"Pixel"_s));
    EXPECT_EQ(view.status->toolTip(), u"Pixel  →  "_s + QString::fromLatin1(name));
    EXPECT_LE(view.status->fontMetrics().horizontalAdvance(view.status->text()),
              view.status->contentsRect().width());
}

// Hundreds of extensions fill at most a few lines; the size limit after
// them always shows.
TEST(View, SizeLimitShowsAfterManyExtensions)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.started);
    ASSERT_TRUE(screen.connectPhone());
    QByteArray extensions;
    for (int i = 0; i < 561; ++i)
        extensions += (i ? ",.x" : ".x") + QByteArray::number(i);
    ASSERT_TRUE(screen.sendTarget(9, "{\"extensions\": \"" + extensions + "\"}"));
    SendPageView view;
    view.resize(480, 900);
    SendPage::bind(view, screen.state);
    screen.fields().build();
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.formats->width() > 0; }));
    spinFor(std::chrono::milliseconds(20));
    const QString shown = view.formats->text();
    EXPECT_TRUE(shown.endsWith(u" • Até 1 MB por arquivo"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u'…'));
    EXPECT_LE(view.formats->height(), 3 * view.formats->fontMetrics().lineSpacing() + 4);
    EXPECT_TRUE(view.formats->fullText().startsWith(u"X0 · X1"_s));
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

// Focus shows on every button that can take it, in the state where it can:
// the focused button looks clearly unlike itself without focus, all round
// (a ring of two pixels over a tint changes about four times its perimeter).
TEST(View, FocusIsVisibleOnEveryButton)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.started);
    ASSERT_TRUE(screen.connectPhone());
    ASSERT_TRUE(screen.sendTarget(9));
    SendPageView view;
    view.resize(680, 900);
    SendPage::bind(view, screen.state);
    screen.fields().build();
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(spinUntil([&] { return view.isActiveWindow(); }));
    const auto expectFocusShows = [&](QPushButton* button) {
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        view.resultList->setFocus();
        view.setFocus();
        spinFor(std::chrono::milliseconds(10));
        const QImage without = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return button->hasFocus(); }));
        spinFor(std::chrono::milliseconds(10));
        const QImage with = button->grab().toImage();
        ASSERT_EQ(with.size(), without.size());
        EXPECT_GT(changedPixels(with, without), 3 * (with.width() + with.height()))
            << button->text().toStdString();
    };
    expectFocusShows(view.selectButton);
    expectFocusShows(view.disconnectButton);
    // During a send only the cancel button takes input.
    screen.fields()._cancellation = std::make_shared<UploadCancellation>();
    screen.fields()._currentIndex = 1;
    screen.fields()._totalFiles = 2;
    screen.fields()._currentFile = u"a.mp3"_s;
    screen.fields().build();
    expectFocusShows(view.cancelButton);
    screen.fields()._cancellation = nullptr;
}

// The logo is one line of two colours with no space between the words.
TEST(View, LogoReadsZelvoraProInTwoColours)
{
    SendPageView view;
    const QString html = view.logo->text();
    EXPECT_TRUE(html.contains(u"#f0f3f6"_s, Qt::CaseInsensitive));
    EXPECT_TRUE(html.contains(u"#ff952e"_s, Qt::CaseInsensitive));
    EXPECT_TRUE(html.contains(u"font-weight:900"_s));
    EXPECT_TRUE(html.contains(u"italic"_s));
    QTextDocument doc;
    doc.setHtml(html);
    EXPECT_EQ(doc.toPlainText(), u"ZelvoraPro"_s);
    EXPECT_EQ(view.subtitle->text(), u"Envio de arquivos"_s);
}

// The content is at most 680 px wide and centred in a wider window.
TEST(View, ContentIsCentredAndAtMost680Wide)
{
    SendPageView view;
    view.resize(1200, 800);
    view.show();
    QWidget* content = view.card->parentWidget();
    ASSERT_TRUE(spinUntil([&] { return content->width() == 680; }));
    EXPECT_NEAR(content->x(), (1200 - 680) / 2, 1);
    EXPECT_EQ(content->height(), 800);
}

// The file row is cut with an ellipsis at its end, anew when it is resized.
TEST(View, LongFileNameIsElidedAtTheEnd)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.started);
    SendPageView view;
    view.resize(680, 800);
    SendPage::bind(view, screen.state);
    screen.fields()._cancellation = std::make_shared<UploadCancellation>();
    screen.fields()._currentIndex = 1;
    screen.fields()._totalFiles = 2;
    screen.fields()._currentFile = QString(200, u'x') + u".mp3"_s;
    screen.fields().build();
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.progressText->width() > 0; }));
    const QString shown = view.progressText->text();
    EXPECT_TRUE(shown.startsWith(u"1/2 · x"_s));
    EXPECT_TRUE(shown.endsWith(u"…"_s));
    view.resize(400, 800);
    ASSERT_TRUE(spinUntil([&] { return view.progressText->text() != shown; }));
    EXPECT_LT(view.progressText->text().size(), shown.size());
    screen.fields()._cancellation = nullptr;
}

// A result line is shown in full: a long one wraps onto more lines of its
// row instead of being cut, also after the window narrows.
TEST(View, LongResultLineWrapsInsteadOfBeingCut)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.started);
    SendPageView view;
    view.resize(480, 800);
    SendPage::bind(view, screen.state);
    const QString longLine = QString(30, u'x') + u".mp3 · O computador não conseguiu acessar o "_s +
                             u"Android pela rede local."_s;
    screen.fields()._log = {u"a.mp3 · ok"_s, longLine};
    screen.fields().build();
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.resultList->viewport()->width() > 0; }));
    spinFor(std::chrono::milliseconds(50));
    const auto rowHeight = [&](int row) {
        return view.resultList->visualItemRect(view.resultList->item(row)).height();
    };
    EXPECT_EQ(view.resultList->item(1)->text(), longLine);
    EXPECT_GT(rowHeight(1), rowHeight(0));
}

// Redraw requests within one turn of the event loop make one build.
TEST(View, RedrawRequestsAreCoalesced)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.started);
    SendPageView view;
    SendPage::bind(view, screen.state);
    spinFor(std::chrono::milliseconds(20));
    const int before = screen.state->builds();
    for (int i = 0; i < 10; ++i)
        screen.fields().setState([&] { screen.fields()._percent = i; });
    ASSERT_TRUE(spinUntil([&] { return screen.state->builds() > before; }));
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(screen.state->builds(), before + 1);
}

} // namespace
