#include "folder_walk.h"

#include "blocking_pool.h"
#include "natural_order.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// One entry of a folder worth looking at: its name as the system's bytes and
// as it is shown.
struct Entry {
    QByteArray native;
    QString shown;
};

// The entries of the folder open on `fd`, hidden ones left out, in natural
// order; `fd` stays open for what is opened inside. A folder that cannot be
// read has no entries.
std::vector<Entry> entriesOf(int fd)
{
    std::vector<Entry> entries;
    DIR* folder = ::fdopendir(::dup(fd));
    if (!folder)
        return entries;
    while (const dirent* entry = ::readdir(folder)) {
        // "." and ".." begin with a dot too.
        if (entry->d_name[0] == '.')
            continue;
        QByteArray native(entry->d_name);
        QString shown = QString::fromUtf8(native);
        entries.push_back(Entry{std::move(native), std::move(shown)});
    }
    ::closedir(folder);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return naturalLess(a.shown, b.shown); });
    return entries;
}

// A folder being walked: its descriptor, its sorted entries, the next one to
// look at, and the prefixes that name what it holds.
struct Level {
    int fd;
    std::vector<Entry> entries;
    std::size_t next = 0;
    QByteArray nativePrefix; // "/music/Álbum/CD2/"
    QString shownPrefix;     // "Álbum/CD2/"
};

enum class Kind { Folder, File, Other };

// What `name` in the folder open on `fd` is. A symbolic link counts as what
// it points at when that is a regular file, and as nothing otherwise: links
// to folders are not followed.
Kind kindOf(int fd, const QByteArray& name)
{
    struct stat info {};
    if (::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::Other;
    if (S_ISDIR(info.st_mode))
        return Kind::Folder;
    if (S_ISREG(info.st_mode))
        return Kind::File;
    if (S_ISLNK(info.st_mode) && ::fstatat(fd, name.constData(), &info, 0) == 0 &&
        S_ISREG(info.st_mode))
        return Kind::File;
    return Kind::Other;
}

QString lastPart(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

FileToSend fileAt(const QByteArray& native, const QString& shownName)
{
    const QString path = QString::fromUtf8(native);
    // Opened by its bytes when they do not survive the trip through text.
    const QByteArray exact = path.toUtf8() == native ? QByteArray() : native;
    return FileToSend{path, std::nullopt, exact, shownName};
}

// Walks one dropped folder, adding to `result`. False once the walk is to
// stop: the bound is passed or the walk was cancelled.
bool walkOne(const QByteArray& folder, const FolderWalk::Accepts& accepts,
             const std::atomic_bool& cancelled, FolderWalk::Result& result)
{
    // The dropped folder itself may be a link: the user chose it.
    const int top = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        return true;
    QByteArray nativePrefix = folder;
    while (nativePrefix.size() > 1 && nativePrefix.endsWith('/'))
        nativePrefix.chop(1);
    std::vector<Level> levels;
    levels.push_back(Level{top, entriesOf(top), 0, nativePrefix + '/',
                           lastPart(QString::fromUtf8(folder)) + u'/'});
    bool goOn = true;
    while (!levels.empty() && goOn) {
        Level& level = levels.back();
        if (cancelled.load() || level.next == level.entries.size()) {
            ::close(level.fd);
            levels.pop_back();
            goOn = !cancelled.load();
            continue;
        }
        const Entry& entry = level.entries.at(level.next++);
        switch (kindOf(level.fd, entry.native)) {
        case Kind::Folder: {
            if (int(levels.size()) >= FolderWalk::maxDepth)
                break;
            const int fd = ::openat(level.fd, entry.native.constData(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                break;
            // Built before the push, which may move `level`.
            Level inner{fd, entriesOf(fd), 0, level.nativePrefix + entry.native + '/',
                        level.shownPrefix + entry.shown + u'/'};
            levels.push_back(std::move(inner));
            break;
        }
        case Kind::File:
            if (!accepts || accepts(entry.shown)) {
                if (result.files.size() == FolderWalk::maxFiles) {
                    result.truncated = true;
                    goOn = false;
                    break;
                }
                result.files.append(
                    fileAt(level.nativePrefix + entry.native, level.shownPrefix + entry.shown));
            }
            break;
        case Kind::Other:
            break;
        }
    }
    for (const Level& level : levels)
        ::close(level.fd);
    return goOn;
}

} // namespace

FolderWalk::Result FolderWalk::walk(const QList<QByteArray>& folders, const Accepts& accepts,
                                    const std::atomic_bool& cancelled)
{
    Result result;
    bool goOn = true;
    for (const QByteArray& folder : folders) {
        const qsizetype before = result.files.size();
        if (goOn)
            goOn = walkOne(folder, accepts, cancelled, result);
        result.perFolder.append(result.files.size() - before);
    }
    return result;
}

QFuture<FolderWalk::Result> FolderWalk::start(QList<QByteArray> folders, Accepts accepts,
                                              std::shared_ptr<const std::atomic_bool> cancelled)
{
    return QtConcurrent::run(
        &blockingPool(),
        [folders = std::move(folders), accepts = std::move(accepts),
         cancelled = std::move(cancelled)] { return walk(folders, accepts, *cancelled); });
}
