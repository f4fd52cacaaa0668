/*
 * Works out a file's names and opening bytes from its stored paths, falling back when one is
 * empty.
 */
#include "file_to_send.h"

#include <QFile>

QString FileToSend::baseName() const
{
    const auto slash = path.lastIndexOf(u'/');
    // A path ending in "/" gives an empty name.
    return slash < 0 ? path : path.mid(slash + 1);
}

QString FileToSend::lineName() const
{
    return relativeName.isEmpty() ? baseName() : relativeName;
}

QByteArray FileToSend::pathToOpen() const
{
    return nativePath.isEmpty() ? QFile::encodeName(path) : nativePath;
}
