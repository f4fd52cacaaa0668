/*
 * Names a file's type for display: a folder gets a fixed word, a file the comment found under its
 * MIME name, kept in a cache so that later files of that type need no disk read.
 */
#include "portuguese_file_types.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

QString PortugueseFileTypes::comment(const QString& name)
{
    // update-mime-database writes one file per type, <media>/<subtype>.xml,
    // with a comment in each language it knows.
    const QStringList files = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                        u"mime/"_s + name + u".xml"_s);
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        // Malformed XML also ends this loop, since atEnd turns true on an error; the next file is
        // then tried.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"comment"_s &&
                xml.attributes().value(u"xml:lang"_s) == u"pt_BR"_s)
                return xml.readElementText();
        }
    }
    return {};
}

QString PortugueseFileTypes::type(const QFileInfo& info) const
{
    if (info.isDir())
        return u"Pasta"_s;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    {
        QMutexLocker locker(&_lock);
        if (const auto found = _comments.constFind(mime.name()); found != _comments.constEnd())
            return *found;
    }
    // Read with the lock released, so a slow disk does not block other callers. Two threads may
    // read the same type; both then store their result under one key.
    QString text = comment(mime.name());
    // A type without a Portuguese comment keeps Qt's own name.
    if (text.isEmpty())
        text = QFileIconProvider::type(info);
    QMutexLocker locker(&_lock);
    // The fallback name is stored too, so a type without a comment is not searched for again.
    _comments.insert(mime.name(), text);
    return text;
}
