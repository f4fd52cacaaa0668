/*
 * Answers a reader's queries about one row from the view and the model at the moment of asking,
 * storing only a guarded view pointer and a persistent index. Most answers start with isValid(),
 * because a reader may hold the item after its row or view has gone. A row is a leaf: it has a
 * parent but no children.
 */
#include "list_item_accessible.h"

#include <QAccessible>
#include <QItemSelectionModel>
#include <QListView>
#include <QWidget>

ListItemAccessible::ListItemAccessible(QListView* view, const QModelIndex& index)
    : _view(view), _index(index)
{
}

bool ListItemAccessible::isValid() const
{
    // Three ways to go stale: the view was destroyed, the row was removed, or the view was given
    // another model while the old one lives on.
    return _view && _index.isValid() && _index.model() == _view->model();
}

QWindow* ListItemAccessible::window() const
{
    return _view ? _view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* ListItemAccessible::childAt(int, int) const
{
    return nullptr;
}

QAccessibleInterface* ListItemAccessible::parent() const
{
    return _view ? QAccessible::queryAccessibleInterface(_view.data()) : nullptr;
}

QAccessibleInterface* ListItemAccessible::child(int) const
{
    return nullptr;
}

int ListItemAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QString ListItemAccessible::text(QAccessible::Text kind) const
{
    if (!isValid())
        return QString();
    switch (kind) {
    case QAccessible::Name: {
        // A model can supply a spoken text that differs from the visible one; an empty but valid
        // value still counts and silences the display text.
        const QVariant spoken = _index.data(Qt::AccessibleTextRole);
        return spoken.isValid() ? spoken.toString() : _index.data(Qt::DisplayRole).toString();
    }
    case QAccessible::Description:
        return _index.data(Qt::AccessibleDescriptionRole).toString();
    case QAccessible::Help:
        return _index.data(Qt::WhatsThisRole).toString();
    default:
        return QString();
    }
}

void ListItemAccessible::setText(QAccessible::Text, const QString&)
{
    // The rows' texts are the model's; a reader does not edit them.
}

QRect ListItemAccessible::rect() const
{
    if (!isValid() || !_view->isVisible())
        return QRect();
    // visualRect() is in viewport coordinates, while readers expect screen ones, so the corner is
    // mapped and the size kept.
    const QRect local = _view->visualRect(_index);
    return QRect(_view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State ListItemAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const QRect shown = _view->viewport()->rect();
    // A row scrolled out of the viewport still exists for the reader but is reported as out of
    // sight; one that shows even partly counts as visible.
    if (!_view->isVisible() || !shown.intersects(_view->visualRect(_index))) {
        state.invisible = true;
        state.offscreen = true;
    }
    const Qt::ItemFlags flags = _index.flags();
    if (!(flags & Qt::ItemIsEnabled))
        state.disabled = true;
    const QAbstractItemView::SelectionMode mode = _view->selectionMode();
    // Both the row and the view must allow selection before the item offers it.
    if ((flags & Qt::ItemIsSelectable) && mode != QAbstractItemView::NoSelection) {
        state.selectable = true;
        state.focusable = true;
        state.multiSelectable = mode == QAbstractItemView::MultiSelection;
        state.extSelectable = mode == QAbstractItemView::ExtendedSelection;
    }
    if (const QItemSelectionModel* selection = _view->selectionModel()) {
        state.selected = selection->isSelected(_index);
        // The current row counts as focused only while the view itself has the keyboard focus.
        state.focused = _view->hasFocus() && selection->currentIndex() == _index;
    }
    return state;
}
