#include "dnssd_broadcaster.h"

#include "blocking_pool.h"
#include "failures.h"
#include "log_categories.h"

#include <QCoreApplication>
#include <QFuture>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentRun>
#include <QtGlobal>
#include <algorithm>
#include <arpa/inet.h>
#include <dns_sd.h>
#include <qcoro/qcorofuture.h>
#include <stdexcept>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Bonjour reports a taken name as kDNSServiceErr_NameConflict when asked not
// to rename. Avahi's compatibility layer refuses every flag with
// kDNSServiceErr_Unsupported (and a warning on stderr), so there the name
// the daemon settled on is compared with ours instead.
#ifdef __APPLE__
constexpr DNSServiceFlags registerFlags = kDNSServiceFlagsNoAutoRename;
#else
constexpr DNSServiceFlags registerFlags = 0;
#endif

struct Registration {
    DNSServiceRef ref = nullptr;
    DNSServiceErrorType error = kDNSServiceErr_NoError;
};

void DNSSD_API registeredReply(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType error,
                               const char* name, const char*, const char*, void* context)
{
    static_cast<DnssdBroadcaster*>(context)->answered(error, name);
}

// Only values cross to the pool thread. The context is used only by the
// reply, which runs inside DNSServiceProcessResult on the UI thread for a
// ref that the broadcaster holds; a ref that it no longer wants is freed
// unprocessed.
QFuture<Registration> registerOnPool(const QString& instanceName, const QString& serviceType,
                                     quint16 port, void* context)
{
    const QByteArray name = instanceName.toUtf8();
    const QByteArray type = serviceType.toUtf8();
    const quint16 networkPort = htons(port);
    return QtConcurrent::run(&blockingPool(), [name, type, networkPort, context] {
        Registration result;
        result.error = DNSServiceRegister(&result.ref, registerFlags, kDNSServiceInterfaceIndexAny,
                                          name.constData(), type.constData(), nullptr, nullptr,
                                          networkPort, 0, nullptr, registeredReply, context);
        if (result.error != kDNSServiceErr_NoError)
            result.ref = nullptr;
        return result;
    });
}

} // namespace

// Tells a registration that finishes on the pool whether its broadcaster
// is still there to take it.
struct DnssdBroadcaster::Life {
    DnssdBroadcaster* owner;
};

DnssdBroadcaster::DnssdBroadcaster(QString instanceName, QString serviceType, quint16 port)
    : _instanceName(std::move(instanceName)), _serviceType(std::move(serviceType)), _port(port),
      _life(std::make_shared<Life>(Life{this}))
{
    _retry.setSingleShot(true);
    QObject::connect(&_retry, &QTimer::timeout, &_retry, [this] { _registerAgain(); });
    _answerDeadline.setSingleShot(true);
    QObject::connect(&_answerDeadline, &QTimer::timeout, &_answerDeadline, [this] {
        qCDebug(zelvoraDnssd) << "no answer from the DNS-SD daemon about" << _instanceName
                              << "yet; starting without it";
        _answer.wake();
    });
}

DnssdBroadcaster::~DnssdBroadcaster()
{
    _life->owner = nullptr;
    _release();
}

QCoro::Task<> DnssdBroadcaster::initialise()
{
    // Avahi's compatibility layer prints a three-line warning on its first
    // call unless this is set; set it here, before any thread can call it.
    qputenv("AVAHI_COMPAT_NOWARN", "1");
    if (_instanceName.isEmpty() || _instanceName.toUtf8().size() > 63)
        throw std::logic_error("the DNS-SD instance name must be 1 to 63 bytes");
    if (_port == 0)
        throw std::logic_error("the DNS-SD port must not be 0");
    co_return;
}

QCoro::Task<> DnssdBroadcaster::start()
{
    if (_started || _stopped)
        throw std::logic_error("the DNS-SD announcement was already started or stopped");
    _started = true;
    const Registration registration =
        co_await registerOnPool(_instanceName, _serviceType, _port, this);
    if (_stopped) {
        if (registration.ref)
            DNSServiceRefDeallocate(registration.ref);
        throw StateError(u"The DNS-SD announcement was stopped while it started."_s);
    }
    // The daemon has taken the request and answered that the name is in
    // use (another service of the same daemon holds it): for whoever
    // listens, that is a conflict like any later one; for nobody, a refusal.
    if (registration.error == kDNSServiceErr_NameConflict && nameConflictWatched()) {
        _nameTaken();
        co_return;
    }
    if (registration.error != kDNSServiceErr_NoError) {
        qCDebug(zelvoraDnssd).nospace() << "DNSServiceRegister refused " << _instanceName
                                        << " with error " << registration.error;
        throw SocketError(u"DNSServiceRegister failed with error %1."_s.arg(registration.error));
    }
    _adopt(registration.ref);
    if (!_ref)
        throw SocketError(u"The DNS-SD daemon gave no socket."_s);
    // Until the daemon has probed the name nobody knows whether another
    // computer holds it. A failed connection in the meantime registers
    // again as at any time, and the answer may come from that registration.
    _answerDeadline.start(answerWait);
    co_await _answer.next();
    if (_stopped)
        throw StateError(u"The DNS-SD announcement was stopped while it started."_s);
    if (_conflict && !nameConflictWatched())
        throw SocketError(u"The DNS-SD name %1 is taken on the network."_s.arg(_instanceName));
}

QCoro::Task<> DnssdBroadcaster::stop()
{
    _stopped = true;
    _retry.stop();
    _release();
    _endAnswerWait();
    co_return;
}

void DnssdBroadcaster::answered(int error, const char* name)
{
    if (error == kDNSServiceErr_NoError) {
        if (name && QString::fromUtf8(name) == _instanceName) {
            // Held again: the next failure starts its back-off afresh.
            _retryDelay = firstRetry;
            qCDebug(zelvoraDnssd) << "the daemon announces" << _instanceName;
            _endAnswerWait();
        } else {
            // The daemon renamed the service because the name was taken.
            _conflict = true;
        }
    } else if (error == kDNSServiceErr_NameConflict) {
        _conflict = true;
    } else {
        _failedAnswer = error;
    }
}

void DnssdBroadcaster::_adopt(DNSServiceRef ref)
{
    _ref = ref;
    const int fd = DNSServiceRefSockFD(_ref);
    if (fd < 0) {
        qCDebug(zelvoraDnssd) << "the DNS-SD daemon gave no socket";
        _release();
        return;
    }
    _notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(_notifier.get(), &QSocketNotifier::activated, _notifier.get(),
                     [this] { _processResult(); });
}

void DnssdBroadcaster::_processResult()
{
    if (!_ref)
        return;
    // The answers are only noted during the call: the ref is freed after it
    // returns, never inside its own callback.
    const DNSServiceErrorType error = DNSServiceProcessResult(_ref);
    if (_conflict) {
        _nameTaken();
    } else if (error != kDNSServiceErr_NoError) {
        // The daemon went away; a notifier on its dead socket would fire
        // without end, and no answer will come on it again.
        _connectionFailed(error);
    } else if (_failedAnswer != 0) {
        _connectionFailed(std::exchange(_failedAnswer, 0));
    }
}

void DnssdBroadcaster::_connectionFailed(int error)
{
    _release();
    if (_stopped || _conflict)
        return;
    qCDebug(zelvoraDnssd).nospace()
        << "the DNS-SD daemon's connection failed with error " << error << "; registering "
        << _instanceName << " again in " << _retryDelay.count() << " ms";
    _retry.start(_retryDelay);
    _retryDelay = std::min(_retryDelay * 2, lastRetry);
}

void DnssdBroadcaster::_registerAgain()
{
    if (_stopped || _conflict || _ref)
        return;
    std::shared_ptr<Life> life = _life;
    registerOnPool(_instanceName, _serviceType, _port, this)
        .then(QCoreApplication::instance(), [life](Registration registration) {
            DnssdBroadcaster* self = life->owner;
            if (!self || self->_stopped) {
                if (registration.ref)
                    DNSServiceRefDeallocate(registration.ref);
                return;
            }
            if (registration.error == kDNSServiceErr_NameConflict)
                self->_nameTaken();
            else if (registration.error != kDNSServiceErr_NoError)
                self->_connectionFailed(registration.error);
            else
                self->_adopt(registration.ref);
        });
}

void DnssdBroadcaster::_nameTaken()
{
    qCDebug(zelvoraDnssd) << "the network already holds" << _instanceName << "- withdrawn";
    _conflict = true;
    _retry.stop();
    _release();
    // On a later turn: whoever hears it may well stop and free us. A start
    // that waits resumes after it, so the conflict is known by then.
    QTimer::singleShot(0, &_retry, [this] { reportNameConflict(); });
    _endAnswerWait();
}

void DnssdBroadcaster::_endAnswerWait()
{
    // Only a start that waits is woken: an answer after it has nobody to wake.
    if (!_answerDeadline.isActive())
        return;
    _answerDeadline.stop();
    _answer.wake();
}

void DnssdBroadcaster::_release()
{
    // The notifier goes first: it must not watch a socket that the
    // deallocation closes.
    _notifier.reset();
    if (_ref) {
        DNSServiceRefDeallocate(_ref);
        _ref = nullptr;
    }
}

void registerDnssdBroadcaster(PlatformServices& services)
{
    services.broadcaster = [](const QString& instanceName, const QString& serviceType,
                              quint16 port) -> std::unique_ptr<Broadcaster> {
        return std::make_unique<DnssdBroadcaster>(instanceName, serviceType, port);
    };
}
