#pragma once

#include <QAccessibleWidget>

class DropZone;

// What assistive technology reads of the drop zone: its own name, in the
// role of a button that can be pressed while it takes input; the press
// opens the file dialog as a click does.
class DropZoneAccessible : public QAccessibleWidget {
public:
    explicit DropZoneAccessible(DropZone* zone);

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    // Installs the factory once; later calls do nothing.
    static void install();

private:
    DropZone* _zone() const;
};
