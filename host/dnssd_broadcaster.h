#pragma once

#include "platform_services.h"

#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>

struct PlatformServices;
class QSocketNotifier;
struct _DNSServiceRef_t;

// Announces one service through the system's DNS-SD daemon over the
// dns_sd.h API (Bonjour on macOS, Avahi's compatibility library on Linux).
// The registration call talks to the daemon synchronously, so it runs on
// Qt's thread pool; the daemon's later answers arrive on the ref's socket,
// which a QSocketNotifier watches on the UI thread.
//
// The announcement outlives the daemon: when its connection fails (a
// package upgrade restarts it, a network change on some desktops does the
// same) the broadcaster registers the same name again, after a back-off
// that doubles from firstRetry to lastRetry, until it is stopped. Nobody
// outside hears of that. A name that the network already holds is never
// replaced by one the daemon makes up: the broadcaster withdraws and
// reports the conflict.
class DnssdBroadcaster : public Broadcaster {
public:
    static constexpr std::chrono::milliseconds firstRetry{500};
    static constexpr std::chrono::milliseconds lastRetry{30000};

    DnssdBroadcaster(QString instanceName, QString serviceType, quint16 port);
    ~DnssdBroadcaster() override;

    QCoro::Task<> initialise() override;
    // Completes once the daemon has taken the registration; throws when it
    // refuses it (with no daemon: kDNSServiceErr_Unknown).
    QCoro::Task<> start() override;
    // Withdraws the announcement and ends any pending re-registration at
    // once. Safe at any time, also while start waits.
    QCoro::Task<> stop() override;

    // The daemon's answer to a registration, from the registration's callback.
    void answered(int error, const char* name);

    // What tests observe: whether a registration with the daemon is held
    // now, and whether a re-registration waits for its back-off.
    bool registered() const { return _ref != nullptr; }
    bool retryPending() const { return _retry.isActive(); }

private:
    struct Life;

    void adopt(_DNSServiceRef_t* ref);
    void release();
    void processResult();
    void connectionFailed(int error);
    void registerAgain();
    void nameTaken();

    QString _instanceName;
    QString _serviceType;
    quint16 _port;
    _DNSServiceRef_t* _ref = nullptr;
    std::unique_ptr<QSocketNotifier> _notifier;
    bool _started = false;
    bool _stopped = false;
    bool _conflict = false;
    int _failedAnswer = 0;
    QTimer _retry;
    std::chrono::milliseconds _retryDelay = firstRetry;
    // Shared with registrations in flight on the pool, which outlive us.
    std::shared_ptr<Life> _life;
};

// Registers the broadcaster factory.
void registerDnssdBroadcaster(PlatformServices& services);
