#include "freedesktop_notifier.h"

#include "application_title.h"
#include "log_categories.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString service = u"org.freedesktop.Notifications"_s;
const QString path = u"/org/freedesktop/Notifications"_s;
const QString interface = u"org.freedesktop.Notifications"_s;

// The server's own default: it decides how long a notification stays.
constexpr int serverTimeout = -1;

// A server that never reports closing cannot make the list grow without end.
constexpr std::size_t maxRemembered = 8;

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QString appId, QObject* parent)
    : FreedesktopNotifier(std::move(appId), QDBusConnection::sessionBus(), parent)
{
}

FreedesktopNotifier::FreedesktopNotifier(QString appId, QDBusConnection session, QObject* parent)
    : QObject(parent), _appId(std::move(appId)), _bus(std::move(session))
{
    _bus.connect(service, path, interface, u"ActionInvoked"_s, this,
                 SLOT(onActionInvoked(uint, QString)));
    _bus.connect(service, path, interface, u"NotificationClosed"_s, this,
                 SLOT(onClosed(uint, uint)));
}

void FreedesktopNotifier::notify(const QString& title, const QString& body,
                                 std::function<void()> activated)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, u"Notify"_s);
    // "default" is the click on the notification itself; servers do not
    // show its label as a button.
    const QStringList actions{u"default"_s, u"Abrir"_s};
    const QVariantMap hints{{u"desktop-entry"_s, _appId}};
    call << applicationTitle() << _shownId << _appId << title << body << actions << hints
         << serverTimeout;
    const QDBusPendingCall pending = _bus.asyncCall(call);
    // A call that could not leave (no session bus) has finished already, and
    // a watcher would never report it.
    if (pending.isFinished()) {
        _shown(pending, std::move(activated));
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, activated = std::move(activated)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                _shown(*finished, activated);
            });
}

void FreedesktopNotifier::_shown(const QDBusPendingCall& answer, std::function<void()> activated)
{
    const QDBusPendingReply<uint> reply = answer;
    if (reply.isError()) {
        qCDebug(zelvoraDesktop) << "notification not shown:" << reply.error().name();
        return;
    }
    _shownId = reply.value();
    if (_activations.size() >= maxRemembered)
        _activations.erase(_activations.begin());
    _activations[_shownId] = std::move(activated);
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString& action)
{
    if (action != u"default"_s)
        return;
    const auto found = _activations.find(id);
    if (found == _activations.end())
        return;
    // Copied first: the callback may show a new notification.
    const std::function<void()> activated = found->second;
    if (activated)
        activated();
}

void FreedesktopNotifier::onClosed(uint id, uint)
{
    _activations.erase(id);
    if (id == _shownId)
        _shownId = 0;
}
