#include "batch.h"

#include "after_cleanup.h"
#include "batch_notice.h"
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
    : _link(std::move(link)), _services(std::move(services)), _changes(std::move(onChanged)),
      _clock(_services.clock ? _services.clock : TransferFigures::Clock(steadyMs)), _figures(_clock)
{
    _figuresTick.setInterval(figuresTickMs);
    QObject::connect(&_figuresTick, &QTimer::timeout, &_figuresTick, [this] { _changes.tell(); });
}

BatchSnapshot Batch::snapshot() const
{
    BatchSnapshot shot;
    shot.running = running();
    shot.cancelAsked = _cancellation && _cancellation->cancelled();
    shot.cancelRemaining = _cancelRemaining;
    shot.currentFile = _currentFile;
    shot.currentIndex = _currentIndex;
    shot.totalFiles = _totalFiles;
    shot.percent = _percent;
    if (_figuresLive)
        shot.figures = _figures.text();
    shot.log = _log;
    shot.logMarks = _logMarks;
    for (const FileToSend& file : _notSent)
        shot.notSent.append(file.lineName());
    for (const FileToSend& file : _unconfirmed)
        shot.unconfirmed.append(file.lineName());
    if (running() && _allOutAtMs)
        shot.waitedMs = std::max<qint64>(0, _clock() - *_allOutAtMs);
    shot.batchBytesTotal = _batchBytesTotal;
    shot.batchBytesDone = std::min(_bytesOfFilesDone + _sentOfCurrent, _batchBytesTotal);
    shot.batchSecondsLeft = _batchSecondsLeft(shot.batchBytesDone);
    shot.batchFiles = _filesThatGo();
    shot.batchFileIndex = std::clamp<qint64>(_filesThatGoUpTo(_currentIndex - 1), 1,
                                             std::max<qint64>(1, shot.batchFiles));
    return shot;
}

qint64 Batch::_filesThatGo() const
{
    return _filesThatGoUpTo(_refused.size() - 1);
}

qint64 Batch::_filesThatGoUpTo(qsizetype index) const
{
    qint64 count = 0;
    for (qsizetype i = 0; i <= index && i < _refused.size(); ++i)
        count += _refused.at(i) ? 0 : 1;
    return count;
}

// The file's own time left and the files after it at the same rate: on the
// last file the two lines say the same.
std::optional<double> Batch::_batchSecondsLeft(qint64 bytesDone) const
{
    if (_batchBytesTotal <= 0 || !_figuresStarted)
        return std::nullopt;
    const qint64 left = std::max<qint64>(0, _batchBytesTotal - bytesDone);
    if (!_figuresLive)
        return _figures.secondsFor(left);
    // A file the rules refuse is no part of the batch's bytes.
    const qsizetype current = _currentIndex - 1;
    const bool counted = current >= 0 && current < _refused.size() && !_refused.at(current);
    const qint64 ofThisFile = counted ? std::max<qint64>(0, _currentLength - _sentOfCurrent) : 0;
    return _figures.secondsLeftWith(std::max<qint64>(0, left - ofThisFile));
}

// A batch runs the same when the platform cannot keep the computer awake.
SleepHold Batch::_holdSleep() const
{
    if (!_services.sleepInhibitor)
        return {};
    try {
        return _services.sleepInhibitor->hold(sleepReason);
    } catch (const ExpectedFailure& failure) {
        qCDebug(zelvoraDesktop) << "sleep stays allowed: the inhibitor failed:" << failure.what();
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
        qCDebug(zelvoraDesktop) << "the batch's end was not told:" << failure.what();
    }
}

void Batch::note(const QString& line)
{
    _appendLines({line}, LineMark::NotSent);
}

// The first line of an outcome is the file's and carries its mark; a
// second one (files left after a failed connection) is about no file that
// went.
void Batch::_appendLines(const QStringList& lines, LineMark first)
{
    _changes.change([&] {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            _log.append(lines.at(i));
            _logMarks.append(i == 0 ? first : LineMark::NotSent);
        }
    });
}

void Batch::cancel()
{
    if (!running())
        return;
    const BatchSnapshot now = snapshot();
    _changes.change([this, &now] {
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
    _changes.end();
    if (_cancellation)
        _cancellation->cancel();
    // A computer kept awake past the screen's end would also keep its
    // screen from locking.
    _sleepHold.release();
    _stopFigures();
    _figuresTick.stop();
}

QCoro::Task<> Batch::start(std::shared_ptr<const Destination> destination, QList<FileToSend> files,
                           std::optional<QString> notice)
{
    return _sendFiles(std::move(destination), std::move(files), std::move(notice), {}, {});
}

QCoro::Task<> Batch::retry(std::shared_ptr<const Destination> destination)
{
    // Copies: the batch's start replaces the lists it is given.
    return _sendFiles(std::move(destination), QList<FileToSend>(_notSent), std::nullopt, {},
                      QList<FileToSend>(_unconfirmed));
}

QCoro::Task<> Batch::retryUnconfirmed(std::shared_ptr<const Destination> destination)
{
    return _sendFiles(std::move(destination), QList<FileToSend>(_unconfirmed), std::nullopt,
                      QList<FileToSend>(_notSent), {});
}

QCoro::Task<> Batch::_sumLengths(std::weak_ptr<Batch> batch, QList<QByteArray> paths,
                                 quint64 generation)
{
    QList<std::optional<qint64>> lengths;
    for (const QByteArray& path : paths) {
        try {
            lengths.append(co_await FileChunkSource::lengthNative(path));
        } catch (const ExpectedFailure&) {
            // A file whose length cannot be read counts as nothing; its own
            // turn will say what is wrong with it.
            lengths.append(std::nullopt);
        }
    }
    auto self = batch.lock();
    if (!self || !self->running() || self->_generation != generation)
        co_return;
    self->_lengthsKnown(lengths);
}

void Batch::_lengthsKnown(const QList<std::optional<qint64>>& lengths)
{
    _changes.change([&] {
        qint64 total = 0;
        for (qsizetype i = 0; i < lengths.size() && i < _refused.size(); ++i) {
            if (lengths.at(i) && *lengths.at(i) > _destination->maxBytes)
                _refused[i] = true;
            if (!_refused.at(i))
                total += lengths.at(i).value_or(0);
        }
        _batchBytesTotal = total;
    });
}

QCoro::Task<> Batch::_sendFiles(std::shared_ptr<const Destination> destination,
                                QList<FileToSend> files, std::optional<QString> notice,
                                QList<FileToSend> notSentKept, QList<FileToSend> unconfirmedKept)
{
    // The guard and the batch start run before any wait, so that no second
    // batch can slip in between them.
    if (!_changes.alive() || running() || files.isEmpty())
        co_return;
    if (destination->singleZip() && files.size() != 1) {
        note(oneZipOnly);
        co_return;
    }
    auto self = shared_from_this();
    Run run{destination,
            std::move(files),
            std::make_shared<UploadCancellation>(),
            {},
            0,
            std::move(notSentKept),
            std::move(unconfirmedKept),
            std::move(notice)};
    run.summary.library = destination->name;
    _begin(run);
    QCoro::Task<> turns =
        afterCleanup(_sendEach(run), [this, &run](const std::exception_ptr& failure) {
            _end(run, failure == nullptr);
        });
    co_await std::move(turns);
}

void Batch::_begin(const Run& run)
{
    _changes.change([&] {
        _cancellation = run.cancellation;
        _cancelRemaining = false;
        _totalFiles = run.files.size();
        _currentIndex = 1;
        _currentFile = run.files.first().lineName();
        _percent = 0;
        _log.clear();
        _logMarks.clear();
        if (run.notice) {
            _log.append(*run.notice);
            _logMarks.append(LineMark::NotSent);
        }
        _notSent.clear();
        _unconfirmed.clear();
        _allOutAtMs.reset();
        ++_generation;
        _destination = run.destination;
        // The extension is known at once; the length only once read.
        _refused.clear();
        for (const FileToSend& file : run.files)
            _refused.append(FileStep::refusedByRules(*run.destination, file, std::nullopt));
        _batchBytesTotal = 0;
        _bytesOfFilesDone = 0;
        _sentOfCurrent = 0;
        _currentLength = 0;
        _figuresStarted = false;
    });
    _sleepHold = _holdSleep();
    _figuresTick.start();
    if (run.files.size() > 1) {
        QList<QByteArray> paths;
        for (const FileToSend& file : run.files)
            paths.append(file.pathToOpen());
        launchDetached(_sumLengths(weak_from_this(), std::move(paths), _generation));
    }
}

QCoro::Task<> Batch::_sendEach(Run& run)
{
    const FileStep::Parts parts{_link, _services.bookmarks, _services.openFile};
    for (qsizetype i = 0; i < run.files.size() && _changes.alive(); ++i) {
        if (run.cancellation->cancelled() || _cancelRemaining)
            break;
        if (run.destination != _link->destination()) {
            note(destinationChangedMessage());
            break;
        }
        const FileToSend& file = run.files.at(i);
        _changes.change([&] {
            _currentFile = file.lineName();
            _currentIndex = i + 1;
            _percent = 0;
            _allOutAtMs.reset();
            _stoppedWaiting = false;
        });
        ++run.attempted;
        FileStep step(parts, _stepEvents(run.cancellation, i), run.destination, file,
                      run.files.size() - i - 1, run.cancellation);
        QCoro::Task<UploadOutcome> turn = step.run();
        const UploadOutcome outcome = co_await std::move(turn);
        if (outcome.worthRetrying())
            run.notSent.append(file);
        else if (outcome.unconfirmedByPhone)
            run.unconfirmed.append(file);
        if (outcome.sent)
            ++run.summary.sent;
        else if (outcome.failed)
            ++run.summary.failed;
        else
            ++run.summary.notSent;
        if (outcome.stopsBatch)
            break;
    }
    if (_cancelRemaining)
        note(remainingCancelled);
}

// The step runs while this batch holds itself, so its events may take
// `this`.
FileStep::Events Batch::_stepEvents(std::shared_ptr<UploadCancellation> cancellation,
                                    qsizetype index)
{
    return {
        .started =
            [this](qint64 length) {
                if (_changes.alive())
                    _startFigures(length);
            },
        .progress =
            [this, cancellation](qint64 sent, qint64 length) {
                if (_changes.alive() && !cancellation->cancelled())
                    _progress(sent, length);
            },
        .stoppedWaiting = [this] { return _stoppedWaiting; },
        .ended =
            [this, index](const UploadOutcome& outcome, qint64 length) {
                _stopFigures();
                // A refusal learnt at the file's own turn (its length was not
                // in yet) takes it out of the batch line too.
                if (outcome.refusedByDestination && index < _refused.size())
                    _refused[index] = true;
                if (index < _refused.size() && !_refused.at(index))
                    _bytesOfFilesDone += length;
                _sentOfCurrent = 0;
                _currentLength = 0;
                // Two lines (a failed connection with files left) go in one
                // change.
                _appendLines(outcome.lines, outcome.mark());
            },
    };
}

void Batch::_end(Run& run, bool told)
{
    // The computer may sleep again the moment the last line is in, on every
    // path out of the batch.
    _sleepHold.release();
    _stopFigures();
    _figuresTick.stop();
    run.summary.notSent += run.files.size() - run.attempted;
    run.summary.cancelledByUser =
        (run.cancellation->cancelled() && !_stoppedWaiting) || _cancelRemaining;
    // Files the batch never reached go again, but not those the
    // destination's rules refuse: their lengths came with the batch line's.
    for (qsizetype i = run.attempted; i < run.files.size(); ++i) {
        if (i >= _refused.size() || !_refused.at(i))
            run.notSent.append(run.files.at(i));
    }
    if (!_changes.alive())
        return;
    _changes.change([&] {
        _cancellation = nullptr;
        _notSent = std::move(run.notSent);
        _unconfirmed = std::move(run.unconfirmed);
    });
    if (told)
        _tellEnded(run.summary);
}

// Redraws when the whole percentage moves and, a few times a second at
// most, for the figures.
void Batch::_progress(qint64 sent, qint64 length)
{
    _sentOfCurrent = sent;
    const qint64 percent = percentOf(sent, length);
    const bool figuresMoved = _figuresLive && _figures.report(sent);
    if (percent != _percent) {
        _changes.change([this, percent] {
            _percent = percent;
            // At 100 % the waiting line takes the figures' place, and the
            // wait for the reply is timed from here.
            if (percent >= 100) {
                _stopFigures();
                _allOutAtMs = _clock();
            }
        });
    } else if (figuresMoved) {
        _changes.change([] {});
    }
}

void Batch::_startFigures(qint64 length)
{
    // The files of a batch are one stream to the figures: the next file
    // keeps the rate.
    if (_figuresStarted)
        _figures.next(length);
    else
        _figures.start(length);
    _figuresStarted = true;
    _currentLength = length;
    _figuresLive = true;
    // The sizes show as soon as the length is known.
    _changes.change([] {});
}

void Batch::_stopFigures()
{
    _figuresLive = false;
}
