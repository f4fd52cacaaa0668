// The send page's start-up with the host's real DNS-SD broadcaster, and
// no window: a test script reads what the page would show.
//
// usage: page_probe DRAW...
// The name draw returns the given numbers in turn, then the system's
// random ones. Prints "MS name=N;announced=0|1;error=E" whenever one of
// them changes, MS being the milliseconds since the page's start. Reads
// commands, one a line:
//   quit  disposes the page, waits until its start-up has ended, prints
//         "disposed" and ends the program
#include "dnssd_broadcaster.h"
#include "probe_console.h"
#include "send_page_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>
#include <QTimer>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Waits on the event loop until main's is the only hold on the state left,
// that is, until every wait of its start-up has ended; then ends.
void endWhenFree(std::weak_ptr<SendPageState> state)
{
    if (state.use_count() > 1) {
        QTimer::singleShot(10, [state] { endWhenFree(state); });
        return;
    }
    ProbeConsole::say(u"disposed"_s);
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QList<quint32> draws;
    for (int i = 1; i < argc; ++i)
        draws.append(QByteArray(argv[i]).toUInt());

    PlatformServices registered;
    registerDnssdBroadcaster(registered);
    SendPageState::Services services;
    services.broadcaster = registered.broadcaster;
    SendPageState::Options options;
    options.random = [draws](quint32 bound) mutable {
        return draws.isEmpty() ? QRandomGenerator::system()->bounded(bound) : draws.takeFirst();
    };
    std::shared_ptr<SendPageState> state = SendPageState::create(services, options);
    QString shown;
    QElapsedTimer sinceStart;
    state->attachView([&shown, &sinceStart, raw = state.get()](const SendPageViewModel&) {
        const AnnouncementSnapshot shownNow = raw->announcement();
        const QString line = u"name=%1;announced=%2;error=%3"_s.arg(shownNow.name)
                                 .arg(int(shownNow.announced))
                                 .arg(shownNow.error.value_or(QString()));
        if (line != shown)
            ProbeConsole::say(u"%1 "_s.arg(sinceStart.elapsed()) + (shown = line));
    });
    sinceStart.start();
    state->initState();
    state->build();

    ProbeConsole console([&](const QByteArray& command) {
        if (command == "quit" && state->alive()) {
            state->dispose();
            endWhenFree(state);
        }
    });
    const int code = QCoreApplication::exec();
    state.reset();
    return code;
}
