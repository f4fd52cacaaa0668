#pragma once

#include "scripted_phone.h"
#include "transfer_host.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// A listening TransferHost that records what every onChanged saw, and the
// phone connected to it. The host runs on the test's event loop; the
// phone's waits spin that loop.
class ControlHost {
public:
    // What onChanged saw when it ran.
    struct Change {
        std::optional<QString> device;
        std::shared_ptr<const Destination> destination;
        // Device and destination forgotten, as when the connection ended.
        bool cleared() const { return !device && !destination; }
    };

    explicit ControlHost(TransferTimeouts timeouts = {});
    ~ControlHost();

    TransferHost& host() { return *_host; }
    std::shared_ptr<TransferHost> shared() { return _host; }
    quint16 port() const { return _port; }
    const QList<Change>& changes() const { return *_changes; }

    // Connects `phone` and waits for the greeting; false if it did not come.
    bool greet(ScriptedPhone& phone);

private:
    std::shared_ptr<QList<Change>> _changes = std::make_shared<QList<Change>>();
    std::shared_ptr<TransferHost> _host;
    quint16 _port = 0;
};
