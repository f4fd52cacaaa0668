#pragma once

#include <QLayout>
#include <QList>

// A layout that keeps its items in a plain list, in the order they were
// added, and owns them; a subclass only measures and places them.
class ItemListLayout : public QLayout {
public:
    ItemListLayout();
    explicit ItemListLayout(QWidget* parent);
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

protected:
    const QList<QLayoutItem*>& items() const { return _items; }

private:
    QList<QLayoutItem*> _items;
};
