#include "announcement.h"

#include "after_cleanup.h"
#include "control_port.h"
#include "detached.h"
#include "failures.h"
#include "log_categories.h"

#include <QRandomGenerator>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString serviceType = u"_zelvorapro._tcp"_s;
const QString startFailed = u"Não foi possível anunciar o computador na rede."_s;

// Withdraws the announcement without anyone waiting. The announcement is
// held until the stop is done, since it owns the broadcaster being awaited;
// a failure to withdraw has nobody left to tell.
QCoro::Task<> stopAnnouncement([[maybe_unused]] std::shared_ptr<Announcement> owner,
                               Broadcaster* broadcaster)
{
    try {
        co_await broadcaster->stop();
    } catch (const ExpectedFailure&) {
        // The screen is already gone and the application may be quitting:
        // ending it for a failed withdrawal would be worse.
    }
}

} // namespace

std::shared_ptr<Announcement> Announcement::create(Services services)
{
    return std::shared_ptr<Announcement>(new Announcement(std::move(services)));
}

Announcement::Announcement(Services services)
    : _services(std::move(services)), _changes(_services.onChanged)
{
    if (!_services.port)
        throw std::logic_error("an announcement needs the link's control port");
    _name = _drawName();
    _draws = 1;
}

QString Announcement::nameFor(quint32 draw)
{
    return u"Mac "_s + QString::number(draw).rightJustified(4, u'0');
}

QString Announcement::_drawName() const
{
    const quint32 draw = _services.random ? _services.random(10000)
                                          : QRandomGenerator::system()->bounded(quint32(10000));
    return nameFor(draw);
}

void Announcement::start()
{
    launchDetached(_start());
}

QCoro::Task<> Announcement::_start()
{
    auto self = shared_from_this();
    try {
        QCoro::Task<> announcing =
            afterCleanup(_announceForever(), [this](const std::exception_ptr& failure) {
                if (failure)
                    _startFailed(failure);
            });
        co_await std::move(announcing);
    } catch (const ExpectedFailure&) {
        // Shown already by the failure path; a programming error passes on.
    }
}

// Announces under the drawn name for as long as the screen lives. When the
// network turns out to hold that name already, the broadcaster withdraws
// and says so; a new name is then drawn, shown and announced instead, so
// that the window never points the phone at another computer.
QCoro::Task<> Announcement::_announceForever()
{
    const quint16 port = co_await _services.port->listen();
    if (!_changes.alive())
        co_return;
    for (;;) {
        if (!co_await _announce(port))
            co_return;
        // Until the name is found taken, or the announcement is disposed.
        co_await _nameTaken.next();
        if (!_changes.alive())
            co_return;
        const bool drawsLeft = _draws < maxDraws;
        if (drawsLeft) {
            const QString name = _drawName();
            ++_draws;
            _changes.change([this, &name] {
                _name = name;
                _announced = false;
            });
        }
        // The broadcaster has withdrawn already; its stop ends whatever of
        // it may still be pending, and it is freed only once nothing of it
        // is awaited.
        std::unique_ptr<Broadcaster> taken = std::move(_broadcast);
        co_await taken->stop();
        taken.reset();
        if (!_changes.alive())
            co_return;
        if (!drawsLeft)
            throw StateError(u"Every name drawn is taken on the network."_s);
    }
}

// Any failure of the network start ends in the one message below; the
// link's owner is told first, and closes it so that no phone can connect.
void Announcement::_startFailed(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        qCDebug(zelvoraDesktop) << "the network start failed:" << error.what();
    } catch (...) {
        qCDebug(zelvoraDesktop) << "the network start failed with an exception of unknown type";
    }
    if (_changes.alive() && _services.onStartFailed)
        _services.onStartFailed();
    _changes.change([this] { _error = startFailed; });
}

QCoro::Task<bool> Announcement::_announce(quint16 port)
{
    const BroadcasterFactory& factory = _services.broadcaster;
    if (!factory)
        throw std::logic_error("no DNS-SD broadcaster is registered");
    std::unique_ptr<Broadcaster> broadcaster = factory(_name, serviceType, port);
    std::weak_ptr<Announcement> weak = weak_from_this();
    broadcaster->onNameConflict([weak, draw = _draws] {
        if (auto self = weak.lock())
            self->_onNameConflict(draw);
    });
    co_await broadcaster->initialise();
    if (!_changes.alive()) {
        co_await broadcaster->stop();
        co_return false;
    }
    _broadcast = std::move(broadcaster);
    co_await _broadcast->start();
    if (!_changes.alive())
        co_return false;
    // A clash reported while the start ran is taken by the next wait at
    // once, in this same turn: the new name is set before any frame is
    // drawn with this one announced.
    _changes.change([this] { _announced = true; });
    co_return true;
}

void Announcement::_onNameConflict(int draw)
{
    if (!_changes.alive() || draw != _draws)
        return;
    // The window stops pointing at the taken name at once, not when the
    // start-up next runs: a frame may be drawn before that.
    _changes.change([this] { _announced = false; });
    _nameTaken.wake();
}

void Announcement::dispose()
{
    _changes.end();
    if (_broadcast)
        launchDetached(stopAnnouncement(shared_from_this(), _broadcast.get()));
    // The start-up may be waiting for a clash that will never come now.
    _nameTaken.wake();
}
