/*
 * Exposes a list view's rows as accessible children, made on demand and cached by row number. The
 * factory serves list views outside combo boxes. child() builds an item at the first request,
 * registers it with QAccessible and keeps the id; childAt() goes through child(), so both hand out
 * the same item. A cached item is checked against the model before reuse, since rows may have
 * moved or gone.
 */
#include "list_view_accessible.h"

#include "inside_combo_box.h"
#include "list_item_accessible.h"

#include <QListView>

namespace {

QAccessibleInterface* create(const QString& className, QObject* object)
{
    // Qt asks again with each base class's name, so a QListWidget is served when the name reaches
    // QListView.
    if (className != QLatin1String(QListView::staticMetaObject.className()))
        return nullptr;
    auto* view = qobject_cast<QListView*>(object);
    if (!view || insideComboBox(view))
        return nullptr;
    return new ListViewAccessible(view);
}

} // namespace

ListViewAccessible::ListViewAccessible(QListView* view) : QAccessibleWidget(view, QAccessible::List)
{
}

ListViewAccessible::~ListViewAccessible()
{
    // Registered interfaces belong to QAccessible's cache, so they are removed by id, not deleted
    // directly.
    for (QAccessible::Id id : std::as_const(_items))
        QAccessible::deleteAccessibleInterface(id);
}

void ListViewAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(create);
        return true;
    }();
    Q_UNUSED(installed);
}

QListView* ListViewAccessible::_view() const
{
    return static_cast<QListView*>(widget());
}

int ListViewAccessible::childCount() const
{
    const QAbstractItemModel* model = _view()->model();
    return model ? model->rowCount(_view()->rootIndex()) : 0;
}

QAccessibleInterface* ListViewAccessible::child(int index) const
{
    const int rows = childCount();
    // Items of rows that are gone go with them.
    if (_items.size() > rows) {
        // The keys are copied because _forget() erases from the cache during the loop.
        const QList<int> handedOut = _items.keys();
        for (int row : handedOut)
            if (row >= rows)
                _forget(row);
    }
    if (index < 0 || index >= rows)
        return nullptr;
    const QModelIndex row =
        _view()->model()->index(index, _view()->modelColumn(), _view()->rootIndex());
    if (!row.isValid())
        return nullptr;
    if (const auto found = _items.constFind(index); found != _items.constEnd()) {
        auto* item = static_cast<ListItemAccessible*>(QAccessible::accessibleInterface(*found));
        // The item's index follows its row: after an insertion above row 2, the item cached under
        // 2 stands for row 3, so a new one is made.
        if (item && item->index() == row)
            return item;
        _forget(index);
    }
    auto* item = new ListItemAccessible(_view(), row);
    _items.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

void ListViewAccessible::_forget(int row) const
{
    if (const auto found = _items.constFind(row); found != _items.constEnd()) {
        QAccessible::deleteAccessibleInterface(*found);
        _items.erase(found);
    }
}

int ListViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* item = dynamic_cast<const ListItemAccessible*>(child);
    if (!item || !item->isValid())
        return -1;
    const QModelIndex index = item->index();
    // A row of another model or under another root is no child here.
    if (index.model() != _view()->model() || index.parent() != _view()->rootIndex())
        return -1;
    return index.row();
}

QAccessibleInterface* ListViewAccessible::childAt(int x, int y) const
{
    const QPoint local = _view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = _view()->indexAt(local);
    if (!index.isValid() || index.parent() != _view()->rootIndex())
        return nullptr;
    return child(index.row());
}
