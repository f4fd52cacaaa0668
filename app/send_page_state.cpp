#include "send_page_state.h"

#include "detached.h"
#include "failures.h"
#include "transfer_host.h"
#include "upload_cancellation.h"

#include <QRandomGenerator>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString serviceType = u"_zelvorapro._tcp"_s;
const QString startFailed = u"Não foi possível anunciar o computador na rede."_s;

// Withdraws the announcement without anyone waiting. The state is held
// until the stop is done, since it owns the broadcaster being awaited; a
// failure to withdraw has nobody left to tell.
QCoro::Task<> stopAnnouncement(std::shared_ptr<SendPageState> state)
{
    try {
        co_await state->_broadcast->stop();
    } catch (...) {
        // Whatever the platform throws here, the screen is already gone and
        // the application may be quitting: ending it for that would be worse.
    }
}

} // namespace

std::shared_ptr<SendPageState> SendPageState::create(Options options)
{
    return std::shared_ptr<SendPageState>(new SendPageState(std::move(options)));
}

SendPageState::SendPageState(Options options) : _options(std::move(options)) {}

QString SendPageState::nameFor(quint32 draw)
{
    return u"Mac "_s + QString::number(draw).rightJustified(4, u'0');
}

void SendPageState::initState()
{
    const quint32 draw = _options.random ? _options.random(10000)
                                         : QRandomGenerator::system()->bounded(quint32(10000));
    _name = nameFor(draw);
    std::weak_ptr<SendPageState> weak = weak_from_this();
    auto onChanged = [weak] {
        if (auto self = weak.lock())
            self->_onHostChanged();
    };
    _host = _options.makeHost ? _options.makeHost(onChanged) : TransferHost::create(onChanged);
    _mounted = true;
    launchDetached(_start());
}

QCoro::Task<> SendPageState::_start()
{
    auto self = shared_from_this();
    try {
        const quint16 port = co_await _host->listen();
        if (!_mounted)
            co_return;
        const auto& factory = PlatformServices::instance().broadcaster;
        if (!factory)
            throw StateError(u"No DNS-SD broadcaster is registered."_s);
        std::unique_ptr<Broadcaster> broadcaster = factory(_name, serviceType, port);
        co_await broadcaster->initialise();
        if (!_mounted) {
            co_await broadcaster->stop();
            co_return;
        }
        _broadcast = std::move(broadcaster);
        co_await _broadcast->start();
        if (_mounted)
            setState([this] { _announced = true; });
        co_return;
    } catch (...) {
        // Any failure of the network start, of any kind, ends in the one
        // message below; the host is closed so no phone can connect.
    }
    co_await _host->close();
    if (_mounted)
        setState([this] { _error = startFailed; });
}

void SendPageState::_onHostChanged()
{
    if (_mounted)
        requestRedraw();
}

void SendPageState::dispose()
{
    _mounted = false;
    if (_cancellation)
        _cancellation->cancel();
    if (_broadcast)
        launchDetached(stopAnnouncement(shared_from_this()));
    // A state that was never started has no host to close.
    if (_host)
        launchDetached(_host->close());
}

void SendPageState::attachView(SendPageView* view)
{
    _view = view;
}

void SendPageState::setState(const std::function<void()>& change)
{
    change();
    requestRedraw();
}

void SendPageState::requestRedraw()
{
    if (_redrawPending || !_mounted)
        return;
    _redrawPending = true;
    std::weak_ptr<SendPageState> weak = weak_from_this();
    QTimer::singleShot(0, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->_redrawPending = false;
        if (self->_mounted)
            self->build();
    });
}
