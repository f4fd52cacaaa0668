#pragma once

#include <QFileIconProvider>
#include <QHash>
#include <QMutex>

// The file dialog's type column in Brazilian Portuguese ("Pasta",
// "Áudio MP3"), whatever the system's locale and the application's default
// locale, which stays English for everything else. Qt names a folder in
// English, untranslated by its catalogue, and a file by its MIME type's
// comment in the default locale's language; the Portuguese comment is read
// from the shared MIME database's own file for the type.
//
// The dialog's model asks on its own thread, so what has been read is kept
// under a lock.
class PortugueseFileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override;

    // The Portuguese comment of the MIME type `name` ("audio/mpeg"), or
    // empty when the database has none.
    static QString comment(const QString& name);

private:
    mutable QMutex _lock;
    mutable QHash<QString, QString> _comments;
};
