#pragma once

#include "item_list_layout.h"

// A row of widgets that wraps onto further lines when it runs out of width.
class FlowLayout : public ItemListLayout {
public:
    explicit FlowLayout(QWidget* parent, int spacing);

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

    int _spacing;
};
