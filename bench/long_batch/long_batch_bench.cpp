// Time per file over one long batch of small files, on the real screen: a
// SendPage in a shown window (offscreen platform), a scripted phone whose
// target is a fast receiver, and N files of 1 KiB dropped at once. As each
// result row reaches the result list, the process's CPU time and the wall
// time are taken; the cost of a file is the time between two rows.
//
//   long_batch_bench [--files N] [--bytes B] [--port PORT] [--width W]
//                    [--max-ratio R]
//
// With --port the uploads go to a receiver already listening on
// 127.0.0.1:PORT (run.sh starts nginx, so that only our work counts in the
// process's CPU time); without it, to a scripted HTTP endpoint in this
// process. Prints ms per file, CPU and wall, for the first, middle and last
// 100 files and the ratio last/first; exits 1 when a ratio is above
// --max-ratio (default 1.5), 2 on a setup failure.
#include "list_view_accessible.h"
#include "ready_drop.h"
#include "screen_harness.h"
#include "scripted_http_endpoint.h"
#include "scripted_phone.h"
#include "send_page.h"
#include "send_page_view.h"
#include "spin.h"
#include "zelvora_pro_envio.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int window = 100;

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double wallMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Sample {
    double cpu = 0;
    double wall = 0;
};

// Per file over the rows (from, to]: samples.at(k) is taken when row k shows.
Sample perFile(const std::vector<Sample>& samples, int from, int to)
{
    const double files = to - from;
    return {(samples.at(to).cpu - samples.at(from).cpu) / files,
            (samples.at(to).wall - samples.at(from).wall) / files};
}

int fail(const char* what)
{
    std::fprintf(stderr, "long_batch_bench: %s\n", what);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Whatever the screen writes to its settings lands in a folder of ours.
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return fail("no temporary folder");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption filesOption(u"files"_s, u"Files in the batch."_s, u"N"_s, u"2000"_s);
    const QCommandLineOption bytesOption(u"bytes"_s, u"Bytes per file."_s, u"B"_s, u"1024"_s);
    const QCommandLineOption portOption(u"port"_s, u"A receiver on 127.0.0.1."_s, u"PORT"_s);
    const QCommandLineOption widthOption(u"width"_s, u"Window width."_s, u"W"_s, u"680"_s);
    const QCommandLineOption ratioOption(u"max-ratio"_s, u"Bound on last/first."_s, u"R"_s,
                                         u"1.5"_s);
    parser.addOptions({filesOption, bytesOption, portOption, widthOption, ratioOption});
    parser.process(application);
    const int files = parser.value(filesOption).toInt();
    const qsizetype bytes = parser.value(bytesOption).toLongLong();
    const double maxRatio = parser.value(ratioOption).toDouble();
    if (files < 2 * window)
        return fail("--files must be at least 200");

    QTemporaryDir folder;
    if (!folder.isValid())
        return fail("no temporary folder");
    QList<DroppedItem> items;
    for (int i = 0; i < files; ++i) {
        const QString path = folder.filePath(u"file-%1.bin"_s.arg(i, 5, 10, QLatin1Char('0')));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(bytes, 'z')) != bytes)
            return fail("cannot write the files");
        items.append(DroppedItem{path, false, std::nullopt});
    }

    std::unique_ptr<ScriptedHttpEndpoint> endpoint;
    quint16 httpPort = parser.value(portOption).toUShort();
    if (!httpPort) {
        endpoint = std::make_unique<ScriptedHttpEndpoint>();
        endpoint->setHashBodies(false);
        httpPort = endpoint->port();
    }

    quint16 controlPort = 0;
    SendPage::Services services;
    services.state.broadcaster = [&](const QString&, const QString&, quint16 port) {
        controlPort = port;
        return std::make_unique<InstantBroadcaster>();
    };
    ListViewAccessible::install();
    ZelvoraProEnvio::applyApplicationFrame();
    auto frame = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new SendPage(services, frame.get());
    layout->addWidget(page);
    frame->resize(parser.value(widthOption).toInt(), 800);
    frame->show();
    const std::shared_ptr<SendPageState> state = page->state();

    ScriptedPhone phone;
    if (!spinUntil([&] { return state->announcement().announced && controlPort != 0; }))
        return fail("the screen did not announce itself");
    if (!phone.connectTo(controlPort) || phone.readAtLeast(3) != "OK\n")
        return fail("the phone could not connect");
    phone.sendLine(ScriptedPhone::targetLine(
        httpPort, R"({"extensions": ".bin", "maxBytes": 1099511627776})"));
    if (!spinUntil([&] { return state->host()->destination() != nullptr; }))
        return fail("the target was not taken");

    // Each new row of the result list, as the list's model reports it; a
    // list rebuilt from scratch reports rows it had before, which count once.
    auto* list = page->view()->findChild<QListWidget*>(u"resultList"_s);
    if (!list)
        return fail("no result list");
    std::vector<Sample> samples;
    samples.reserve(std::size_t(files) + 1);
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list, [&] {
        const double cpu = processCpuMs();
        const double wall = wallMs();
        while (int(samples.size()) <= list->count())
            samples.push_back({cpu, wall});
    });

    const double startCpu = processCpuMs();
    const double startWall = wallMs();
    samples.push_back({startCpu, startWall});
    state->dropped(readyDrop(items));
    const auto limit = std::chrono::milliseconds(qint64(files) * 1000 + 60000);
    const bool ended = spinUntil([&] { return !state->batch().running; }, limit);
    const double endCpu = processCpuMs();
    const double endWall = wallMs();
    const int rows = list->count();
    const BatchSnapshot batch = state->batch();
    if (!ended)
        return fail("the batch did not end in time");
    if (rows < files || int(samples.size()) <= files)
        return fail("fewer result rows than files");
    for (qsizetype i = 0; i < files; ++i) {
        if (batch.logMarks.value(i, LineMark::NotSent) != LineMark::Sent) {
            std::fprintf(stderr, "long_batch_bench: not sent: %s\n",
                         qPrintable(batch.log.value(i)));
            return 2;
        }
    }

    const int middle = files / 2 - window / 2;
    const Sample first = perFile(samples, 0, window);
    const Sample mid = perFile(samples, middle, middle + window);
    const Sample last = perFile(samples, files - window, files);
    const double cpuRatio = last.cpu / first.cpu;
    const double wallRatio = last.wall / first.wall;
    std::printf("files %d of %lld bytes, %d rows, receiver %s, window %d px wide\n", files,
                static_cast<long long>(bytes), rows,
                endpoint ? "scripted endpoint in process" : "127.0.0.1 (external)", frame->width());
    std::printf("ms per file   first %d   middle %d   last %d   last/first\n", window, window,
                window);
    std::printf("cpu          %8.3f   %9.3f   %7.3f   %10.2f\n", first.cpu, mid.cpu, last.cpu,
                cpuRatio);
    std::printf("wall         %8.3f   %9.3f   %7.3f   %10.2f\n", first.wall, mid.wall, last.wall,
                wallRatio);
    std::printf("whole batch  cpu %.1f s  wall %.1f s\n", (endCpu - startCpu) / 1e3,
                (endWall - startWall) / 1e3);
    std::printf("ratio cpu %.3f wall %.3f\n", cpuRatio, wallRatio);

    phone.hangUp();
    frame.reset();
    spinFor(std::chrono::milliseconds(100));
    if (cpuRatio > maxRatio || wallRatio > maxRatio) {
        std::printf("FAIL: last/first above %.2f\n", maxRatio);
        return 1;
    }
    std::printf("ok: last/first at most %.2f\n", maxRatio);
    return 0;
}
