// The host's DNS-SD broadcaster alone, driven by a test script through
// stdin and stdout, so that a script can put a real daemon in its way.
//
// usage: broadcaster_probe INSTANCE_NAME PORT
// Prints "started" or "start failed" once start completes, "conflict" when
// the broadcaster reports the name as taken; the broadcaster's own
// diagnostics (zelvora.dnssd) go to stderr, where a script sees it plan to
// register again. Reads commands, one a line:
//   state  prints "registered=0|1"
//   stop   stops the broadcaster, prints "stopped MS" (how long the stop
//          took), waits for the start to end and ends the program
#include "dnssd_broadcaster.h"
#include "probe_console.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <cstdio>
#include <memory>
#include <qcoro/qcorotask.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QCoro::Task<> begin(DnssdBroadcaster* broadcaster)
{
    try {
        co_await broadcaster->initialise();
        co_await broadcaster->start();
        ProbeConsole::say(u"started"_s);
    } catch (...) {
        ProbeConsole::say(u"start failed"_s);
    }
}

QCoro::Task<> end(DnssdBroadcaster* broadcaster, QCoro::Task<>& started)
{
    QElapsedTimer took;
    took.start();
    co_await broadcaster->stop();
    ProbeConsole::say(u"stopped %1"_s.arg(took.elapsed()));
    // A start that the stop interrupted ends on a later turn.
    co_await started;
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(u"zelvora.dnssd.debug=true"_s);
    if (argc != 3) {
        std::fprintf(stderr, "usage: broadcaster_probe INSTANCE_NAME PORT\n");
        return 2;
    }
    DnssdBroadcaster broadcaster(QString::fromUtf8(argv[1]), u"_zelvorapro._tcp"_s,
                                 quint16(QByteArray(argv[2]).toUInt()));
    broadcaster.onNameConflict([] { ProbeConsole::say(u"conflict"_s); });
    auto started = begin(&broadcaster);
    std::unique_ptr<QCoro::Task<>> stopping;

    ProbeConsole console([&](const QByteArray& command) {
        if (command == "state")
            ProbeConsole::say(u"registered=%1"_s.arg(int(broadcaster.registered())));
        else if (command == "stop" && !stopping)
            stopping = std::make_unique<QCoro::Task<>>(end(&broadcaster, started));
    });
    return QCoreApplication::exec();
}
