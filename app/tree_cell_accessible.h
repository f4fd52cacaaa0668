#pragma once

#include <QAccessibleInterface>
#include <QPersistentModelIndex>
#include <QPointer>

class QTreeView;

// One cell of a tree view as assistive technology sees it, or one of its
// column headers: its text, its place on screen, its row and column in the
// table, and whether it is selected, current or expanded. A cell stays valid
// while its model index lives, a header while its column does.
class TreeCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // A cell of the model index `index`.
    TreeCellAccessible(QTreeView* view, const QModelIndex& index);
    // The header of `column`.
    TreeCellAccessible(QTreeView* view, int column);

    QModelIndex index() const { return _index; }
    bool isHeader() const { return _column >= 0; }

    void* interface_cast(QAccessible::InterfaceType type) override;
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

    // The cell in its table.
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<QTreeView> _view;
    QPersistentModelIndex _index;
    int _column = -1;
};
