#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Paints list rows with a thin divider between consecutive rows: none above
// the first or below the last.
class DividerDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    DividerDelegate(QColor divider, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor _divider;
};
