// Sends one file through TransferHost::send and FileChunkSource, as the app
// does, to http://127.0.0.1:PORT/ROUTE/upload. The program is its own phone:
// it connects to its own control port and names that target.
//
//   upload_driver PORT FILE [CHUNK_BYTES]   prints "ok <reply>" or "failed <why>"
//   upload_driver --idle                    starts the host and exits (idle RSS)
#include "failures.h"
#include "file_chunk_source.h"
#include "transfer_host.h"
#include "upload_cancellation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPromise>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr const char* route = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
constexpr const char* session = "11111111-2222-3333-4444-555555555555";

QCoro::Task<int> run(QStringList args)
{
    // Settled by the change callback once the phone's target is current,
    // or by the time limit: a small file then measures the upload, not a
    // polling interval.
    auto named = std::make_shared<QPromise<void>>();
    named->start();
    auto settleNamed = [named] {
        if (!named->future().isFinished())
            named->finish();
    };
    std::shared_ptr<TransferHost> host;
    host = TransferHost::create([&host, settleNamed] {
        if (host && host->destination())
            settleNamed();
    });
    const quint16 controlPort = co_await host->listen();
    if (args.value(1) == u"--idle"_s) {
        co_await host->close();
        co_return 0;
    }
    const quint16 port = quint16(args.value(1).toUInt());
    const QString path = args.value(2);
    const qint64 chunk = args.size() > 3 ? args.value(3).toLongLong() : FileChunkSource::chunkBytes;

    QTcpSocket phone;
    phone.connectToHost(u"127.0.0.1"_s, controlPort);
    if (!phone.waitForConnected(5000))
        co_return 2;
    const QByteArray line =
        R"({"version":1,"device":"bench","type":"target","name":"bench","port":)" +
        QByteArray::number(port) + R"(,"route":")" + route + R"(","session":")" + session +
        R"(","maxBytes":1099511627776,"extensions":".bin"})" + "\n";
    phone.write(line);
    phone.flush();
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &limit, settleNamed);
    limit.start(5000);
    co_await named->future();
    if (!host->destination())
        co_return 3;

    const qint64 length = co_await FileChunkSource::length(path);
    int status = 0;
    try {
        const QString reply =
            co_await host->send(host->destination(), QFileInfo(path).fileName(), length,
                                FileChunkSource::open(path, chunk),
                                std::make_shared<UploadCancellation>(), [](qint64) {});
        std::printf("ok %s\n", reply.toUtf8().constData());
    } catch (const ExpectedFailure& failure) {
        std::printf("failed %s %s\n", typeid(failure).name(), failure.what());
        status = 1;
    }
    co_await host->close();
    co_return status;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    auto task = run(app.arguments());
    task.then([&](int result) {
        status = result;
        QCoreApplication::exit(0);
    });
    app.exec();
    return status;
}
