#include "dropped_paths.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#ifdef Q_OS_MACOS
#include "macos/macos_services.h"
#endif

QStringList DroppedPaths::of(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

QList<DroppedItem> DroppedPaths::resolve(const QStringList& paths)
{
    QList<DroppedItem> items;
    items.reserve(paths.size());
    for (const QString& path : paths) {
        const bool folder = QFileInfo(path).isDir();
#ifdef Q_OS_MACOS
        // The sandbox lets us read a dropped file later only through a
        // bookmark; the drop's grant still covers the path this soon after.
        items.append(DroppedItem{path, folder, folder ? std::nullopt : bookmarkFor(path)});
#else
        // Drops carry no security-scoped bookmark outside macOS.
        items.append(DroppedItem{path, folder, std::nullopt});
#endif
    }
    return items;
}
