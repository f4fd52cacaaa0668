// Sends one file through TransferHost::send and FileChunkSource, as the app
// does, feeds TransferFigures from its progress reports, and once a second
// prints the time left it shows against the remaining bytes over the link's
// rate. The phone is outside: the program prints its control port and waits
// for a target, so the upload goes to the address the phone connected from.
//
//   time_left_driver FILE LINK_BYTES_PER_SECOND
//
// stdout: "control-port N", then one line a second
//   elapsed_s sent_bytes shown_s remaining/rate_s error_% | the figures line
// and a summary: the largest error from 5 s on (and while more than 5 s are
// left), and every rise of the time left shown.
#include "failures.h"
#include "file_chunk_source.h"
#include "transfer_figures.h"
#include "transfer_host.h"
#include "upload_cancellation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPromise>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// "p TIME COUNT" at each progress report and "t TIME SECONDS_LEFT" at each
// tick, when a third argument names the file.
std::FILE* shownLog = nullptr;

// The monotonic clock that every namespace of the machine shares, in
// seconds, for comparing with the receiver's log.
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The time left's part of the figures line, or "-".
QString timeLeftOf(const QString& line)
{
    const QStringList parts = line.split(u" · "_s);
    return parts.size() == 3 ? parts.at(2) : u"-"_s;
}

struct Tally {
    double worstError = 0;
    // The last seconds compare fractions of a second in 4 MiB steps.
    double worstErrorAboveFive = 0;
    int readings = 0;
    int textRises = 0;
    QString lastText;
    double lastShown = -1;
};

// Whole units of the text, for telling a rise from a fall: "cerca de 6 min
// restantes" is 360, "cerca de 1 h 2 min restantes" 3720.
qint64 textSeconds(const QString& text)
{
    const QStringList words = text.split(u' ');
    qint64 seconds = 0;
    for (int i = 1; i < words.size(); ++i) {
        const qint64 n = words.at(i - 1).toLongLong();
        if (words.at(i) == u"h"_s)
            seconds += n * 3600;
        else if (words.at(i) == u"min"_s)
            seconds += n * 60;
        else if (words.at(i) == u"s"_s)
            seconds += n;
    }
    return seconds;
}

QCoro::Task<int> run(QString path, double linkRate)
{
    auto named = std::make_shared<QPromise<void>>();
    named->start();
    std::shared_ptr<TransferHost> host;
    host = TransferHost::create([&host, named] {
        if (host && host->destination() && !named->future().isFinished())
            named->finish();
    });
    const quint16 controlPort = co_await host->listen();
    std::printf("control-port %u\n", unsigned(controlPort));
    std::fflush(stdout);
    co_await named->future();

    QElapsedTimer clock;
    clock.start();
    TransferFigures figures([&clock] { return clock.elapsed(); });
    const qint64 length = co_await FileChunkSource::length(path);
    qint64 sent = 0;
    figures.start(length);
    Tally tally;
    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double elapsed = double(clock.elapsed()) / 1000.0;
        const QString line = figures.text();
        const QString text = timeLeftOf(line);
        const double truth = double(length - sent) / linkRate;
        const std::optional<double> shown = figures.secondsLeft();
        const double error = shown ? (*shown - truth) / truth * 100.0 : NAN;
        if (shownLog && shown)
            std::fprintf(shownLog, "t %.6f %.3f\n", monotonicSeconds(), *shown);
        std::printf("%6.1f %12lld %8.1f %8.1f %+6.1f%% | %s\n", elapsed, qint64(sent),
                    shown ? *shown : NAN, truth, error, line.toUtf8().constData());
        std::fflush(stdout);
        if (elapsed >= 5.0 && shown && sent < length) {
            ++tally.readings;
            tally.worstError = std::max(tally.worstError, std::abs(error));
            if (truth > 5.0)
                tally.worstErrorAboveFive = std::max(tally.worstErrorAboveFive, std::abs(error));
            if (!tally.lastText.isEmpty() && textSeconds(text) > textSeconds(tally.lastText)) {
                ++tally.textRises;
                std::printf("  rise: \"%s\" -> \"%s\"\n", tally.lastText.toUtf8().constData(),
                            text.toUtf8().constData());
            }
            tally.lastText = text;
        }
    });
    tick.start();

    int status = 0;
    try {
        co_await host->send(host->destination(), QFileInfo(path).fileName(), length,
                            FileChunkSource::open(path, FileChunkSource::chunkBytes),
                            std::make_shared<UploadCancellation>(), [&](qint64 bytes) {
                                sent = bytes;
                                figures.report(bytes);
                                if (shownLog)
                                    std::fprintf(shownLog, "p %.6f %lld\n", monotonicSeconds(),
                                                 qint64(bytes));
                            });
    } catch (const ExpectedFailure& failure) {
        std::printf("failed %s\n", failure.what());
        status = 1;
    }
    tick.stop();
    const double seconds = double(clock.elapsed()) / 1000.0;
    std::printf("sent %lld of %lld bytes in %.1f s: %.2f MB/s mean; link rate taken %.2f MB/s\n",
                qint64(sent), qint64(length), seconds, double(sent) / seconds / 1e6,
                linkRate / 1e6);
    std::printf("from 5 s on: %d readings, largest error %.1f %% (%.1f %% while more than 5 s "
                "were left), %d rises of the text\n",
                tally.readings, tally.worstError, tally.worstErrorAboveFive, tally.textRises);
    co_await host->close();
    co_return status;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 && args.size() != 4) {
        std::fprintf(stderr, "usage: time_left_driver FILE LINK_BYTES_PER_SECOND [SHOWN_LOG]\n");
        return 2;
    }
    if (args.size() == 4)
        shownLog = std::fopen(args.at(3).toLocal8Bit().constData(), "w");
    int status = 0;
    auto task = run(args.at(1), args.at(2).toDouble());
    task.then([&](int result) {
        status = result;
        QCoreApplication::exit(0);
    });
    app.exec();
    if (shownLog)
        std::fclose(shownLog);
    return status;
}
