/*
 * Paints one SVG resource into a pixmap per size and gathers them in a QIcon.
 */
#include "application_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

using namespace Qt::Literals::StringLiterals;

QList<int> applicationIconSizes()
{
    return {16, 24, 32, 48, 64, 128, 256};
}

QIcon applicationIcon()
{
    QSvgRenderer renderer(u":/icons/application.svg"_s);
    QIcon icon;
    // An SVG that fails to load gives a null icon, not transparent pixmaps.
    if (!renderer.isValid())
        return icon;
    const QList<int> sizes = applicationIconSizes();
    for (const int size : sizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(0, 0, size, size));
        // Painting must end before the icon takes its copy of the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
