#include "dropped_paths.h"

#include <QMimeData>
#include <QUrl>
#include <sys/stat.h>

#ifdef Q_OS_MACOS
#include "macos/macos_services.h"
#endif

QList<QByteArray> DroppedPaths::of(const QMimeData* data)
{
    QList<QByteArray> paths;
    if (!data || !data->hasUrls())
        return paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        // toLocalFile() would read the bytes as UTF-8 and lose those that
        // are not; the encoded path still holds every byte.
        if (url.isLocalFile())
            paths.append(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    }
    return paths;
}

QList<DroppedItem> DroppedPaths::resolve(const QList<QByteArray>& paths)
{
    QList<DroppedItem> items;
    items.reserve(paths.size());
    for (const QByteArray& native : paths) {
        struct stat info {};
        const bool folder = ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        // Shown with U+FFFD for a byte that is not UTF-8; opened by its bytes.
        const QString path = QString::fromUtf8(native);
        const QByteArray exact = path.toUtf8() == native ? QByteArray() : native;
#ifdef Q_OS_MACOS
        // The sandbox lets us read a dropped file later only through a
        // bookmark; the drop's grant still covers the path this soon after.
        items.append(DroppedItem{path, folder, folder ? std::nullopt : bookmarkFor(path), exact});
#else
        // Drops carry no security-scoped bookmark outside macOS.
        items.append(DroppedItem{path, folder, std::nullopt, exact});
#endif
    }
    return items;
}
