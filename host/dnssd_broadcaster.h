#pragma once

#include "platform_services.h"
#include "wakeup.h"

#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>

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
//
// The daemon takes a registration at once but probes the name on the
// network before it answers (about 1 to 2 s on Avahi), so start waits for
// that answer: a page that shows the name once start completes never
// shows one the network holds. A daemon that stays silent longer than
// answerWait does not hold the start up: it completes, and a late answer
// is handled like any later one.
class DnssdBroadcaster : public Broadcaster {
public:
    static constexpr std::chrono::milliseconds firstRetry{500};
    static constexpr std::chrono::milliseconds lastRetry{30000};
    static constexpr std::chrono::milliseconds answerWait{5000};

    DnssdBroadcaster(QString instanceName, QString serviceType, quint16 port);
    ~DnssdBroadcaster() override;

    QCoro::Task<> initialise() override;
    // Completes once the daemon has announced the name, or found it taken
    // and the conflict is reported (thrown when nobody listens), or after
    // answerWait without an answer; throws when the daemon refuses the
    // registration (with no daemon: kDNSServiceErr_Unknown).
    QCoro::Task<> start() override;
    // Withdraws the announcement and ends any pending re-registration and
    // any wait of start at once. Safe at any time.
    QCoro::Task<> stop() override;

    // The daemon's answer to a registration, from the registration's callback.
    void answered(int error, const char* name);

    // What tests observe: whether a registration with the daemon is held
    // now.
    bool registered() const { return _ref != nullptr; }

private:
    struct Life;

    void _adopt(_DNSServiceRef_t* ref);
    void _release();
    void _processResult();
    void _connectionFailed(int error);
    void _registerAgain();
    void _nameTaken();
    void _endAnswerWait();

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
    // Start's wait for the daemon's first answer about the name; the
    // deadline runs exactly while start waits.
    Wakeup _answer;
    QTimer _answerDeadline;
    // Shared with registrations in flight on the pool, which outlive us.
    std::shared_ptr<Life> _life;
};

// Registers the broadcaster factory.
void registerDnssdBroadcaster(PlatformServices& services);
