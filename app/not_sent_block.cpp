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

// The list shows this many rows at most, then scrolls.
constexpr int rowsShown = 4;

} // namespace

NotSentBlock::NotSentBlock(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"notSentBlock"_s);
    setAccessibleName(u"Arquivos não enviados"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(8);
    auto* summaryRow = new QHBoxLayout();
    summaryRow->setSpacing(12);
    _notSentSummary = styledLabel(this, bodyLargeSize, Theme::dark().onSurface, QFont::DemiBold);
    _notSentSummary->setObjectName(u"notSentSummary"_s);
    _notSentSummary->setWordWrap(true);
    _retryButton = styledButton(this, u"Enviar de novo"_s, false);
    _retryButton->setObjectName(u"retryButton"_s);
    summaryRow->addWidget(_notSentSummary, 1);
    summaryRow->addWidget(_retryButton);
    column->addLayout(summaryRow);
    _notSentList = new QListWidget(this);
    _notSentList->setObjectName(u"notSentList"_s);
    _notSentList->setAccessibleName(u"Arquivos não enviados"_s);
    setUpLineList(*_notSentList);
    _notSentList->setMaximumHeight(rowsShown * DividerDelegate::minimumRowHeight + 8);
    column->addWidget(_notSentList);

    connect(_retryButton, &QPushButton::clicked, this, &NotSentBlock::retryPressed);
}

bool NotSentBlock::takeFocus()
{
    if (isHidden() || !_retryButton->isEnabled())
        return false;
    _retryButton->setFocus(Qt::OtherFocusReason);
    return true;
}

void NotSentBlock::apply(const SendPageViewModel& model)
{
    setVisible(!model.notSent.isEmpty());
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
