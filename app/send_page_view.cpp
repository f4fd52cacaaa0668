#include "send_page_view.h"

#include "divider_delegate.h"
#include "elided_label.h"
#include "flow_layout.h"
#include "icons.h"
#include "send_page_view_model.h"
#include "theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Type sizes in pixels, after the usual type scale: headline medium, title
// large, body large and body medium.
constexpr int headlineSize = 28;
constexpr int titleSize = 22;
constexpr int bodyLargeSize = 16;
constexpr int bodySize = 14;

constexpr int contentMaxWidth = 680;
constexpr int margin = 24;
constexpr int gap = 16;
constexpr int cardPadding = 20;
constexpr int dropIconSize = 48;
constexpr int buttonIconSize = 20;
// The result list never gets less than this many one-line rows.
constexpr int resultRowsShown = 4;
// The lowest the column's viewport goes: the logo, the subtitle and the top
// of the card stay in sight; the rest scrolls.
constexpr int columnMinimumHeight = 320;
// The formats line wraps onto at most this many lines; a longer list of
// extensions is cut, and the size limit after it stays.
constexpr int formatsLines = 3;

const QString logoText =
    u"<span style=\"font-style:italic; font-weight:900; color:#f0f3f6\">Zelvora</span>"
    u"<span style=\"font-style:italic; font-weight:900; color:#ff952e\">Pro</span>"_s;

QString css(const QColor& colour)
{
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

QColor withAlpha(QColor colour, float alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

QFont sized(QFont font, int pixels, int weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QLabel* label(QWidget* parent, int pixels, const QColor& colour, int weight = QFont::Normal)
{
    auto* widget = new QLabel(parent);
    widget->setTextFormat(Qt::PlainText);
    widget->setFont(sized(widget->font(), pixels, weight));
    widget->setStyleSheet(u"color: %1; background: transparent;"_s.arg(css(colour)));
    return widget;
}

// Filled and outlined buttons in the manner of the theme's components; a
// disabled one reads as dimmed on-surface.
QString buttonStyle(bool filled)
{
    const Theme& theme = Theme::dark();
    const QString disabledText = css(withAlpha(theme.onSurface, 0.38f));
    const QString disabledFill = css(withAlpha(theme.onSurface, 0.12f));
    if (filled) {
        return uR"(QPushButton { background: %1; color: %2; border: 2px solid transparent;
                     border-radius: 20px; padding: 0 22px 0 14px; min-height: 36px;
                     font-weight: 600; outline: none; }
                   QPushButton:hover { background: %3; }
                   QPushButton:pressed { background: %4; }
                   QPushButton:focus { border: 2px solid %7; }
                   QPushButton:disabled { background: %5; color: %6; }
                   QPushButton:disabled:focus { border: 2px solid %7; })"_s.arg(
            css(theme.primary), css(theme.onPrimary), css(theme.primary.lighter(108)),
            css(theme.primary.darker(108)), disabledFill, disabledText, css(theme.onSurface));
    }
    // The focus ring is the on-surface colour, two pixels wide, over a tint:
    // plain to see next to the thin outline of a button without focus.
    return uR"(QPushButton { background: transparent; color: %1; border: 1px solid %2;
                 border-radius: 20px; padding: 0 24px; min-height: 38px; font-weight: 600;
                 outline: none; }
               QPushButton:hover { background: %3; }
               QPushButton:pressed { background: %4; }
               QPushButton:focus { border: 2px solid %7; background: %4; padding: 0 23px;
                                   min-height: 36px; }
               QPushButton:disabled { color: %5; border-color: %6; }
               QPushButton:disabled:focus { border: 2px solid %7; })"_s.arg(
        css(theme.primary), css(theme.outline), css(withAlpha(theme.primary, 0.08f)),
        css(withAlpha(theme.primary, 0.12f)), disabledText, disabledFill, css(theme.onSurface));
}

QPushButton* button(QWidget* parent, const QString& text, bool filled)
{
    auto* widget = new QPushButton(text, parent);
    widget->setFont(sized(widget->font(), bodySize, QFont::DemiBold));
    widget->setStyleSheet(buttonStyle(filled));
    widget->setCursor(Qt::PointingHandCursor);
    widget->setAccessibleName(text);
    // Enter and Return press a focused button, as they do in a dialog, so
    // the screen works from the keyboard alone.
    widget->setAutoDefault(true);
    return widget;
}

} // namespace

SendPageView::SendPageView(QWidget* parent) : QWidget(parent)
{
    const Theme& theme = Theme::dark();
    setObjectName(u"sendPage"_s);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, theme.windowBackground);
    setPalette(background);
    setAccessibleName(u"Envio de arquivos"_s);

    // The column: centred, at most contentMaxWidth wide, full height; it
    // scrolls when the window is shorter than what it holds.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroller = new QScrollArea(this);
    _scroller->setObjectName(u"column"_s);
    _scroller->setFrameShape(QFrame::NoFrame);
    _scroller->setWidgetResizable(true);
    _scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroller->setFocusPolicy(Qt::NoFocus);
    _scroller->setStyleSheet(uR"(QScrollArea { background: transparent; }
            QScrollBar:vertical { background: transparent; width: 10px; margin: 4px 2px; }
            QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }
            QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
            QScrollBar::add-page, QScrollBar::sub-page { background: transparent; })"_s.arg(
        css(theme.outlineVariant)));
    outer->addWidget(_scroller);
    auto* page = new QWidget(_scroller);
    page->setObjectName(u"page"_s);
    page->setStyleSheet(u"QWidget#page { background: %1; }"_s.arg(css(theme.windowBackground)));
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    auto* content = new QWidget(page);
    content->setMaximumWidth(contentMaxWidth);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    centring->addStretch(0);
    centring->addWidget(content, 1);
    centring->addStretch(0);
    _scroller->setWidget(page);
    // The column's minimum width changes with what it shows and is known
    // only once its widgets show; it is taken again at each new layout.
    page->installEventFilter(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(gap);

    logo = new QLabel(content);
    logo->setTextFormat(Qt::RichText);
    logo->setText(logoText);
    logo->setFont(sized(logo->font(), headlineSize, QFont::Black));
    // What it reads, as one word, the way it shows.
    logo->setAccessibleName(u"ZelvoraPro"_s);
    logo->setAccessibleDescription(u"Zelvora Pro"_s);
    column->addWidget(logo);

    subtitle = label(content, bodyLargeSize, theme.onSurfaceVariant);
    subtitle->setText(u"Envio de arquivos"_s);
    subtitle->setAccessibleName(subtitle->text());
    column->addWidget(subtitle);
    column->addSpacing(4);

    // The card.
    card = new QFrame(content);
    card->setObjectName(u"card"_s);
    card->setStyleSheet(
        u"QFrame#card { background: %1; border-radius: 16px; }"_s.arg(css(theme.surfaceContainer)));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    cardColumn->setSpacing(10);

    name = new ElidedLabel(card);
    name->setFont(sized(name->font(), titleSize, QFont::Medium));
    name->setStyleSheet(u"color: %1;"_s.arg(css(theme.onSurface)));
    status = new ElidedLabel(card);
    status->setFont(sized(status->font(), bodySize));
    formats = new ElidedLabel(card);
    formats->setFont(sized(formats->font(), bodySize, QFont::Medium));
    formats->setStyleSheet(u"color: %1;"_s.arg(css(theme.primary)));
    formats->setMaximumLines(formatsLines);
    cardColumn->addWidget(name);
    cardColumn->addWidget(status);
    cardColumn->addWidget(formats);
    cardColumn->addSpacing(6);

    dropZone = new QFrame(card);
    dropZone->setObjectName(u"dropZone"_s);
    dropZone->setAccessibleName(u"Área para soltar arquivos"_s);
    auto* zoneColumn = new QVBoxLayout(dropZone);
    zoneColumn->setContentsMargins(gap, 20, gap, 20);
    zoneColumn->setSpacing(10);
    dropIcon = new QLabel(dropZone);
    dropIcon->setAlignment(Qt::AlignCenter);
    dropIcon->setStyleSheet(u"background: transparent; border: none;"_s);
    dropIcon->setPixmap(downloadFileIcon(theme.primary, dropIconSize, devicePixelRatioF()));
    // Decoration: the instruction under it says it all.
    dropIcon->setAccessibleName(QString());
    dropText = label(dropZone, bodyLargeSize, theme.onSurface);
    dropText->setAlignment(Qt::AlignCenter);
    dropText->setWordWrap(true);
    dropText->setStyleSheet(dropText->styleSheet() + u" border: none;"_s);
    zoneColumn->addStretch(1);
    zoneColumn->addWidget(dropIcon);
    zoneColumn->addWidget(dropText);
    zoneColumn->addStretch(1);
    cardColumn->addWidget(dropZone);
    cardColumn->addSpacing(6);

    auto* buttons = new QWidget(card);
    auto* row = new FlowLayout(buttons, 12);
    selectButton = button(buttons, u"Selecionar e enviar arquivos"_s, true);
    selectButton->setIcon(
        uploadFileIcon(theme.onPrimary, withAlpha(theme.onSurface, 0.38f), buttonIconSize));
    selectButton->setIconSize(QSize(buttonIconSize, buttonIconSize));
    disconnectButton = button(buttons, u"Desconectar"_s, false);
    row->addWidget(selectButton);
    row->addWidget(disconnectButton);
    cardColumn->addWidget(buttons);
    column->addWidget(card);

    // The progress block.
    progressBlock = new QWidget(content);
    progressBlock->setAccessibleName(u"Progresso do envio"_s);
    auto* progressColumn = new QVBoxLayout(progressBlock);
    progressColumn->setContentsMargins(4, 4, 4, 0);
    progressColumn->setSpacing(10);
    auto* progressRow = new QHBoxLayout();
    progressRow->setSpacing(12);
    progressText = new ElidedLabel(progressBlock);
    progressText->setFont(sized(progressText->font(), bodyLargeSize));
    progressText->setStyleSheet(u"color: %1;"_s.arg(css(theme.onSurface)));
    percent = label(progressBlock, bodyLargeSize, theme.primary, QFont::DemiBold);
    cancelButton = button(progressBlock, u"Cancelar"_s, false);
    progressRow->addWidget(progressText, 1);
    progressRow->addWidget(percent);
    progressRow->addWidget(cancelButton);
    progressColumn->addLayout(progressRow);
    progressBar = new QProgressBar(progressBlock);
    progressBar->setRange(0, 100);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(6);
    progressBar->setAccessibleName(u"Progresso do arquivo"_s);
    progressBar->setStyleSheet(
        uR"(QProgressBar { background: %1; border: none; border-radius: 3px; }
            QProgressBar::chunk { background: %2; border-radius: 3px; })"_s.arg(
            css(theme.surfaceContainerHigh), css(theme.primary)));
    progressColumn->addWidget(progressBar);
    figures = label(progressBlock, bodySize, theme.onSurfaceVariant);
    figures->setWordWrap(true);
    progressColumn->addWidget(figures);
    waiting = label(progressBlock, bodySize, theme.onSurfaceVariant);
    waiting->setWordWrap(true);
    waiting->setText(u"Aguardando confirmação do Android."_s);
    waiting->setAccessibleName(waiting->text());
    progressColumn->addWidget(waiting);
    column->addWidget(progressBlock);

    // The result list takes the height that is left, never less than a few
    // rows, and scrolls within itself.
    resultList = new QListWidget(content);
    resultList->setAccessibleName(u"Resultados do envio"_s);
    resultList->setItemDelegate(new DividerDelegate(theme.outlineVariant, resultList));
    resultList->setSelectionMode(QAbstractItemView::NoSelection);
    resultList->setFocusPolicy(Qt::NoFocus);
    resultList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    resultList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are laid out again at every width, so that long lines rewrap.
    resultList->setResizeMode(QListView::Adjust);
    resultList->setWordWrap(true);
    resultList->setFont(sized(resultList->font(), bodySize));
    resultList->setStyleSheet(
        uR"(QListWidget { background: %1; color: %2; border: none; border-radius: 16px;
                          padding: 4px 0; }
            QScrollBar:vertical { background: transparent; width: 8px; margin: 8px 2px; }
            QScrollBar::handle:vertical { background: %3; border-radius: 2px; min-height: 24px; }
            QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
            QScrollBar::add-page, QScrollBar::sub-page { background: transparent; })"_s.arg(
            css(theme.surfaceContainer), css(theme.onSurface), css(theme.outlineVariant)));
    resultList->setMinimumHeight(resultRowsShown * DividerDelegate::minimumRowHeight + 8);
    column->addWidget(resultList, 1);
    column->addStretch(0);

    _connectControls();
}

SendPageView::~SendPageView() = default;

QString SendPageView::dropZoneStyle(bool highlighted)
{
    const Theme& theme = Theme::dark();
    return u"QFrame#dropZone { background: %1; border: %2px solid %3; border-radius: 14px; }"_s.arg(
        css(highlighted ? theme.primaryContainer : theme.surface), highlighted ? u"2"_s : u"1"_s,
        css(highlighted ? theme.primary : theme.outline));
}

void SendPageView::_connectControls()
{
    connect(selectButton, &QPushButton::clicked, this, &SendPageView::selectPressed);
    connect(disconnectButton, &QPushButton::clicked, this, &SendPageView::disconnectPressed);
    connect(cancelButton, &QPushButton::clicked, this, &SendPageView::cancelPressed);
    if (const DropTargetFactory& factory = PlatformServices::instance().dropTarget) {
        // The target's reports become this view's signals; a report that
        // comes after the view has gone goes nowhere.
        QPointer<SendPageView> self = this;
        DropHandlers handlers;
        handlers.entered = [self] {
            if (self)
                Q_EMIT self->dragEntered();
        };
        handlers.exited = [self] {
            if (self)
                Q_EMIT self->dragExited();
        };
        handlers.dropped = [self](const QList<DroppedItem>& items) {
            if (self)
                Q_EMIT self->dropped(items);
        };
        _dropTarget = factory(dropZone, std::move(handlers));
    }
}

void SendPageView::apply(const SendPageViewModel& model)
{
    // The card. Every label's accessible name is the text it shows in full,
    // so that a screen reader reads what a sighted user reads.
    name->setFullText(model.name);
    _applyStatus(model);
    formats->setVisible(model.formats.has_value());
    if (model.formats) {
        // The size limit after the extensions is what a long list must not hide.
        const qsizetype limit = model.formats->lastIndexOf(u" • "_s);
        formats->setFullText(*model.formats, limit < 0 ? 0 : model.formats->size() - limit);
    }

    dropText->setText(model.dropText);
    dropText->setAccessibleName(model.dropText);
    dropZone->setEnabled(model.dropEnabled);
    dropZone->setAccessibleDescription(model.dropText);
    if (_dropTarget)
        _dropTarget->setEnabled(model.dropEnabled);
    if (_highlighted != int(model.highlighted)) {
        _highlighted = int(model.highlighted);
        dropZone->setStyleSheet(dropZoneStyle(model.highlighted));
    }

    selectButton->setEnabled(model.dropEnabled);
    disconnectButton->setVisible(model.disconnectVisible);
    disconnectButton->setEnabled(model.disconnectEnabled);

    // The progress block.
    progressBlock->setVisible(model.progressVisible);
    if (model.progressVisible) {
        progressText->setFullText(model.progressText);
        percent->setText(model.percentText);
        percent->setAccessibleName(model.percentText);
        cancelButton->setText(model.cancelLabel);
        cancelButton->setAccessibleName(model.cancelLabel);
        cancelButton->setEnabled(model.cancelEnabled);
        progressBar->setValue(model.percent);
        const bool showFigures = model.figures && !model.figures->isEmpty();
        figures->setVisible(showFigures);
        if (showFigures) {
            figures->setText(*model.figures);
            figures->setAccessibleName(*model.figures);
        }
        waiting->setVisible(model.waitingVisible);
    }

    _applyLog(model.log);
    _fitWidth();
}

// The status wraps when it is ours to word; a line that carries the phone's
// names sits on one line, cut in the middle when a name is too long, so that
// both its start and its end stay in sight. The start-up failure reads as an
// error, to the eye and to a screen reader.
void SendPageView::_applyStatus(const SendPageViewModel& model)
{
    const bool fromPhone = !model.failed && model.disconnectVisible;
    status->setMaximumLines(fromPhone ? 1 : 0);
    status->setElideMode(Qt::ElideMiddle);
    status->setFullText(model.status);
    status->setAlert(model.failed);
    if (_failed != int(model.failed)) {
        _failed = int(model.failed);
        const Theme& theme = Theme::dark();
        status->setStyleSheet(model.failed ? u"color: %1; font-weight: 600;"_s.arg(css(theme.error))
                                           : u"color: %1;"_s.arg(css(theme.onSurfaceVariant)));
    }
}

bool SendPageView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _scroller->widget() &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        _fitWidth();
    return QWidget::eventFilter(watched, event);
}

// The window may be no narrower than the column needs: the scroll area
// itself would take any width and cut the column at its right edge.
void SendPageView::_fitWidth()
{
    QWidget* page = _scroller->widget();
    const int needed =
        page->minimumSizeHint().width() + _scroller->verticalScrollBar()->sizeHint().width();
    if (_scroller->minimumSize() != QSize(needed, columnMinimumHeight))
        _scroller->setMinimumSize(needed, columnMinimumHeight);
}

// The result list, rebuilt only when its lines changed.
void SendPageView::_applyLog(const QStringList& log)
{
    resultList->setVisible(!log.isEmpty());
    bool same = resultList->count() == log.size();
    for (int i = 0; same && i < log.size(); ++i)
        same = resultList->item(i)->text() == log.at(i);
    if (!same) {
        resultList->clear();
        for (const QString& line : log)
            new QListWidgetItem(line, resultList);
        resultList->scrollToBottom();
    }
}
