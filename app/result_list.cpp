#include "result_list.h"

#include "divider_delegate.h"
#include "icons.h"
#include "line_list.h"
#include "theme.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int markSize = 18;
// The list never gets less than this many one-line rows.
constexpr int rowsShown = 4;

} // namespace

ResultList::ResultList(QWidget* parent) : QListWidget(parent)
{
    const Theme& theme = Theme::dark();
    setObjectName(u"resultList"_s);
    setAccessibleName(u"Resultados do envio"_s);
    setUpLineList(*this);
    // Rows are laid out again at every width, so that long lines rewrap.
    setResizeMode(QListView::Adjust);
    setWordWrap(true);
    setMinimumHeight(rowsShown * DividerDelegate::minimumRowHeight + 8);
    setIconSize(QSize(markSize, markSize));
    _sentIcon = resultIcon(LineMark::Sent, theme.success, markSize);
    _notSentIcon = resultIcon(LineMark::NotSent, theme.error, markSize);
    // Neither good nor bad news: the phone may or may not have the file.
    _unconfirmedIcon = resultIcon(LineMark::Unconfirmed, theme.onSurfaceVariant, markSize);
}

// A batch only ever adds lines at the end, so the rows shown are kept and
// only the new ones are added: rebuilding the list for every new line made
// a long batch slower with every file it sent. Only a new batch, whose log
// no longer begins with what is shown, rebuilds it. The list follows the
// newest line only when lines were added.
void ResultList::apply(const QStringList& log, const QList<LineMark>& marks)
{
    setVisible(!log.isEmpty());
    // The model's lists share their data with the batch's until a line is
    // added, so an unchanged log is told apart at once.
    if (log == _shownLog && marks == _shownMarks)
        return;
    const qsizetype shown = _shownLog.size();
    bool prefix = shown <= log.size();
    for (qsizetype i = 0; prefix && i < shown; ++i)
        prefix = _shownLog.at(i) == log.at(i) &&
                 _shownMarks.value(i, LineMark::NotSent) == marks.value(i, LineMark::NotSent);
    if (!prefix)
        clear();
    const int first = count();
    for (qsizetype i = prefix ? shown : 0; i < log.size(); ++i) {
        auto* item = new QListWidgetItem(log.at(i), this);
        // The mark is decoration; the row says in words how it went.
        QIcon* icon = &_notSentIcon;
        QString description = u"não enviado"_s;
        switch (marks.value(i, LineMark::NotSent)) {
        case LineMark::Sent:
            icon = &_sentIcon;
            description = u"enviado"_s;
            break;
        case LineMark::Unconfirmed:
            icon = &_unconfirmedIcon;
            description = u"sem confirmação"_s;
            break;
        case LineMark::NotSent:
            break;
        }
        item->setIcon(*icon);
        item->setData(Qt::AccessibleTextRole, log.at(i));
        item->setData(Qt::AccessibleDescriptionRole, description);
    }
    _shownLog = log;
    _shownMarks = marks;
    if (first == 0)
        _oneLine = true;
    if (_measuredWidth == viewport()->width())
        _measureFrom(first);
    scrollToBottom();
}

// A list view lays every row out again at each new row and asks each row's
// size: over a long batch that made each new line cost more than the one
// before. While every row is one line high the rows are told to be of one
// size, and a layout asks one row instead of all; only the new rows are
// measured, once, to know that this still holds. A row that wraps, or a
// new width, measures them all again.
void ResultList::doItemsLayout()
{
    _measureAtWidth();
    QListWidget::doItemsLayout();
    // The layout may have shown or hidden the scroll bar and so changed the
    // width; rows that wrap differently there need a layout of their own.
    if (_measureAtWidth())
        scheduleDelayedItemsLayout();
}

// True when the rows were measured again and their one size has come or gone.
bool ResultList::_measureAtWidth()
{
    if (_measuredWidth == viewport()->width())
        return false;
    _measuredWidth = viewport()->width();
    const bool wasOneLine = _oneLine;
    _oneLine = true;
    _measureFrom(0);
    return _oneLine != wasOneLine;
}

void ResultList::_measureFrom(int row)
{
    if (!_oneLine)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rows = count();
    for (; row < rows && _oneLine; ++row) {
        const QModelIndex index = model()->index(row, 0);
        _oneLine =
            itemDelegate()->sizeHint(option, index).height() <= DividerDelegate::minimumRowHeight;
    }
    setUniformItemSizes(_oneLine);
}
