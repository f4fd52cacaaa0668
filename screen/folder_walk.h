#pragma once

#include "file_to_send.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// The files that dropped folders stand for: the regular files inside them at
// any depth, in the order a person reads a folder (each folder's entries in
// natural order, a subfolder's files where the subfolder stands), each named
// by its path from the dropped folder's parent ("Álbum/CD2/01 Faixa.mp3").
//
// What it leaves out, without a word: names that begin with "." (hidden
// files and folders, and what they hold), symbolic links to folders (so a
// link loop ends), special files, files that `accepts` refuses, and every
// accepted file past `maxFiles`.
class FolderWalk {
public:
    // A drop's folders give at most this many files, so that a drop of a
    // whole disk ends in a batch someone can wait for.
    static constexpr qsizetype maxFiles = 10000;
    // Folders nested deeper than this are not entered: one open descriptor
    // is held per level.
    static constexpr int maxDepth = 64;

    using Accepts = std::function<bool(const QString& baseName)>;

    struct Result {
        QList<FileToSend> files;
        // How many of `files` each folder gave, in the folders' order, so
        // that they can take their folder's place among a drop's items.
        QList<qsizetype> perFolder;
        // More accepted files were found than `maxFiles`.
        bool truncated = false;
    };

    // Walks `folders` (the system's bytes of each dropped folder, in the
    // drop's order) one after another. It reads the file system and may
    // block as long as a volume does: never call it on the UI thread. It
    // stops early, with what it has, once `cancelled` is set. `accepts` is
    // called on the walking thread.
    static Result walk(const QList<QByteArray>& folders, const Accepts& accepts,
                       const std::atomic_bool& cancelled);

    // The same on the pool for calls that may hang. The UI thread never waits
    // for it: whoever asked drops the result if it no longer wants it.
    static QFuture<Result> start(QList<QByteArray> folders, Accepts accepts,
                                 std::shared_ptr<const std::atomic_bool> cancelled);
};
