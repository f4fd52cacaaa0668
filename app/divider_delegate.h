#pragma once

#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>

// Paints list rows with a thin divider between consecutive rows: none above
// the first or below the last. Rows wrap their text to the view's width.
class QAbstractItemView;
class DividerDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    DividerDelegate(QColor divider, QAbstractItemView* view);

    // The height of a one-line row.
    static constexpr int minimumRowHeight = 48;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor _divider;
    QPointer<QAbstractItemView> _view;
};
