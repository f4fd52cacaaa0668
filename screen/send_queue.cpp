#include "send_queue.h"

#include "batch_summary.h"
#include "destination.h"
#include "detached.h"
#include "failures.h"
#include "file_chunk_source.h"
#include "log_categories.h"
#include "send_page_state.h"
#include "transfer_host.h"
#include "upload_cancellation.h"
#include "upload_outcome.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString pickerLabel = u"Arquivos do Zelvora Pro"_s;
const QString pickerFailed = u"Não foi possível abrir o seletor de arquivos."_s;
const QString onlyFolders = u"Solte arquivos no formato aceito pelo destino."_s;
const QString oneZipOnly = u"Envie um ZIP de MultiTrack por vez."_s;
const QString remainingCancelled = u"Arquivos restantes cancelados."_s;
// What the system's power settings show as the reason the computer stays awake.
const QString sleepReason = u"Enviando arquivos para o Android"_s;

// The whole-number share of `sent` in `length`, clamped to 0..100.
qint64 percentOf(qint64 sent, qint64 length)
{
    if (length <= 0)
        return 0;
    // sent × 100 stays far from overflow for any file a disk can hold.
    return std::clamp<qint64>(sent * 100 / length, 0, 100);
}

// A hold on sleep for the batch, or none: a batch runs the same when the
// platform cannot keep the computer awake.
SleepHold holdSleep()
{
    const std::shared_ptr<SleepInhibitor> inhibitor = PlatformServices::instance().sleepInhibitor;
    if (!inhibitor)
        return {};
    try {
        return inhibitor->hold(sleepReason);
    } catch (const std::exception& failure) {
        qCDebug(zelvoraHost) << "sleep stays allowed: the inhibitor failed:" << failure.what();
    } catch (...) {
        qCDebug(zelvoraHost) << "sleep stays allowed: the inhibitor failed";
    }
    return {};
}

// Hands the batch's end to whoever tells the user; telling is never worth
// failing the batch for.
void tellBatchEnded(const BatchSummary& summary)
{
    const std::shared_ptr<BatchNotice> notice = PlatformServices::instance().batchNotice;
    if (!notice || !summary.worthTelling())
        return;
    try {
        notice->batchEnded(summary);
    } catch (const std::exception& failure) {
        qCDebug(zelvoraHost) << "the batch's end was not told:" << failure.what();
    } catch (...) {
        qCDebug(zelvoraHost) << "the batch's end was not told";
    }
}

} // namespace

SendQueue::SendQueue(SendPageState& state, OpenFile openFile)
    : _state(state), _openFile(std::move(openFile))
{
}

std::shared_ptr<ChunkSource> SendQueue::_open(const QString& path) const
{
    return _openFile ? _openFile(path) : FileChunkSource::open(path);
}

QCoro::Task<> SendQueue::_selectFiles()
{
    SendPageState& s = _state;
    auto destination = s._host ? s._host->destination() : nullptr;
    if (!destination || s._cancellation || s._picking)
        co_return;
    auto self = s.shared_from_this();
    s.setState([&s] { s._picking = true; });

    // A programming error is kept aside so that _picking is still cleared
    // before it passes on.
    std::exception_ptr programmingError;
    bool panelFailed = false;
    try {
        FileFilter filter{pickerLabel, {}};
        for (const QString& extension : destination->extensions)
            filter.extensions.append(extension.mid(1));
        std::shared_ptr<FileOpenPanel> panel = PlatformServices::instance().filePanel;
        if (!panel)
            throw IoError(u"No file-open panel is installed."_s);
        QList<FileToSend> files;
        if (destination->singleZip()) {
            if (std::optional<QString> chosen = co_await panel->pickOne(filter))
                files.append(FileToSend{*chosen, std::nullopt});
        } else {
            for (const QString& path : co_await panel->pickMany(filter))
                files.append(FileToSend{path, std::nullopt});
        }
        if (s.alive() && !files.isEmpty())
            co_await _sendFiles(destination, std::move(files));
    } catch (const ExpectedFailure&) {
        panelFailed = true;
    } catch (...) {
        programmingError = std::current_exception();
    }
    if (panelFailed && s.alive())
        s.setState([&s] { s._log.append(pickerFailed); });
    if (s.alive())
        s.setState([&s] { s._picking = false; });
    if (programmingError)
        std::rethrow_exception(programmingError);
}

void SendQueue::_dropFiles(const QList<DroppedItem>& items)
{
    SendPageState& s = _state;
    s.setState([&s] { s._dragging = false; });
    auto destination = s._host ? s._host->destination() : nullptr;
    if (!destination || s._cancellation || s._picking)
        return;
    QList<FileToSend> files;
    for (const DroppedItem& item : items) {
        if (!item.isFolder)
            files.append(FileToSend{item.path, item.bookmark});
    }
    if (files.isEmpty()) {
        s.setState([&s] { s._log.append(onlyFolders); });
        return;
    }
    // Nobody waits for a batch from a drop: a programming error in it reaches
    // the application-wide handler.
    launchDetached(_sendFiles(std::move(destination), std::move(files)));
}

QCoro::Task<> SendQueue::_sendFiles(std::shared_ptr<const Destination> destination,
                                    QList<FileToSend> files)
{
    SendPageState& s = _state;
    // The guard and the batch start run before any wait, so that no second
    // batch can slip in between them.
    if (destination->singleZip() && files.size() != 1) {
        s.setState([&s] { s._log.append(oneZipOnly); });
        co_return;
    }
    auto self = s.shared_from_this();
    auto cancellation = std::make_shared<UploadCancellation>();
    s.setState([&] {
        s._cancellation = cancellation;
        s._cancelRemaining = false;
        s._totalFiles = files.size();
        s._currentIndex = 1;
        s._currentFile = files.first().baseName();
        s._percent = 0;
        s._log.clear();
    });
    s._sleepHold = holdSleep();

    BatchSummary summary;
    summary.library = destination->name;
    qsizetype attempted = 0;
    std::exception_ptr programmingError;
    try {
        for (qsizetype i = 0; i < files.size() && s.alive(); ++i) {
            if (cancellation->cancelled || s._cancelRemaining)
                break;
            if (destination != s._host->destination()) {
                s.setState([&s] { s._log.append(destinationChangedMessage()); });
                break;
            }
            const FileToSend& file = files.at(i);
            const QString name = file.baseName();
            s.setState([&] {
                s._currentFile = name;
                s._currentIndex = i + 1;
                s._percent = 0;
                s._stopFigures();
            });
            ++attempted;

            const std::shared_ptr<BookmarkAccess> bookmarks =
                PlatformServices::instance().bookmarks;
            bool accessOpen = false;
            bool delivered = false;
            std::optional<UploadOutcome> outcome;
            try {
                if (file.bookmark) {
                    if (!bookmarks)
                        throw IoError(u"No bookmark access is registered."_s);
                    accessOpen = co_await bookmarks->startAccess(*file.bookmark);
                }
                const qint64 length = co_await FileChunkSource::length(file.path);
                std::shared_ptr<ChunkSource> chunks = _open(file.path);
                if (s.alive())
                    s._startFigures(length);
                // Runs inside send, between chunks, while this batch holds
                // the state; it redraws when the whole percentage moves and,
                // a few times a second at most, for the figures.
                auto progress = [&s, cancellation, length](qint64 sent) {
                    if (!s.alive() || cancellation->cancelled)
                        return;
                    const qint64 percent = percentOf(sent, length);
                    s._reportFigures(sent);
                    if (percent != s._percent)
                        s.setState([&s, percent] {
                            s._percent = percent;
                            // At 100 % the waiting line takes the figures' place.
                            if (percent >= 100)
                                s._stopFigures();
                        });
                };
                // The call is made apart from the wait: GCC 12 mishandles
                // the temporaries of a coroutine call inside co_await.
                QCoro::Task<QString> sending =
                    s._host->send(destination, name, length, std::move(chunks), cancellation,
                                  std::move(progress));
                outcome = UploadOutcome::delivered(name, co_await std::move(sending));
                delivered = true;
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                outcome = UploadOutcome::of(failure, name, files.size() - i - 1);
                if (!outcome)
                    programmingError = failure;
            }
            s._stopFigures();
            if (outcome && !outcome->cause.isEmpty())
                qCDebug(zelvoraUpload).noquote() << name << "failed:" << outcome->cause;
            if (delivered)
                ++summary.sent;
            else if (outcome && outcome->failed)
                ++summary.failed;
            else if (outcome)
                ++summary.notSent;
            // Two lines (a failed connection with files left) go in one
            // state change.
            if (outcome && s.alive())
                s.setState([&] { s._log.append(outcome->lines); });
            // Access is stopped on every path, also after the screen has
            // gone and after a programming error.
            if (accessOpen && file.bookmark) {
                try {
                    co_await bookmarks->stopAccess(*file.bookmark);
                } catch (const ExpectedFailure&) {
                    // The file's outcome is already told; a failed stop has
                    // nothing to add to it.
                }
            }
            if (!outcome || outcome->stopsBatch)
                break;
        }
        if (!programmingError && s.alive() && s._cancelRemaining)
            s.setState([&s] { s._log.append(remainingCancelled); });
    } catch (...) {
        programmingError = std::current_exception();
    }
    // The computer may sleep again the moment the last line is in, on every
    // path out of the batch.
    s._sleepHold.release();
    s._stopFigures();
    summary.notSent += files.size() - attempted;
    summary.cancelled = cancellation->cancelled || s._cancelRemaining;
    if (s.alive()) {
        s.setState([&s] { s._cancellation = nullptr; });
        if (!programmingError)
            tellBatchEnded(summary);
    }
    if (programmingError)
        std::rethrow_exception(programmingError);
}

void SendQueue::_cancelUpload()
{
    SendPageState& s = _state;
    s.setState([&s] {
        if (s._percent == 100)
            s._cancelRemaining = true;
        else if (s._cancellation)
            s._cancellation->cancel();
    });
}
