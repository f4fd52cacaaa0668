#pragma once

#include <QLayout>
#include <QList>

// A row of widgets that wraps onto further lines when it runs out of width.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent, int spacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (or only measures when `apply` is false);
    // returns the height used.
    int _arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _spacing;
};
