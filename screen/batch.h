#pragma once

#include "batch_snapshot.h"
#include "batch_summary.h"
#include "change_notifier.h"
#include "file_step.h"
#include "file_to_send.h"
#include "platform_services.h"
#include "sleep_hold.h"
#include "transfer_figures.h"
#include "upload_outcome.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BatchNotice;
class ChunkSource;
class Destination;
class SleepInhibitor;
class UploadCancellation;
class UploadLink;

// One batch of files at a time, sent one after another over the link: its
// cancellation, which file is going and how far it is, the figures of that
// file, the computer's sleep held while it runs, and the result lines. It is
// the one place where the link's failures become text for the user.
//
// It is given the slice of the link it may touch (the destination and send)
// and the services it needs, and tells its owner of a change through one
// callback. Owned through a shared_ptr: a running batch
// holds one across every wait; after dispose it changes nothing and tells
// nobody.
class Batch : public std::enable_shared_from_this<Batch> {
public:
    // Opens a file's contents for one upload.
    using OpenFile = FileStep::OpenFile;

    // Each may be empty: a batch runs the same without a sleep inhibitor or a
    // notice, and without bookmark access as long as no file carries a
    // bookmark.
    struct Services {
        // Opened around each dropped file that carries a bookmark.
        std::shared_ptr<BookmarkAccess> bookmarks;
        // Keeps the computer awake while the batch runs.
        std::shared_ptr<SleepInhibitor> sleepInhibitor;
        // Told of the batch's end.
        std::shared_ptr<BatchNotice> batchNotice;
        // A test's own source for a file; when it is empty or gives none,
        // the file is read from disk by the bytes of its path.
        OpenFile openFile;
        // Milliseconds of a monotonic clock, for the figures; steady_clock
        // when empty.
        TransferFigures::Clock clock;
    };

    // While a batch runs it is redrawn this often even when no progress
    // report comes (a stall, a reply awaited), so speed, time left and the
    // time waited move.
    static constexpr int figuresTickMs = 1000;

    static std::shared_ptr<Batch> create(std::shared_ptr<UploadLink> link, Services services,
                                         std::function<void()> onChanged);
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Sends `files` to `destination`, the destination current when the user
    // acted. The guard and the batch's start run before the first wait, so
    // a caller that tested `running()` cannot be overtaken; the task ends
    // with the batch. A single-ZIP destination takes exactly one file: for
    // any other count only a line is added and nothing starts. `notice`, when
    // given, leads the batch's lines.
    QCoro::Task<> start(std::shared_ptr<const Destination> destination, QList<FileToSend> files,
                        std::optional<QString> notice = std::nullopt);

    // Sends again, to `destination`, the files of the last batch that did
    // not arrive, in their order; as start() otherwise. The files without
    // the phone's confirmation stay listed, ahead of any the new batch adds.
    QCoro::Task<> retry(std::shared_ptr<const Destination> destination);

    // Sends again, to `destination`, the files of the last batch whose reply
    // the user stopped waiting for: only on the user's own word, since the
    // phone may already have them. As start() otherwise. The files not sent
    // stay listed, ahead of any the new batch adds, so that each button
    // still has its own files once the other has been pressed.
    QCoro::Task<> retryUnconfirmed(std::shared_ptr<const Destination> destination);

    // Once the current file's reply has been awaited for long: stop waiting,
    // end the upload and the batch. While its reply is awaited otherwise:
    // finish it, send no more. Before that: abort the upload in flight and
    // stop the batch.
    void cancel();

    // A line of the screen's own (the panel failed, nothing droppable).
    void note(const QString& line);

    // Cancels what runs and lets go of the computer's sleep, without waiting.
    void dispose();

    bool running() const { return _cancellation != nullptr; }
    BatchSnapshot snapshot() const;

private:
    // One batch on its way: what it was given and how its files fared.
    struct Run {
        std::shared_ptr<const Destination> destination;
        QList<FileToSend> files;
        std::shared_ptr<UploadCancellation> cancellation;
        BatchSummary summary;
        // Files whose turn came, from the first.
        qsizetype attempted = 0;
        // What is left to send again at the end, from the first: files
        // kept from the last batch, then this one's.
        QList<FileToSend> notSent;
        QList<FileToSend> unconfirmed;
        // A line that leads the batch's lines.
        std::optional<QString> notice;
    };

    Batch(std::shared_ptr<UploadLink> link, Services services, std::function<void()> onChanged);

    // `notSentKept` and `unconfirmedKept` are files of the last batch that
    // this one does not send and that stay listed after it.
    QCoro::Task<> _sendFiles(std::shared_ptr<const Destination> destination,
                             QList<FileToSend> files, std::optional<QString> notice,
                             QList<FileToSend> notSentKept, QList<FileToSend> unconfirmedKept);
    // The batch's start: one change, before any wait.
    void _begin(const Run& run);
    // The files' turns, one after another, until one stops the batch.
    QCoro::Task<> _sendEach(Run& run);
    FileStep::Events _stepEvents(std::shared_ptr<UploadCancellation> cancellation, qsizetype index);
    // The batch's end, on every path out of it; the notice is told only
    // when the batch ended without a programming error.
    void _end(Run& run, bool told);
    // Reads the lengths of `paths` on the thread pool, for the batch line
    // and the files its destination will refuse; a batch that has ended or
    // been replaced meanwhile takes nothing.
    static QCoro::Task<> _sumLengths(std::weak_ptr<Batch> batch, QList<QByteArray> paths,
                                     quint64 generation);
    // The files' lengths are in (none for one that could not be read).
    void _lengthsKnown(const QList<std::optional<qint64>>& lengths);
    // Files of the running batch that will go, and how many of them up to
    // file `index` (0-based, that one included).
    qint64 _filesThatGo() const;
    qint64 _filesThatGoUpTo(qsizetype index) const;
    // The time left of the whole batch, at the rate of the file's figures.
    std::optional<double> _batchSecondsLeft(qint64 bytesDone) const;
    // A hold on sleep for the batch, or none.
    SleepHold _holdSleep() const;
    void _tellEnded(const BatchSummary& summary) const;
    void _appendLines(const QStringList& lines, LineMark first);
    void _progress(qint64 sent, qint64 length);
    // The figures of the file in flight: live from the moment its length is
    // known, fed by its progress, stopped when it ends or the batch does.
    void _startFigures(qint64 length);
    void _stopFigures();

    std::shared_ptr<UploadLink> _link;
    Services _services;
    // Changes the snapshot and tells the owner; nothing after dispose.
    ChangeNotifier _changes;

    // Present exactly while a batch runs.
    std::shared_ptr<UploadCancellation> _cancellation;
    bool _cancelRemaining = false;
    QString _currentFile;
    qint64 _currentIndex = 0;
    qint64 _totalFiles = 0;
    qint64 _percent = 0;
    QStringList _log;
    QList<LineMark> _logMarks;
    QList<FileToSend> _notSent;
    QList<FileToSend> _unconfirmed;
    // The user chose to stop waiting for the current file's reply.
    bool _stoppedWaiting = false;
    // When the current file's last byte went out, on the figures' clock.
    std::optional<qint64> _allOutAtMs;
    // Which batch this is, from 1; a length sum for an earlier one is stale.
    quint64 _generation = 0;
    // The running batch's destination and, for each of its files, whether
    // that destination's own rules refuse it.
    std::shared_ptr<const Destination> _destination;
    QList<bool> _refused;
    qint64 _batchBytesTotal = 0;
    qint64 _bytesOfFilesDone = 0;
    qint64 _sentOfCurrent = 0;
    qint64 _currentLength = 0;

    TransferFigures::Clock _clock;
    // The figures of the file in flight; the files of a batch are one
    // stream in them, so that the batch's time left comes from the same
    // rate as the file's.
    TransferFigures _figures;
    // The figures have had a file of this batch.
    bool _figuresStarted = false;
    bool _figuresLive = false;
    QTimer _figuresTick;
    // Keeps the computer awake from the batch's start to its end; released
    // by the batch's end or by dispose, whichever comes first.
    SleepHold _sleepHold;
};
