#pragma once

#include <QString>
#include <QStringList>

// The folder that the file dialog opens in after a pick: the one that held
// the files picked last, so that a second batch from the same folder is one
// click away. Kept in memory for the run only; nothing reaches the disk, and
// asking never touches the file system.
class PickedFolder {
public:
    // The folder of the last pick's files, or empty before the first pick.
    QString path() const { return _path; }

    // Takes note of a pick. An empty one (the dialog closed without a
    // choice) leaves the folder as it was.
    void remember(const QStringList& pickedFiles);

private:
    QString _path;
};
