/*
 * Answers a screen reader's questions about one tree cell or column header by reading the view and
 * its model at the moment of the call, so no text, place or state is stored that could go stale.
 * Whether an object is a header follows from the column it was built with, which stays -1 for a
 * cell. Text, place, state and table position pass through isValid() first, because the object can
 * outlive its row or its view. Row numbers and header cells come from the TreeViewAccessible of
 * the view.
 */
#include "tree_cell_accessible.h"

#include "tree_view_accessible.h"

#include <QAccessible>
#include <QHeaderView>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

TreeCellAccessible::TreeCellAccessible(QTreeView* view, const QModelIndex& index)
    : _view(view), _index(index)
{
}

TreeCellAccessible::TreeCellAccessible(QTreeView* view, int column) : _view(view), _column(column)
{
}

void* TreeCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

bool TreeCellAccessible::isValid() const
{
    if (!_view || !_view->model())
        return false;
    if (isHeader())
        return _column < _view->model()->columnCount(_view->rootIndex());
    // A persistent index turns invalid when its row is removed, and the model comparison also
    // rejects a cell left from a model the view no longer shows.
    return _index.isValid() && _index.model() == _view->model();
}

QWindow* TreeCellAccessible::window() const
{
    return _view ? _view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TreeCellAccessible::parent() const
{
    return _view ? QAccessible::queryAccessibleInterface(_view.data()) : nullptr;
}

QString TreeCellAccessible::text(QAccessible::Text kind) const
{
    if (!isValid() || kind != QAccessible::Name) {
        if (isValid() && !isHeader() && kind == QAccessible::Description)
            return _index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    if (isHeader())
        return _view->model()->headerData(_column, Qt::Horizontal).toString();
    // An invalid variant means that the model gives no spoken text, and the displayed text stands
    // in. An empty string under AccessibleTextRole is still valid and is kept.
    const QVariant spoken = _index.data(Qt::AccessibleTextRole);
    return spoken.isValid() ? spoken.toString() : _index.data(Qt::DisplayRole).toString();
}

QRect TreeCellAccessible::rect() const
{
    if (!isValid())
        return {};
    if (isHeader()) {
        QHeaderView* header = _view->header();
        if (header->isHidden())
            return {};
        const QRect local(header->sectionViewportPosition(_column), 0, header->sectionSize(_column),
                          header->height());
        return QRect(header->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    // The rectangle is empty for a row under a closed parent, and state() reports such a cell as
    // invisible.
    const QRect local = _view->visualRect(_index);
    if (local.isEmpty())
        return {};
    return QRect(_view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role TreeCellAccessible::role() const
{
    return isHeader() ? QAccessible::ColumnHeader : QAccessible::TreeItem;
}

QAccessible::State TreeCellAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    if (rect().isEmpty())
        state.invisible = true;
    if (isHeader())
        return state;
    state.selectable = true;
    state.focusable = true;
    if (isSelected())
        state.selected = true;
    if (_view->currentIndex() == _index) {
        state.active = true;
        if (_view->hasFocus())
            state.focused = true;
    }
    // Column 0 alone carries the open or closed state, so a row of four columns reports it once,
    // not four times.
    if (_index.column() == 0 && _view->model()->hasChildren(_index)) {
        state.expandable = true;
        state.expanded = _view->isExpanded(_index);
        state.collapsed = !state.expanded;
    }
    return state;
}

bool TreeCellAccessible::isSelected() const
{
    return isValid() && !isHeader() && _view->selectionModel() &&
           _view->selectionModel()->isSelected(_index);
}

QList<QAccessibleInterface*> TreeCellAccessible::columnHeaderCells() const
{
    if (!isValid() || isHeader())
        return {};
    // The cast is unchecked, so the interface Qt holds for the view must be a TreeViewAccessible.
    auto* table = static_cast<TreeViewAccessible*>(parent());
    return {table->headerCell(_index.column())};
}

int TreeCellAccessible::columnIndex() const
{
    if (!isValid())
        return -1;
    return isHeader() ? _column : _index.column();
}

int TreeCellAccessible::rowIndex() const
{
    if (!isValid() || isHeader())
        return -1;
    return static_cast<TreeViewAccessible*>(parent())->rowOf(_index);
}
