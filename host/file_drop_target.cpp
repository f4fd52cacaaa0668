#include "file_drop_target.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#ifdef Q_OS_MACOS
#include "macos/macos_services.h"
#endif

namespace {

// The local files and folders a drag carries, in its order; none when it
// carries anything else (text, remote URLs), which the zone then refuses.
// Bookmarks are made only for a drop: it is the drop that grants access.
QList<DroppedItem> itemsOf(const QMimeData* data, bool dropped)
{
    QList<DroppedItem> items;
    if (!data || !data->hasUrls())
        return items;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const bool folder = QFileInfo(path).isDir();
#ifdef Q_OS_MACOS
        // The sandbox lets us read a dropped file later only through a
        // bookmark made now, while the drop still grants access.
        const bool bookmarked = dropped && !folder;
        items.append(DroppedItem{path, folder, bookmarked ? bookmarkFor(path) : std::nullopt});
#else
        // Drops carry no security-scoped bookmark outside macOS.
        Q_UNUSED(dropped)
        items.append(DroppedItem{path, folder, std::nullopt});
#endif
    }
    return items;
}

} // namespace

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
        if (!_enabled || itemsOf(enter->mimeData(), false).isEmpty()) {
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
        // The report may start a batch that turns this target off; copy the
        // items first so nothing here is used after the call.
        const QList<DroppedItem> items = itemsOf(drop->mimeData(), true);
        if (_handlers.dropped)
            _handlers.dropped(items);
        return true;
    }
    default:
        return false;
    }
}

void registerFileDropTarget(PlatformServices& services)
{
    services.dropTarget = [](QWidget* zone, DropHandlers handlers) -> std::unique_ptr<DropTarget> {
        return std::make_unique<FileDropTarget>(zone, std::move(handlers));
    };
}
