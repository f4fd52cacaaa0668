#pragma once

#include "destination.h"
#include "transfer_timeouts.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <set>

class ChunkSource;
class ChunkReader;
class HttpClient;
class UploadCancellation;

// The uploads: one HTTP request per file, each on a client of its own, and
// the set of those clients in flight so that closing can abort them all.
class UploadSender {
public:
    // Whether `destination` is still the very same object as the owner's
    // current one.
    using IsCurrent = std::function<bool(const std::shared_ptr<const Destination>&)>;

    UploadSender(TransferTimeouts timeouts, IsCurrent isCurrent);
    UploadSender(const UploadSender&) = delete;
    UploadSender& operator=(const UploadSender&) = delete;

    // Uploads one file to `destination`; completes with the phone's reply
    // text. The caller keeps the sender alive until it completes.
    QCoro::Task<QString> send(std::shared_ptr<const Destination> destination, QString name,
                              qint64 length, std::shared_ptr<ChunkSource> chunks,
                              std::shared_ptr<UploadCancellation> cancellation,
                              std::function<void(qint64)> progress);

    // Force-closes every client in flight. Their uploads then fail and
    // remove their clients themselves, on later events.
    void abortAll();

private:
    // Ends one upload's hold on its client and reader, whatever its outcome:
    // nothing awaits the client any more when it goes.
    QCoro::Task<> _release(HttpClient* client, ChunkReader& reader,
                           UploadCancellation& cancellation, bool failed);

    TransferTimeouts _timeouts;
    IsCurrent _isCurrent;
    std::set<HttpClient*> _clients;
};
