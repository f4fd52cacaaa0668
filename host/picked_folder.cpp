#include "picked_folder.h"

#include <QFileInfo>

void PickedFolder::remember(const QStringList& pickedFiles)
{
    if (pickedFiles.isEmpty())
        return;
    // The dialog hands out absolute paths of files in the one folder it
    // shows; the folder is read off the text, with no look at the disk.
    _path = QFileInfo(pickedFiles.first()).absolutePath();
}
