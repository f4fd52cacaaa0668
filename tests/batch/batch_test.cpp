// The batch against a scripted phone over loopback: its control
// connection names the target, its HTTP endpoint takes the uploads.
#include "batch_over_phone.h"
#include "detached.h"
#include "fake_services.h"
#include "file_chunk_source.h"
#include "log_categories.h"
#include "param_name.h"
#include "qt_print.h"
#include "scripted_chunk_source.h"
#include "scripted_http_endpoint.h"
#include "task_wait.h"
#include "unaccepted_listener.h"
#include "upload_cancellation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString unreachable = u" · O computador não conseguiu acessar o Android pela rede local."_s;
const QString changed = u"O destino mudou. Selecione os arquivos novamente."_s;
const QString earlier = u"Solte arquivos no formato aceito pelo destino."_s;

// A file one byte per chunk whose read after `bytes` bytes holds until the
// upload is cancelled.
std::shared_ptr<ChunkSource> stalledAfter(const QString& path, int bytes)
{
    auto source = ScriptedChunkSource::slicesOf(path, 1);
    source->holdAt(bytes);
    return source;
}

// Opens the file called `name` as stalledAfter(`bytes`), and leaves every
// other file to the reader.
std::function<std::shared_ptr<ChunkSource>(const QString&)> stallOnly(QString name, int bytes)
{
    return [name, bytes](const QString& path) -> std::shared_ptr<ChunkSource> {
        if (path.endsWith(u'/' + name))
            return stalledAfter(path, bytes);
        return nullptr;
    };
}

class BatchTest : public BatchOverPhone {
protected:
    void SetUp() override
    {
        services.filePanel = panel;
        services.bookmarks = bookmarks;
        BatchOverPhone::SetUp();
    }

    void TearDown() override
    {
        BatchOverPhone::TearDown();
        setUncaughtHandler(nullptr);
    }

    // Presses the select button and waits until the panel and the batch it
    // started are over.
    bool pick()
    {
        screen->state->selectPressed();
        return pickEnds();
    }

    bool pickEnds()
    {
        return spinUntil([this] { return !screen->state->flags().picking; }, 10s);
    }

    // Puts a line in the result log from before the test's batch: a drop of
    // nothing but a folder.
    void seedEarlierLine()
    {
        drop({DroppedItem{folder.path(), true, std::nullopt}});
        ASSERT_EQ(batch().log, QStringList{earlier});
    }

    std::shared_ptr<FakePanel> panel = std::make_shared<FakePanel>();
    std::shared_ptr<FakeBookmarks> bookmarks = std::make_shared<FakeBookmarks>();
};

TEST_F(BatchTest, DroppedFilesArriveByteForByteWithTheirHeaders)
{
    seedEarlierLine();
    const QString path = makeFile(u"my song.mp3"_s, 5000);
    // Held, so that the batch is still seen running once the drop is in.
    endpoint.script(0, {200, "ok", true});
    drop({DroppedItem{path, false, std::nullopt}});
    EXPECT_TRUE(batch().running);
    EXPECT_EQ(batch().totalFiles, 1);
    EXPECT_EQ(batch().currentFile, u"my song.mp3"_s);
    EXPECT_TRUE(batch().log.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1; }));
    endpoint.release();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"my song.mp3 · ok"_s});
    ASSERT_EQ(endpoint.requests(), 1);
    const auto& request = endpoint.request(0);
    EXPECT_EQ(request.body, QByteArray(5000, 'z'));
    EXPECT_EQ(request.header("x-file-name"), "my%20song.mp3");
    EXPECT_EQ(request.header("x-upload-session"), ScriptedPhone::session);
    EXPECT_EQ(batch().percent, 100);
}

struct ConnectionCase {
    const char* label;
    int failOn;
    QStringList lines;
};

class ConnectionFailure : public BatchTest, public ::testing::WithParamInterface<ConnectionCase> {};

TEST_P(ConnectionFailure, StopsTheBatchAndCountsTheRest)
{
    endpoint.refuseAfter(GetParam().failOn);
    drop(filesNamed({u"a.mp3"_s, u"b.mp3"_s, u"c.mp3"_s}));
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    ThreeFiles, ConnectionFailure,
    ::testing::Values(
        ConnectionCase{
            "first", 0, {u"a.mp3"_s + unreachable, u"2 arquivos restantes não enviados."_s}},
        ConnectionCase{
            "second",
            1,
            {u"a.mp3 · ok"_s, u"b.mp3"_s + unreachable, u"1 arquivo restante não enviado."_s}},
        ConnectionCase{"third", 2, {u"a.mp3 · ok"_s, u"b.mp3 · ok"_s, u"c.mp3"_s + unreachable}}),
    ParamName());

TEST_F(BatchTest, CancelAt40PercentOfTheSecondStopsTheBatch)
{
    // The second file goes one byte per chunk and stops for good after 4 of 10.
    opener = stallOnly(u"b.mp3"_s, 4);
    auto items = filesNamed({u"a.mp3"_s, u"c.mp3"_s});
    items.insert(1, DroppedItem{makeFile(u"b.mp3"_s, 10), false, std::nullopt});
    drop(items);
    ASSERT_TRUE(spinUntil([&] { return batch().currentIndex == 2 && batch().percent == 40; }));
    EXPECT_TRUE(batch().cancelAllowed());
    screen->state->cancelPressed();
    EXPECT_TRUE(batch().cancelAsked);
    EXPECT_FALSE(batch().cancelAllowed());
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, (QStringList{u"a.mp3 · ok"_s, u"b.mp3 · Envio cancelado."_s}));
    EXPECT_EQ(endpoint.completeRequests(), 1);
    EXPECT_EQ(batch().percent, 40);
}

TEST_F(BatchTest, CancelAt100PercentOfTheSecondFinishesItAndSendsNoMore)
{
    endpoint.script(1, {200, "guardado", true});
    drop(filesNamed({u"a.mp3"_s, u"b.mp3"_s, u"c.mp3"_s}));
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1 && batch().percent == 100; }));
    EXPECT_EQ(batch().currentIndex, 2);
    EXPECT_TRUE(batch().cancelAllowed());
    screen->state->cancelPressed();
    EXPECT_TRUE(batch().cancelRemaining);
    EXPECT_FALSE(batch().cancelAsked);
    EXPECT_FALSE(batch().cancelAllowed());
    endpoint.release();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, (QStringList{u"a.mp3 · ok"_s, u"b.mp3 · guardado"_s,
                                        u"Arquivos restantes cancelados."_s}));
    EXPECT_EQ(endpoint.requests(), 2);
}

// A press of cancel that was queued before the redraw disabled the button
// is checked again: at 100 % of the last file there is nothing left to
// cancel, so the batch ends with that file's reply alone.
TEST_F(BatchTest, CancelPressedAt100PercentOfTheLastFileChangesNothing)
{
    endpoint.script(1, {200, "guardado", true});
    drop(filesNamed({u"a.mp3"_s, u"b.mp3"_s}));
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1 && batch().percent == 100; }));
    EXPECT_EQ(batch().currentIndex, 2);
    EXPECT_FALSE(batch().cancelAllowed());
    screen->state->cancelPressed();
    EXPECT_FALSE(batch().cancelRemaining);
    EXPECT_FALSE(batch().cancelAsked);
    endpoint.release();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, (QStringList{u"a.mp3 · ok"_s, u"b.mp3 · guardado"_s}));
}

// Below 100 % the same press cancels the file in flight.
TEST_F(BatchTest, CancelPressedDuringAnUploadCancelsIt)
{
    opener = [](const QString& path) -> std::shared_ptr<ChunkSource> {
        return stalledAfter(path, 4);
    };
    drop({DroppedItem{makeFile(u"a.mp3"_s, 10), false, std::nullopt}});
    ASSERT_TRUE(spinUntil([&] { return batch().percent == 40; }));
    screen->state->cancelPressed();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"a.mp3 · Envio cancelado."_s});
}

struct PanelChangeCase {
    const char* label;
    bool idle; // the phone goes idle instead of naming a new target
};

class ChangeWhilePanelShows : public BatchTest,
                              public ::testing::WithParamInterface<PanelChangeCase> {};

TEST_P(ChangeWhilePanelShows, BatchStartsAndStopsAtOnce)
{
    seedEarlierLine();
    panel->hold = true;
    panel->answer = {makeFile(u"a.mp3"_s), makeFile(u"b.mp3"_s)};
    screen->state->selectPressed();
    ASSERT_TRUE(spinUntil([&] { return panel->multiples == 1 && panel->filter.has_value(); }));
    EXPECT_TRUE(screen->state->flags().picking);
    EXPECT_FALSE(screen->state->viewModel().dropEnabled);
    // A drop while the panel shows does nothing but end the highlight.
    screen->state->dragEntered();
    drop(filesNamed({u"x.mp3"_s}));
    EXPECT_FALSE(screen->state->flags().dragging);
    EXPECT_FALSE(batch().running);
    // And a second press of the button neither.
    screen->state->selectPressed();
    spinFor(20ms);
    EXPECT_EQ(panel->multiples, 1);

    ASSERT_TRUE(GetParam().idle ? screen->sendIdle() : screen->sendTarget(endpoint.port()));
    panel->hold = false;
    ASSERT_TRUE(pickEnds());
    EXPECT_EQ(batch().log, QStringList{changed});
    EXPECT_FALSE(screen->state->flags().picking);
    EXPECT_FALSE(batch().running);
    EXPECT_EQ(endpoint.requests(), 0);
}

INSTANTIATE_TEST_SUITE_P(Target, ChangeWhilePanelShows,
                         ::testing::Values(PanelChangeCase{"replaced", false},
                                           PanelChangeCase{"gone_idle", true}),
                         ParamName());

TEST_F(BatchTest, TargetReplacedBetweenFilesStopsWithOneLine)
{
    endpoint.script(0, {200, "ok", true});
    drop(filesNamed({u"a.mp3"_s, u"b.mp3"_s, u"c.mp3"_s}));
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1; }));
    ASSERT_TRUE(screen->sendTarget(endpoint.port()));
    endpoint.release();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, (QStringList{u"a.mp3 · ok"_s, changed}));
    EXPECT_EQ(endpoint.requests(), 1);
}

// "Cancelar restantes" and then a new target before the next file: the
// batch stops for the user's cancel, and says nothing of the destination.
TEST_F(BatchTest, RemainingCancelledThenTargetReplacedSaysOnlyTheCancel)
{
    endpoint.script(0, {200, "guardado", true});
    drop(filesNamed({u"a.mp3"_s, u"b.mp3"_s, u"c.mp3"_s}));
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1 && batch().percent == 100; }));
    screen->state->cancelPressed();
    ASSERT_TRUE(batch().cancelRemaining);
    ASSERT_TRUE(screen->sendTarget(endpoint.port()));
    endpoint.release();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log,
              (QStringList{u"a.mp3 · guardado"_s, u"Arquivos restantes cancelados."_s}));
    EXPECT_EQ(endpoint.requests(), 1);
}

// A phone that never answers the connection: with the link's own limits the
// user reads the line within the 8 s connect limit, not much later.
TEST_F(BatchTest, AConnectionNeverAnsweredEndsAtEightSeconds)
{
    UnacceptedListener listener;
    ASSERT_TRUE(listener.full());
    ASSERT_TRUE(screen->sendTarget(listener.port()));
    QElapsedTimer clock;
    clock.start();
    drop(filesNamed({u"a.mp3"_s, u"b.mp3"_s}));
    ASSERT_TRUE(spinUntil([&] { return !batch().running; }, 11s));
    EXPECT_GE(clock.elapsed(), 7'500);
    EXPECT_LE(clock.elapsed(), 10'000);
    EXPECT_EQ(batch().log,
              (QStringList{u"a.mp3"_s + unreachable, u"1 arquivo restante não enviado."_s}));
    EXPECT_EQ(batch().percent, 0);
}

TEST_F(BatchTest, RefusedFilesGetTheirLineAndTheNextIsSent)
{
    QList<DroppedItem> items = {
        {makeFile(u"notes.txt"_s), false, std::nullopt},
        {makeFile(u"big.mp3"_s, (1 << 20) + 1), false, std::nullopt},
        {makeFile(u"empty.mp3"_s, 0), false, std::nullopt},
        {folder.filePath(u"missing.mp3"_s), false, std::nullopt},
        {makeFile(u"good.mp3"_s), false, std::nullopt},
    };
    drop(items);
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, (QStringList{
                               u"notes.txt · Formato ou tamanho de arquivo incompatível."_s,
                               u"big.mp3 · O limite por arquivo é de 1 MB."_s,
                               u"empty.mp3 · Formato ou tamanho de arquivo incompatível."_s,
                               u"missing.mp3 · Falha no envio."_s,
                               u"good.mp3 · ok"_s,
                           }));
    ASSERT_EQ(endpoint.requests(), 1);
    EXPECT_EQ(endpoint.request(0).header("x-file-name"), "good.mp3");
}

TEST_F(BatchTest, RepliesOutside2xxCarryTheirTextAndTheBatchGoesOn)
{
    endpoint.script(0, {404, "Biblioteca cheia."});
    endpoint.script(1, {500, ""});
    endpoint.script(2, {302, ""});
    endpoint.script(3, {204, ""});
    drop(filesNamed({u"a.mp3"_s, u"b.mp3"_s, u"c.mp3"_s, u"d.mp3"_s}));
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log,
              (QStringList{u"a.mp3 · Biblioteca cheia."_s, u"b.mp3 · Envio recusado."_s,
                           u"c.mp3 · Envio recusado."_s, u"d.mp3 · "_s}));
}

// A name and a reply crafted to read as a second, successful line stay on
// one line each, with the real outcome at its end.
TEST_F(BatchTest, CraftedNameAndReplyCannotForgeALine)
{
    endpoint.script(0, {200, "ok\nz.mp3 · Recebido"});
    endpoint.script(1, {200, "ok"});
    drop(filesNamed({u"a.mp3"_s, u"falso.mp3 · Recebido\nx.mp3"_s}));
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, (QStringList{u"a.mp3 · ok\u240Az.mp3 · Recebido"_s,
                                        u"falso.mp3 · Recebido\u240Ax.mp3 · ok"_s}));
    ASSERT_EQ(endpoint.requests(), 2);
    // The phone still gets the name as it is, percent-encoded.
    EXPECT_EQ(endpoint.request(1).header("x-file-name"), "falso.mp3%20%C2%B7%20Recebido%0Ax.mp3");
}

// A broken connection and a file that cannot be read each get their line,
// and the batch goes on with the next file.
TEST_F(BatchTest, BrokenConnectionAndUnreadableFileMoveOn)
{
    endpoint.script(0, {200, "", false, true});
    QList<DroppedItem> items = filesNamed({u"a.mp3"_s, u"c.mp3"_s});
    items.insert(1, DroppedItem{folder.filePath(u"gone.mp3"_s), false, std::nullopt});
    drop(items);
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, (QStringList{u"a.mp3 · Conexão interrompida."_s,
                                        u"gone.mp3 · Falha no envio."_s, u"c.mp3 · ok"_s}));
}

namespace logged {
QStringList* lines = nullptr;
void keep(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (lines)
        lines->append(QString::fromUtf8(context.category) + u": "_s + message);
}
} // namespace logged

// The cause behind "Falha no envio." is kept for diagnostics: silent by
// default, in zelvora.upload when a rule turns it on.
TEST_F(BatchTest, TheCauseBehindAFixedLineGoesToTheUploadCategory)
{
    EXPECT_FALSE(zelvoraUpload().isDebugEnabled());
    QStringList lines;
    logged::lines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(logged::keep);
    drop({DroppedItem{folder.filePath(u"gone.mp3"_s), false, std::nullopt}});
    ASSERT_TRUE(batchEnds());
    EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();

    QLoggingCategory::setFilterRules(u"zelvora.upload.debug=true"_s);
    drop({DroppedItem{folder.filePath(u"gone.mp3"_s), false, std::nullopt}});
    ASSERT_TRUE(batchEnds());
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    logged::lines = nullptr;
    EXPECT_EQ(batch().log, QStringList{u"gone.mp3 · Falha no envio."_s});
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.first().startsWith(u"zelvora.upload: gone.mp3 failed: "_s))
        << lines.first().toStdString();
    EXPECT_GT(lines.first().size(), QStringLiteral("zelvora.upload: gone.mp3 failed: ").size());
}

TEST_F(BatchTest, ProgressOfAThreeByteFileIs33_66_100)
{
    QList<qint64> seen;
    opener = [this, &seen](const QString& path) -> std::shared_ptr<ChunkSource> {
        auto source = ScriptedChunkSource::slicesOf(path, 1);
        source->onRead([this, &seen] { seen.append(batch().percent); });
        return source;
    };
    drop(filesNamed({u"abc.mp3"_s}));
    ASSERT_TRUE(batchEnds());
    // Each read comes after the progress report of the chunk before it.
    EXPECT_EQ(seen, (QList<qint64>{0, 33, 66, 100}));
}

// 1,000 one-byte chunks make 1,000 progress reports, each on a turn of its
// own; only the 101 whole percentages may become redraws. The figures'
// clock stands still, so they ask for one redraw when the file starts.
TEST_F(BatchTest, ProgressRedrawsAtMostOncePerWholePercent)
{
    std::set<int> drawn;
    int built = 0;
    screen->state->attachView([&drawn, &built](const SendPageViewModel& model) {
        ++built;
        if (model.progressVisible)
            drawn.insert(model.percent);
    });
    screen->state->build();
    int reads = 0;
    opener = [&reads](const QString& path) -> std::shared_ptr<ChunkSource> {
        auto source = ScriptedChunkSource::slicesOf(path, 1);
        source->onRead([&reads] { ++reads; });
        return source;
    };
    const int before = built;
    QElapsedTimer elapsed;
    elapsed.start();
    drop(filesNamed({u"long.mp3"_s}, 1000));
    ASSERT_TRUE(batchEnds());
    // The figures' own tick redraws once a second of real time as well.
    const int ticks = int(elapsed.elapsed() / Batch::figuresTickMs) + 1;
    spinFor(20ms);
    EXPECT_GE(reads, 1000);
    const int builds = built - before;
    // The percentages, the batch start, the figures' start and first
    // report, the line, the end.
    EXPECT_LE(builds, 101 + 5 + ticks);
    EXPECT_TRUE(drawn.count(100));
    EXPECT_EQ(batch().log, QStringList{u"long.mp3 · ok"_s});
}

// The figures redraw at most every 250 ms of their clock, whatever the
// number of reports: 1000 one-byte chunks 3 ms apart make 1000 reports in
// 3 s of that clock.
TEST_F(BatchTest, FiguresRedrawAFewTimesASecondWhateverTheReports)
{
    int built = 0;
    screen->state->attachView([&built](const SendPageViewModel&) { ++built; });
    screen->state->build();
    opener = [this](const QString& path) -> std::shared_ptr<ChunkSource> {
        auto source = ScriptedChunkSource::slicesOf(path, 1);
        source->onRead([this] { nowMs += 3; });
        return source;
    };
    const int before = built;
    QElapsedTimer wall;
    wall.start();
    drop({DroppedItem{makeFile(u"many.mp3"_s, 1000), false, std::nullopt}});
    ASSERT_TRUE(batchEnds());
    spinFor(20ms);
    const int builds = built - before;
    // Percent steps, the batch's own changes, the figures (one per 250 ms
    // of 3 s, and the first report) and the stall timer's ticks of real time.
    const qint64 ticks = wall.elapsed() / Batch::figuresTickMs + 1;
    EXPECT_LE(builds, 101 + 5 + (3000 / 250 + 1) + ticks);
    EXPECT_EQ(batch().log, QStringList{u"many.mp3 · ok"_s});
}

// Below 100 % the figures line shows under the bar; while reports stall the
// line still moves once a second, so that the speed shows. The four bytes
// all came in the first instant, where the speed is measured from: two
// seconds without a byte beyond them read as no speed at all.
TEST_F(BatchTest, FiguresShowBelow100PercentAndMoveDuringAStall)
{
    std::optional<SendPageViewModel> shown;
    screen->state->attachView([&shown](const SendPageViewModel& model) { shown = model; });
    opener = [](const QString& path) { return stalledAfter(path, 4); };
    drop({DroppedItem{makeFile(u"a.mp3"_s, 10), false, std::nullopt}});
    ASSERT_TRUE(spinUntil([&] { return shown && shown->percent == 40; }));
    EXPECT_EQ(shown->figures, u"4 B de 10 B"_s) << "sizes only before a second of data";
    nowMs += 2000;
    ASSERT_TRUE(spinUntil([&] { return shown->figures != u"4 B de 10 B"_s; }, 3s))
        << "no redraw during the stall";
    EXPECT_EQ(shown->figures, u"4 B de 10 B · 0 B/s"_s);
    screen->state->cancelPressed();
    ASSERT_TRUE(batchEnds());
    spinFor(20ms);
    EXPECT_FALSE(shown->figures.has_value()) << "the figures outlived the batch";
}

TEST_F(BatchTest, At100PercentTheWaitingLineTakesTheFiguresPlace)
{
    std::optional<SendPageViewModel> shown;
    screen->state->attachView([&shown](const SendPageViewModel& model) { shown = model; });
    endpoint.script(0, {200, "ok", true});
    drop(filesNamed({u"a.mp3"_s}));
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1 && shown && shown->percent == 100; }));
    EXPECT_TRUE(shown->waitingVisible);
    EXPECT_FALSE(shown->figures.has_value());
    endpoint.release();
    ASSERT_TRUE(batchEnds());
}

struct BookmarkCase {
    const char* label;
    bool grant;
    bool fail;
    QString line;
    int stops;
    int uploads;
};

class Bookmarks : public BatchTest, public ::testing::WithParamInterface<BookmarkCase> {};

TEST_P(Bookmarks, AccessIsStartedAndStoppedAroundTheUpload)
{
    bookmarks->grant = GetParam().grant;
    bookmarks->fail = GetParam().fail;
    drop({DroppedItem{makeFile(u"a.mp3"_s), false, QByteArray("bookmark")}});
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{GetParam().line});
    EXPECT_EQ(bookmarks->starts, 1);
    EXPECT_EQ(bookmarks->stops, GetParam().stops);
    EXPECT_EQ(endpoint.requests(), GetParam().uploads);
}

INSTANTIATE_TEST_SUITE_P(
    Dropped, Bookmarks,
    ::testing::Values(BookmarkCase{"granted", true, false, u"a.mp3 · ok"_s, 1, 1},
                      BookmarkCase{"refused", false, false, u"a.mp3 · ok"_s, 0, 1},
                      BookmarkCase{"failing", true, true, u"a.mp3 · Falha no envio."_s, 0, 0}),
    ParamName());

TEST_F(BatchTest, PickedFilesNeverAskForBookmarkAccess)
{
    panel->answer = {makeFile(u"a.mp3"_s)};
    ASSERT_TRUE(pick());
    EXPECT_EQ(batch().log, QStringList{u"a.mp3 · ok"_s});
    EXPECT_EQ(bookmarks->starts, 0);
}

TEST_F(BatchTest, DisposedDuringABatchChangesNothingAndStillStopsAccess)
{
    int built = 0;
    screen->state->attachView([&built](const SendPageViewModel&) { ++built; });
    endpoint.script(0, {200, "ok", true});
    drop({DroppedItem{makeFile(u"a.mp3"_s), false, QByteArray("bookmark")},
          DroppedItem{makeFile(u"b.mp3"_s), false, std::nullopt}});
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1; }));
    const QStringList log = batch().log;
    const qint64 percent = batch().percent;
    const int builds = built;
    screen->state->dispose();
    ASSERT_TRUE(spinUntil([&] { return bookmarks->stops == 1; }));
    // What the batch does after the last stop of access must change nothing.
    spinFor(50ms);
    EXPECT_EQ(batch().log, log);
    EXPECT_EQ(batch().percent, percent);
    EXPECT_TRUE(batch().running); // no state change ended the batch
    EXPECT_TRUE(batch().cancelAsked);
    EXPECT_EQ(built, builds);
    EXPECT_EQ(endpoint.requests(), 1);
}

TEST_F(BatchTest, DropOfFoldersOnlyAddsALine)
{
    seedEarlierLine();
    screen->state->dragEntered();
    drop({DroppedItem{folder.path(), true, std::nullopt}});
    EXPECT_FALSE(screen->state->flags().dragging);
    EXPECT_FALSE(batch().running);
    EXPECT_EQ(batch().log,
              (QStringList{earlier, u"Solte arquivos no formato aceito pelo destino."_s}));
}

TEST_F(BatchTest, SingleZipTakesOneFileAtATime)
{
    ASSERT_TRUE(screen->sendTarget(endpoint.port(), R"({"extensions": ".zip"})"));
    seedEarlierLine();
    drop(filesNamed({u"a.zip"_s, u"b.zip"_s}));
    EXPECT_FALSE(batch().running);
    EXPECT_EQ(batch().log, (QStringList{earlier, u"Envie um ZIP de MultiTrack por vez."_s}));
    drop(filesNamed({u"a.zip"_s}));
    EXPECT_TRUE(batch().running);
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"a.zip · ok"_s});
}

struct PanelFormCase {
    const char* label;
    QByteArray extra;
    QStringList extensions;
    bool single;
};

class PanelForms : public BatchTest, public ::testing::WithParamInterface<PanelFormCase> {};

// Closing the panel without a choice leaves the lines as they were.
TEST_P(PanelForms, ClosedWithoutAChoice)
{
    ASSERT_TRUE(screen->sendTarget(endpoint.port(), GetParam().extra));
    seedEarlierLine();
    ASSERT_TRUE(pick());
    EXPECT_EQ(panel->singles, GetParam().single ? 1 : 0);
    EXPECT_EQ(panel->multiples, GetParam().single ? 0 : 1);
    ASSERT_TRUE(panel->filter.has_value());
    EXPECT_EQ(panel->filter->label, u"Arquivos do Zelvora Pro"_s);
    EXPECT_EQ(panel->filter->extensions, GetParam().extensions);
    EXPECT_FALSE(screen->state->flags().picking);
    EXPECT_EQ(batch().log, QStringList{earlier});
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, PanelForms,
    ::testing::Values(
        PanelFormCase{"many", "{}", {u"mp3"_s, u"wav"_s}, false},
        PanelFormCase{"single_zip", R"({"extensions": ".zip"})", {u"zip"_s}, true},
        PanelFormCase{"two_zips", R"({"extensions": ".zip,.zip"})", {u"zip"_s, u"zip"_s}, false}),
    ParamName());

TEST_F(BatchTest, PanelFailingAddsALine)
{
    seedEarlierLine();
    panel->fail = true;
    ASSERT_TRUE(pick());
    EXPECT_FALSE(screen->state->flags().picking);
    EXPECT_EQ(batch().log,
              (QStringList{earlier, u"Não foi possível abrir o seletor de arquivos."_s}));
}

TEST_F(BatchTest, NoTargetMeansNothingHappens)
{
    seedEarlierLine();
    screen->host().disconnect();
    ASSERT_TRUE(spinUntil([&] { return !screen->host().destination(); }));
    ASSERT_TRUE(pick());
    drop(filesNamed({u"a.mp3"_s}));
    EXPECT_EQ(panel->multiples, 0);
    EXPECT_FALSE(screen->state->flags().picking);
    EXPECT_FALSE(batch().running);
    EXPECT_EQ(batch().log, QStringList{earlier});
}

// A programming error is never a line: from a drop it reaches the one
// application-wide handler, after access is stopped and the batch ended.
TEST_F(BatchTest, ProgrammingErrorFromADropReachesTheHandler)
{
    std::exception_ptr caught;
    setUncaughtHandler([&caught](std::exception_ptr failure) { caught = failure; });
    opener = [](const QString&) -> std::shared_ptr<ChunkSource> {
        throw std::logic_error("broken invariant");
    };
    drop({DroppedItem{makeFile(u"a.mp3"_s), false, QByteArray("bookmark")},
          DroppedItem{makeFile(u"b.mp3"_s), false, std::nullopt}});
    ASSERT_TRUE(spinUntil([&] { return caught != nullptr; }));
    EXPECT_THROW(std::rethrow_exception(caught), std::logic_error);
    EXPECT_FALSE(batch().running);
    EXPECT_EQ(bookmarks->stops, 1);
    EXPECT_TRUE(batch().log.isEmpty());
    EXPECT_EQ(endpoint.requests(), 0);
}

TEST_F(BatchTest, ProgrammingErrorFromThePanelPassesOnAfterPickingEnds)
{
    panel->answer = {makeFile(u"a.mp3"_s)};
    opener = [](const QString&) -> std::shared_ptr<ChunkSource> {
        throw std::logic_error("broken invariant");
    };
    std::exception_ptr failure;
    setUncaughtHandler([&failure](std::exception_ptr caught) { failure = caught; });
    screen->state->selectPressed();
    ASSERT_TRUE(spinUntil([&] { return failure != nullptr; }, 10s));
    EXPECT_THROW(std::rethrow_exception(failure), std::logic_error);
    EXPECT_FALSE(screen->state->flags().picking);
    EXPECT_FALSE(batch().running);
    EXPECT_TRUE(batch().log.isEmpty());
}

// A panel that was never installed is a wiring mistake, not something the
// user can act on: it reaches the application-wide handler and never reads
// as "Não foi possível abrir o seletor de arquivos.".
class BatchWithoutPanel : public BatchTest {
protected:
    void SetUp() override
    {
        panel = nullptr;
        BatchTest::SetUp();
    }
};

TEST_F(BatchWithoutPanel, MissingPanelReachesTheHandlerAndAddsNoLine)
{
    std::exception_ptr failure;
    setUncaughtHandler([&failure](std::exception_ptr caught) { failure = caught; });
    screen->state->selectPressed();
    ASSERT_TRUE(spinUntil([&] { return failure != nullptr; }));
    EXPECT_THROW(std::rethrow_exception(failure), std::logic_error);
    EXPECT_FALSE(screen->state->flags().picking);
    EXPECT_TRUE(batch().log.isEmpty());
}

} // namespace

namespace {

// What a batch leaves to send again: every file that did not arrive, in
// the batch's order, but none the destination's own rules refuse.
TEST_F(BatchTest, FilesNotSentAreKeptInOrderAndRulesRefusalsLeftOut)
{
    endpoint.script(1, {507, "Sem espaço"});
    QList<DroppedItem> items = filesNamed({u"a.mp3"_s, u"b.txt"_s});
    items.append(DroppedItem{makeFile(u"big.mp3"_s, (1 << 20) + 1), false, std::nullopt});
    items.append(filesNamed({u"c.mp3"_s, u"d.mp3"_s}));
    endpoint.refuseAfter(2);
    drop(items);
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, (QStringList{u"a.mp3 · ok"_s,
                                        u"b.txt · Formato ou tamanho de arquivo incompatível."_s,
                                        u"big.mp3 · O limite por arquivo é de 1 MB."_s,
                                        u"c.mp3 · Sem espaço"_s, u"d.mp3"_s + unreachable}));
    EXPECT_EQ(batch().logMarks,
              (QList<LineMark>{LineMark::Sent, LineMark::NotSent, LineMark::NotSent,
                               LineMark::NotSent, LineMark::NotSent}));
    EXPECT_EQ(batch().notSent, (QStringList{u"c.mp3"_s, u"d.mp3"_s}));
    const SendPageViewModel model = screen->state->viewModel();
    EXPECT_EQ(model.notSent, (QStringList{u"c.mp3"_s, u"d.mp3"_s}));
    EXPECT_EQ(model.notSentSummary, u"2 arquivos não enviados"_s);
    EXPECT_TRUE(model.retryEnabled);
}

// Cancel during the first of three: all three go again in one press, and
// a batch that sends them all leaves nothing behind.
TEST_F(BatchTest, RetryAfterACancelSendsExactlyTheFilesNotSent)
{
    opener = stallOnly(u"a.mp3"_s, 1);
    auto items = filesNamed({u"b.mp3"_s, u"c.mp3"_s});
    items.prepend(DroppedItem{makeFile(u"a.mp3"_s, 10), false, std::nullopt});
    drop(items);
    ASSERT_TRUE(spinUntil([&] { return batch().percent == 10; }));
    screen->state->cancelPressed();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"a.mp3 · Envio cancelado."_s});
    EXPECT_EQ(batch().notSent, (QStringList{u"a.mp3"_s, u"b.mp3"_s, u"c.mp3"_s}));
    EXPECT_EQ(screen->state->viewModel().notSentSummary, u"3 arquivos não enviados"_s);

    opener = nullptr;
    screen->state->retryPressed();
    EXPECT_TRUE(batch().running);
    EXPECT_TRUE(batch().notSent.isEmpty());
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, (QStringList{u"a.mp3 · ok"_s, u"b.mp3 · ok"_s, u"c.mp3 · ok"_s}));
    EXPECT_TRUE(batch().notSent.isEmpty());
    EXPECT_EQ(endpoint.completeRequests(), 3);
    EXPECT_EQ(endpoint.request(endpoint.requests() - 1).body, QByteArray(3, 'z'));
}

// The phone drops off mid-batch and comes back with a new target: the
// retry goes to the destination current at the press.
TEST_F(BatchTest, RetryGoesToTheDestinationCurrentAtThePress)
{
    endpoint.script(0, {200, "ok", true});
    drop(filesNamed({u"a.mp3"_s, u"b.mp3"_s, u"c.mp3"_s}));
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1; }));
    ASSERT_TRUE(screen->sendIdle());
    endpoint.release();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, (QStringList{u"a.mp3 · ok"_s, changed}));
    EXPECT_EQ(batch().notSent, (QStringList{u"b.mp3"_s, u"c.mp3"_s}));
    // No destination: the button shows but does nothing.
    EXPECT_FALSE(screen->state->viewModel().retryEnabled);
    screen->state->retryPressed();
    EXPECT_FALSE(batch().running);

    ScriptedHttpEndpoint other;
    ASSERT_TRUE(screen->sendTarget(other.port()));
    EXPECT_TRUE(screen->state->viewModel().retryEnabled);
    screen->state->retryPressed();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, (QStringList{u"b.mp3 · ok"_s, u"c.mp3 · ok"_s}));
    EXPECT_EQ(other.completeRequests(), 2);
}

// A phone that takes every byte and never answers: after 30 s the wait is
// counted and can be stopped; the file is then not sent, without being
// called cancelled, and the batch stops there.
TEST_F(BatchTest, AReplyThatNeverComesCanBeLeftAfterThirtySeconds)
{
    endpoint.script(0, {200, "ok", true});
    drop(filesNamed({u"a.mp3"_s, u"b.mp3"_s}));
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1 && batch().percent == 100; }));
    nowMs += 29'999;
    SendPageViewModel model = screen->state->viewModel();
    EXPECT_EQ(model.waitingText, u"Aguardando confirmação do Android."_s);
    EXPECT_EQ(model.cancelLabel, u"Cancelar restantes"_s);
    nowMs += 1;
    model = screen->state->viewModel();
    EXPECT_EQ(model.waitingText, u"Aguardando confirmação do Android há 30 s."_s);
    EXPECT_EQ(model.cancelLabel, u"Parar de aguardar"_s);
    EXPECT_TRUE(model.cancelEnabled);
    nowMs += 95'000;
    EXPECT_EQ(screen->state->viewModel().waitingText,
              u"Aguardando confirmação do Android há 2 min 5 s."_s);

    screen->state->cancelPressed();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"a.mp3 · Sem confirmação do Android."_s});
    // The phone may well have a.mp3: it is listed apart, not sent again.
    EXPECT_EQ(batch().notSent, QStringList{u"b.mp3"_s});
    EXPECT_EQ(batch().unconfirmed, QStringList{u"a.mp3"_s});
    EXPECT_EQ(screen->state->viewModel().unconfirmedSummary, u"1 sem confirmação do Android"_s);
    EXPECT_EQ(endpoint.requests(), 1);
}

// The last file's silent reply, which cancel may not touch before, can be
// left once the wait is long.
TEST_F(BatchTest, StopWaitingFreesTheLastFile)
{
    endpoint.script(0, {200, "ok", true});
    drop(filesNamed({u"a.mp3"_s}));
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1 && batch().percent == 100; }));
    EXPECT_FALSE(batch().cancelAllowed());
    screen->state->cancelPressed();
    EXPECT_FALSE(batch().cancelAsked);
    nowMs += 30'000;
    EXPECT_TRUE(batch().cancelAllowed());
    screen->state->cancelPressed();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"a.mp3 · Sem confirmação do Android."_s});
    EXPECT_TRUE(batch().notSent.isEmpty());
    EXPECT_EQ(batch().unconfirmed, QStringList{u"a.mp3"_s});
}

// After "Parar de aguardar" on the first of two files: "Enviar de novo"
// sends only the file never reached, "Enviar mesmo assim" only the one the
// phone may have; whichever goes first, the other's file stays listed for
// its own button. Neither does anything without a destination.
class StoppedWaiting : public BatchTest, public ::testing::WithParamInterface<bool> {
protected:
    // Presses "Enviar de novo", or "Enviar mesmo assim" when `anyway`.
    void press(bool anyway)
    {
        if (anyway)
            screen->state->retryUnconfirmedPressed();
        else
            screen->state->retryPressed();
    }
};

TEST_P(StoppedWaiting, EachButtonSendsItsOwnFiles)
{
    const bool anywayFirst = GetParam();
    endpoint.script(0, {200, "ok", true});
    drop(filesNamed({u"a.mp3"_s, u"b.mp3"_s}));
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1 && batch().percent == 100; }));
    nowMs += 30'000;
    screen->state->cancelPressed();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().logMarks, QList<LineMark>{LineMark::Unconfirmed});
    ASSERT_EQ(batch().notSent, QStringList{u"b.mp3"_s});
    ASSERT_EQ(batch().unconfirmed, QStringList{u"a.mp3"_s});

    ASSERT_TRUE(screen->sendIdle());
    EXPECT_FALSE(screen->state->viewModel().retryUnconfirmedEnabled);
    press(anywayFirst);
    EXPECT_FALSE(batch().running);
    ASSERT_TRUE(screen->sendTarget(endpoint.port()));
    EXPECT_TRUE(screen->state->viewModel().retryUnconfirmedEnabled);

    press(anywayFirst);
    ASSERT_TRUE(batchEnds());
    const QString first = anywayFirst ? u"a.mp3"_s : u"b.mp3"_s;
    const QString second = anywayFirst ? u"b.mp3"_s : u"a.mp3"_s;
    EXPECT_EQ(batch().log, QStringList{first + u" · ok"_s});
    EXPECT_EQ(batch().logMarks, QList<LineMark>{LineMark::Sent});
    EXPECT_EQ(endpoint.requests(), 2);
    EXPECT_EQ(endpoint.request(1).header("x-file-name"), first.toUtf8());
    EXPECT_EQ(anywayFirst ? batch().notSent : batch().unconfirmed, QStringList{second});
    EXPECT_TRUE((anywayFirst ? batch().unconfirmed : batch().notSent).isEmpty());

    press(!anywayFirst);
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{second + u" · ok"_s});
    EXPECT_EQ(endpoint.requests(), 3);
    EXPECT_EQ(endpoint.request(2).header("x-file-name"), second.toUtf8());
    EXPECT_TRUE(batch().notSent.isEmpty());
    EXPECT_TRUE(batch().unconfirmed.isEmpty());
    // Nothing left for either button.
    press(true);
    press(false);
    EXPECT_FALSE(batch().running);
    EXPECT_EQ(endpoint.requests(), 3);
}

INSTANTIATE_TEST_SUITE_P(Order, StoppedWaiting, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "send_anyway_first" : "retry_first");
});

// A batch cancelled on its first file leaves to send again the files it
// never reached, but not those the destination's rules would refuse: an
// extension it does not take, a length over its 1 MB limit.
TEST_F(BatchTest, FilesNeverReachedThatTheRulesRefuseAreNotOfferedAgain)
{
    opener = stallOnly(u"a.mp3"_s, 1);
    QList<DroppedItem> items;
    items.append(DroppedItem{makeFile(u"a.mp3"_s, 10), false, std::nullopt});
    items.append(DroppedItem{makeFile(u"b.txt"_s, 10), false, std::nullopt});
    items.append(DroppedItem{makeFile(u"big.mp3"_s, (1 << 20) + 1), false, std::nullopt});
    items.append(DroppedItem{makeFile(u"c.mp3"_s, 10), false, std::nullopt});
    drop(items);
    ASSERT_TRUE(spinUntil([&] { return batch().percent == 10; }));
    ASSERT_TRUE(spinUntil([&] { return batch().batchBytesTotal == 20; }));
    screen->state->cancelPressed();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"a.mp3 · Envio cancelado."_s});
    EXPECT_EQ(batch().notSent, (QStringList{u"a.mp3"_s, u"c.mp3"_s}));
    EXPECT_TRUE(batch().unconfirmed.isEmpty());
}

// Stopping the wait belongs to the file it ended: the next batch's failure
// reads as its own, not as a missing confirmation.
TEST_F(BatchTest, AStopOfWaitingIsForgottenByTheNextBatch)
{
    endpoint.script(0, {200, "ok", true});
    endpoint.script(1, {500, "Biblioteca cheia.", false});
    drop(filesNamed({u"a.mp3"_s}));
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1 && batch().percent == 100; }));
    nowMs += 30'000;
    screen->state->cancelPressed();
    ASSERT_TRUE(batchEnds());
    ASSERT_EQ(batch().log, QStringList{u"a.mp3 · Sem confirmação do Android."_s});
    drop(filesNamed({u"b.mp3"_s}));
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"b.mp3 · Biblioteca cheia."_s});
}

} // namespace

namespace {

// A batch of several files shows how far the whole of it is: the file of
// files, and its bytes done (the files before and the current one so far)
// of the sum of every file's length.
TEST_F(BatchTest, ABatchLineCountsTheWholeBatch)
{
    opener = stallOnly(u"b.mp3"_s, 4);
    QList<DroppedItem> items;
    items.append(DroppedItem{makeFile(u"a.mp3"_s, 1000), false, std::nullopt});
    items.append(DroppedItem{makeFile(u"b.mp3"_s, 10), false, std::nullopt});
    items.append(DroppedItem{makeFile(u"c.mp3"_s, 1000), false, std::nullopt});
    drop(items);
    ASSERT_TRUE(spinUntil([&] { return batch().currentIndex == 2 && batch().percent == 40; }));
    ASSERT_TRUE(spinUntil([&] { return batch().batchBytesTotal == 2010; }));
    EXPECT_EQ(screen->state->viewModel().batchLine,
              std::optional<QString>(u"Lote: 2 de 3 arquivos · 1004 B de 2,0 KB"_s));
    screen->state->cancelPressed();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(screen->state->viewModel().batchLine, std::nullopt);
}

// The part of a figures or batch line after its last " · ".
QString lastPart(const std::optional<QString>& line)
{
    return line ? line->split(u" · "_s).last() : u"none"_s;
}

// Files that the destination's rules refuse (over its 1 MB limit, an
// extension it does not take) get their lines in order but are no part of
// the batch line; and on the last file the batch's time left is the
// file's, since both come from one rate.
TEST_F(BatchTest, TheBatchLineCountsWhatWillGoAndAgreesWithTheLastFile)
{
    // Each byte read moves the clock by 10 ms: 100 B/s.
    opener = [this](const QString& path) -> std::shared_ptr<ChunkSource> {
        if (!path.endsWith(u".mp3"_s) || path.endsWith(u"big.mp3"_s))
            return nullptr;
        auto source = ScriptedChunkSource::slicesOf(path, 1);
        source->onRead([this] { nowMs += 10; });
        if (path.endsWith(u"/c.mp3"_s))
            source->holdAt(100);
        return source;
    };
    QList<DroppedItem> items;
    items.append(DroppedItem{makeFile(u"a.mp3"_s, 200), false, std::nullopt});
    items.append(DroppedItem{makeFile(u"big.mp3"_s, (1 << 20) + 1), false, std::nullopt});
    items.append(DroppedItem{makeFile(u"b.txt"_s, 10), false, std::nullopt});
    items.append(DroppedItem{makeFile(u"c.mp3"_s, 200), false, std::nullopt});
    drop(items);
    ASSERT_TRUE(spinUntil([&] { return batch().currentIndex == 4 && batch().percent == 50; }));
    ASSERT_TRUE(spinUntil([&] { return batch().batchBytesTotal == 400; }));
    const SendPageViewModel model = screen->state->viewModel();
    EXPECT_EQ(model.progressText, u"4/4 · c.mp3"_s);
    ASSERT_TRUE(model.batchLine);
    EXPECT_TRUE(model.batchLine->startsWith(u"Lote: 2 de 2 arquivos · 300 B de 400 B · "_s))
        << model.batchLine->toStdString();
    EXPECT_EQ(lastPart(model.figures), u"cerca de 1 s restante"_s);
    EXPECT_EQ(lastPart(model.batchLine), u"cerca de 1 s restante"_s);
    screen->state->cancelPressed();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log,
              (QStringList{u"a.mp3 · ok"_s, u"big.mp3 · O limite por arquivo é de 1 MB."_s,
                           u"b.txt · Formato ou tamanho de arquivo incompatível."_s,
                           u"c.mp3 · Envio cancelado."_s}));
}

} // namespace

namespace {

// A dropped file keeps its bookmark for the retry, and each attempt opens
// and closes its own access to it.
TEST_F(BatchTest, ARetryOpensTheDroppedFilesAccessAgain)
{
    int opened = 0;
    opener = [&opened](const QString& path) -> std::shared_ptr<ChunkSource> {
        if (opened++ == 0)
            return stalledAfter(path, 1);
        return FileChunkSource::open(path);
    };
    drop({DroppedItem{makeFile(u"a.mp3"_s, 10), false, QByteArray("mark")}});
    ASSERT_TRUE(spinUntil([&] { return batch().percent == 10; }));
    screen->state->cancelPressed();
    ASSERT_TRUE(batchEnds());
    ASSERT_TRUE(spinUntil([&] { return bookmarks->stops == 1; }));
    EXPECT_EQ(bookmarks->starts, 1);
    screen->state->retryPressed();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"a.mp3 · ok"_s});
    ASSERT_TRUE(spinUntil([&] { return bookmarks->stops == 2; }));
    EXPECT_EQ(bookmarks->starts, 2);
}

} // namespace

namespace {

// A name that is not UTF-8 is opened by the bytes the system gave, and
// shown and sent with U+FFFD in place of its bad byte.
TEST_F(BatchTest, ANameThatIsNotUtf8StillSends)
{
    const QByteArray native = QFile::encodeName(folder.path()) + "/caf\xe9.mp3";
    FILE* file = std::fopen(native.constData(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("abcde", file);
    std::fclose(file);
    const QString shown = QString::fromUtf8(native);
    ASSERT_TRUE(shown.endsWith(u"/caf\uFFFD.mp3"_s));
    drop({DroppedItem{shown, false, std::nullopt, native}});
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"caf\uFFFD.mp3 · ok"_s});
    ASSERT_EQ(endpoint.requests(), 1);
    EXPECT_EQ(endpoint.request(0).body, QByteArray("abcde"));
    EXPECT_EQ(endpoint.request(0).header("x-file-name"), "caf%EF%BF%BD.mp3");
    // The folder's own removal cannot name the file.
    std::remove(native.constData());
}

} // namespace

namespace {

// "Desconectar" ends the phone's control connection and the window goes
// back to the announced status line; a press that lands while a batch runs
// (queued before the redraw disabled the button) leaves the phone alone.
struct DisconnectCase {
    const char* label;
    bool duringBatch;
};

class Disconnect : public BatchTest, public ::testing::WithParamInterface<DisconnectCase> {};

TEST_P(Disconnect, EndsTheConnectionOnlyWithoutABatch)
{
    const DisconnectCase& c = GetParam();
    if (c.duringBatch) {
        endpoint.script(0, {200, "ok", true});
        drop(filesNamed({u"a.mp3"_s}));
        ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1; }));
    }
    screen->state->disconnectPressed();
    if (!c.duringBatch) {
        EXPECT_TRUE(screen->phone.waitForClose());
        ASSERT_TRUE(spinUntil([&] { return !screen->host().device().has_value(); }));
        const SendPageViewModel model = screen->state->viewModel();
        EXPECT_EQ(model.status,
                  u"No Android, toque em Importar pelo aplicativo e selecione Mac 0427."_s);
        EXPECT_FALSE(model.disconnectVisible);
        return;
    }
    EXPECT_TRUE(screen->phone.stillOpen());
    EXPECT_NE(screen->host().destination(), nullptr);
    endpoint.release();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"a.mp3 · ok"_s});
    EXPECT_EQ(screen->state->viewModel().status, u"Pixel  →  Músicas"_s);
}

INSTANTIATE_TEST_SUITE_P(Press, Disconnect,
                         ::testing::Values(DisconnectCase{"idle", false},
                                           DisconnectCase{"during_a_batch", true}),
                         ParamName());

} // namespace
