#pragma once

#include "file_to_send.h"
#include "platform_services.h"
#include "upload_outcome.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ChunkSource;
class Destination;
class UploadCancellation;
class UploadLink;

// One file's turn in a batch: the bookmark access opened around it, its
// length, its upload over the link, and its outcome with the lines that
// tell it. The batch makes one per file and awaits its run; what the turn
// has to say on the way it tells through its events.
class FileStep {
public:
    // Opens a file's contents for one upload: a test's own source, or none
    // for the file on disk.
    using OpenFile = std::function<std::shared_ptr<ChunkSource>(const QString& path)>;

    // What the turn is given of the batch's services.
    struct Parts {
        std::shared_ptr<UploadLink> link;
        // Needed only for a file that carries a bookmark.
        std::shared_ptr<BookmarkAccess> bookmarks;
        OpenFile openFile;
    };

    // Each is run on the way, whether or not the batch's screen still lives:
    // the batch decides what to show.
    struct Events {
        // The length is known and the upload is about to start.
        std::function<void(qint64 length)> started;
        // Bytes of this file sent so far, after each chunk.
        std::function<void(qint64 sent, qint64 length)> progress;
        // The user chose to stop waiting for this file's reply.
        std::function<bool()> stoppedWaiting;
        // The outcome is known; bookmark access may still be open.
        std::function<void(const UploadOutcome& outcome, qint64 length)> ended;
    };

    FileStep(Parts parts, Events events, std::shared_ptr<const Destination> destination,
             FileToSend file, qsizetype remaining,
             std::shared_ptr<UploadCancellation> cancellation);
    FileStep(const FileStep&) = delete;
    FileStep& operator=(const FileStep&) = delete;

    // The destination's own rules refuse the file: its extension is not
    // taken, or its length, when known, is over the limit. They are checked
    // before a byte goes out, and what they refuse they will refuse again.
    static bool refusedByRules(const Destination& destination, const FileToSend& file,
                               std::optional<qint64> length);

    // Runs the turn to its outcome. Bookmark access is stopped on every
    // path, also after a programming error, which then passes on. The step
    // must outlive the task.
    QCoro::Task<UploadOutcome> run();

private:
    QCoro::Task<UploadOutcome> _attempt();
    QCoro::Task<QString> _upload();
    // The outcome of an upload that failed; none for a programming error.
    std::optional<UploadOutcome> _failed(const std::exception_ptr& failure) const;
    QCoro::Task<> _stopAccess();
    std::shared_ptr<ChunkSource> _open() const;

    Parts _parts;
    Events _events;
    std::shared_ptr<const Destination> _destination;
    FileToSend _file;
    // What its lines call it.
    QString _name;
    // Files of the batch after this one, for the line of a failed connection.
    qsizetype _remaining;
    std::shared_ptr<UploadCancellation> _cancellation;
    bool _accessOpen = false;
    std::optional<qint64> _length;
};
