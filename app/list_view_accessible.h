#pragma once

#include <QAccessibleWidget>
#include <QHash>

class QListView;

// What assistive technology reads of a list view: one item per row the view
// shows, that is per row under its root index, in its model column. Qt's
// own interface counts the rows at the top of the model times all its
// columns, yet looks them up under the root: for a view of one folder of a
// file system model, such as the file dialog's list, it names children that
// do not exist, and the toolkit warns on stderr each time a reader asks.
class ListViewAccessible : public QAccessibleWidget {
public:
    explicit ListViewAccessible(QListView* view);
    ~ListViewAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // Installs the factory once; later calls do nothing. List views inside a
    // combo box keep the toolkit's interface, which the combo box's own
    // relies on.
    static void install();

private:
    QListView* _view() const;
    void _forget(int row) const;

    // The items handed out, by row; an item whose row now holds another
    // model row is replaced when next asked for.
    mutable QHash<int, QAccessible::Id> _items;
};
