// A real batch under the host's real sleep inhibitor, driven headless by a
// test script through stdin and stdout: the host's DNS-SD broadcaster and
// D-Bus sleep inhibitor, the send screen's state, and a scripted phone on
// loopback (its control connection and its upload endpoint). Whatever
// answers on the system bus as logind is the script's business.
//
// usage: sleep_hold_probe FOLDER
// The files it sends are made in FOLDER. Prints "ready" once the phone has
// named its library, then reads commands, one a line:
//   hold N    sends N small files; the phone keeps every reply until release
//   stall     sends a large file and a small one; the phone stops reading the
//             first right after its head, so that it stays below 100 %
//   release   the phone answers the upload whose reply it holds
//   cancel    presses cancel
//   quit      disposes the screen and ends the program
// and prints, as the batch goes:
//   started      the batch began
//   held K       the batch's K-th upload is all in and its reply held
//   sending P    the stalled file is under way, at P % (below 100)
//   result TEXT  a new result line
//   ended        the batch is over, after its last result line
#include "dnssd_broadcaster.h"
#include "linux/dbus_sleep_inhibitor.h"
#include "platform_services.h"
#include "probe_console.h"
#include "ready_drop.h"
#include "screen_end.h"
#include "scripted_http_endpoint.h"
#include "scripted_phone.h"
#include "send_page_state.h"
#include "spin.h"
#include "transfer_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Larger than every buffer between the two ends of a loopback connection,
// so that a phone that stops reading holds the file below 100 %.
constexpr qint64 stalledFileBytes = qint64(64) << 20;

// A phone that names a library taking files far larger than the stalled one.
const QByteArray libraryLimits = R"({"maxBytes": 1073741824})";

class Probe {
public:
    explicit Probe(QString folder) : _folder(std::move(folder)) {}

    // Starts the screen with the host's real services, connects the phone
    // and names the library. False, with a line on stderr, when any of it fails.
    bool start()
    {
        PlatformServices services;
        registerDnssdBroadcaster(services);
        // The real broadcaster, whose port the phone needs to connect.
        BroadcasterFactory announce = services.broadcaster;
        services.broadcaster = [this, announce](const QString& name, const QString& type,
                                                quint16 port) {
            _controlPort = port;
            return announce(name, type, port);
        };
        registerSleepInhibitor(services);

        _state = SendPageState::create(
            {services.broadcaster, {}, {}, services.sleepInhibitor, services.batchNotice});
        _state->attachView([this](const SendPageViewModel& model) { shown(model); });
        _state->initState();
        if (!spinUntil([this] { return _state->announcement().announced; }, 15s))
            return failed("the screen did not announce itself");
        if (!_phone.connectTo(_controlPort) || _phone.readAtLeast(3) != "OK\n")
            return failed("the phone could not connect");
        _phone.sendLine(ScriptedPhone::targetLine(_endpoint.port(), libraryLimits));
        if (!spinUntil([this] { return _state->host()->destination() != nullptr; }))
            return failed("the phone's library did not arrive");
        QObject::connect(&_watch, &QTimer::timeout, [this] { watchEndpoint(); });
        _watch.start(10);
        ProbeConsole::say(u"ready"_s);
        return true;
    }

    void command(const QByteArray& line)
    {
        if (line.startsWith("hold "))
            hold(line.mid(5).toInt());
        else if (line == "stall")
            stall();
        else if (line == "release")
            _endpoint.writeToLast("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        else if (line == "cancel")
            _state->cancelPressed();
        else if (line == "quit")
            quit();
        else
            std::fprintf(stderr, "sleep_hold_probe: unknown command %s\n", line.constData());
    }

private:
    static bool failed(const char* why)
    {
        std::fprintf(stderr, "sleep_hold_probe: %s\n", why);
        return false;
    }

    void hold(int count)
    {
        _endpoint.setBehaviour(ScriptedHttpEndpoint::Behaviour::NeverAnswer);
        QList<DroppedItem> items;
        for (int i = 1; i <= count; ++i)
            items.append(DroppedItem{makeFile(i, 10), false, std::nullopt});
        drop(items);
    }

    void stall()
    {
        _endpoint.setBehaviour(ScriptedHttpEndpoint::Behaviour::Stall);
        _stallPending = true;
        drop({DroppedItem{makeFile(1, stalledFileBytes), false, std::nullopt},
              DroppedItem{makeFile(2, 10), false, std::nullopt}});
    }

    void drop(const QList<DroppedItem>& items)
    {
        _firstExchange = _endpoint.connections();
        _held = 0;
        _state->dropped(readyDrop(items));
    }

    // A file of `bytes` zero bytes (sparse: a large one costs no disk),
    // named after the batch and its place in it.
    QString makeFile(int index, qint64 bytes)
    {
        const QString path =
            QDir(_folder).filePath(u"batch%1-%2.mp3"_s.arg(_batches + 1).arg(index));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
            failed("cannot make a file to send");
        return path;
    }

    // Tells each upload whose whole body is in while its reply waits, and
    // the stalled upload once its head is in: from then on the phone reads
    // nothing more, and the file stays where it is, below 100 %.
    void watchEndpoint()
    {
        const auto& exchanges = _endpoint.exchanges();
        if (_stallPending) {
            if (_firstExchange < exchanges.size() &&
                !exchanges.at(_firstExchange)->head.isEmpty()) {
                _stallPending = false;
                ProbeConsole::say(u"sending %1"_s.arg(_state->batch().percent));
            }
            return;
        }
        while (_firstExchange + _held < exchanges.size()) {
            const auto& exchange = *exchanges.at(_firstExchange + _held);
            if (exchange.head.isEmpty() || exchange.bodyBytes < exchange.contentLength)
                return;
            ++_held;
            ProbeConsole::say(u"held %1"_s.arg(_held));
        }
    }

    void shown(const SendPageViewModel& model)
    {
        if (model.progressVisible && !_running) {
            _running = true;
            _results = 0;
            ProbeConsole::say(u"started"_s);
        }
        if (model.log.size() < _results)
            _results = 0;
        for (; _results < model.log.size(); ++_results)
            ProbeConsole::say(u"result "_s + model.log.at(_results));
        if (!model.progressVisible && _running) {
            _running = false;
            ++_batches;
            ProbeConsole::say(u"ended"_s);
        }
    }

    void quit()
    {
        _watch.stop();
        endScreen(_state);
        QCoreApplication::exit(0);
    }

    QString _folder;
    ScriptedHttpEndpoint _endpoint;
    ScriptedPhone _phone;
    std::shared_ptr<SendPageState> _state;
    quint16 _controlPort = 0;
    QTimer _watch;
    qsizetype _firstExchange = 0;
    qsizetype _held = 0;
    qsizetype _results = 0;
    bool _running = false;
    bool _stallPending = false;
    int _batches = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sleep_hold_probe FOLDER\n");
        return 2;
    }
    int status = 1;
    {
        Probe probe(QString::fromLocal8Bit(argv[1]));
        if (probe.start()) {
            ProbeConsole console([&](const QByteArray& line) { probe.command(line); },
                                 // The script is gone: nobody is left to say quit.
                                 [&] { probe.command("quit"); });
            status = QCoreApplication::exec();
        }
    }
    return status;
}
