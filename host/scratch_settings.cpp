#include "scratch_settings.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Made on first use only, so a run that never opens a dialog leaves not
// even an empty folder behind.
QTemporaryDir& scratchFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + u"/zelvora-pro-envio-XXXXXX"_s);
    return folder;
}

bool scratchMade = false;

} // namespace

void useScratchSettings()
{
    static const bool pointed = [] {
        QTemporaryDir& folder = scratchFolder();
        scratchMade = true;
        // Without a folder of our own, a path under which nothing can be
        // made: the writes then fail quietly instead of reaching the home.
        // (On macOS the native format is the preferences system, which has
        // no path; there the sandbox keeps it inside our own container.)
        const QString path = folder.isValid() ? folder.path() : u"/dev/null"_s;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
        return true;
    }();
    Q_UNUSED(pointed);
}

void removeScratchSettings()
{
    if (scratchMade && scratchFolder().isValid())
        scratchFolder().remove();
}
