#pragma once

#include <QAccessibleWidget>

class ElidedLabel;

// What assistive technology reads of an ElidedLabel: its full text, not the
// part that fits, once, in the role of a label, or of an alert when the
// label carries one.
class ElidedLabelAccessible : public QAccessibleWidget {
public:
    explicit ElidedLabelAccessible(ElidedLabel* label);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text kind) const override;

    // Installs the factory once; later calls do nothing.
    static void install();

private:
    ElidedLabel* _label() const;
};
