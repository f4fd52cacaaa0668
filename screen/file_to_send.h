#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A file picked or dropped. Its length is queried and its contents opened
// only when its turn in the batch comes.
struct FileToSend {
    // The path as it is shown: the system's bytes read as UTF-8, with U+FFFD
    // for each byte that is not.
    QString path;
    // A dropped file's security-scoped bookmark, when the platform gave one.
    std::optional<QByteArray> bookmark;
    // The path as the system gave it, which is what is opened; empty when
    // `path` says it all.
    QByteArray nativePath = {};
    // For a file found inside a dropped folder: its path from that folder's
    // parent, "/" between the parts ("Álbum/CD2/01 Faixa.mp3"), so that its
    // result line tells it from a file of the same name elsewhere. Empty for
    // a file picked or dropped by itself.
    QString relativeName = {};

    // The text after the last "/", or the whole path when it has none: what
    // the phone is told the file is called.
    QString baseName() const;
    // What the file's result line calls it: its relative name when it has
    // one, otherwise its base name.
    QString lineName() const;
    // The bytes to open: the system's own, never a round trip through text,
    // which would lose a name that is not UTF-8.
    QByteArray pathToOpen() const;
};
