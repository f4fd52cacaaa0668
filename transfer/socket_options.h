#pragma once

#include "transfer_timeouts.h"

class QAbstractSocket;

// The system-specific socket options of the transfer link, in one place:
// each system spells them differently, and some lack one. Everything here
// is behind a feature test, so the rest of the link stays portable.

// TCP keepalive with a user timeout on a connected socket: a phone that
// vanished without closing stops answering the probes (or the data), and
// the system ends the connection, which reaches us as a socket error. The
// probes carry no bytes of any protocol.
void keepAlive(QAbstractSocket& socket, const TransferTimeouts& timeouts);
