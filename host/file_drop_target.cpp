#include "file_drop_target.h"

#include "blocking_pool.h"
#include "dropped_paths.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

FileDropTarget::FileDropTarget(QWidget* zone, DropHandlers handlers)
    : _zone(zone), _handlers(std::move(handlers))
{
    zone->setAcceptDrops(true);
    zone->installEventFilter(this);
}

FileDropTarget::~FileDropTarget()
{
    if (_zone)
        _zone->removeEventFilter(this);
}

void FileDropTarget::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    if (!enabled && _hovering) {
        _hovering = false;
        if (_handlers.exited)
            _handlers.exited();
    }
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != _zone)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (!_enabled || DroppedPaths::of(enter->mimeData()).isEmpty()) {
            enter->ignore();
            return true;
        }
        enter->acceptProposedAction();
        _hovering = true;
        if (_handlers.entered)
            _handlers.entered();
        return true;
    }
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        if (_hovering)
            move->acceptProposedAction();
        else
            move->ignore();
        return true;
    }
    case QEvent::DragLeave:
        if (_hovering) {
            _hovering = false;
            if (_handlers.exited)
                _handlers.exited();
        }
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!_enabled || !_hovering) {
            drop->ignore();
            return true;
        }
        _hovering = false;
        drop->acceptProposedAction();
        // The drag is over now, whatever the volumes of its paths do: the
        // zone's highlight goes with it.
        if (_handlers.exited)
            _handlers.exited();
        _resolve(DroppedPaths::of(drop->mimeData()));
        return true;
    }
    default:
        return false;
    }
}

void FileDropTarget::_resolve(const QList<QByteArray>& paths)
{
    // Folder or file is read on the pool; a read that never ends holds only
    // its pool thread. The report may turn this target off, or remove it:
    // nothing here is used after it.
    DroppedItems items = QtConcurrent::run(&blockingPool(), &DroppedPaths::resolve, paths);
    if (_handlers.dropped)
        _handlers.dropped(std::move(items));
}

void registerFileDropTarget(PlatformServices& services)
{
    services.dropTarget = [](QWidget* zone, DropHandlers handlers) -> std::unique_ptr<DropTarget> {
        return std::make_unique<FileDropTarget>(zone, std::move(handlers));
    };
}
