#pragma once

#include "platform_services.h"

#include <QByteArray>
#include <QList>

class QMimeData;

// The two halves of reading a drop. What a drag carries is read off its
// URLs alone, so that a drag over the window never touches the file system:
// a path on a stalled volume would freeze the window for as long as the
// volume stalls. Which path is a folder (and, on macOS, each file's
// bookmark) is learnt only after the drop, on a pool thread.
class DroppedPaths {
public:
    // The local files and folders a drag carries, in its order, as the
    // system's bytes; none when it carries anything else (text, remote
    // URLs). A file manager percent-encodes a name's bytes in its URL,
    // whether or not they are UTF-8, and they are kept as they are.
    static QList<QByteArray> of(const QMimeData* data);

    // Each path as a file or a folder, in the same order. It asks the file
    // system about every path and may block as long as a volume does: never
    // call it on the UI thread. A path that cannot be read counts as a
    // file, whose upload then fails with its own result line.
    static QList<DroppedItem> resolve(const QList<QByteArray>& paths);
};
