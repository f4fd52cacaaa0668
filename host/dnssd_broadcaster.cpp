#include "dnssd_broadcaster.h"

#include "failures.h"

#include <QFuture>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentRun>
#include <QtGlobal>
#include <arpa/inet.h>
#include <dns_sd.h>
#include <qcoro/qcorofuture.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Registration {
    DNSServiceRef ref = nullptr;
    DNSServiceErrorType error = kDNSServiceErr_NoError;
};

// The daemon's answer to the registration (registered, or a name conflict).
// The page watches none of these; the last error is kept for inspection.
void DNSSD_API registered(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType error, const char*,
                          const char*, const char*, void* context)
{
    static_cast<DnssdBroadcaster*>(context)->setReportedError(error);
}

} // namespace

DnssdBroadcaster::DnssdBroadcaster(QString instanceName, QString serviceType, quint16 port)
    : _instanceName(std::move(instanceName)), _serviceType(std::move(serviceType)), _port(port)
{
}

DnssdBroadcaster::~DnssdBroadcaster()
{
    release();
}

QCoro::Task<> DnssdBroadcaster::initialise()
{
    // Avahi's compatibility layer prints a three-line warning on its first
    // call unless this is set; set it here, before any thread can call it.
    qputenv("AVAHI_COMPAT_NOWARN", "1");
    if (_instanceName.isEmpty() || _instanceName.toUtf8().size() > 63)
        throw FormatError(u"The DNS-SD instance name must be 1 to 63 bytes."_s);
    if (_port == 0)
        throw FormatError(u"The DNS-SD port must not be 0."_s);
    co_return;
}

QCoro::Task<> DnssdBroadcaster::start()
{
    if (_ref || _stopped)
        throw StateError(u"The DNS-SD announcement was already started or stopped."_s);
    // Only values cross to the pool thread: the broadcaster may be stopped
    // while the call runs, and then the ref it yields is freed here.
    const QByteArray name = _instanceName.toUtf8();
    const QByteArray type = _serviceType.toUtf8();
    const quint16 port = htons(_port);
    void* context = this;
    QFuture<Registration> future = QtConcurrent::run([name, type, port, context] {
        Registration result;
        result.error = DNSServiceRegister(&result.ref, 0, kDNSServiceInterfaceIndexAny,
                                          name.constData(), type.constData(), nullptr, nullptr,
                                          port, 0, nullptr, registered, context);
        if (result.error != kDNSServiceErr_NoError)
            result.ref = nullptr;
        return result;
    });
    const Registration registration = co_await future;
    if (registration.error != kDNSServiceErr_NoError)
        throw SocketError(u"DNSServiceRegister failed with error %1."_s.arg(registration.error));
    if (_stopped) {
        DNSServiceRefDeallocate(registration.ref);
        throw StateError(u"The DNS-SD announcement was stopped while it started."_s);
    }
    _ref = registration.ref;
    const int fd = DNSServiceRefSockFD(_ref);
    if (fd < 0) {
        release();
        throw SocketError(u"The DNS-SD daemon gave no socket."_s);
    }
    _notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(_notifier.get(), &QSocketNotifier::activated, _notifier.get(),
                     [this] { processResult(); });
}

QCoro::Task<> DnssdBroadcaster::stop()
{
    _stopped = true;
    release();
    co_return;
}

void DnssdBroadcaster::processResult()
{
    if (!_ref)
        return;
    const DNSServiceErrorType error = DNSServiceProcessResult(_ref);
    if (error != kDNSServiceErr_NoError) {
        // The daemon went away: nothing more will arrive on this socket,
        // and a notifier on a dead socket would fire without end.
        _reportedError = error;
        _notifier->setEnabled(false);
    }
}

void DnssdBroadcaster::release()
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
