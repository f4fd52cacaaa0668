#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPersistentModelIndex>

class QTreeView;

// What assistive technology reads of a tree view, the file dialog's detail
// view among them: a table of the rows it shows, a header cell per column,
// then one cell per row and column, numbered as Qt's own interface numbers
// them (the header row first, counted even when hidden), so that the view's
// focus and selection events name the same children. Qt 6.4's interface
// makes and registers a new cell at every request for a child and never
// frees it: a reader walking a folder of three files left sixteen cells
// behind each time. Here each cell is made once and kept while its model
// index lives; the cells go with the view's interface.
class TreeViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TreeViewAccessible(QTreeView* view);
    ~TreeViewAccessible() override;

    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // The table.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    int selectedCellCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    QList<QAccessibleInterface*> selectedCells() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // The model index shown at `row` (0-based, the header not counted), and
    // the row that shows `index`, or -1.
    QModelIndex indexAt(int row, int column) const;
    int rowOf(const QModelIndex& index) const;

    // The header cell of `column`, made once.
    QAccessibleInterface* headerCell(int column) const;

    // Installs the factory once; later calls do nothing.
    static void install();

private:
    QTreeView* _view() const;
    QAccessibleInterface* _cell(const QModelIndex& index) const;
    // Forgets the cells whose model rows are gone; all of them with `all`.
    void _forget(bool all) const;

    mutable QHash<QPersistentModelIndex, QAccessible::Id> _cells;
    mutable QHash<int, QAccessible::Id> _headers;
};
