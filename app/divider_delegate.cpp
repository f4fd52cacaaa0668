#include "divider_delegate.h"

#include <QPainter>

namespace {
// The height of a plain one-line list row and its text inset.
constexpr int rowHeight = 48;
constexpr int inset = 16;
} // namespace

DividerDelegate::DividerDelegate(QColor divider, QObject* parent)
    : QStyledItemDelegate(parent), _divider(divider)
{
}

void DividerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    painter->save();
    const QRect text = option.rect.adjusted(inset, 0, -inset, 0);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(
        text, Qt::AlignVCenter | Qt::AlignLeft,
        option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    if (index.row() + 1 < index.model()->rowCount(index.parent())) {
        painter->setPen(QPen(_divider, 1));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }
    painter->restore();
}

QSize DividerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), rowHeight);
}
