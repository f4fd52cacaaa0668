#pragma once

#include <QAccessibleInterface>
#include <QPersistentModelIndex>
#include <QPointer>

class QListView;

// One row of a list view as assistive technology sees it: the row's text as
// its name, its place on screen, and whether it is selected or current. It
// stays valid while its row exists in the model the view shows.
class ListItemAccessible : public QAccessibleInterface {
public:
    ListItemAccessible(QListView* view, const QModelIndex& index);

    // The model row this item stands for.
    QModelIndex index() const { return _index; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

private:
    QPointer<QListView> _view;
    QPersistentModelIndex _index;
};
