#pragma once

#include "destination.h"

#include <QByteArray>
#include <QString>
#include <memory>

// One good control line, decoded: the device name and the destination it
// installs (none for "idle").
struct ControlMessage {
    QString device;
    std::shared_ptr<const Destination> destination;
};

// Decodes and validates one control line received from `peerAddress`.
// Throws FormatError or TypeError; the texts are never shown or sent.
ControlMessage parseControlLine(const QByteArray& line, const QString& peerAddress);
