#pragma once

#include "batch_notice.h"
#include "sleep_inhibitor.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// The platform services that the app uses but does not implement: the host
// makes the real ones at start-up and hands them to the screen where it is
// made; tests pass fakes where a real one cannot run (no display to click a
// native panel, no DNS-SD daemon).

// Announces one service by DNS-SD. Each operation completes when the
// platform has done its part, or throws.
class Broadcaster {
public:
    virtual ~Broadcaster() = default;
    virtual QCoro::Task<> initialise() = 0;
    virtual QCoro::Task<> start() = 0;
    virtual QCoro::Task<> stop() = 0;

    // Runs, on a later turn of the event loop, when the network already
    // holds a service under this instance name, whether the platform says
    // so at start or at any time after. The announcement is then withdrawn
    // and the broadcaster announces nothing more. Set it before start.
    void onNameConflict(std::function<void()> handler) { _nameConflict = std::move(handler); }

protected:
    bool nameConflictWatched() const { return bool(_nameConflict); }
    void reportNameConflict() const
    {
        if (_nameConflict)
            _nameConflict();
    }

private:
    std::function<void()> _nameConflict;
};

using BroadcasterFactory = std::function<std::unique_ptr<Broadcaster>(
    const QString& instanceName, const QString& serviceType, quint16 port)>;

// One filter group of the file-open panel: a label and extensions without dots.
struct FileFilter {
    QString label;
    QStringList extensions;
};

// The file-open panel. Both forms keep the event loop running while the
// panel shows; a failure of the panel is thrown.
class FileOpenPanel {
public:
    virtual ~FileOpenPanel() = default;
    // Single choice: the chosen path, or none.
    virtual QCoro::Task<std::optional<QString>> pickOne(const FileFilter& filter) = 0;
    // Multiple choice: the chosen paths, possibly none.
    virtual QCoro::Task<QStringList> pickMany(const FileFilter& filter) = 0;
};

// One item of a drop: a file (with an optional security-scoped bookmark) or a folder.
struct DroppedItem {
    // As it is shown, with U+FFFD for the bytes of a name that is not UTF-8.
    QString path;
    bool isFolder = false;
    std::optional<QByteArray> bookmark;
    // The path as the system's bytes, when they are not plain UTF-8 text.
    QByteArray nativePath = {};
};

// A drop's items, in the drop's order, once the pool has told its folders
// from its files: a volume that stalls may hold them back for as long as it
// likes, or for ever.
using DroppedItems = QFuture<QList<DroppedItem>>;

// The events a drop target reports while it is enabled. A drop is reported
// the moment it is made, with its items to come, so that it is taken to the
// destination of that moment, whatever happens while they are looked up.
struct DropHandlers {
    std::function<void()> entered;
    std::function<void()> exited;
    std::function<void(DroppedItems)> dropped;
};

// A file drop target on one widget. While disabled it reports nothing, and
// when it becomes disabled under a hovering drag it reports the drag as left.
class DropTarget {
public:
    virtual ~DropTarget() = default;
    virtual void setEnabled(bool enabled) = 0;
};

using DropTargetFactory =
    std::function<std::unique_ptr<DropTarget>(QWidget* zone, DropHandlers handlers)>;

// Security-scoped bookmark access around each dropped file (a no-op where
// the platform has no such thing).
class BookmarkAccess {
public:
    virtual ~BookmarkAccess() = default;
    // True when access was granted.
    virtual QCoro::Task<bool> startAccess(const QByteArray& bookmark) = 0;
    virtual QCoro::Task<> stopAccess(const QByteArray& bookmark) = 0;
};

// What the host registers at start-up, in the order broadcaster, drop
// target, file-open panel, then the sleep inhibitor and the batch notice,
// and hands once to the app's entry, which gives each part of the screen
// what it uses. The last two are optional: a batch runs the same without.
struct PlatformServices {
    BroadcasterFactory broadcaster;
    DropTargetFactory dropTarget;
    // The native half of the panel; the app's entry makes the one panel of
    // the run from it.
    std::function<std::shared_ptr<FileOpenPanel>()> nativeFilePanel;
    std::shared_ptr<BookmarkAccess> bookmarks;
    std::shared_ptr<SleepInhibitor> sleepInhibitor;
    std::shared_ptr<BatchNotice> batchNotice;
};
