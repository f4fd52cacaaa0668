/*
 * Places up to three items in a row and drops the third to a second line when the width runs
 * short. Measuring and placing share one routine, _arrange, so the height reported for a width
 * matches the layout later applied at that width. The two setters feed the threshold that decides
 * between one line and two. The size hint describes the one-line form, while the minimum width
 * allows for the two-line form.
 */
#include "progress_row_layout.h"

#include <QWidget>
#include <algorithm>

ProgressRowLayout::ProgressRowLayout(int spacing, int lineSpacing)
    : _spacing(spacing), _lineSpacing(lineSpacing)
{
}

void ProgressRowLayout::setNameAtLeast(int pixels)
{
    _nameAtLeast = pixels;
    invalidate();
}

void ProgressRowLayout::setPercentAtMost(int pixels)
{
    _percentAtMost = pixels;
    invalidate();
}

Qt::Orientations ProgressRowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool ProgressRowLayout::hasHeightForWidth() const
{
    return true;
}

int ProgressRowLayout::heightForWidth(int width) const
{
    // The zero height does no harm: _arrange reads only the position and width of the rectangle.
    return _arrange(QRect(0, 0, width, 0), false);
}

// The narrowest: the button alone on its line, the name at its least
// beside the percentage.
QSize ProgressRowLayout::minimumSize() const
{
    QSize size;
    int firstLine = 0;
    for (qsizetype i = 0; i < items().size(); ++i) {
        const QSize least = items()[i]->minimumSize();
        if (i < 2)
            firstLine += least.width() + (i > 0 ? _spacing : 0);
        else
            size = size.expandedTo(least);
        // Heights are not added up here; the extra height of a second line comes from
        // heightForWidth.
        size.setHeight(std::max(size.height(), least.height()));
    }
    size.setWidth(std::max(size.width(), firstLine));
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize ProgressRowLayout::sizeHint() const
{
    QSize size;
    for (const QLayoutItem* item : items()) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Spacing is added only once something has width, so hidden items leave no gap.
        size.setWidth(size.width() + (size.width() > 0 ? _spacing : 0) + hint.width());
        size.setHeight(std::max(size.height(), hint.height()));
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void ProgressRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

int ProgressRowLayout::_arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    QLayoutItem* name = items().value(0);
    QLayoutItem* percent = items().value(1);
    QLayoutItem* button = items().value(2);
    // A missing or hidden item measures 0 by 0, so the code below needs no separate case for it.
    const auto hintOf = [](const QLayoutItem* item) {
        return item && !item->isEmpty() ? item->sizeHint() : QSize(0, 0);
    };
    const QSize nameHint = hintOf(name);
    const QSize percentHint = hintOf(percent);
    const QSize buttonHint = hintOf(button);
    const bool hasButton = buttonHint.width() > 0;
    const int percentRoom = std::max(percentHint.width(), _percentAtMost);
    // With a name minimum of 120, spacing 12, percentage room 40 and a button of 100, the limit is
    // 120 + 12 + 40 + 12 + 100 = 284: at 284 the button stays beside, at 283 it goes below.
    const bool beside = !hasButton || area.width() >= _nameAtLeast + _spacing + percentRoom +
                                                          _spacing + buttonHint.width();

    const int firstHeight =
        std::max({nameHint.height(), percentHint.height(), beside ? buttonHint.height() : 0});
    // Each item centred on its line, at its own height.
    const auto place = [&](QLayoutItem* item, int x, int y, int width, int lineHeight, QSize hint) {
        if (apply && item && !item->isEmpty())
            item->setGeometry(
                QRect(x, y + (lineHeight - hint.height()) / 2, std::max(0, width), hint.height()));
    };
    // QRect::right() is x + width - 1, so one is added to get the exclusive edge; items are then
    // placed from right to left.
    int right = area.right() + 1;
    if (beside && hasButton) {
        right -= buttonHint.width();
        place(button, right, area.y(), buttonHint.width(), firstHeight, buttonHint);
        right -= _spacing;
    }
    right -= percentHint.width();
    place(percent, right, area.y(), percentHint.width(), firstHeight, percentHint);
    right -= _spacing;
    // The name takes what is left; place() clamps a negative width to zero.
    place(name, area.x(), area.y(), right - area.x(), firstHeight, nameHint);

    int height = firstHeight;
    if (!beside) {
        const int y = area.y() + firstHeight + _lineSpacing;
        // A button wider than the area is narrowed to fit.
        const int width = std::min(buttonHint.width(), area.width());
        place(button, area.right() + 1 - width, y, width, buttonHint.height(), buttonHint);
        height += _lineSpacing + buttonHint.height();
    }
    const QMargins margins = contentsMargins();
    return height + margins.top() + margins.bottom();
}
