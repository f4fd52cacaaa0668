#include "elided_label_accessible.h"

#include "elided_label.h"

namespace {

QAccessibleInterface* create(const QString& className, QObject* object)
{
    // Qt asks again with each superclass name in turn, so a subclass is still matched here.
    if (className == QLatin1String(ElidedLabel::staticMetaObject.className()))
        if (auto* label = qobject_cast<ElidedLabel*>(object))
            return new ElidedLabelAccessible(label);
    return nullptr;
}

} // namespace

ElidedLabelAccessible::ElidedLabelAccessible(ElidedLabel* label)
    : QAccessibleWidget(label, QAccessible::StaticText)
{
}

QAccessible::Role ElidedLabelAccessible::role() const
{
    return _label()->alert() ? QAccessible::AlertMessage : QAccessible::StaticText;
}

QString ElidedLabelAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name)
        return _label()->fullText();
    // Qt falls back to the tooltip for the description, and the tooltip of a
    // label that cuts its text is that text: a screen reader would read it
    // twice. Only a description of its own adds something.
    if (kind == QAccessible::Description) {
        const QString given = widget()->accessibleDescription();
        return given == _label()->fullText() ? QString() : given;
    }
    return QAccessibleWidget::text(kind);
}

void ElidedLabelAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(create);
        return true;
    }();
    Q_UNUSED(installed);
}

ElidedLabel* ElidedLabelAccessible::_label() const
{
    // The cast holds because the constructor takes nothing but an ElidedLabel.
    return static_cast<ElidedLabel*>(widget());
}
