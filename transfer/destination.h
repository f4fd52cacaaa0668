#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <nlohmann/json_fwd.hpp>

// The validated upload target that a phone names in a "target" message.
// Immutable and shared: holders compare destinations by identity only, so a
// repeated, identical message still counts as a change.
class Destination {
public:
    // Validates the target fields of a decoded control message. `address` is
    // the control connection's peer, never an address from the message.
    // Throws FormatError("Destino inválido.") or TypeError.
    static std::shared_ptr<const Destination> fromMessage(const nlohmann::json& message,
                                                          const QString& address);

    bool accepts(const QString& fileName) const;
    QString formats() const;
    QString sizeLimit() const;
    bool singleZip() const;

    const QString device;
    const QString name;
    const QStringList extensions;
    const qint64 maxBytes;
    const QUrl uri;
    const QString session;

    Destination(QString device, QString name, QStringList extensions, qint64 maxBytes, QUrl uri,
                QString session);
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;
};
