#pragma once

#include "platform_services.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

// The file drop target on a widget, through Qt's drag and drop. While
// enabled it takes drags that carry local files or folders and reports
// enter, leave and drop; a drop is reported at once, with its items to
// come once the pool has told its folders from its files, and nothing on the
// UI thread touches a dropped path. While disabled it refuses them and
// reports nothing.
// Turning it off under a hovering drag reports the drag as left.
class FileDropTarget : public QObject, public DropTarget {
    Q_OBJECT
public:
    FileDropTarget(QWidget* zone, DropHandlers handlers);
    ~FileDropTarget() override;

    void setEnabled(bool enabled) override;
    bool enabled() const { return _enabled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _resolve(const QList<QByteArray>& paths);

    QPointer<QWidget> _zone;
    DropHandlers _handlers;
    bool _enabled = false;
    bool _hovering = false;
};

// Registers the Qt drag-and-drop file drop target.
void registerFileDropTarget(PlatformServices& services);
