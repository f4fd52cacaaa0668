/*
 * Ties the control connection to the uploads: a control message replaces the current device and
 * destination, and the uploads check their own destination against the current one through a
 * callback. A report without a message, disconnect() and close() all clear both through the same
 * path. The coroutines hold a shared_ptr to the host, so a caller may release its own while one is
 * suspended.
 */
#include "transfer_host.h"

std::shared_ptr<TransferHost> TransferHost::create(std::function<void()> onChanged,
                                                   TransferTimeouts timeouts)
{
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<TransferHost>(new TransferHost(std::move(onChanged), timeouts));
}

// Destinations are compared by pointer: another object with equal contents counts as a changed
// one.
TransferHost::TransferHost(std::function<void()> onChanged, TransferTimeouts timeouts)
    : _onChanged(std::move(onChanged)),
      _uploads(timeouts,
               [this](const std::shared_ptr<const Destination>& destination) {
                   // No destination at all (the phone went before the batch
                   // asked) counts as a changed one, never as a match of two
                   // nones.
                   return destination && destination == _destination;
               }),
      _control(
          timeouts, [this] { return _closed; },
          [this](std::optional<ControlMessage> message) { _changed(std::move(message)); })
{
}

TransferHost::~TransferHost() = default;

QCoro::Task<quint16> TransferHost::listen()
{
    auto self = shared_from_this();
    co_return co_await _control.listen();
}

// Only the current connection reports, so device and destination always
// come from it; its end forgets both, as disconnect() does.
void TransferHost::_changed(std::optional<ControlMessage> message)
{
    if (!message) {
        disconnect();
        return;
    }
    // Both are replaced before the callback runs, so it never sees the device of one message
    // beside the destination of another.
    _device = std::move(message->device);
    _destination = std::move(message->destination);
    if (_onChanged)
        _onChanged();
}

void TransferHost::disconnect()
{
    _control.drop();
    _destination.reset();
    _device.reset();
    // Comes last so that the callback finds both already cleared; it runs even if nothing was
    // connected.
    if (!_closed && _onChanged)
        _onChanged();
}

QCoro::Task<> TransferHost::close()
{
    auto self = shared_from_this();
    // Must precede disconnect(), which would otherwise still call `_onChanged`.
    _closed = true;
    disconnect();
    _uploads.abortAll();
    _control.stopListening();
    co_return;
}

QCoro::Task<QString> TransferHost::send(std::shared_ptr<const Destination> destination,
                                        QString name, qint64 length,
                                        std::shared_ptr<ChunkSource> chunks,
                                        std::shared_ptr<UploadCancellation> cancellation,
                                        std::function<void(qint64)> progress)
{
    auto self = shared_from_this();
    co_return co_await _uploads.send(std::move(destination), std::move(name), length,
                                     std::move(chunks), std::move(cancellation),
                                     std::move(progress));
}
