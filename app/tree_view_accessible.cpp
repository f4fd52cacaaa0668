/*
 * Presents a QTreeView as a table to assistive technology and manages the life of the cell objects
 * it hands out. A factory given to Qt makes the interface; requests by child number, by row and
 * column or by screen point become a model index or a header column, and _cell() and headerCell()
 * answer with a cached object or make one. indexAt() and rowOf() undo each other for shown rows
 * and carry the row numbering for the rest. The caches hold ids that Qt resolves to interfaces,
 * and _forget() prunes or empties them.
 */
#include "tree_view_accessible.h"

#include "inside_combo_box.h"
#include "tree_cell_accessible.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

namespace {

QAccessibleInterface* create(const QString& className, QObject* object)
{
    // Qt offers the object's own class name first and then those of its base classes, so a
    // subclass of QTreeView is matched when the search reaches QTreeView. Returning null passes
    // the object on to the next factory.
    if (className != QLatin1String(QTreeView::staticMetaObject.className()))
        return nullptr;
    auto* view = qobject_cast<QTreeView*>(object);
    if (!view || insideComboBox(view))
        return nullptr;
    return new TreeViewAccessible(view);
}

// A tree whose rows cannot open shows the root's children in model order,
// so a row is found without walking the rows above it.
bool flat(const QTreeView* view)
{
    return !view->itemsExpandable() || !view->rootIsDecorated();
}

} // namespace

TreeViewAccessible::TreeViewAccessible(QTreeView* view) : QAccessibleWidget(view, QAccessible::Tree)
{
}

TreeViewAccessible::~TreeViewAccessible()
{
    // The cells are registered with Qt and would outlive this interface if they were not deleted
    // here.
    _forget(true);
}

void TreeViewAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(create);
        return true;
    }();
    Q_UNUSED(installed);
}

void* TreeViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QTreeView* TreeViewAccessible::_view() const
{
    return static_cast<QTreeView*>(widget());
}

int TreeViewAccessible::columnCount() const
{
    const QAbstractItemModel* model = _view()->model();
    return model ? model->columnCount(_view()->rootIndex()) : 0;
}

int TreeViewAccessible::rowCount() const
{
    const QAbstractItemModel* model = _view()->model();
    if (!model)
        return 0;
    if (flat(_view()))
        return model->rowCount(_view()->rootIndex());
    // The walk follows the rows as shown: a root with 3 children, one of them open with 2 of its
    // own, counts 5. Its cost grows with the number of rows.
    int rows = 0;
    for (QModelIndex at = indexAt(0, 0); at.isValid(); at = _view()->indexBelow(at))
        ++rows;
    return rows;
}

QModelIndex TreeViewAccessible::indexAt(int row, int column) const
{
    const QAbstractItemModel* model = _view()->model();
    if (!model || row < 0 || column < 0 || column >= columnCount())
        return {};
    if (flat(_view()))
        return model->index(row, column, _view()->rootIndex());
    // The steps are taken in column 0 and the asked column is applied at the end. Running past the
    // last row leaves an invalid index, which ends the loop early.
    QModelIndex at = model->index(0, 0, _view()->rootIndex());
    for (int i = 0; i < row && at.isValid(); ++i)
        at = _view()->indexBelow(at);
    return at.isValid() ? at.siblingAtColumn(column) : QModelIndex();
}

int TreeViewAccessible::rowOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != _view()->model())
        return -1;
    // In a flat tree the model row is the table row, but a deeper index is not shown and must not
    // pass for a top-level row of the same number.
    if (flat(_view()))
        return index.parent() == _view()->rootIndex() ? index.row() : -1;
    const QModelIndex first = index.siblingAtColumn(0);
    int row = 0;
    for (QModelIndex at = indexAt(0, 0); at.isValid(); at = _view()->indexBelow(at), ++row)
        if (at == first)
            return row;
    return -1;
}

int TreeViewAccessible::childCount() const
{
    // The header row is counted even when it is hidden, as Qt counts it.
    return columnCount() * (rowCount() + 1);
}

QAccessibleInterface* TreeViewAccessible::headerCell(int column) const
{
    if (column < 0 || column >= columnCount())
        return nullptr;
    // An id can outlive its interface. accessibleInterface() then gives null, and the code goes on
    // to make a new cell whose id replaces the old one.
    if (const auto found = _headers.constFind(column); found != _headers.constEnd())
        if (QAccessibleInterface* cell = QAccessible::accessibleInterface(*found))
            return cell;
    auto* cell = new TreeCellAccessible(_view(), column);
    _headers.insert(column, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

// Cells are found by persistent index, so a row that shifts in the model keeps its object. Pruning
// starts at a limit taken from the table's size: with 4 columns and 3 rows childCount() is 16 and
// the limit 2 * 17 = 34. It drops dead indexes alone, so the cells of rows that are merely closed
// stay.
QAccessibleInterface* TreeViewAccessible::_cell(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    if (const auto found = _cells.constFind(QPersistentModelIndex(index));
        found != _cells.constEnd())
        if (QAccessibleInterface* cell = QAccessible::accessibleInterface(*found))
            return cell;
    // Cells of rows that are gone go before the cache grows.
    if (_cells.size() >= 2 * (childCount() + 1))
        _forget(false);
    auto* cell = new TreeCellAccessible(_view(), index);
    _cells.insert(QPersistentModelIndex(index), QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface* TreeViewAccessible::child(int index) const
{
    const int columns = columnCount();
    if (index < 0 || columns == 0)
        return nullptr;
    if (index < columns)
        return headerCell(index);
    // With 4 columns, child 6 is row 6 / 4 - 1 = 0 and column 6 % 4 = 2; indexOfChild() turns it
    // back as (0 + 1) * 4 + 2 = 6.
    return _cell(indexAt(index / columns - 1, index % columns));
}

QAccessibleInterface* TreeViewAccessible::cellAt(int row, int column) const
{
    return _cell(indexAt(row, column));
}

int TreeViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* cell = dynamic_cast<const TreeCellAccessible*>(child);
    if (!cell || !cell->isValid() || cell->parent() != this)
        return -1;
    const int columns = columnCount();
    if (cell->isHeader())
        return cell->columnIndex();
    const int row = rowOf(cell->index());
    return row < 0 ? -1 : (row + 1) * columns + cell->index().column();
}

QAccessibleInterface* TreeViewAccessible::childAt(int x, int y) const
{
    const QPoint global(x, y);
    QHeaderView* header = _view()->header();
    // The header is tried first, as it has a viewport and coordinates of its own. A point beyond
    // its last section gives -1, for which headerCell() returns null.
    if (!header->isHidden()) {
        const QPoint local = header->viewport()->mapFromGlobal(global);
        if (header->viewport()->rect().contains(local))
            return headerCell(header->logicalIndexAt(local.x()));
    }
    const QModelIndex index = _view()->indexAt(_view()->viewport()->mapFromGlobal(global));
    return rowOf(index) < 0 ? nullptr : _cell(index);
}

int TreeViewAccessible::selectedCellCount() const
{
    const QItemSelectionModel* selection = _view()->selectionModel();
    return selection ? int(selection->selectedIndexes().size()) : 0;
}

int TreeViewAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

QString TreeViewAccessible::columnDescription(int column) const
{
    const QAbstractItemModel* model = _view()->model();
    return model ? model->headerData(column, Qt::Horizontal).toString() : QString();
}

QList<QAccessibleInterface*> TreeViewAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    if (const QItemSelectionModel* selection = _view()->selectionModel()) {
        const QModelIndexList indexes = selection->selectedIndexes();
        for (const QModelIndex& index : indexes)
            if (rowOf(index) >= 0)
                cells.append(_cell(index));
    }
    return cells;
}

QList<int> TreeViewAccessible::selectedRows() const
{
    QList<int> rows;
    if (const QItemSelectionModel* selection = _view()->selectionModel()) {
        const QModelIndexList indexes = selection->selectedRows();
        for (const QModelIndex& index : indexes)
            if (const int row = rowOf(index); row >= 0)
                rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool TreeViewAccessible::isRowSelected(int row) const
{
    const QModelIndex index = indexAt(row, 0);
    // The selection model counts rows within a parent, so the table row is first resolved to an
    // index: table row 4 may be row 1 of an open folder.
    return index.isValid() && _view()->selectionModel() &&
           _view()->selectionModel()->isRowSelected(index.row(), index.parent());
}

bool TreeViewAccessible::selectRow(int row)
{
    const QModelIndex index = indexAt(row, 0);
    if (!index.isValid() || !_view()->selectionModel() ||
        _view()->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    QItemSelectionModel::SelectionFlags flags =
        QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (_view()->selectionMode() == QAbstractItemView::SingleSelection)
        flags |= QItemSelectionModel::Clear;
    _view()->selectionModel()->select(index, flags);
    return true;
}

bool TreeViewAccessible::unselectRow(int row)
{
    const QModelIndex index = indexAt(row, 0);
    if (!index.isValid() || !_view()->selectionModel())
        return false;
    _view()->selectionModel()->select(index,
                                      QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

void TreeViewAccessible::modelChange(QAccessibleTableModelChangeEvent* event)
{
    // A reset ends every index, so the header cells go as well; other changes drop just the cells
    // whose index has died.
    _forget(event->modelChangeType() == QAccessibleTableModelChangeEvent::ModelReset);
}

void TreeViewAccessible::_forget(bool all) const
{
    for (auto it = _cells.begin(); it != _cells.end();) {
        if (all || !it.key().isValid()) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = _cells.erase(it);
        } else {
            ++it;
        }
    }
    if (all) {
        // Headers are keyed by a plain column number, which cannot turn invalid, so they go just
        // when all cells do.
        for (QAccessible::Id id : std::as_const(_headers))
            QAccessible::deleteAccessibleInterface(id);
        _headers.clear();
    }
}
