/*
 * Implements the item storage QLayout leaves to its subclasses, with ownership passing in at
 * addItem() and out at takeAt().
 */
#include "item_list_layout.h"

ItemListLayout::ItemListLayout()
{
    setContentsMargins(0, 0, 0, 0);
}

ItemListLayout::ItemListLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

ItemListLayout::~ItemListLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ItemListLayout::addItem(QLayoutItem* item)
{
    _items.append(item);
}

int ItemListLayout::count() const
{
    return int(_items.size());
}

QLayoutItem* ItemListLayout::itemAt(int index) const
{
    // value() gives null for an index out of range, which is how callers walking the items find
    // the end.
    return _items.value(index);
}

QLayoutItem* ItemListLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}
