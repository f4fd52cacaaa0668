/*
 * Turns a drop into one ordered list of files in two stages: the looked-up items reach _itemsIn,
 * which starts a walk if any is a folder, and _walked merges both results for _report. A report or
 * a cancel sets _done, after which late answers do nothing. The time limit covers the look-up
 * only, not the walk.
 */
#include "drop_gathering.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString onlyTheFirst = u"Só os primeiros 10.000 arquivos das pastas foram incluídos."_s;

} // namespace

DropGathering::DropGathering(DroppedItems items, FolderWalk::Accepts accepts, Events events,
                             int lookUpLimitMs)
    : _accepts(std::move(accepts)), _events(std::move(events))
{
    _lookUpLimit.setSingleShot(true);
    _lookUpLimit.setInterval(lookUpLimitMs > 0 ? lookUpLimitMs : DropGathering::lookUpLimitMs);
    QObject::connect(&_lookUpLimit, &QTimer::timeout, &_lookUpLimit, [this] {
        // The look-up is not stopped here; _done makes its late answer count for nothing.
        _report({{}, std::nullopt, true});
    });
    QObject::connect(&_lookUp, &QFutureWatcherBase::finished, &_lookUp, [this] {
        // A look-up that failed on the pool gives no items: the drop then
        // stands for nothing.
        _itemsIn(_lookUp.future().resultCount() > 0 ? _lookUp.result() : QList<DroppedItem>{});
    });
    QObject::connect(&_walk, &QFutureWatcherBase::finished, &_walk, [this] {
        _walked(_items, _walk.future().resultCount() > 0 ? _walk.result() : FolderWalk::Result{});
    });
    _lookUpLimit.start();
    _lookUp.setFuture(std::move(items));
}

DropGathering::~DropGathering()
{
    cancel();
}

void DropGathering::cancel()
{
    _done = true;
    _cancelled->store(true);
    _lookUpLimit.stop();
}

void DropGathering::_itemsIn(const QList<DroppedItem>& items)
{
    if (_done)
        return;
    _lookUpLimit.stop();
    // Kept in the drop's order, because _walked matches the walk's counts to the folders by
    // position.
    QList<QByteArray> folders;
    for (const DroppedItem& item : items) {
        if (item.isFolder)
            folders.append(item.nativePath.isEmpty() ? QFile::encodeName(item.path)
                                                     : item.nativePath);
    }
    if (folders.isEmpty()) {
        _walked(items, {});
        return;
    }
    _items = items;
    if (_events.walking)
        _events.walking();
    _walk.setFuture(FolderWalk::start(folders, _accepts, _cancelled));
}

void DropGathering::_walked(const QList<DroppedItem>& items, const FolderWalk::Result& walk)
{
    if (_done)
        return;
    Gathered gathered;
    // The walk's files form one flat list, cut up by perFolder. With counts 2 and 3, the first
    // folder takes files 0 and 1 and the second files 2 to 4, each at its folder's place in the
    // drop.
    qsizetype folder = 0;
    qsizetype next = 0;
    for (const DroppedItem& item : items) {
        if (!item.isFolder) {
            gathered.files.append(FileToSend{item.path, item.bookmark, item.nativePath});
            continue;
        }
        // A folder without a count reads as 0, so a walk that gave no result adds no files.
        const qsizetype count = walk.perFolder.value(folder++);
        gathered.files.append(walk.files.mid(next, count));
        next += count;
    }
    if (walk.truncated)
        gathered.notice = onlyTheFirst;
    _report(std::move(gathered));
}

void DropGathering::_report(Gathered gathered)
{
    if (_done)
        return;
    _done = true;
    _lookUpLimit.stop();
    // The report may end this gathering: nothing of it is used after.
    if (_events.gathered)
        _events.gathered(std::move(gathered));
}
