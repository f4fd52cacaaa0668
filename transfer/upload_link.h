#pragma once

#include "destination.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class ChunkSource;
class UploadCancellation;

// What a batch may do with the link: read the destination current now and
// send a file to one. Disconnecting and closing are not in it: they belong to
// the screen that owns the link.
class UploadLink {
public:
    virtual ~UploadLink() = default;

    // The phone's current destination, or none; replaced, never changed, by
    // each of the phone's lines, so identity tells whether it still holds.
    virtual const std::shared_ptr<const Destination>& destination() const = 0;

    // Uploads one file to `destination`; completes with the phone's reply
    // text, or throws one of the failure kinds.
    virtual QCoro::Task<QString> send(std::shared_ptr<const Destination> destination, QString name,
                                      qint64 length, std::shared_ptr<ChunkSource> chunks,
                                      std::shared_ptr<UploadCancellation> cancellation,
                                      std::function<void(qint64)> progress) = 0;

protected:
    UploadLink() = default;
    UploadLink(const UploadLink&) = default;
    UploadLink& operator=(const UploadLink&) = default;
};
