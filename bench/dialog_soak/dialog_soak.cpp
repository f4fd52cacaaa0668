// Memory over a long session of batches picked in the real file dialog:
// the send screen with its view on the offscreen platform, a scripted phone
// that connects, names a target and hangs up again, and an HTTP endpoint
// that takes the uploads. Each round presses the select button and answers
// the dialog the way a user would: most rounds choose three files (a batch
// of uploads), every third cancels the dialog, every fifth ends with the
// phone hanging up, so that the next round connects again. The dialog is
// painted and held open a moment each round, while a screen reader's walk
// reads every cell of its detail view through the accessibility
// interfaces, the way the platform's bridge asks for them (run.sh beside
// this file runs it on Xvfb with the accessibility bus and Qt's bridge on).
//
// usage: dialog_soak SECONDS [WARMUP_SECONDS] [HOLD_MS] [PIXMAP_CACHE_KIB]
// A smaller pixmap cache (Qt's default is 10,240 KiB) fills sooner, which
// tells its filling apart from memory kept elsewhere.
// Prints the resident memory every ten seconds and, at the end, its growth
// from the end of the warm-up (default 60 s) to the end of the run.
#include "file_open_panel.h"
#include "main_window.h"
#include "screen_harness.h"
#include "scripted_http_endpoint.h"
#include "send_page.h"
#include "send_page_state.h"
#include "send_page_view.h"
#include "shown_file_dialog.h"
#include "transfer_host.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

qint64 residentKiB()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Bytes the allocator has handed out and not had back (glibc's count; a
// sanitizer's allocator reports nothing here).
qint64 heapInUseKiB()
{
    return qint64(mallinfo2().uordblks / 1024);
}

bool fail(const char* what)
{
    std::fprintf(stderr, "dialog_soak: %s\n", what);
    return false;
}

// The control port that the window's stand-in broadcaster was asked to
// announce; a registration is a plain function, so it lands here.
quint16 announcedPort = 0;

// What a screen reader hears walking the dialog's detail view: every cell
// of every row, the header row first. Returns the number of cells read.
int readTree(QTreeView* details)
{
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(details);
    if (!tree)
        return 0;
    int read = 0;
    for (int i = 0; i < tree->childCount(); ++i)
        if (QAccessibleInterface* cell = tree->child(i)) {
            cell->text(QAccessible::Name);
            cell->state();
            ++read;
        }
    return read;
}

// How long the dialog stays open each round, painted and read.
int holdMs = 300;

// One round; false when something did not happen in time.
bool round(int index, SendPageState& state, quint16 controlPort,
           std::unique_ptr<ScriptedPhone>& phone, std::unique_ptr<ScriptedHttpEndpoint>& endpoint,
           int& uploads, SendPageView& view, const QTemporaryDir& files)
{
    if (!phone || !phone->stillOpen(std::chrono::milliseconds(0))) {
        // The endpoint keeps a record of every request: a new one for each
        // connection keeps the harness's own memory out of the figures.
        if (endpoint)
            uploads += endpoint->requests();
        endpoint = std::make_unique<ScriptedHttpEndpoint>();
        endpoint->setStoreLimit(0);
        endpoint->setHashBodies(false);
        const quint16 httpPort = endpoint->port();
        // A phone of its own for each connection, as each reconnect is a
        // new socket.
        phone = std::make_unique<ScriptedPhone>();
        if (!phone->connectTo(controlPort) || phone->readAtLeast(3) != "OK\n")
            return fail("the phone could not connect");
        phone->sendLine(ScreenHarness::targetLine(httpPort, "{}"));
        if (!spinUntil([&] { return state.host()->destination() != nullptr; }))
            return fail("the target was not taken");
    }
    auto* select = view.findChild<QPushButton*>(QStringLiteral("selectButton"));
    if (!select)
        return fail("the view has no select button");
    if (!spinUntil([&] { return select->isEnabled(); }))
        return fail("the select button stayed disabled");
    select->click();
    if (!spinUntil([&] { return shownFileDialog(); }))
        return fail("the dialog did not show");
    QFileDialog* dialog = shownFileDialog();
    dialog->setDirectory(files.path());
    auto* details = dialog->findChild<QTreeView*>(u"treeView"_s);
    if (!details)
        return fail("the dialog has no detail view");
    if (!spinUntil([&] { return details->model()->rowCount(details->rootIndex()) == 3; }))
        return fail("the dialog did not list the folder");
    // Painted, read by a screen reader, and held open a moment.
    dialog->repaint();
    if (readTree(details) != 16)
        return fail("the reader did not read the 16 cells of the detail view");
    spinFor(std::chrono::milliseconds(holdMs));
    readTree(details);
    if (index % 3 == 2) {
        dialog->reject();
    } else {
        // Typed in the name field: the dialog is the run's one, and its
        // field keeps the focus between picks, where selectFile() writes
        // nothing.
        auto* field = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        if (!field)
            return fail("the dialog has no name field");
        field->setText(u"\"a.mp3\" \"b.mp3\" \"c.mp3\""_s);
        QMetaObject::invokeMethod(dialog, "accept");
    }
    if (!spinUntil([&] { return !state.flags().picking; }, std::chrono::seconds(20)))
        return fail("the batch did not end");
    if (index % 5 == 4) {
        phone->hangUp();
        if (!spinUntil([&] { return state.host()->destination() == nullptr; }))
            return fail("the hang-up was not noticed");
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The dialog's settings go to a folder of the run's own, never the home.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    // The offscreen platform's notes on every dialog are not ours to read.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg && type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int warmup = argc > 2 ? std::atoi(argv[2]) : 60;
    if (argc > 3)
        holdMs = std::atoi(argv[3]);
    if (argc > 4)
        QPixmapCache::setCacheLimit(std::atoi(argv[4]));

    QTemporaryDir files;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        QFile out(files.filePath(QString::fromLatin1(name)));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write(QByteArray(64 * 1024, 'x'));
    }
    // The real window, with the services it registers and the app it
    // starts, but for the broadcaster: no DNS-SD daemon here, and the soak
    // needs the control port it would announce.
    QList<MainWindow::Registration> registrations = MainWindow::registrations();
    registrations.first().install = [](PlatformServices& services) {
        services.broadcaster = [](const QString&, const QString&, quint16 port) {
            announcedPort = port;
            return std::make_unique<InstantBroadcaster>();
        };
    };
    QPointer<MainWindow> window = new MainWindow(registrations);
    window->show();
    SendPage* page = nullptr;
    if (!spinUntil([&] {
            page = window->findChild<SendPage*>();
            return page && announcedPort != 0;
        })) {
        fail("the screen did not start");
        return 1;
    }
    const quint16 controlPort = announcedPort;
    SendPageView* view = window->findChild<SendPageView*>();
    const std::shared_ptr<SendPageState> state = page->state();
    if (!view || !state) {
        fail("the window holds no view");
        return 1;
    }
    {
        std::unique_ptr<ScriptedPhone> phone;
        std::unique_ptr<ScriptedHttpEndpoint> endpoint;
        int uploads = 0;
        QElapsedTimer clock;
        clock.start();
        qint64 atWarmup = -1;
        qint64 heapAtWarmup = -1;
        int roundsAtWarmup = 0;
        qint64 nextReport = 0;
        int rounds = 0;
        while (clock.elapsed() < seconds * 1000LL) {
            if (!round(rounds, *state, controlPort, phone, endpoint, uploads, *view, files))
                return 1;
            ++rounds;
            const qint64 now = clock.elapsed();
            if (atWarmup < 0 && now >= warmup * 1000LL) {
                atWarmup = residentKiB();
                heapAtWarmup = heapInUseKiB();
                roundsAtWarmup = rounds;
            }
            if (now >= nextReport) {
                std::printf("t=%llds rounds=%d uploads=%d rss=%lld KiB heap=%lld KiB widgets=%lld "
                            "objects=%lld bridge=%s\n",
                            static_cast<long long>(now / 1000), rounds,
                            uploads + endpoint->requests(), static_cast<long long>(residentKiB()),
                            static_cast<long long>(heapInUseKiB()),
                            static_cast<long long>(QApplication::allWidgets().size()),
                            static_cast<long long>(window->findChildren<QObject*>().size()),
                            QAccessible::isActive() ? "on" : "off");
                std::fflush(stdout);
                nextReport += 10000;
            }
        }
        const qint64 atEnd = residentKiB();
        std::printf("heap in use after warm-up=%lld KiB at end=%lld KiB\n",
                    static_cast<long long>(heapAtWarmup), static_cast<long long>(heapInUseKiB()));
        std::printf("rounds=%d uploads=%d rss after warm-up=%lld KiB at end=%lld KiB "
                    "growth=%lld KiB (%.1f KiB a round after warm-up)\n",
                    rounds, uploads + endpoint->requests(), static_cast<long long>(atWarmup),
                    static_cast<long long>(atEnd), static_cast<long long>(atEnd - atWarmup),
                    double(atEnd - atWarmup) / std::max(1, rounds - roundsAtWarmup));
    }
    delete window;
    return 0;
}
