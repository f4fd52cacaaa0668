#include "file_step.h"

#include "after_cleanup.h"
#include "destination.h"
#include "failures.h"
#include "file_chunk_source.h"
#include "log_categories.h"
#include "upload_link.h"

#include <stdexcept>

FileStep::FileStep(Parts parts, Events events, std::shared_ptr<const Destination> destination,
                   FileToSend file, qsizetype remaining,
                   std::shared_ptr<UploadCancellation> cancellation)
    : _parts(std::move(parts)), _events(std::move(events)), _destination(std::move(destination)),
      _file(std::move(file)), _name(_file.lineName()), _remaining(remaining),
      _cancellation(std::move(cancellation))
{
}

QCoro::Task<UploadOutcome> FileStep::run()
{
    return afterCleanup(_attempt(), [this](const std::exception_ptr&) { return _stopAccess(); });
}

QCoro::Task<UploadOutcome> FileStep::_attempt()
{
    std::optional<UploadOutcome> outcome;
    try {
        QCoro::Task<QString> upload = _upload();
        outcome = UploadOutcome::delivered(_name, co_await std::move(upload));
    } catch (...) {
        outcome = _failed(std::current_exception());
        // A programming error is never turned into text.
        if (!outcome)
            throw;
    }
    if (!outcome->cause.isEmpty())
        qCDebug(zelvoraUpload).noquote() << _name << "failed:" << outcome->cause;
    _events.ended(*outcome, _length.value_or(0));
    co_return *outcome;
}

QCoro::Task<QString> FileStep::_upload()
{
    if (_file.bookmark) {
        if (!_parts.bookmarks)
            throw std::logic_error("a dropped file has a bookmark, but no bookmark access "
                                   "is registered");
        _accessOpen = co_await _parts.bookmarks->startAccess(*_file.bookmark);
    }
    const qint64 length = co_await FileChunkSource::lengthNative(_file.pathToOpen());
    _length = length;
    std::shared_ptr<ChunkSource> chunks = _open();
    _events.started(length);
    // Runs inside send, between chunks.
    auto progress = [report = _events.progress, length](qint64 sent) { report(sent, length); };
    // The call is made apart from the wait: GCC 12 mishandles the
    // temporaries of a coroutine call inside co_await.
    // The phone is told the base name: its protocol has no folders.
    QCoro::Task<QString> sending =
        _parts.link->send(_destination, _file.baseName(), length, std::move(chunks), _cancellation,
                          std::move(progress));
    co_return co_await std::move(sending);
}

std::optional<UploadOutcome> FileStep::_failed(const std::exception_ptr& failure) const
{
    std::optional<UploadOutcome> outcome = UploadOutcome::of(failure, _name, _remaining);
    if (!outcome)
        return outcome;
    // Whatever ended the upload once the user stopped waiting, the file may
    // well have arrived.
    if (_events.stoppedWaiting())
        outcome = UploadOutcome::unconfirmed(_name);
    outcome->refusedByDestination = refusedByRules(*_destination, _file, _length);
    if (outcome->unconfirmedByPhone)
        outcome->refusedByDestination = false;
    return outcome;
}

bool FileStep::refusedByRules(const Destination& destination, const FileToSend& file,
                              std::optional<qint64> length)
{
    return !destination.accepts(file.baseName()) || length.value_or(0) > destination.maxBytes;
}

QCoro::Task<> FileStep::_stopAccess()
{
    if (!_accessOpen)
        co_return;
    try {
        co_await _parts.bookmarks->stopAccess(*_file.bookmark);
    } catch (const ExpectedFailure&) {
        // The file's outcome is already told; a failed stop has nothing to
        // add to it.
    }
}

std::shared_ptr<ChunkSource> FileStep::_open() const
{
    if (_parts.openFile) {
        if (std::shared_ptr<ChunkSource> scripted = _parts.openFile(_file.path))
            return scripted;
    }
    return FileChunkSource::openNative(_file.pathToOpen());
}
