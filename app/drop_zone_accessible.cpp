/*
 * Presents the drop zone to assistive technology as a button and routes its press action back into
 * the zone. A factory builds the interface when Qt asks for one for a DropZone. Presses go through
 * the zone's own press(), so they raise the same signal as a click, and other actions fall to the
 * base class.
 */
#include "drop_zone_accessible.h"

#include "drop_zone.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QAccessibleInterface* create(const QString& className, QObject* object)
{
    if (className == QLatin1String(DropZone::staticMetaObject.className()))
        if (auto* zone = qobject_cast<DropZone*>(object))
            return new DropZoneAccessible(zone);
    // Null leaves other classes to the remaining factories and Qt's own interfaces.
    return nullptr;
}

} // namespace

DropZoneAccessible::DropZoneAccessible(DropZone* zone)
    : QAccessibleWidget(zone, QAccessible::Button)
{
}

// Pressing is offered only while the zone takes input, as a disabled
// button offers none.
QStringList DropZoneAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled())
        names.prepend(pressAction());
    return names;
}

void DropZoneAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction())
        _zone()->press();
    else
        QAccessibleWidget::doAction(actionName);
}

QStringList DropZoneAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == pressAction())
        return {u"Space"_s};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

void DropZoneAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(create);
        return true;
    }();
    Q_UNUSED(installed);
}

DropZone* DropZoneAccessible::_zone() const
{
    // The constructor takes only a DropZone, so the cast needs no check.
    return static_cast<DropZone*>(widget());
}
