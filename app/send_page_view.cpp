#include "send_page_view.h"

#include "not_sent_block.h"
#include "progress_block.h"
#include "result_list.h"
#include "send_page_card.h"
#include "send_page_view_model.h"
#include "theme.h"
#include "view_style.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int contentMaxWidth = 680;
constexpr int margin = 24;
constexpr int gap = 16;
// The lowest the column's viewport goes: the logo, the subtitle and the top
// of the card stay in sight; the rest scrolls.
constexpr int columnMinimumHeight = 320;

const QString logoText =
    u"<span style=\"font-style:italic; font-weight:900; color:#f0f3f6\">Zelvora</span>"
    u"<span style=\"font-style:italic; font-weight:900; color:#ff952e\">Pro</span>"_s;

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

    QVBoxLayout* column = _makeColumn();
    QWidget* content = column->parentWidget();
    auto* logo = new QLabel(content);
    logo->setObjectName(u"logo"_s);
    logo->setTextFormat(Qt::RichText);
    logo->setText(logoText);
    logo->setFont(sizedFont(logo->font(), headlineSize, QFont::Black));
    // The product's name as it is said; the two halves only look joined.
    logo->setAccessibleName(u"Zelvora Pro"_s);
    column->addWidget(logo);
    QLabel* subtitle = styledLabel(content, bodyLargeSize, theme.onSurfaceVariant);
    subtitle->setObjectName(u"subtitle"_s);
    subtitle->setText(u"Envio de arquivos"_s);
    subtitle->setAccessibleName(subtitle->text());
    column->addWidget(subtitle);
    column->addSpacing(4);

    _card = new SendPageCard(content);
    _progress = new ProgressBlock(content);
    // The result list takes the height that is left, never less than a few
    // rows, and scrolls within itself.
    _results = new ResultList(content);
    _notSent = new NotSentBlock(content);
    column->addWidget(_card);
    column->addWidget(_progress);
    column->addWidget(_results, 1);
    column->addWidget(_notSent);
    column->addStretch(0);
    // While a batch runs its progress stays in sight: when it shows, when it
    // grows, and when the window is made smaller.
    _progress->installEventFilter(this);
    _scroller->viewport()->installEventFilter(this);

    _connectControls(dropTarget);
}

SendPageView::~SendPageView() = default;

// The column: centred, at most contentMaxWidth wide, full height; it
// scrolls when the window is shorter than what it holds. Returns the
// column's layout, on the widget that holds the content.
QVBoxLayout* SendPageView::_makeColumn()
{
    const Theme& theme = Theme::dark();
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
        cssColour(theme.outlineVariant)));
    outer->addWidget(_scroller);
    auto* page = new QWidget(_scroller);
    page->setObjectName(u"page"_s);
    page->setStyleSheet(
        u"QWidget#page { background: %1; }"_s.arg(cssColour(theme.windowBackground)));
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
    return column;
}

void SendPageView::_connectControls(const DropTargetFactory& dropTarget)
{
    connect(_card, &SendPageCard::selectPressed, this, &SendPageView::selectPressed);
    connect(_card, &SendPageCard::disconnectPressed, this, &SendPageView::disconnectPressed);
    connect(_progress, &ProgressBlock::cancelPressed, this, &SendPageView::cancelPressed);
    connect(_notSent, &NotSentBlock::retryPressed, this, &SendPageView::retryPressed);
    connect(_notSent, &NotSentBlock::retryUnconfirmedPressed, this,
            &SendPageView::retryUnconfirmedPressed);
    if (!dropTarget)
        return;
    // The target's reports become this view's signals; a report that comes
    // after the view has gone goes nowhere.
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
    handlers.dropped = [self](DroppedItems items) {
        if (self)
            Q_EMIT self->dropped(std::move(items));
    };
    _dropTarget = dropTarget(_card->dropZone(), std::move(handlers));
}

void SendPageView::apply(const SendPageViewModel& model)
{
    // The focus as the window holds it, which is also the focus it gets back
    // when another window, such as the file dialog, closes.
    const QPointer<QWidget> focused = window()->focusWidget();
    const bool started = model.progressVisible && !_progressShown;
    const bool ended = _progressShown && !model.progressVisible;
    _progressShown = model.progressVisible;
    _card->apply(model);
    if (_dropTarget)
        _dropTarget->setEnabled(model.dropEnabled);
    _progress->apply(model);
    _results->apply(model.log, model.logMarks);
    _notSent->apply(model);
    _keepFocus(focused, started, ended);
    _fitWidth();
}

// The focus is never left nowhere by what apply() hid or disabled. A batch,
// or a walk of dropped folders, that starts with the focus on a control it
// disables, or with no focus, gives it to the cancel button, so that Space
// stops what just began. When the progress hides with the focus in it or
// nowhere, the focus goes to the control a keyboard user wants next: the
// select button, else "Enviar de novo". Any other control that hid or went
// disabled with the focus ("Desconectar", once the phone is gone) hands it
// on to the next of those that takes input, and with none, to the page
// itself, from which Tab goes on. A focus outside the view is left alone.
void SendPageView::_keepFocus(QWidget* before, bool started, bool ended)
{
    if (before && before != this && !isAncestorOf(before))
        return;
    QWidget* now = window()->focusWidget();
    const bool kept = before && now == before && _takesFocus(before);
    if (started) {
        if (kept || _progress->takeFocus())
            return;
    } else if (ended) {
        if (before && !_progress->isAncestorOf(before) && _takesFocus(now))
            return;
    } else if (kept || (before && _takesFocus(now)) || (!before && !now)) {
        // Still on its control, or moved by Qt onto one that takes input;
        // or there was none to lose.
        return;
    }
    if (!_card->takeFocus() && !_notSent->takeFocus())
        setFocus(Qt::OtherFocusReason);
}

bool SendPageView::_takesFocus(const QWidget* widget) const
{
    return widget && widget->isEnabled() && widget->isVisible() && widget != this &&
           isAncestorOf(widget);
}

bool SendPageView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _scroller->widget() &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        _fitWidth();
    const bool progressChanged =
        watched == _progress && (event->type() == QEvent::Show || event->type() == QEvent::Move ||
                                 event->type() == QEvent::Resize);
    const bool viewportResized =
        watched == _scroller->viewport() && event->type() == QEvent::Resize;
    if (progressChanged || viewportResized)
        _keepProgressInView();
    return QWidget::eventFilter(watched, event);
}

// The block moves or grows while the column is being laid out, before the
// scroll area has taken its new height: the scroll waits for the next turn.
void SendPageView::_keepProgressInView()
{
    if (_progressScrollDue || !_progress->isVisible())
        return;
    _progressScrollDue = true;
    QPointer<SendPageView> self = this;
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->_progressScrollDue = false;
            self->_scrollToProgress();
        },
        Qt::QueuedConnection);
}

// Scrolls the column as little as brings the whole progress block into the
// viewport; one taller than the viewport shows from its top, where the row
// with the cancel button is. A column that the user scrolled elsewhere stays
// where it is until the block itself moves or the window changes.
void SendPageView::_scrollToProgress()
{
    if (!_progress->isVisible())
        return;
    const QRect block(_progress->mapTo(_scroller->widget(), QPoint()), _progress->size());
    QScrollBar* bar = _scroller->verticalScrollBar();
    const int height = _scroller->viewport()->height();
    int top = bar->value();
    if (block.y() + block.height() + gap > top + height)
        top = block.y() + block.height() + gap - height;
    if (block.y() - gap < top)
        top = block.y() - gap;
    bar->setValue(top);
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
