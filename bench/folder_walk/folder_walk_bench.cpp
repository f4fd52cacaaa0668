// What a dropped folder of many files costs before its first byte goes out:
// the walk of the whole tree (FolderWalk::walk on this thread), and the time
// from SendPageState::dropped() with that folder to the first request head
// at a scripted HTTP endpoint on 127.0.0.1, the screen driven by the tests'
// scripted phone, as a drop whose look-up is done (the drop target's pool
// has told the folder from a file).
//
//   folder_walk_bench [--folders N] [--files M] [--bytes B] [--rounds R]
//                     [--dir PATH]
//
// Makes N folders of M files of B bytes in a new folder under PATH (the
// system's temporary folder by default) and times each measure R times with
// the page cache warm and, where it may drop the caches (as root), R times
// cold. Prints the median, the lowest and the highest of each. Exits 2 on a
// setup failure.
#include "folder_walk.h"
#include "ready_drop.h"
#include "screen_harness.h"
#include "scripted_http_endpoint.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Writes the dirty pages out and empties the page cache, dentries and
// inodes; false where this process may not.
bool dropCaches()
{
    ::sync();
    QFile control(u"/proc/sys/vm/drop_caches"_s);
    return control.open(QIODevice::WriteOnly) && control.write("3\n") == 2;
}

void print(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    std::printf("%-44s median %8.2f ms  (lowest %.2f, highest %.2f, %zu rounds)\n", what, median,
                ms.front(), ms.back(), n);
    std::fflush(stdout);
}

int fail(const char* what)
{
    std::fprintf(stderr, "folder_walk_bench: %s\n", what);
    return 2;
}

// R times `measure`, each after `prepare`; nothing when a round fails.
std::optional<std::vector<double>> rounds(int count, const std::function<bool()>& prepare,
                                          const std::function<std::optional<double>()>& measure)
{
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        if (!prepare())
            return std::nullopt;
        const std::optional<double> one = measure();
        if (!one)
            return std::nullopt;
        ms.push_back(*one);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption foldersOption(u"folders"_s, u"Folders in the tree."_s, u"N"_s,
                                           u"100"_s);
    const QCommandLineOption filesOption(u"files"_s, u"Files per folder."_s, u"M"_s, u"100"_s);
    const QCommandLineOption bytesOption(u"bytes"_s, u"Bytes per file."_s, u"B"_s, u"1024"_s);
    const QCommandLineOption roundsOption(u"rounds"_s, u"Rounds of each measure."_s, u"R"_s,
                                          u"7"_s);
    const QCommandLineOption dirOption(u"dir"_s, u"Where the tree is made."_s, u"PATH"_s,
                                       QDir::tempPath());
    parser.addOptions({foldersOption, filesOption, bytesOption, roundsOption, dirOption});
    parser.process(application);
    const int folders = parser.value(foldersOption).toInt();
    const int files = parser.value(filesOption).toInt();
    const qsizetype bytes = parser.value(bytesOption).toLongLong();
    const int count = parser.value(roundsOption).toInt();
    if (folders < 1 || files < 1 || count < 1 || qint64(folders) * files > FolderWalk::maxFiles)
        return fail("--folders × --files must be 1 to 10,000, --rounds at least 1");

    QTemporaryDir base(parser.value(dirOption) + u"/folder-walk-bench.XXXXXX"_s);
    if (!base.isValid())
        return fail("no folder for the tree");
    const QString tree = base.filePath(u"Coleção"_s);
    const QByteArray content(bytes, 'z');
    for (int f = 0; f < folders; ++f) {
        const QString folder = tree + u"/Pasta %1"_s.arg(f + 1);
        if (!QDir().mkpath(folder))
            return fail("cannot make the folders");
        for (int i = 0; i < files; ++i) {
            QFile file(folder + u"/Faixa %1.mp3"_s.arg(i + 1));
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != bytes)
                return fail("cannot write the files");
        }
    }
    // A folder of one file, for what a drop costs with next to nothing to walk.
    const QString single = base.filePath(u"Single"_s);
    if (!QDir().mkpath(single))
        return fail("cannot make the folders");
    {
        QFile file(single + u"/Faixa.mp3"_s);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != bytes)
            return fail("cannot write the files");
    }
    const qsizetype total = qsizetype(folders) * files;
    std::printf("%d folders of %d files of %lld bytes in %s\n", folders, files,
                static_cast<long long>(bytes), qPrintable(tree));

    // The endpoint outlives the screen, which lets go of its connections.
    ScriptedHttpEndpoint endpoint;
    endpoint.setHashBodies(false);
    ScreenHarness screen;
    if (!screen.started || !screen.connectPhone() || !screen.sendTarget(endpoint.port()))
        return fail("the screen did not take the phone's target");
    const std::shared_ptr<const Destination> destination = screen.host().destination();
    const FolderWalk::Accepts accepts = [destination](const QString& name) {
        return destination->accepts(name);
    };

    const std::atomic_bool never{false};
    const auto walk = [&]() -> std::optional<double> {
        const double start = nowMs();
        const FolderWalk::Result result =
            FolderWalk::walk({QFile::encodeName(tree)}, accepts, never);
        const double ms = nowMs() - start;
        if (result.files.size() != total) {
            std::fprintf(stderr, "folder_walk_bench: the walk found %lld files\n",
                         static_cast<long long>(result.files.size()));
            return std::nullopt;
        }
        return ms;
    };

    // From the drop to the first request head; then the batch is cancelled
    // and ends before the next round.
    const auto dropToFirstHead = [&](const QString& folder) -> std::optional<double> {
        const int before = endpoint.requests();
        const double start = nowMs();
        screen.state->dropped(readyDrop({DroppedItem{folder, true, std::nullopt}}));
        QDeadlineTimer deadline(std::chrono::seconds(60));
        while (endpoint.requests() == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double ms = nowMs() - start;
        if (endpoint.requests() == before) {
            std::fprintf(stderr, "folder_walk_bench: no request within 60 s\n");
            return std::nullopt;
        }
        screen.state->cancelPressed();
        if (!spinUntil([&] { return !screen.batch().running; }, std::chrono::seconds(30))) {
            std::fprintf(stderr, "folder_walk_bench: the batch did not end\n");
            return std::nullopt;
        }
        return ms;
    };

    const auto warm = [] { return true; };
    const bool canDrop = dropCaches();
    struct Measure {
        const char* warm;
        const char* cold;
        std::function<std::optional<double>()> run;
    };
    const std::vector<Measure> measures = {
        {"walk, warm cache", "walk, cold cache", walk},
        {"drop to first request head, warm cache", "drop to first request head, cold cache",
         [&] { return dropToFirstHead(tree); }},
        {"the same for a folder of one file, warm", "the same for a folder of one file, cold",
         [&] { return dropToFirstHead(single); }},
    };
    for (const Measure& measure : measures) {
        // One round first, so that the warm rounds find the cache warm.
        if (!measure.run())
            return fail("a round failed");
        const auto hot = rounds(count, warm, measure.run);
        if (!hot)
            return fail("a round failed");
        print(measure.warm, *hot);
        if (!canDrop)
            continue;
        const auto cold = rounds(count, dropCaches, measure.run);
        if (!cold)
            return fail("a round failed");
        print(measure.cold, *cold);
    }
    if (!canDrop)
        std::printf("cold cache: not measured (emptying the page cache needs root)\n");
    return 0;
}
