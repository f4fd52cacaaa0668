#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

// Paints list rows with a thin divider between consecutive rows: none above
// the first or below the last. Rows wrap their text to the view's width.
// A list view lays out every row again at each insertion and each resize,
// asking each row's size: the sizes are kept by row, with the text, width
// and font they were worked out for, so that a long list costs a lookup per
// row instead of a text layout.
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
    struct Measured {
        QString text;
        QSize size;
    };

    QColor _divider;
    mutable QList<Measured> _sizes;
    mutable int _sizesWidth = -1;
    mutable QFont _sizesFont;
    QPointer<QAbstractItemView> _view;
};
