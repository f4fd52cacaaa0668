// Counts the send screen's redraws while one file goes out at full speed:
// the screen's state with its real TransferHost, a counting view, and the
// program as its own phone naming http://127.0.0.1:PORT as the target.
//
//   redraw_count PORT FILE   prints "builds N percent-steps P seconds S line L"
#include "platform_services.h"
#include "send_page_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Announces nothing: the bench's phone knows the port.
class NoBroadcaster : public Broadcaster {
public:
    // Each step is already complete when it returns, so whoever awaits it goes on without a wait.
    QCoro::Task<> initialise() override { co_return; }
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> stop() override { co_return; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: redraw_count PORT FILE\n");
        return 2;
    }
    const QByteArray httpPort = args.at(1).toUtf8();
    const QString path = args.at(2);

    quint16 controlPort = 0;
    SendPageState::Services services;
    // The port is learned only here, when the state asks for its broadcaster; until then
    // controlPort stays 0 and the poll below does not connect.
    services.broadcaster = [&](const QString&, const QString&, quint16 port) {
        controlPort = port;
        return std::make_unique<NoBroadcaster>();
    };
    auto state = SendPageState::create(services);
    int builds = 0;
    int batchBuilds = 0;
    int percentSteps = 0;
    // No real percentage is -1, so the first one shown counts as a step even when it is 0.
    int lastPercent = -1;
    bool sawBatch = false;
    bool done = false;
    QString lastLine;
    QElapsedTimer clock;
    // The batch begins at the first model with progress visible and ends at the next one without.
    // Models outside that span reach only `builds`, which is not printed.
    state->attachView([&](const SendPageViewModel& model) {
        ++builds;
        if (model.progressVisible) {
            sawBatch = true;
            ++batchBuilds;
            // A step is a change from the build before: percentages 0, 0, 1, 1, 2 make five builds
            // but three steps.
            if (model.percent != lastPercent)
                ++percentSteps;
            lastPercent = model.percent;
        } else if (sawBatch && !done) {
            ++batchBuilds; // the build that ends the batch
            // Only a flag is set here; the poll prints and disposes later, so the state is not
            // torn down from inside its own view callback.
            done = true;
            lastLine = model.log.value(0);
        }
    });
    state->initState();

    QTcpSocket phone;
    bool dropped = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Later ticks find the socket connected and skip this, so the target is named once per
        // connection.
        if (controlPort && phone.state() == QAbstractSocket::UnconnectedState) {
            phone.connectToHost(u"127.0.0.1"_s, controlPort);
            phone.waitForConnected(5000);
            // The port argument goes in unquoted as a JSON number, so it must be plain digits.
            phone.write(R"({"version":1,"device":"bench","type":"target","name":"bench","port":)" +
                        httpPort +
                        R"(,"route":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","session":)"
                        R"("11111111-2222-3333-4444-555555555555","maxBytes":1099511627776,)"
                        R"("extensions":".bin"})"
                        "\n");
            phone.flush();
        }
        // Dropping waits until the screen allows it and happens once. The clock starts just
        // before, which keeps connecting and naming the target out of the time.
        if (!dropped && state->viewModel().dropEnabled) {
            dropped = true;
            clock.start();
            state->dropped(QtFuture::makeReadyFuture(
                QList<DroppedItem>{DroppedItem{path, false, std::nullopt}}));
        }
        // The end is noticed on a tick, so the seconds can include about one 5 ms interval of
        // waiting.
        if (done) {
            std::printf("builds %d percent-steps %d seconds %.2f line %s\n", batchBuilds,
                        percentSteps, double(clock.elapsed()) / 1000.0,
                        lastLine.toUtf8().constData());
            state->dispose();
            QCoreApplication::exit(0);
        }
    });
    poll.start();
    // A run that has not finished after ten minutes exits with 1.
    QTimer::singleShot(600000, [] { QCoreApplication::exit(1); });
    return QCoreApplication::exec();
}
