#include "divider_delegate.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QPainter>

namespace {
// A plain list row: at least one line's height, text inset on both sides and
// padded above and below; a long line wraps onto more lines instead of being
// cut, so every result reads in full.
constexpr int inset = 16;
constexpr int padding = 12;
constexpr int textFlags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap;
// Between a row's mark and its text.
constexpr int iconGap = 10;

// The width a row's mark takes before its text, none for a row without one.
int markWidth(const QModelIndex& index, const QAbstractItemView* view)
{
    if (!view || index.data(Qt::DecorationRole).value<QIcon>().isNull())
        return 0;
    return view->iconSize().width() + iconGap;
}
} // namespace

DividerDelegate::DividerDelegate(QColor divider, QAbstractItemView* view)
    : QStyledItemDelegate(view), _divider(divider), _view(view)
{
}

void DividerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    painter->save();
    const int mark = markWidth(index, _view);
    if (mark > 0) {
        const QSize size = _view->iconSize();
        const QRect box(option.rect.left() + inset, option.rect.center().y() - size.height() / 2,
                        size.width(), size.height());
        index.data(Qt::DecorationRole).value<QIcon>().paint(painter, box);
    }
    const QRect text = option.rect.adjusted(inset + mark, 0, -inset, 0);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(text, textFlags, index.data().toString());
    if (index.row() + 1 < index.model()->rowCount(index.parent())) {
        painter->setPen(QPen(_divider, 1));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }
    painter->restore();
}

QSize DividerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = _view ? _view->viewport()->width() : option.rect.width();
    if (width != _sizesWidth || option.font != _sizesFont) {
        _sizes.clear();
        _sizesWidth = width;
        _sizesFont = option.font;
    }
    // Rows the model no longer has are forgotten, so a shorter list gives
    // their memory back.
    const qsizetype rows = index.model()->rowCount(index.parent());
    if (_sizes.size() > rows)
        _sizes.resize(rows);
    const QString text = index.data().toString();
    const qsizetype row = index.row();
    if (row < _sizes.size() && _sizes.at(row).size.isValid() && _sizes.at(row).text == text)
        return _sizes.at(row).size;
    const QRect bounds = option.fontMetrics.boundingRect(
        QRect(0, 0, qMax(1, width - 2 * inset - markWidth(index, _view)), 100000), textFlags, text);
    const QSize size(width, qMax(DividerDelegate::minimumRowHeight, bounds.height() + 2 * padding));
    if (row < rows) {
        if (_sizes.size() <= row)
            _sizes.resize(row + 1);
        _sizes[row] = {text, size};
    }
    return size;
}
