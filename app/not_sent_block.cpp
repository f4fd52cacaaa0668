/*
 * Builds two parts alike and keeps them in step with the model. The constructor makes each with
 * _makePart(), names its button and forwards the button's click as a signal of the block. apply()
 * then hands each part its own names, summary and enabled flag through _applyPart(). Nothing here
 * sends files: a press leaves the lists and buttons as they are until the next apply().
 */
#include "not_sent_block.h"

#include "divider_delegate.h"
#include "line_list.h"
#include "send_page_view_model.h"
#include "theme.h"
#include "view_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each list shows this many rows at most, then scrolls.
constexpr int rowsShown = 4;

} // namespace

NotSentBlock::NotSentBlock(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"notSentBlock"_s);
    setAccessibleName(u"Arquivos não enviados"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    _notSent = _makePart(u"notSent"_s, u"Arquivos não enviados"_s, u"Enviar de novo"_s);
    _notSent.button->setObjectName(u"retryButton"_s);
    _unconfirmed = _makePart(u"unconfirmed"_s, u"Arquivos sem confirmação do Android"_s,
                             u"Enviar mesmo assim"_s);
    _unconfirmed.button->setObjectName(u"retryUnconfirmedButton"_s);
    column->addWidget(_notSent.widget);
    column->addWidget(_unconfirmed.widget);

    connect(_notSent.button, &QPushButton::clicked, this, &NotSentBlock::retryPressed);
    connect(_unconfirmed.button, &QPushButton::clicked, this,
            &NotSentBlock::retryUnconfirmedPressed);
}

// The widgets are named after `prefix`: prefixPart, prefixSummary,
// prefixList; the button is named by the caller.
NotSentBlock::Part NotSentBlock::_makePart(const QString& prefix, const QString& listName,
                                           const QString& buttonText)
{
    Part part;
    // The parent chain owns the widgets; Part holds plain pointers, so returning it by value
    // copies no widget.
    part.widget = new QWidget(this);
    part.widget->setObjectName(prefix + u"Part"_s);
    part.widget->setAccessibleName(listName);
    auto* column = new QVBoxLayout(part.widget);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(8);
    auto* summaryRow = new QHBoxLayout();
    summaryRow->setSpacing(12);
    part.summary =
        styledLabel(part.widget, bodyLargeSize, Theme::dark().onSurface, QFont::DemiBold);
    part.summary->setObjectName(prefix + u"Summary"_s);
    part.summary->setWordWrap(true);
    part.button = styledButton(part.widget, buttonText, false);
    // The summary takes the spare width and wraps in it, which keeps the button at the row's right
    // end.
    summaryRow->addWidget(part.summary, 1);
    summaryRow->addWidget(part.button);
    column->addLayout(summaryRow);
    part.list = new QListWidget(part.widget);
    part.list->setObjectName(prefix + u"List"_s);
    part.list->setAccessibleName(listName);
    setUpLineList(*part.list);
    part.list->setMaximumHeight(rowsShown * DividerDelegate::minimumRowHeight + 8);
    column->addWidget(part.list);
    return part;
}

bool NotSentBlock::takeFocus()
{
    // The part is asked as well as the block, since the block also shows when there are only
    // unconfirmed files; this button is then hidden and the focus stays where it was.
    if (isHidden() || _notSent.widget->isHidden() || !_notSent.button->isEnabled())
        return false;
    _notSent.button->setFocus(Qt::OtherFocusReason);
    return true;
}

void NotSentBlock::apply(const SendPageViewModel& model)
{
    setVisible(!model.notSent.isEmpty() || !model.unconfirmed.isEmpty());
    _applyPart(_notSent, model.notSent, model.notSentSummary, model.retryEnabled);
    _applyPart(_unconfirmed, model.unconfirmed, model.unconfirmedSummary,
               model.retryUnconfirmedEnabled);
}

void NotSentBlock::_applyPart(Part& part, const QStringList& names, const QString& summary,
                              bool enabled)
{
    part.widget->setVisible(!names.isEmpty());
    // Set before the early return, so a part being hidden gets its flag too; its summary and list
    // keep their old contents.
    part.button->setEnabled(enabled);
    if (names.isEmpty())
        return;
    part.summary->setText(summary);
    part.summary->setAccessibleName(summary);
    // The list is refilled only when the names or their order differ, so a model with the same
    // names leaves its selection and scroll position alone.
    if (names == part.shown)
        return;
    part.list->clear();
    part.list->addItems(names);
    // Must change with every refill, or the next comparison would be against names the list no
    // longer holds.
    part.shown = names;
}
