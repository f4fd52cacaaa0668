#pragma once

#include "transfer_timeouts.h"

#include <QByteArray>
#include <optional>

class QAbstractSocket;

// The system-specific socket options of the transfer link, in one place:
// each system spells them differently, and some lack one. Everything here
// is behind a feature test, so the rest of the link stays portable.

// TCP keepalive with a user timeout on a connected socket: a phone that
// vanished without closing stops answering the probes (or the data), and
// the system ends the connection, which reaches us as a socket error. The
// probes carry no bytes of any protocol.
void keepAlive(QAbstractSocket& socket, const TransferTimeouts& timeouts);

// A second descriptor for the connected socket's connection, or -1. Qt
// closes its own descriptor inside a write that fails (a reset), and with
// it the reply that came just before the reset; Linux still hands that
// reply to recv() on another descriptor of the same connection. The
// connection ends only when both are closed, so the owner closes this one
// before it aborts the socket.
int spareDescriptor(const QAbstractSocket& socket);

// What the system has received on `fd` and nobody has read yet, at most
// `max` bytes, without waiting.
QByteArray takeReceived(int fd, qint64 max);

// Closes `fd` if it is open, and marks it closed.
void closeDescriptor(int& fd);

// Bytes written to the connected socket that the system still holds
// because the peer has not acknowledged them yet, sent or not: what the
// phone has not received. None where the system cannot tell (it has neither
// SIOCOUTQ nor SO_NWRITE) or the socket has no descriptor.
std::optional<qint64> unacknowledgedBytes(const QAbstractSocket& socket);
