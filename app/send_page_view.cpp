#include "send_page_view.h"

#include "divider_delegate.h"
#include "elided_label.h"
#include "flow_layout.h"
#include "icons.h"
#include "progress_row_layout.h"
#include "send_page_view_model.h"
#include "theme.h"

#include <QApplication>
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
constexpr int resultIconSize = 18;
constexpr int progressRowSpacing = 12;
constexpr int progressLineSpacing = 8;
// The least of the file's name the progress row keeps beside the cancel
// button, in average characters.
constexpr int progressNameCharactersAtLeast = 16;
// The list of files not sent shows this many rows at most, then scrolls.
constexpr int notSentRowsShown = 4;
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

// The drop zone, highlighted while a drag hovers over it.
QString dropZoneStyle(bool highlighted)
{
    const Theme& theme = Theme::dark();
    return u"QFrame#dropZone { background: %1; border: %2px solid %3; border-radius: 14px; }"_s.arg(
        css(highlighted ? theme.primaryContainer : theme.surface), highlighted ? u"2"_s : u"1"_s,
        css(highlighted ? theme.primary : theme.outline));
}

} // namespace

SendPageView::SendPageView(DropTargetFactory dropTarget, QWidget* parent) : QWidget(parent)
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

    _logo = new QLabel(content);
    _logo->setTextFormat(Qt::RichText);
    _logo->setText(logoText);
    _logo->setFont(sized(_logo->font(), headlineSize, QFont::Black));
    // The product's name as it is said; the two halves only look joined.
    _logo->setAccessibleName(u"Zelvora Pro"_s);
    column->addWidget(_logo);

    _subtitle = label(content, bodyLargeSize, theme.onSurfaceVariant);
    _subtitle->setText(u"Envio de arquivos"_s);
    _subtitle->setAccessibleName(_subtitle->text());
    column->addWidget(_subtitle);
    column->addSpacing(4);

    // The card.
    _card = new QFrame(content);
    _card->setObjectName(u"card"_s);
    _card->setStyleSheet(
        u"QFrame#card { background: %1; border-radius: 16px; }"_s.arg(css(theme.surfaceContainer)));
    auto* cardColumn = new QVBoxLayout(_card);
    cardColumn->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    cardColumn->setSpacing(10);

    _name = new ElidedLabel(_card);
    _name->setFont(sized(_name->font(), titleSize, QFont::Medium));
    _name->setStyleSheet(u"color: %1;"_s.arg(css(theme.onSurface)));
    _status = new ElidedLabel(_card);
    _status->setFont(sized(_status->font(), bodySize));
    _formats = new ElidedLabel(_card);
    _formats->setFont(sized(_formats->font(), bodySize, QFont::Medium));
    _formats->setStyleSheet(u"color: %1;"_s.arg(css(theme.primary)));
    _formats->setMaximumLines(formatsLines);
    cardColumn->addWidget(_name);
    cardColumn->addWidget(_status);
    cardColumn->addWidget(_formats);
    cardColumn->addSpacing(6);

    _dropZone = new QFrame(_card);
    _dropZone->setObjectName(u"dropZone"_s);
    _dropZone->setAccessibleName(u"Área para soltar arquivos"_s);
    auto* zoneColumn = new QVBoxLayout(_dropZone);
    zoneColumn->setContentsMargins(gap, 20, gap, 20);
    zoneColumn->setSpacing(10);
    _dropIcon = new QLabel(_dropZone);
    _dropIcon->setAlignment(Qt::AlignCenter);
    _dropIcon->setStyleSheet(u"background: transparent; border: none;"_s);
    _dropIcon->setPixmap(downloadFileIcon(theme.primary, dropIconSize, devicePixelRatioF()));
    // Decoration: the instruction under it says it all.
    _dropIcon->setAccessibleName(QString());
    _dropText = label(_dropZone, bodyLargeSize, theme.onSurface);
    _dropText->setAlignment(Qt::AlignCenter);
    _dropText->setWordWrap(true);
    _dropText->setStyleSheet(_dropText->styleSheet() + u" border: none;"_s);
    zoneColumn->addStretch(1);
    zoneColumn->addWidget(_dropIcon);
    zoneColumn->addWidget(_dropText);
    zoneColumn->addStretch(1);
    cardColumn->addWidget(_dropZone);
    cardColumn->addSpacing(6);

    auto* buttons = new QWidget(_card);
    auto* row = new FlowLayout(buttons, 12);
    _selectButton = button(buttons, u"Selecionar e enviar arquivos"_s, true);
    _selectButton->setIcon(
        uploadFileIcon(theme.onPrimary, withAlpha(theme.onSurface, 0.38f), buttonIconSize));
    _selectButton->setIconSize(QSize(buttonIconSize, buttonIconSize));
    _disconnectButton = button(buttons, u"Desconectar"_s, false);
    row->addWidget(_selectButton);
    row->addWidget(_disconnectButton);
    cardColumn->addWidget(buttons);
    column->addWidget(_card);

    // The progress block.
    _progressBlock = new QWidget(content);
    _progressBlock->setAccessibleName(u"Progresso do envio"_s);
    auto* progressColumn = new QVBoxLayout(_progressBlock);
    progressColumn->setContentsMargins(4, 4, 4, 0);
    progressColumn->setSpacing(10);
    auto* progressRow = new ProgressRowLayout(progressRowSpacing, progressLineSpacing);
    _progressText = new ElidedLabel(_progressBlock);
    _progressText->setFont(sized(_progressText->font(), bodyLargeSize));
    _progressText->setStyleSheet(u"color: %1;"_s.arg(css(theme.onSurface)));
    _percent = label(_progressBlock, bodyLargeSize, theme.primary, QFont::DemiBold);
    _cancelButton = button(_progressBlock, u"Cancelar"_s, false);
    progressRow->addWidget(_progressText);
    progressRow->addWidget(_percent);
    progressRow->addWidget(_cancelButton);
    // Beside the button the name keeps at least "3/3 · faixa 3.m…"; a
    // narrower row puts the button under it.
    progressRow->setNameAtLeast(_progressText->fontMetrics().averageCharWidth() *
                                progressNameCharactersAtLeast);
    progressRow->setPercentAtMost(_percent->fontMetrics().horizontalAdvance(u"100%"_s));
    progressColumn->addLayout(progressRow);
    _progressBar = new QProgressBar(_progressBlock);
    _progressBar->setRange(0, 100);
    _progressBar->setTextVisible(false);
    _progressBar->setFixedHeight(6);
    _progressBar->setAccessibleName(u"Progresso do arquivo"_s);
    _progressBar->setStyleSheet(
        uR"(QProgressBar { background: %1; border: none; border-radius: 3px; }
            QProgressBar::chunk { background: %2; border-radius: 3px; })"_s.arg(
            css(theme.surfaceContainerHigh), css(theme.primary)));
    progressColumn->addWidget(_progressBar);
    _figures = label(_progressBlock, bodySize, theme.onSurfaceVariant);
    _figures->setWordWrap(true);
    progressColumn->addWidget(_figures);
    _batchLine = label(_progressBlock, bodySize, theme.onSurfaceVariant);
    _batchLine->setWordWrap(true);
    progressColumn->addWidget(_batchLine);
    _waiting = label(_progressBlock, bodySize, theme.onSurfaceVariant);
    _waiting->setWordWrap(true);
    progressColumn->addWidget(_waiting);
    column->addWidget(_progressBlock);

    // The result list takes the height that is left, never less than a few
    // rows, and scrolls within itself.
    _resultList = new QListWidget(content);
    _resultList->setAccessibleName(u"Resultados do envio"_s);
    _resultList->setItemDelegate(new DividerDelegate(theme.outlineVariant, _resultList));
    _resultList->setSelectionMode(QAbstractItemView::NoSelection);
    _resultList->setFocusPolicy(Qt::NoFocus);
    _resultList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _resultList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are laid out again at every width, so that long lines rewrap.
    _resultList->setResizeMode(QListView::Adjust);
    _resultList->setWordWrap(true);
    _resultList->setFont(sized(_resultList->font(), bodySize));
    _resultList->setStyleSheet(
        uR"(QListWidget { background: %1; color: %2; border: none; border-radius: 16px;
                          padding: 4px 0; }
            QScrollBar:vertical { background: transparent; width: 8px; margin: 8px 2px; }
            QScrollBar::handle:vertical { background: %3; border-radius: 2px; min-height: 24px; }
            QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
            QScrollBar::add-page, QScrollBar::sub-page { background: transparent; })"_s.arg(
            css(theme.surfaceContainer), css(theme.onSurface), css(theme.outlineVariant)));
    _resultList->setMinimumHeight(resultRowsShown * DividerDelegate::minimumRowHeight + 8);
    _resultList->setIconSize(QSize(resultIconSize, resultIconSize));
    _sentIcon = resultIcon(true, theme.success, resultIconSize);
    _notSentIcon = resultIcon(false, theme.error, resultIconSize);
    column->addWidget(_resultList, 1);

    // The files of the last batch that did not arrive: a summary row with
    // the button that sends them again, and their names under it.
    _notSentBlock = new QWidget(content);
    _notSentBlock->setAccessibleName(u"Arquivos não enviados"_s);
    auto* notSentColumn = new QVBoxLayout(_notSentBlock);
    notSentColumn->setContentsMargins(4, 0, 4, 0);
    notSentColumn->setSpacing(8);
    auto* summaryRow = new QHBoxLayout();
    summaryRow->setSpacing(12);
    _notSentSummary = label(_notSentBlock, bodyLargeSize, theme.onSurface, QFont::DemiBold);
    _notSentSummary->setWordWrap(true);
    _retryButton = button(_notSentBlock, u"Enviar de novo"_s, false);
    summaryRow->addWidget(_notSentSummary, 1);
    summaryRow->addWidget(_retryButton);
    notSentColumn->addLayout(summaryRow);
    _notSentList = new QListWidget(_notSentBlock);
    _notSentList->setAccessibleName(u"Arquivos não enviados"_s);
    _notSentList->setItemDelegate(new DividerDelegate(theme.outlineVariant, _notSentList));
    _notSentList->setSelectionMode(QAbstractItemView::NoSelection);
    _notSentList->setFocusPolicy(Qt::NoFocus);
    _notSentList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _notSentList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _notSentList->setFont(sized(_notSentList->font(), bodySize));
    _notSentList->setStyleSheet(_resultList->styleSheet());
    _notSentList->setMaximumHeight(notSentRowsShown * DividerDelegate::minimumRowHeight + 8);
    notSentColumn->addWidget(_notSentList);
    column->addWidget(_notSentBlock);
    column->addStretch(0);

    const std::pair<QWidget*, QString> named[] = {
        {_logo, u"logo"_s},
        {_subtitle, u"subtitle"_s},
        {_name, u"name"_s},
        {_status, u"status"_s},
        {_formats, u"formats"_s},
        {_dropIcon, u"dropIcon"_s},
        {_dropText, u"dropText"_s},
        {_selectButton, u"selectButton"_s},
        {_disconnectButton, u"disconnectButton"_s},
        {_progressBlock, u"progressBlock"_s},
        {_progressText, u"progressText"_s},
        {_percent, u"percent"_s},
        {_cancelButton, u"cancelButton"_s},
        {_progressBar, u"progressBar"_s},
        {_figures, u"figures"_s},
        {_batchLine, u"batchLine"_s},
        {_waiting, u"waiting"_s},
        {_resultList, u"resultList"_s},
        {_notSentBlock, u"notSentBlock"_s},
        {_notSentSummary, u"notSentSummary"_s},
        {_retryButton, u"retryButton"_s},
        {_notSentList, u"notSentList"_s},
    };
    for (const auto& [widget, objectName] : named)
        widget->setObjectName(objectName);

    _connectControls(dropTarget);
}

SendPageView::~SendPageView() = default;

void SendPageView::_connectControls(const DropTargetFactory& dropTarget)
{
    connect(_selectButton, &QPushButton::clicked, this, &SendPageView::selectPressed);
    connect(_disconnectButton, &QPushButton::clicked, this, &SendPageView::disconnectPressed);
    connect(_cancelButton, &QPushButton::clicked, this, &SendPageView::cancelPressed);
    connect(_retryButton, &QPushButton::clicked, this, &SendPageView::retryPressed);
    if (dropTarget) {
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
        _dropTarget = dropTarget(_dropZone, std::move(handlers));
    }
}

void SendPageView::apply(const SendPageViewModel& model)
{
    // The card. Every label's accessible name is the text it shows in full,
    // so that a screen reader reads what a sighted user reads.
    _name->setFullText(model.name);
    _applyStatus(model);
    _formats->setVisible(model.formats.has_value());
    if (model.formats) {
        // The size limit after the extensions is what a long list must not hide.
        const qsizetype limit = model.formats->lastIndexOf(u" • "_s);
        _formats->setFullText(*model.formats, limit < 0 ? 0 : model.formats->size() - limit);
    }

    _dropText->setText(model.dropText);
    _dropText->setAccessibleName(model.dropText);
    _dropZone->setEnabled(model.dropEnabled);
    _dropZone->setAccessibleDescription(model.dropText);
    if (_dropTarget)
        _dropTarget->setEnabled(model.dropEnabled);
    if (_highlighted != int(model.highlighted)) {
        _highlighted = int(model.highlighted);
        _dropZone->setStyleSheet(dropZoneStyle(model.highlighted));
    }

    _selectButton->setEnabled(model.dropEnabled);
    _disconnectButton->setVisible(model.disconnectVisible);
    _disconnectButton->setEnabled(model.disconnectEnabled);

    // The progress block. Focus inside it, or nowhere, would be lost when
    // it hides: it goes to the control a keyboard user wants next.
    QWidget* focused = QApplication::focusWidget();
    const bool focusFollows = _progressBlock->isVisible() && !model.progressVisible &&
                              (!focused || _progressBlock->isAncestorOf(focused));
    _progressBlock->setVisible(model.progressVisible);
    if (model.progressVisible) {
        _progressText->setFullText(model.progressText);
        _percent->setText(model.percentText);
        _percent->setAccessibleName(model.percentText);
        _cancelButton->setText(model.cancelLabel);
        _cancelButton->setAccessibleName(model.cancelLabel);
        _cancelButton->setEnabled(model.cancelEnabled);
        _progressBar->setValue(model.percent);
        const bool showFigures = model.figures && !model.figures->isEmpty();
        _figures->setVisible(showFigures);
        if (showFigures) {
            _figures->setText(*model.figures);
            _figures->setAccessibleName(*model.figures);
        }
        _batchLine->setVisible(model.batchLine.has_value());
        if (model.batchLine) {
            _batchLine->setText(*model.batchLine);
            _batchLine->setAccessibleName(*model.batchLine);
        }
        _waiting->setVisible(model.waitingVisible);
        _waiting->setText(model.waitingText);
        _waiting->setAccessibleName(model.waitingText);
    }

    _applyLog(model);
    _applyNotSent(model);
    if (focusFollows) {
        if (_selectButton->isEnabled())
            _selectButton->setFocus(Qt::OtherFocusReason);
        else if (!_notSentBlock->isHidden() && _retryButton->isEnabled())
            _retryButton->setFocus(Qt::OtherFocusReason);
    }
    _fitWidth();
}

// The status wraps when it is ours to word; a line that carries the phone's
// names sits on one line, cut in the middle when a name is too long, so that
// both its start and its end stay in sight. The start-up failure reads as an
// error, to the eye and to a screen reader.
void SendPageView::_applyStatus(const SendPageViewModel& model)
{
    const bool fromPhone = !model.failed && model.disconnectVisible;
    _status->setMaximumLines(fromPhone ? 1 : 0);
    _status->setElideMode(Qt::ElideMiddle);
    _status->setFullText(model.status);
    _status->setAlert(model.failed);
    if (_failed != int(model.failed)) {
        _failed = int(model.failed);
        const Theme& theme = Theme::dark();
        _status->setStyleSheet(model.failed
                                   ? u"color: %1; font-weight: 600;"_s.arg(css(theme.error))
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

// The result list. A batch only ever adds lines at the end, so the rows
// shown are kept and only the new ones are added: rebuilding the list for
// every new line made a long batch slower with every file it sent. Only a
// new batch, whose log no longer begins with what is shown, rebuilds it.
// The list follows the newest line only when lines were added.
void SendPageView::_applyLog(const SendPageViewModel& model)
{
    const QStringList& log = model.log;
    _resultList->setVisible(!log.isEmpty());
    // The model's lists share their data with the batch's until a line is
    // added, so an unchanged log is told apart at once.
    if (log == _shownLog && model.logSent == _shownSent)
        return;
    // A line without its flag reports no success.
    auto sentAt = [](const QList<bool>& flags, qsizetype i) {
        return i < flags.size() && flags.at(i);
    };
    const qsizetype shown = _shownLog.size();
    bool prefix = shown <= log.size();
    for (qsizetype i = 0; prefix && i < shown; ++i)
        prefix = _shownLog.at(i) == log.at(i) && sentAt(_shownSent, i) == sentAt(model.logSent, i);
    if (!prefix)
        _resultList->clear();
    for (qsizetype i = prefix ? shown : 0; i < log.size(); ++i) {
        const bool sent = sentAt(model.logSent, i);
        auto* item = new QListWidgetItem(log.at(i), _resultList);
        // The mark is decoration; the row says in words how it went.
        item->setIcon(sent ? _sentIcon : _notSentIcon);
        item->setData(Qt::AccessibleTextRole, log.at(i));
        item->setData(Qt::AccessibleDescriptionRole, sent ? u"enviado"_s : u"não enviado"_s);
    }
    _shownLog = log;
    _shownSent = model.logSent;
    _resultList->scrollToBottom();
}

// The files not sent show only once a batch has ended with some.
void SendPageView::_applyNotSent(const SendPageViewModel& model)
{
    _notSentBlock->setVisible(!model.notSent.isEmpty());
    _retryButton->setEnabled(model.retryEnabled);
    if (model.notSent.isEmpty())
        return;
    _notSentSummary->setText(model.notSentSummary);
    _notSentSummary->setAccessibleName(model.notSentSummary);
    if (model.notSent == _shownNotSent)
        return;
    _notSentList->clear();
    _notSentList->addItems(model.notSent);
    _shownNotSent = model.notSent;
}
