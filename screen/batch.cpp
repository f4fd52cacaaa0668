#include "batch.h"

#include "batch_notice.h"
#include "batch_summary.h"
#include "destination.h"
#include "detached.h"
#include "failures.h"
#include "file_chunk_source.h"
#include "log_categories.h"
#include "sleep_inhibitor.h"
#include "upload_cancellation.h"
#include "upload_link.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString oneZipOnly = u"Envie um ZIP de MultiTrack por vez."_s;
const QString remainingCancelled = u"Arquivos restantes cancelados."_s;
// What the system's power settings show as the reason the computer stays awake.
const QString sleepReason = u"Enviando arquivos para o Android"_s;

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The whole-number share of `sent` in `length`, clamped to 0..100.
qint64 percentOf(qint64 sent, qint64 length)
{
    if (length <= 0)
        return 0;
    // sent × 100 stays far from overflow for any file a disk can hold.
    return std::clamp<qint64>(sent * 100 / length, 0, 100);
}

} // namespace

std::shared_ptr<Batch> Batch::create(std::shared_ptr<UploadLink> link, Services services,
                                     std::function<void()> onChanged)
{
    return std::shared_ptr<Batch>(
        new Batch(std::move(link), std::move(services), std::move(onChanged)));
}

Batch::Batch(std::shared_ptr<UploadLink> link, Services services, std::function<void()> onChanged)
    : _link(std::move(link)), _services(std::move(services)), _onChanged(std::move(onChanged)),
      _clock(_services.clock ? _services.clock : TransferFigures::Clock(steadyMs)),
      _figures(_clock), _batchFigures(_clock)
{
    _figuresTick.setInterval(figuresTickMs);
    QObject::connect(&_figuresTick, &QTimer::timeout, &_figuresTick, [this] {
        if (_alive && _onChanged)
            _onChanged();
    });
}

BatchSnapshot Batch::snapshot() const
{
    BatchSnapshot shot;
    shot.running = running();
    shot.cancelled = _cancellation && _cancellation->cancelled;
    shot.cancelRemaining = _cancelRemaining;
    shot.currentFile = _currentFile;
    shot.currentIndex = _currentIndex;
    shot.totalFiles = _totalFiles;
    shot.percent = _percent;
    if (_figuresLive)
        shot.figures = _figures.text();
    shot.log = _log;
    shot.logSent = _logSent;
    for (const FileToSend& file : _notSent)
        shot.notSent.append(file.baseName());
    if (running() && _allOutAtMs)
        shot.waitedMs = std::max<qint64>(0, _clock() - *_allOutAtMs);
    shot.batchBytesTotal = _batchBytesTotal;
    shot.batchBytesDone = std::min(_bytesOfFilesDone + _sentOfCurrent, _batchBytesTotal);
    if (_batchBytesTotal > 0)
        shot.batchSecondsLeft = _batchFigures.secondsLeft();
    return shot;
}

void Batch::_change(const std::function<void()>& change)
{
    if (!_alive)
        return;
    change();
    if (_onChanged)
        _onChanged();
}

std::shared_ptr<ChunkSource> Batch::_open(const FileToSend& file) const
{
    if (_services.openFile) {
        if (std::shared_ptr<ChunkSource> scripted = _services.openFile(file.path))
            return scripted;
    }
    return FileChunkSource::openNative(file.pathToOpen());
}

// A batch runs the same when the platform cannot keep the computer awake.
SleepHold Batch::_holdSleep() const
{
    if (!_services.sleepInhibitor)
        return {};
    try {
        return _services.sleepInhibitor->hold(sleepReason);
    } catch (const ExpectedFailure& failure) {
        qCDebug(zelvoraHost) << "sleep stays allowed: the inhibitor failed:" << failure.what();
    }
    return {};
}

// Telling the user of the end is never worth failing the batch for.
void Batch::_tellEnded(const BatchSummary& summary) const
{
    if (!_services.batchNotice || !summary.worthTelling())
        return;
    try {
        _services.batchNotice->batchEnded(summary);
    } catch (const ExpectedFailure& failure) {
        qCDebug(zelvoraHost) << "the batch's end was not told:" << failure.what();
    }
}

void Batch::note(const QString& line)
{
    _appendLines({line}, false);
}

// The first line of an outcome is the file's; a second one (files left
// after a failed connection) never reports a success.
void Batch::_appendLines(const QStringList& lines, bool sent)
{
    _change([&] {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            _log.append(lines.at(i));
            _logSent.append(sent && i == 0);
        }
    });
}

void Batch::cancel()
{
    if (!running())
        return;
    const BatchSnapshot now = snapshot();
    _change([this, &now] {
        if (now.stopWaitingAllowed()) {
            _stoppedWaiting = true;
            _cancellation->cancel();
        } else if (now.waitingForReply()) {
            _cancelRemaining = true;
        } else {
            _cancellation->cancel();
        }
    });
}

void Batch::dispose()
{
    _alive = false;
    if (_cancellation)
        _cancellation->cancel();
    // A computer kept awake past the screen's end would also keep its
    // screen from locking.
    _sleepHold.release();
    _stopFigures();
    _figuresTick.stop();
}

QCoro::Task<> Batch::start(std::shared_ptr<const Destination> destination, QList<FileToSend> files)
{
    return _sendFiles(std::move(destination), std::move(files));
}

QCoro::Task<> Batch::retry(std::shared_ptr<const Destination> destination)
{
    // A copy: the batch's start replaces the list it is given.
    return _sendFiles(std::move(destination), QList<FileToSend>(_notSent));
}

QCoro::Task<> Batch::_sumLengths(std::weak_ptr<Batch> batch, QList<QByteArray> paths,
                                 quint64 generation)
{
    qint64 total = 0;
    for (const QByteArray& path : paths) {
        try {
            total += co_await FileChunkSource::lengthNative(path);
        } catch (const ExpectedFailure&) {
            // A file whose length cannot be read counts as nothing; its own
            // turn will say what is wrong with it.
        }
    }
    auto self = batch.lock();
    if (!self || !self->running() || self->_generation != generation)
        co_return;
    self->_change([&] {
        self->_batchBytesTotal = total;
        self->_batchFigures.start(total);
        self->_batchFigures.report(self->_bytesOfFilesDone + self->_sentOfCurrent);
    });
}

QCoro::Task<> Batch::_sendFiles(std::shared_ptr<const Destination> destination,
                                QList<FileToSend> files)
{
    // The guard and the batch start run before any wait, so that no second
    // batch can slip in between them.
    if (!_alive || running() || files.isEmpty())
        co_return;
    if (destination->singleZip() && files.size() != 1) {
        note(oneZipOnly);
        co_return;
    }
    auto self = shared_from_this();
    auto cancellation = std::make_shared<UploadCancellation>();
    _change([&] {
        _cancellation = cancellation;
        _cancelRemaining = false;
        _totalFiles = files.size();
        _currentIndex = 1;
        _currentFile = files.first().baseName();
        _percent = 0;
        _log.clear();
        _logSent.clear();
        _notSent.clear();
        _allOutAtMs.reset();
        ++_generation;
        _batchBytesTotal = 0;
        _bytesOfFilesDone = 0;
        _sentOfCurrent = 0;
    });
    _sleepHold = _holdSleep();
    _figuresTick.start();
    if (files.size() > 1) {
        QList<QByteArray> paths;
        for (const FileToSend& file : files)
            paths.append(file.pathToOpen());
        launchDetached(_sumLengths(weak_from_this(), std::move(paths), _generation));
    }

    BatchSummary summary;
    summary.library = destination->name;
    qsizetype attempted = 0;
    QList<FileToSend> notSent;
    std::exception_ptr programmingError;
    try {
        for (qsizetype i = 0; i < files.size() && _alive; ++i) {
            if (cancellation->cancelled || _cancelRemaining)
                break;
            if (destination != _link->destination()) {
                note(destinationChangedMessage());
                break;
            }
            const FileToSend& file = files.at(i);
            _change([&] {
                _currentFile = file.baseName();
                _currentIndex = i + 1;
                _percent = 0;
                _allOutAtMs.reset();
                _stoppedWaiting = false;
            });
            ++attempted;
            const UploadOutcome outcome =
                co_await _sendFile(destination, file, files.size() - i - 1, cancellation);
            if (outcome.worthRetrying())
                notSent.append(file);
            if (outcome.sent)
                ++summary.sent;
            else if (outcome.failed)
                ++summary.failed;
            else
                ++summary.notSent;
            if (outcome.stopsBatch)
                break;
        }
        if (_cancelRemaining)
            note(remainingCancelled);
    } catch (...) {
        programmingError = std::current_exception();
    }
    // The computer may sleep again the moment the last line is in, on every
    // path out of the batch.
    _sleepHold.release();
    _stopFigures();
    _figuresTick.stop();
    summary.notSent += files.size() - attempted;
    summary.cancelled = (cancellation->cancelled && !_stoppedWaiting) || _cancelRemaining;
    notSent.append(files.mid(attempted));
    if (_alive) {
        _change([&] {
            _cancellation = nullptr;
            _notSent = std::move(notSent);
        });
        if (!programmingError)
            _tellEnded(summary);
    }
    if (programmingError)
        std::rethrow_exception(programmingError);
}

QCoro::Task<UploadOutcome> Batch::_sendFile(std::shared_ptr<const Destination> destination,
                                            FileToSend file, qsizetype remaining,
                                            std::shared_ptr<UploadCancellation> cancellation)
{
    const QString name = file.baseName();
    const std::shared_ptr<BookmarkAccess> bookmarks = _services.bookmarks;
    bool accessOpen = false;
    std::exception_ptr failure;
    QString reply;
    std::optional<qint64> fileLength;
    try {
        if (file.bookmark) {
            if (!bookmarks)
                throw std::logic_error("a dropped file has a bookmark, but no bookmark access "
                                       "is registered");
            accessOpen = co_await bookmarks->startAccess(*file.bookmark);
        }
        const qint64 length = co_await FileChunkSource::lengthNative(file.pathToOpen());
        fileLength = length;
        std::shared_ptr<ChunkSource> chunks = _open(file);
        if (_alive)
            _startFigures(length);
        // Runs inside send, between chunks, while this batch holds itself.
        auto progress = [this, cancellation, length](qint64 sent) {
            if (_alive && !cancellation->cancelled)
                _progress(sent, length);
        };
        // The call is made apart from the wait: GCC 12 mishandles the
        // temporaries of a coroutine call inside co_await.
        QCoro::Task<QString> sending = _link->send(destination, name, length, std::move(chunks),
                                                   cancellation, std::move(progress));
        reply = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    _stopFigures();
    _bytesOfFilesDone += fileLength.value_or(0);
    _sentOfCurrent = 0;
    std::optional<UploadOutcome> outcome;
    if (!failure)
        outcome = UploadOutcome::delivered(name, reply);
    else if (_stoppedWaiting && UploadOutcome::of(failure, name, remaining))
        outcome = UploadOutcome::unconfirmed(name);
    else
        outcome = UploadOutcome::of(failure, name, remaining);
    if (outcome && failure) {
        // The destination's own rules are checked before a byte goes out;
        // what they refuse they will refuse again.
        outcome->refusedByDestination =
            !destination->accepts(name) || fileLength.value_or(0) > destination->maxBytes;
    }
    if (outcome) {
        if (!outcome->cause.isEmpty())
            qCDebug(zelvoraUpload).noquote() << name << "failed:" << outcome->cause;
        // Two lines (a failed connection with files left) go in one change.
        _appendLines(outcome->lines, outcome->sent);
    }
    // Access is stopped on every path, also after the screen has gone and
    // after a programming error.
    if (accessOpen) {
        try {
            co_await bookmarks->stopAccess(*file.bookmark);
        } catch (const ExpectedFailure&) {
            // The file's outcome is already told; a failed stop has nothing
            // to add to it.
        }
    }
    if (!outcome)
        std::rethrow_exception(failure);
    co_return *outcome;
}

// Redraws when the whole percentage moves and, a few times a second at
// most, for the figures.
void Batch::_progress(qint64 sent, qint64 length)
{
    _sentOfCurrent = sent;
    if (_batchBytesTotal > 0)
        _batchFigures.report(_bytesOfFilesDone + sent);
    const qint64 percent = percentOf(sent, length);
    const bool figuresMoved = _figuresLive && _figures.report(sent);
    if (percent != _percent) {
        _change([this, percent] {
            _percent = percent;
            // At 100 % the waiting line takes the figures' place, and the
            // wait for the reply is timed from here.
            if (percent >= 100) {
                _stopFigures();
                _allOutAtMs = _clock();
            }
        });
    } else if (figuresMoved) {
        _change([] {});
    }
}

void Batch::_startFigures(qint64 length)
{
    _figures.start(length);
    _figuresLive = true;
    // The sizes show as soon as the length is known.
    _change([] {});
}

void Batch::_stopFigures()
{
    _figuresLive = false;
}
