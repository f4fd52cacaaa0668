#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A file picked or dropped. Its length is queried and its contents opened
// only when its turn in the batch comes.
struct FileToSend {
    QString path;
    // A dropped file's security-scoped bookmark, when the platform gave one.
    std::optional<QByteArray> bookmark;

    // The text after the last "/", or the whole path when it has none.
    QString baseName() const;
};
