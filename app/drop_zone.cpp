#include "drop_zone.h"

#include "drop_zone_accessible.h"
#include "theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The zone's corner radius, as its style sheet draws it.
constexpr qreal cornerRadius = 14;
// The buttons' focus ring: two pixels of on-surface. It runs just inside the
// zone's border, which keeps its colour: the highlight of a drag shows
// whether or not the zone has the focus.
constexpr qreal ringWidth = 2;
constexpr qreal ringInset = 3;

} // namespace

DropZone::DropZone(QWidget* parent) : QFrame(parent)
{
    DropZoneAccessible::install();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void DropZone::press()
{
    if (isEnabled())
        Q_EMIT pressed();
}

void DropZone::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    _down = true;
    event->accept();
}

// A press counts where it ends inside the zone, as a button's does.
void DropZone::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    const bool click = _down && rect().contains(event->position().toPoint());
    _down = false;
    event->accept();
    if (click)
        press();
}

void DropZone::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            event->accept();
            if (!event->isAutoRepeat())
                press();
            return;
        }
    }
    QFrame::keyPressEvent(event);
}

void DropZone::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::dark().onSurface, ringWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = ringInset + ringWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                            cornerRadius - inset, cornerRadius - inset);
}
