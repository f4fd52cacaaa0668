#pragma once

#include "platform_services.h"

#include <QString>
#include <memory>

struct PlatformServices;
class QSocketNotifier;
struct _DNSServiceRef_t;

// Announces one service through the system's DNS-SD daemon over the
// dns_sd.h API (Bonjour on macOS, Avahi's compatibility library on Linux).
// The registration call talks to the daemon synchronously, so it runs on
// Qt's thread pool; the daemon's later answers arrive on the ref's socket,
// which a QSocketNotifier watches on the UI thread.
class DnssdBroadcaster : public Broadcaster {
public:
    DnssdBroadcaster(QString instanceName, QString serviceType, quint16 port);
    ~DnssdBroadcaster() override;

    QCoro::Task<> initialise() override;
    // Completes once the daemon has taken the registration; throws when it
    // refuses it (with no daemon: kDNSServiceErr_Unknown).
    QCoro::Task<> start() override;
    // Withdraws the announcement. Safe at any time, also while start waits.
    QCoro::Task<> stop() override;

    // The last error the daemon reported for the registration (0 if none).
    int reportedError() const { return _reportedError; }
    void setReportedError(int error) { _reportedError = error; }

private:
    void release();
    void processResult();

    QString _instanceName;
    QString _serviceType;
    quint16 _port;
    _DNSServiceRef_t* _ref = nullptr;
    std::unique_ptr<QSocketNotifier> _notifier;
    bool _stopped = false;
    int _reportedError = 0;
};

// Registers the broadcaster factory.
void registerDnssdBroadcaster(PlatformServices& services);
