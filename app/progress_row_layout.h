#pragma once

#include "item_list_layout.h"

// The progress row: the file's name, its percentage and the cancel button
// on one line. When the line cannot keep `nameAtLeast` pixels of the name
// beside the other two (a long label such as "Parar de aguardar" in a
// narrow window), the button goes under them, at the right. The choice is
// made by height for width, in the same pass as the rest of the layout.
// Items are taken in that order: name, percentage, button.
class ProgressRowLayout : public ItemListLayout {
public:
    ProgressRowLayout(int spacing, int lineSpacing);

    // The least of the name kept beside the button, and the widest the
    // percentage gets ("100%"), so that the button does not move as the
    // percentage grows.
    void setNameAtLeast(int pixels);
    void setPercentAtMost(int pixels);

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
    int _lineSpacing;
    int _nameAtLeast = 0;
    int _percentAtMost = 0;
};
