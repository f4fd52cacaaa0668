#pragma once

#include "control_port.h"
#include "control_server.h"
#include "destination.h"
#include "transfer_timeouts.h"
#include "upload_link.h"
#include "upload_sender.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The application's one network object: the control server that one phone
// at a time connects to, the current device name and destination that its
// messages set, and the uploads to that destination.
//
// Always owned through a shared_ptr: its coroutines keep it alive across
// their waits, so a screen that goes away mid-upload cannot pull it from
// under them.
//
// Its owners see it through the slice they may touch: the batch as an
// UploadLink, the announcement as a ControlPort; only the screen that owns
// it disconnects and closes it.
class TransferHost : public UploadLink,
                     public ControlPort,
                     public std::enable_shared_from_this<TransferHost> {
public:
    static std::shared_ptr<TransferHost> create(std::function<void()> onChanged,
                                                TransferTimeouts timeouts = {});
    ~TransferHost() override;
    TransferHost(const TransferHost&) = delete;
    TransferHost& operator=(const TransferHost&) = delete;

    // Binds 0.0.0.0 on a port that the system picks and starts accepting.
    // Completes with that port. Throws SocketError when the bind fails, or
    // StateError("O aplicativo foi fechado.") when close() began meanwhile.
    QCoro::Task<quint16> listen() override;

    // Drops the current connection, if any, and forgets device and destination.
    void disconnect();

    // Final: drops the connection, force-closes every upload's client and
    // closes the listening socket. No onChanged runs after it has begun.
    QCoro::Task<> close();

    // Uploads one file to `destination`; completes with the phone's reply text.
    QCoro::Task<QString> send(std::shared_ptr<const Destination> destination, QString name,
                              qint64 length, std::shared_ptr<ChunkSource> chunks,
                              std::shared_ptr<UploadCancellation> cancellation,
                              std::function<void(qint64)> progress) override;

    const std::shared_ptr<const Destination>& destination() const override { return _destination; }
    const std::optional<QString>& device() const { return _device; }

private:
    TransferHost(std::function<void()> onChanged, TransferTimeouts timeouts);
    void _changed(std::optional<ControlMessage> message);

    std::function<void()> _onChanged;
    bool _closed = false;
    std::shared_ptr<const Destination> _destination;
    std::optional<QString> _device;
    UploadSender _uploads;
    // Last, so that it goes first: its connections' handlers reach back here.
    ControlServer _control;
};
