/*
 * Paints the file and result icons as strokes into transparent pixmaps. The public functions
 * choose colour, arrow and pixel ratio; the drawing helpers work in a 24-unit box that the painter
 * scales to the wanted size, so one set of coordinates serves every size. The QIcon results hold
 * pixmaps for ratio 1 and ratio 2, from which QIcon picks for the screen.
 */
#include "icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

enum class Arrow { down, up };

// A transparent square of `size` logical pixels at the screen's ratio.
QPixmap blankPixmap(int size, qreal ratio)
{
    // A size of 24 at ratio 2 gives 48 by 48 device pixels, while painting still uses 24 logical
    // ones.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A page with a folded top-right corner and an arrow through its middle,
// drawn in a 24-unit box like the usual icon grids.
QPixmap drawFileIcon(const QColor& colour, int size, qreal ratio, Arrow arrow)
{
    QPixmap pixmap = blankPixmap(size, ratio);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale too: at size 48 the factor is 2, so the 1.7 pen draws 3.4 logical pixels
    // wide.
    painter.scale(size / 24.0, size / 24.0);
    QPen pen(colour, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    QPainterPath page;
    page.moveTo(14, 2.5);
    page.lineTo(6.5, 2.5);
    page.quadTo(4.5, 2.5, 4.5, 4.5);
    page.lineTo(4.5, 19.5);
    page.quadTo(4.5, 21.5, 6.5, 21.5);
    page.lineTo(17.5, 21.5);
    page.quadTo(19.5, 21.5, 19.5, 19.5);
    page.lineTo(19.5, 8);
    // Closing draws the slanted edge from (19.5, 8) back to (14, 2.5), the cut corner.
    page.closeSubpath();
    painter.drawPath(page);

    QPainterPath fold;
    fold.moveTo(14, 2.5);
    fold.lineTo(14, 8);
    fold.lineTo(19.5, 8);
    painter.drawPath(fold);

    // The arrow: a shaft and a chevron at its head.
    const qreal top = 10.5;
    const qreal bottom = 18;
    painter.drawLine(QPointF(12, top), QPointF(12, bottom));
    QPainterPath head;
    // The wings sit 3.2 units behind the tip: pointing down they are at 14.8 with the tip at 18,
    // pointing up at 13.7 with the tip at 10.5.
    if (arrow == Arrow::down) {
        head.moveTo(8.8, bottom - 3.2);
        head.lineTo(12, bottom);
        head.lineTo(15.2, bottom - 3.2);
    } else {
        head.moveTo(8.8, top + 3.2);
        head.lineTo(12, top);
        head.lineTo(15.2, top + 3.2);
    }
    painter.drawPath(head);
    return pixmap;
}

QPixmap drawResultIcon(LineMark mark, const QColor& colour, int size, qreal ratio)
{
    QPixmap pixmap = blankPixmap(size, ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // With the 2-unit pen the ring reaches from 2 to 22, clear of the box's edges.
    painter.drawEllipse(QPointF(12, 12), 9, 9);
    switch (mark) {
    case LineMark::Sent: {
        QPainterPath tick;
        tick.moveTo(7.8, 12.3);
        tick.lineTo(10.8, 15.2);
        tick.lineTo(16.4, 9.2);
        painter.drawPath(tick);
        break;
    }
    case LineMark::Unconfirmed: {
        // A hook over a dot.
        QPainterPath hook;
        hook.moveTo(9.4, 9.6);
        hook.cubicTo(9.4, 6.4, 14.8, 6.4, 14.8, 9.6);
        hook.cubicTo(14.8, 11.6, 12, 11.8, 12, 13.6);
        painter.drawPath(hook);
        // Filled without a pen, as the 2-unit outline would grow the dot's radius from 1.2 to 2.2.
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(12, 16.6), 1.2, 1.2);
        break;
    }
    case LineMark::NotSent:
        painter.drawLine(QPointF(9, 9), QPointF(15, 15));
        painter.drawLine(QPointF(15, 9), QPointF(9, 15));
        break;
    }
    return pixmap;
}

} // namespace

QPixmap downloadFileIcon(const QColor& colour, int size, qreal devicePixelRatio)
{
    return drawFileIcon(colour, size, devicePixelRatio, Arrow::down);
}

QIcon resultIcon(LineMark mark, const QColor& colour, int size)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0})
        icon.addPixmap(drawResultIcon(mark, colour, size, ratio));
    return icon;
}

QIcon uploadFileIcon(const QColor& colour, const QColor& disabledColour, int size)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(drawFileIcon(colour, size, ratio, Arrow::up), QIcon::Normal);
        icon.addPixmap(drawFileIcon(disabledColour, size, ratio, Arrow::up), QIcon::Disabled);
    }
    return icon;
}
