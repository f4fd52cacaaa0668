#pragma once

#include "batch_snapshot.h"
#include "file_to_send.h"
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
#include <qcoro/qcorotask.h>

class ChunkSource;
class Destination;
class TransferHost;
class UploadCancellation;

// One batch of files at a time, sent one after another over the link: its
// cancellation, which file is going and how far it is, the figures of that
// file, the computer's sleep held while it runs, and the result lines. It is
// the one place where the link's failures become text for the user.
//
// It is given the link and the services it needs, and tells its owner of a
// change through one callback. Owned through a shared_ptr: a running batch
// holds one across every wait; after dispose it changes nothing and tells
// nobody.
class Batch : public std::enable_shared_from_this<Batch> {
public:
    // Opens a file's contents for one upload.
    using OpenFile = std::function<std::shared_ptr<ChunkSource>(const QString& path)>;

    struct Services {
        // FileChunkSource::open when empty.
        OpenFile openFile;
        // Milliseconds of a monotonic clock, for the figures; steady_clock
        // when empty.
        TransferFigures::Clock clock;
    };

    // While a file is in flight the figures are redrawn this often even
    // when no progress report comes (a stall), so speed and time left move.
    static constexpr int figuresTickMs = 1000;

    static std::shared_ptr<Batch> create(std::shared_ptr<TransferHost> host, Services services,
                                         std::function<void()> onChanged);
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Sends `files` to `destination`, the destination current when the user
    // acted. The guard and the batch's start run before the first wait, so
    // a caller that tested `running()` cannot be overtaken; the task ends
    // with the batch. A single-ZIP destination takes exactly one file: for
    // any other count only a line is added and nothing starts.
    QCoro::Task<> start(std::shared_ptr<const Destination> destination, QList<FileToSend> files);

    // While the current file's reply is awaited: finish it, send no more.
    // Before that: abort the upload in flight and stop the batch.
    void cancel();

    // A line of the screen's own (the panel failed, nothing droppable).
    void note(const QString& line);

    // Cancels what runs and lets go of the computer's sleep, without waiting.
    void dispose();

    bool running() const { return _cancellation != nullptr; }
    BatchSnapshot snapshot() const;

private:
    Batch(std::shared_ptr<TransferHost> host, Services services, std::function<void()> onChanged);

    QCoro::Task<> _sendFiles(std::shared_ptr<const Destination> destination,
                             QList<FileToSend> files);
    // Sends one file and appends its lines: bookmark access around it, its
    // length, the upload. A programming error passes out after the access
    // is stopped.
    QCoro::Task<UploadOutcome> _sendFile(std::shared_ptr<const Destination> destination,
                                         FileToSend file, qsizetype remaining,
                                         std::shared_ptr<UploadCancellation> cancellation);
    std::shared_ptr<ChunkSource> _open(const QString& path) const;
    void _progress(qint64 sent, qint64 length);
    // Applies `change` and tells the owner; nothing at all after dispose.
    void _change(const std::function<void()>& change);
    // The figures of the file in flight: live from the moment its length is
    // known, fed by its progress, stopped when it ends or the batch does.
    void _startFigures(qint64 length);
    void _stopFigures();

    std::shared_ptr<TransferHost> _host;
    Services _services;
    std::function<void()> _onChanged;
    bool _alive = true;

    // Present exactly while a batch runs.
    std::shared_ptr<UploadCancellation> _cancellation;
    bool _cancelRemaining = false;
    QString _currentFile;
    qint64 _currentIndex = 0;
    qint64 _totalFiles = 0;
    qint64 _percent = 0;
    QStringList _log;

    TransferFigures _figures;
    bool _figuresLive = false;
    QTimer _figuresTick;
    // Keeps the computer awake from the batch's start to its end; released
    // by the batch's end or by dispose, whichever comes first.
    SleepHold _sleepHold;
};
