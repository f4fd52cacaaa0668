/*
 * Asks up to three D-Bus services in turn to hold off sleep, with each failure reply starting the
 * next request, and gives the caller a hold before any of them has answered. The pending reply and
 * the hold's release callback share one Inhibition, which records what was granted. Release and
 * grant can come in either order: a grant that arrives after the release is given back at once,
 * and a failure that arrives after it ends the chain.
 */
#include "dbus_sleep_inhibitor.h"

#include "application_title.h"
#include "log_categories.h"
#include "platform_services.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the portal's Inhibit is asked to hold off.
constexpr uint portalSuspend = 4;
// Both flags are uint so that their union, 4 | 8 = 12, is marshalled as the unsigned argument the
// portal expects.
constexpr uint portalIdle = 8;

// One hold's journey through the fallbacks, shared between the pending
// replies and the SleepHold that the batch owns.
struct Inhibition {
    // Connections of its own, so a hold can still be let go after the inhibitor that made it is
    // gone.
    QDBusConnection system;
    QDBusConnection session;
    QString reason;
    // Set once and never cleared; reply handlers read it to learn that nobody wants the hold any
    // more.
    bool released = false;
    // Whichever of these the platform granted.
    QDBusUnixFileDescriptor lock;
    std::optional<QString> portalRequest;
    std::optional<uint> screenSaverCookie;

    Inhibition(QDBusConnection system, QDBusConnection session, QString reason)
        : system(std::move(system)), session(std::move(session)), reason(std::move(reason))
    {
    }

    // Can run twice for one hold: at the release, perhaps with nothing granted yet, and again when
    // a late grant arrives. Each grant is cleared as it is given back, so none is returned twice.
    void letGo()
    {
        released = true;
        // The last copy of the descriptor closing is what ends logind's lock.
        lock = QDBusUnixFileDescriptor();
        if (portalRequest) {
            session.send(
                QDBusMessage::createMethodCall(u"org.freedesktop.portal.Desktop"_s, *portalRequest,
                                               u"org.freedesktop.portal.Request"_s, u"Close"_s));
            portalRequest.reset();
        }
        if (screenSaverCookie) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                u"org.freedesktop.ScreenSaver"_s, u"/org/freedesktop/ScreenSaver"_s,
                u"org.freedesktop.ScreenSaver"_s, u"UnInhibit"_s);
            call << *screenSaverCookie;
            session.send(call);
            screenSaverCookie.reset();
        }
    }
};

// Sends `call` and hands its reply to `answered` on the event loop, later
// in every case: a call that cannot even leave (no bus) finishes at once,
// and a watcher never reports a call that had already finished.
void ask(QDBusConnection& bus, const QDBusMessage& call,
         std::function<void(const QDBusPendingCall&)> answered)
{
    const QDBusPendingCall pending = bus.asyncCall(call);
    if (pending.isFinished()) {
        // The zero timer keeps the handler from running inside the caller, so hold() returns first
        // on this path too.
        QTimer::singleShot(0, [pending, answered = std::move(answered)] { answered(pending); });
        return;
    }
    // The watcher has no parent and deletes itself after the reply. Until then its connection owns
    // the handler, and with it a share of the Inhibition.
    auto* watcher = new QDBusPendingCallWatcher(pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                         answered(*finished);
                         finished->deleteLater();
                     });
}

void askScreenSaver(const std::shared_ptr<Inhibition>& inhibition)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.ScreenSaver"_s, u"/org/freedesktop/ScreenSaver"_s,
        u"org.freedesktop.ScreenSaver"_s, u"Inhibit"_s);
    call << applicationTitle() << inhibition->reason;
    ask(inhibition->session, call, [inhibition](const QDBusPendingCall& answer) {
        // The typed reply also turns into an error when the answer's signature is not a single
        // uint.
        const QDBusPendingReply<uint> reply = answer;
        if (reply.isError()) {
            qCDebug(zelvoraDesktop)
                << "sleep stays allowed: no inhibitor answered;" << reply.error().name();
            return;
        }
        // Stored before the check, because letGo() gives back only what is recorded here.
        inhibition->screenSaverCookie = reply.value();
        if (inhibition->released)
            inhibition->letGo();
    });
}

void askPortal(const std::shared_ptr<Inhibition>& inhibition)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop"_s,
        u"org.freedesktop.portal.Inhibit"_s, u"Inhibit"_s);
    call << QString() << (portalSuspend | portalIdle)
         << QVariantMap{{u"reason"_s, inhibition->reason}};
    ask(inhibition->session, call, [inhibition](const QDBusPendingCall& answer) {
        const QDBusPendingReply<QDBusObjectPath> reply = answer;
        if (reply.isError()) {
            qCDebug(zelvoraDesktop) << "portal inhibitor failed:" << reply.error().name();
            // Falling back after a release would ask another service for a hold that has already
            // ended.
            if (!inhibition->released)
                askScreenSaver(inhibition);
            return;
        }
        // The reply names a request object, and closing that object is what ends the inhibition.
        inhibition->portalRequest = reply.value().path();
        if (inhibition->released)
            inhibition->letGo();
    });
}

void askLogind(const std::shared_ptr<Inhibition>& inhibition)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
                                       u"org.freedesktop.login1.Manager"_s, u"Inhibit"_s);
    call << u"sleep:idle"_s << applicationTitle() << inhibition->reason << u"block"_s;
    ask(inhibition->system, call, [inhibition](const QDBusPendingCall& answer) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = answer;
        // An answer without a usable descriptor holds no lock, so it falls through to the portal
        // like an error.
        if (reply.isError() || !reply.value().isValid()) {
            qCDebug(zelvoraDesktop) << "logind inhibitor failed:" << reply.error().name();
            if (!inhibition->released)
                askPortal(inhibition);
            return;
        }
        inhibition->lock = reply.value();
        if (inhibition->released)
            inhibition->letGo();
    });
}

} // namespace

DBusSleepInhibitor::DBusSleepInhibitor()
    : DBusSleepInhibitor(QDBusConnection::systemBus(), QDBusConnection::sessionBus())
{
}

DBusSleepInhibitor::DBusSleepInhibitor(QDBusConnection system, QDBusConnection session)
    : _system(std::move(system)), _session(std::move(session))
{
}

SleepHold DBusSleepInhibitor::hold(const QString& reason)
{
    auto inhibition = std::make_shared<Inhibition>(_system, _session, reason);
    askLogind(inhibition);
    // The callback keeps the Inhibition alive, and with it logind's descriptor. Each call makes
    // its own, so overlapping holds end independently.
    return SleepHold([inhibition] { inhibition->letGo(); });
}

void registerSleepInhibitor(PlatformServices& services)
{
    services.sleepInhibitor = std::make_shared<DBusSleepInhibitor>();
}
