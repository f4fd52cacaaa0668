#pragma once

#include "file_to_send.h"
#include "folder_walk.h"
#include "platform_services.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// What one drop stands for, gathered off the UI thread: its items as the
// pool looks them up, then the files inside its folders as the pool walks
// them. The drop's own files keep their place among the folders' files.
// It reports once, on the UI thread, unless cancelled first; nothing it
// waits for can hold the window, a cancel or the application's end.
class DropGathering {
public:
    // A look-up that has not ended by then is given up: a drop must not
    // start a batch long after the user made it.
    static constexpr int lookUpLimitMs = 10000;

    struct Gathered {
        QList<FileToSend> files;
        // A line to lead the batch's lines with.
        std::optional<QString> notice;
        // The look-up did not end in time.
        bool timedOut = false;
    };

    struct Events {
        // The items are in and folders are being walked.
        std::function<void()> walking;
        std::function<void(Gathered)> gathered;
    };

    // `accepts` says which files inside folders are taken; it is called on
    // the walking thread. `lookUpLimitMs` below 1 takes the default.
    DropGathering(DroppedItems items, FolderWalk::Accepts accepts, Events events,
                  int lookUpLimitMs = 0);
    DropGathering(const DropGathering&) = delete;
    DropGathering& operator=(const DropGathering&) = delete;
    ~DropGathering();

    // Nothing more is reported; a walk in flight stops at its next entry.
    void cancel();

private:
    void _itemsIn(const QList<DroppedItem>& items);
    void _walked(const QList<DroppedItem>& items, const FolderWalk::Result& walk);
    void _report(Gathered gathered);

    FolderWalk::Accepts _accepts;
    Events _events;
    std::shared_ptr<std::atomic_bool> _cancelled = std::make_shared<std::atomic_bool>(false);
    bool _done = false;
    QTimer _lookUpLimit;
    // The look-up's and the walk's answers come through watchers that end
    // with this gathering, so a late answer never reaches one that is gone.
    // (A continuation with a context would: Qt 6.4 runs it, or asserts, once
    // its context has gone.)
    QList<DroppedItem> _items;
    QFutureWatcher<QList<DroppedItem>> _lookUp;
    QFutureWatcher<FolderWalk::Result> _walk;
};
