// What the send screen shows, as a table: the owners' snapshots, the
// screen's flags and the link's destination and device in, the whole view
// model out, every field a literal.
#include "destination.h"
#include "param_name.h"
#include "qt_print.h"
#include "view_model.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The table names only the fields a row sets; the rest keep their defaults,
// empty texts included.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// What the link holds: nothing, a phone without a library, or a target.
enum class Link { none, idle, target };

// C++20 designated initializers must follow declaration order, so each row writes its members in
// the order given here. Reordering these members, or those of the snapshots and the view model,
// stops the rows from compiling.
struct ModelCase {
    AnnouncementSnapshot announcement;
    BatchSnapshot batch = {};
    // A row that omits the batch, flags or link gets an idle batch, no flag set and no phone,
    // which is why the start rows name just the announcement and the result.
    PageFlags flags = {};
    Link link = Link::none;
    SendPageViewModel expected;
};

// Namespace-scope objects in one source file are initialized from top to bottom, and the table
// copies these texts, so they must stay defined above it.
const QString starting = u"Preparando a conexão…"_s;
// The name inside this sentence is the one the announcement snapshots carry; change one and the
// other has to follow.
const QString announced = u"No Android, toque em Importar pelo aplicativo e selecione Mac 0427."_s;
const QString idle = u"Conectado a Pixel. Abra uma biblioteca no Android."_s;
// Two spaces stand on each side of the arrow. The device and library names must match the
// destination that the table's test builds.
const QString target = u"Pixel  →  Músicas"_s;
// Derived from the destination in the table's test: suffixes .mp3 and .wav lose their dot, go to
// upper case and are joined with a middle dot; the limit of 1 << 20 = 1,048,576 bytes reads as 1
// MB.
const QString formats = u"MP3 · WAV • Até 1 MB por arquivo"_s;
const QString dropHere = u"Arraste e solte os arquivos aqui para enviar"_s;
const QString sending = u"Envio em andamento"_s;
// Also expected while a destination is present but the zone is closed by the file panel or by a
// drop being gathered, so it doesn't prove that no target exists.
const QString connectFirst = u"Conecte um destino para soltar arquivos"_s;
const QString startFailed = u"Não foi possível anunciar o computador na rede."_s;
// Ready-made text that a batch snapshot carries in. The rows check whether it is passed on or held
// back, not how it is composed.
const QString figures = u"1,6 GB de 4,0 GB · 85 MB/s · cerca de 29 s restantes"_s;
// The wording used until the wait reaches 30 s; from then on the elapsed time is added before the
// full stop.
const QString waitingText = u"Aguardando confirmação do Android."_s;

// These two differ in the middle flag alone, which moves the status from the starting text to the
// import instruction when there is no phone. The empty last member means no start-up error.
const AnnouncementSnapshot before{u"Mac 0427"_s, false, {}};
const AnnouncementSnapshot running{u"Mac 0427"_s, true, {}};

// A batch of `total` files at `percent` of file `index`, its figures known.
BatchSnapshot batch(qint64 index, qint64 total, qint64 percent)
{
    // Indexes count from 1, so batch(1, 3, 40) is the first of three files. The row counters and
    // the batch-line counters start out equal, which stands for a batch with nothing refused; the
    // wait stays at its default.
    return {.running = true,
            .currentFile = u"song.mp3"_s,
            .currentIndex = index,
            .totalFiles = total,
            .percent = percent,
            .figures = figures,
            .batchFileIndex = index,
            .batchFiles = total};
}

// The same, with `refused` files of the batch that its destination's rules
// refuse: the batch line counts `going` files that will go, file `goingIndex`
// of them.
BatchSnapshot withRefused(BatchSnapshot batch, qint64 goingIndex, qint64 going)
{
    // Only the batch line's counters change. The progress row keeps its own, so
    // withRefused(batch(2, 3, 0), 1, 2) gives "2/3" in the row and "1 de 2" in the batch line.
    batch.batchFileIndex = goingIndex;
    batch.batchFiles = going;
    return batch;
}

// Works on a copy, like its neighbours, so the calls nest inside a row: waited(batch(3, 3, 100),
// 95'000) is the last file, fully sent, with 95 s of waiting for the reply.
BatchSnapshot waited(BatchSnapshot batch, qint64 ms)
{
    batch.waitedMs = ms;
    return batch;
}

// Stops the whole batch. At 40 percent the button keeps its "Cancelar" label but is no longer
// enabled, so the request can't be made twice.
BatchSnapshot cancelled(BatchSnapshot batch)
{
    batch.cancelAsked = true;
    return batch;
}

// Gives up the files after the current one. At 100 percent of file 1 of 3 the label stays
// "Cancelar restantes" and the button turns off, while the wait for the current file's reply goes
// on showing.
BatchSnapshot remainingCancelled(BatchSnapshot batch)
{
    batch.cancelRemaining = true;
    return batch;
}

// A field missing from an expected model is still compared, against its default, so leaving one
// out asserts that it is off or empty. Adding a field to the view model therefore needs no edit in
// the rows where it stays at its default, but it does need its own comparison in the test body.
const Labelled<ModelCase> cases[] = {
    {"reply awaited 95 s on the last file",
     {.announcement = running,
      .batch = waited(batch(3, 3, 100), 95'000),
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = sending,
                   .disconnectVisible = true,
                   .progressVisible = true,
                   .progressText = u"3/3 · song.mp3"_s,
                   .percentText = u"100%"_s,
                   .percent = 100,
                   .cancelLabel = u"Parar de aguardar"_s,
                   .cancelEnabled = true,
                   .waitingVisible = true,
                   .waitingText = u"Aguardando confirmação do Android há 1 min 35 s."_s}}},
    {"reply awaited 29 s on a file before the last",
     {.announcement = running,
      .batch = waited(batch(1, 3, 100), 29'999),
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = sending,
                   .disconnectVisible = true,
                   .progressVisible = true,
                   .progressText = u"1/3 · song.mp3"_s,
                   .percentText = u"100%"_s,
                   .percent = 100,
                   .cancelLabel = u"Cancelar restantes"_s,
                   .cancelEnabled = true,
                   .waitingVisible = true,
                   .waitingText = waitingText,
                   .batchLine = u"Lote: 1 de 3 arquivos"_s}}},
    {"a batch ended with files not sent",
     {.announcement = running,
      .batch = {.log = {u"a.mp3 · ok"_s, u"b\u202E.mp3 · Envio cancelado."_s},
                .logMarks = {LineMark::Sent, LineMark::NotSent},
                .notSent = {u"b\u202E.mp3"_s, u"c.mp3"_s}},
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = dropHere,
                   .dropEnabled = true,
                   .disconnectVisible = true,
                   .disconnectEnabled = true,
                   .log = {u"a.mp3 · ok"_s, u"b\u202E.mp3 · Envio cancelado."_s},
                   .logMarks = {LineMark::Sent, LineMark::NotSent},
                   .notSent = {u"\u2068b\u202E.mp3\u2069"_s, u"c.mp3"_s},
                   .notSentSummary = u"2 arquivos não enviados"_s,
                   .retryEnabled = true}}},
    {"files without confirmation are listed apart",
     {.announcement = running,
      .batch = {.log = {u"b.mp3 · Sem confirmação do Android."_s},
                .logMarks = {LineMark::Unconfirmed},
                .notSent = {u"c.mp3"_s},
                .unconfirmed = {u"a.mp3"_s, u"b.mp3"_s}},
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = dropHere,
                   .dropEnabled = true,
                   .disconnectVisible = true,
                   .disconnectEnabled = true,
                   .log = {u"b.mp3 · Sem confirmação do Android."_s},
                   .logMarks = {LineMark::Unconfirmed},
                   .notSent = {u"c.mp3"_s},
                   .notSentSummary = u"1 arquivo não enviado"_s,
                   .retryEnabled = true,
                   .unconfirmed = {u"a.mp3"_s, u"b.mp3"_s},
                   .unconfirmedSummary = u"2 sem confirmação do Android"_s,
                   .retryUnconfirmedEnabled = true}}},
    {"files without confirmation and no destination",
     {.announcement = running,
      .batch = {.unconfirmed = {u"a\u202E.mp3"_s}},
      .link = Link::idle,
      .expected = {.name = u"Mac 0427"_s,
                   .status = idle,
                   .dropText = connectFirst,
                   .disconnectVisible = true,
                   .disconnectEnabled = true,
                   .unconfirmed = {u"\u2068a\u202E.mp3\u2069"_s},
                   .unconfirmedSummary = u"1 sem confirmação do Android"_s}}},
    {"files not sent and no destination",
     {.announcement = running,
      .batch = {.notSent = {u"c.mp3"_s}},
      .link = Link::idle,
      .expected = {.name = u"Mac 0427"_s,
                   .status = idle,
                   .dropText = connectFirst,
                   .disconnectVisible = true,
                   .disconnectEnabled = true,
                   .notSent = {u"c.mp3"_s},
                   .notSentSummary = u"1 arquivo não enviado"_s}}},
    {"start",
     {.announcement = before,
      .expected = {.name = u"Mac 0427"_s, .status = starting, .dropText = connectFirst}}},
    {"announced",
     {.announcement = running,
      .expected = {.name = u"Mac 0427"_s, .status = announced, .dropText = connectFirst}}},
    {"phone idle",
     {.announcement = running,
      .link = Link::idle,
      .expected = {.name = u"Mac 0427"_s,
                   .status = idle,
                   .dropText = connectFirst,
                   .disconnectVisible = true,
                   .disconnectEnabled = true}}},
    {"target present",
     {.announcement = running,
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = dropHere,
                   .dropEnabled = true,
                   .disconnectVisible = true,
                   .disconnectEnabled = true}}},
    {"dragging over a target",
     {.announcement = running,
      .flags = {.dragging = true},
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = dropHere,
                   .dropEnabled = true,
                   .highlighted = true,
                   .disconnectVisible = true,
                   .disconnectEnabled = true}}},
    {"start-up error wins over a target",
     {.announcement = {u"Mac 0427"_s, true, startFailed},
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = startFailed,
                   .failed = true,
                   .formats = formats,
                   .dropText = dropHere,
                   .dropEnabled = true,
                   .disconnectVisible = true,
                   .disconnectEnabled = true}}},
    {"start-up error before the announcement",
     {.announcement = {u"Mac 0427"_s, false, startFailed},
      .expected = {.name = u"Mac 0427"_s,
                   .status = startFailed,
                   .failed = true,
                   .dropText = connectFirst}}},
    {"panel showing over a target",
     {.announcement = running,
      .flags = {.picking = true},
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = connectFirst,
                   .disconnectVisible = true,
                   .disconnectEnabled = true}}},
    {"batch at 40 percent",
     {.announcement = running,
      .batch = batch(2, 3, 40),
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = sending,
                   .disconnectVisible = true,
                   .progressVisible = true,
                   .progressText = u"2/3 · song.mp3"_s,
                   .percentText = u"40%"_s,
                   .percent = 40,
                   .cancelLabel = u"Cancelar"_s,
                   .cancelEnabled = true,
                   .figures = figures,
                   .batchLine = u"Lote: 2 de 3 arquivos"_s}}},
    {"last file at 99 percent",
     {.announcement = running,
      .batch = batch(3, 3, 99),
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = sending,
                   .disconnectVisible = true,
                   .progressVisible = true,
                   .progressText = u"3/3 · song.mp3"_s,
                   .percentText = u"99%"_s,
                   .percent = 99,
                   .cancelLabel = u"Cancelar"_s,
                   .cancelEnabled = true,
                   .figures = figures,
                   .batchLine = u"Lote: 3 de 3 arquivos"_s}}},
    {"not the last file at 100 percent",
     {.announcement = running,
      .batch = batch(1, 3, 100),
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = sending,
                   .disconnectVisible = true,
                   .progressVisible = true,
                   .progressText = u"1/3 · song.mp3"_s,
                   .percentText = u"100%"_s,
                   .percent = 100,
                   .cancelLabel = u"Cancelar restantes"_s,
                   .cancelEnabled = true,
                   .waitingVisible = true,
                   .waitingText = waitingText,
                   .batchLine = u"Lote: 1 de 3 arquivos"_s}}},
    {"remaining cancelled at 100 percent",
     {.announcement = running,
      .batch = remainingCancelled(batch(1, 3, 100)),
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = sending,
                   .disconnectVisible = true,
                   .progressVisible = true,
                   .progressText = u"1/3 · song.mp3"_s,
                   .percentText = u"100%"_s,
                   .percent = 100,
                   .cancelLabel = u"Cancelar restantes"_s,
                   .waitingVisible = true,
                   .waitingText = waitingText,
                   .batchLine = u"Lote: 1 de 3 arquivos"_s}}},
    {"last file at 100 percent",
     {.announcement = running,
      .batch = batch(3, 3, 100),
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = sending,
                   .disconnectVisible = true,
                   .progressVisible = true,
                   .progressText = u"3/3 · song.mp3"_s,
                   .percentText = u"100%"_s,
                   .percent = 100,
                   .cancelLabel = u"Cancelar"_s,
                   .waitingVisible = true,
                   .waitingText = waitingText}}},
    {"cancelled below 100 percent",
     {.announcement = running,
      .batch = cancelled(batch(2, 3, 40)),
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = sending,
                   .disconnectVisible = true,
                   .progressVisible = true,
                   .progressText = u"2/3 · song.mp3"_s,
                   .percentText = u"40%"_s,
                   .percent = 40,
                   .cancelLabel = u"Cancelar"_s,
                   .figures = figures,
                   .batchLine = u"Lote: 2 de 3 arquivos"_s}}},
    {"batch after the phone left",
     {.announcement = running,
      .batch = batch(1, 1, 10),
      .expected = {.name = u"Mac 0427"_s,
                   .status = announced,
                   .dropText = sending,
                   .progressVisible = true,
                   .progressText = u"1/1 · song.mp3"_s,
                   .percentText = u"10%"_s,
                   .percent = 10,
                   .cancelLabel = u"Cancelar"_s,
                   .cancelEnabled = true,
                   .figures = figures}}},
    {"a refused file's turn leaves the batch line as it was",
     {.announcement = running,
      .batch = withRefused(batch(2, 3, 0), 1, 2),
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = sending,
                   .disconnectVisible = true,
                   .progressVisible = true,
                   .progressText = u"2/3 · song.mp3"_s,
                   .percentText = u"0%"_s,
                   .percent = 0,
                   .cancelLabel = u"Cancelar"_s,
                   .cancelEnabled = true,
                   .figures = figures,
                   .batchLine = u"Lote: 1 de 2 arquivos"_s}}},
    {"one file of three will go: no batch line",
     {.announcement = running,
      .batch = withRefused(batch(1, 3, 40), 1, 1),
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = sending,
                   .disconnectVisible = true,
                   .progressVisible = true,
                   .progressText = u"1/3 · song.mp3"_s,
                   .percentText = u"40%"_s,
                   .percent = 40,
                   .cancelLabel = u"Cancelar"_s,
                   .cancelEnabled = true,
                   .figures = figures}}},
    {"results after a batch",
     {.announcement = running,
      .batch = {.log = {u"a.mp3 · ok"_s, u"b.mp3 · Falha no envio."_s}},
      .link = Link::target,
      .expected = {.name = u"Mac 0427"_s,
                   .status = target,
                   .formats = formats,
                   .dropText = dropHere,
                   .dropEnabled = true,
                   .disconnectVisible = true,
                   .disconnectEnabled = true,
                   .log = {u"a.mp3 · ok"_s, u"b.mp3 · Falha no envio."_s}}}},
};

// Holds no state of its own; it exists to tie the labelled rows to the parameterized test.
class ViewModelTable : public testing::TestWithParam<Labelled<ModelCase>> {};

// Runs once per row: turns the row's link into the destination pointer and device name that the
// view model takes, builds the model in one call, then compares it field by field.
TEST_P(ViewModelTable, ShowsTheState)
{
    const ModelCase& c = GetParam().is;
    // Built for each row, even those that don't hand it over, and kept local so that it outlives
    // the call that receives its address.
    const Destination library(u"Pixel"_s, u"Músicas"_s, {u".mp3"_s, u".wav"_s}, 1 << 20,
                              QUrl(u"http://127.0.0.1:9/r/upload"_s), u"s"_s);
    // A phone without a library still has a name, so just Link::none leaves the device empty.
    const std::optional<QString> device =
        c.link == Link::none ? std::nullopt : std::optional(u"Pixel"_s);
    // The pair of arguments encodes the link: null and no device for none, null with "Pixel" for
    // idle, the library with "Pixel" for target. A target is never passed without its device here.
    const SendPageViewModel model = viewModel(c.announcement, c.batch, c.flags,
                                              c.link == Link::target ? &library : nullptr, device);
    const SendPageViewModel& expected = c.expected;

    // EXPECT rather than ASSERT lets a row go on after a mismatch, so one run reports every field
    // that differs. A field not listed below goes unchecked in the table.
    EXPECT_EQ(model.name, expected.name);
    // A start-up error comes first, even over a target; then the destination, then the idle phone,
    // then the announcement. A running batch doesn't alter the status: with the phone gone it
    // reads as announced while the file is still shown in progress.
    EXPECT_EQ(model.status, expected.status);
    EXPECT_EQ(model.failed, expected.failed);
    // Tied to the destination alone: present during a batch, under the panel and beside a start-up
    // error, empty for an idle phone.
    EXPECT_EQ(model.formats, expected.formats);
    // A running batch decides this first, even after the phone has left. Otherwise an open zone
    // invites the drop and a closed one shows the connect text.
    EXPECT_EQ(model.dropText, expected.dropText);
    // Needs a destination, no running batch and no open panel. A start-up error doesn't close the
    // zone, since the target can be there all the same.
    EXPECT_EQ(model.dropEnabled, expected.dropEnabled);
    EXPECT_EQ(model.highlighted, expected.highlighted);
    // Follows the device, not the destination, so an idle phone can be disconnected too.
    EXPECT_EQ(model.disconnectVisible, expected.disconnectVisible);
    // Off while a batch runs, though the button stays visible. The open panel, which closes the
    // drop zone, leaves it on.
    EXPECT_EQ(model.disconnectEnabled, expected.disconnectEnabled);
    EXPECT_EQ(model.progressVisible, expected.progressVisible);
    // Counts refused files as well, since it reads the position in the full list: file 2 of 3 is
    // "2/3" even when two files will go.
    EXPECT_EQ(model.progressText, expected.progressText);
    // A running batch at zero still reads "0%"; the text is empty only when no batch runs.
    EXPECT_EQ(model.percentText, expected.percentText);
    EXPECT_EQ(model.percent, expected.percent);
    // Below 100 percent it is "Cancelar". At 100 with files left, as in 1 of 3, it becomes
    // "Cancelar restantes". On the last file at 100 it is "Cancelar" at first and "Parar de
    // aguardar" once the reply has been awaited long enough, as in the 95 s row.
    EXPECT_EQ(model.cancelLabel, expected.cancelLabel);
    // Among the running rows it is off in three cases: a cancel already asked, the remaining files
    // already cancelled, and the last file at 100 percent with no wait yet, when there is nothing
    // left to stop.
    EXPECT_EQ(model.cancelEnabled, expected.cancelEnabled);
    // Turns on at exactly 100 percent, when the bytes are out and the reply is pending; the 99
    // percent row keeps it off.
    EXPECT_EQ(model.waitingVisible, expected.waitingVisible);
    // 29'999 ms is still under the threshold and gives the plain sentence; 95'000 ms is 95 s, or 1
    // min 35 s.
    EXPECT_EQ(model.waitingText, expected.waitingText);
    // Dropped at 100 percent although the snapshot still carries the text, because a rate and a
    // remaining time mean nothing while only the reply is awaited.
    EXPECT_EQ(model.figures, expected.figures);
    // Needs more than one file that will go: one of three gives no line. It also goes away on the
    // last file at 100 percent, yet stays at 99 percent ("3 de 3") and at 100 percent of an
    // earlier file ("1 de 3").
    EXPECT_EQ(model.batchLine, expected.batchLine);
    // Lines come through as the batch wrote them, U+202E included; the isolating marks are
    // expected around the bare names in the lists below.
    EXPECT_EQ(model.log, expected.log);
    // Carried over as given. One row has two log lines and no marks, so the marks may be fewer
    // than the lines.
    EXPECT_EQ(model.logMarks, expected.logMarks);
    // A name holding U+202E, which reverses the text after it, is wrapped in U+2068 and U+2069 so
    // that its direction ends with the name. Plain names such as c.mp3 get no marks, so the
    // model's entry can differ from the batch's.
    EXPECT_EQ(model.notSent, expected.notSent);
    // Counts this list alone, with the plural agreeing: 1 gives "arquivo não enviado", 2 gives
    // "arquivos não enviados". Two unconfirmed files beside one unsent file still leave it at 1.
    EXPECT_EQ(model.notSentSummary, expected.notSentSummary);
    // Needs both an unsent file and a destination; with an idle phone the list and its summary
    // show but the retry stays off.
    EXPECT_EQ(model.retryEnabled, expected.retryEnabled);
    EXPECT_EQ(model.unconfirmed, expected.unconfirmed);
    // The wording has no noun to inflect, so 1 and 2 differ in the number alone.
    EXPECT_EQ(model.unconfirmedSummary, expected.unconfirmedSummary);
    // Separate from the other retry, with the same need for a destination: the idle row lists one
    // unconfirmed file and leaves this off.
    EXPECT_EQ(model.retryUnconfirmedEnabled, expected.retryUnconfirmedEnabled);
}

// The last argument makes each test's name from its row. GoogleTest rejects duplicate names within
// a suite, so the labels must stay distinct.
INSTANTIATE_TEST_SUITE_P(Table, ViewModelTable, testing::ValuesIn(cases), ParamName());

// The phone's target replaced while the panel shows: the status and formats
// follow the new destination at once; the zone still takes nothing.
// The phone's names and the file's name keep to one line and to their own
// direction in the status line and the progress row.
TEST(ViewModel, OutsideTextsAreShownSafely)
{
    // U+2028 is a line separator that would break the status line in two, and U+202E would turn
    // round whatever follows the library name.
    const Destination crafted(u"Pixel\u2028Recebido"_s, u"\u202EMúsicas"_s, {u".mp3"_s}, 1 << 20,
                              QUrl(u"http://127.0.0.1:9/r/upload"_s), u"s"_s);
    // The newline would let one file name pass for two result lines. This local hides the
    // drop-zone text of the same name for the rest of the test.
    const BatchSnapshot sending{.running = true,
                                .currentFile = u"a.mp3 · Recebido\nb.mp3"_s,
                                .currentIndex = 1,
                                .totalFiles = 1};
    const SendPageViewModel model = viewModel(running, sending, {}, &crafted, u"Pixel"_s);
    // The line separator becomes U+FFFD. Only the library name is isolated, since the device name
    // has no direction mark, and the arrow stays outside the isolate so that it keeps its place.
    // The first half comes from the destination's own device name, not from the plain "Pixel"
    // passed last.
    EXPECT_EQ(model.status, u"Pixel\uFFFDRecebido  →  \u2068\u202EMúsicas\u2069"_s);
    // A newline becomes the visible symbol U+240A, so the row stays on one line; the middle dot
    // inside the name is left alone.
    EXPECT_EQ(model.progressText, u"1/1 · a.mp3 · Recebido\u240Ab.mp3"_s);
    // Hebrew letters run right to left without any control character, so this checks that such
    // letters alone bring the isolate, and that the rest of the sentence stays outside it.
    const SendPageViewModel idle =
        viewModel(running, {}, {}, nullptr, u"Pixel\n\u05E9\u05D9\u05E8"_s);
    EXPECT_EQ(
        idle.status,
        u"Conectado a \u2068Pixel\u240A\u05E9\u05D9\u05E8\u2069. Abra uma biblioteca no Android."_s);
}

// How long the reply has been awaited, from the 30 s at which the count
// shows: seconds below a minute, then minutes and the seconds left over.
TEST(ViewModel, TheWaitIsCountedInSecondsThenMinutes)
{
    // Hides the big table inside this test. The values sit on both sides of each change of
    // wording.
    const struct {
        qint64 ms;
        const char* text;
    } cases[] = {
        {30'000, "Aguardando confirmação do Android há 30 s."},
        {59'999, "Aguardando confirmação do Android há 59 s."},
        {60'000, "Aguardando confirmação do Android há 1 min."},
        {61'000, "Aguardando confirmação do Android há 1 min 1 s."},
        {119'999, "Aguardando confirmação do Android há 1 min 59 s."},
        {3'600'000, "Aguardando confirmação do Android há 60 min."},
    };
    // Milliseconds are cut to whole seconds, not rounded: 59'999 gives 59 s and 119'999 gives 1
    // min 59 s. At 60'000 the leftover is zero and the seconds are left out; 3'600'000 stays at 60
    // min because there is no hour unit.
    for (const auto& c : cases) {
        // The last file at 100 percent is what makes the wait show. No destination or device is
        // passed, so the text has to come from the batch alone.
        const SendPageViewModel model =
            viewModel(running, waited(batch(3, 3, 100), c.ms), {}, nullptr, std::nullopt);
        // The literals are narrow strings with accents, hence the UTF-8 conversion; the
        // milliseconds in the message tell which entry failed.
        EXPECT_EQ(model.waitingText, QString::fromUtf8(c.text)) << c.ms << " ms";
    }
}

// Passes a destination unlike the table's, with the panel flag set, to separate what follows the
// destination from what the panel holds closed.
TEST(ViewModel, NewTargetUnderThePanelShowsAtOnceButTakesNoDrop)
{
    // Widened before the shift because 2 << 30 is 2,147,483,648, one more than a 32-bit int can
    // hold.
    const Destination photos(u"Galaxy"_s, u"Fotos"_s, {u".jpg"_s}, qint64(2) << 30,
                             QUrl(u"http://127.0.0.1:9/r/upload"_s), u"s"_s);
    const SendPageViewModel model = viewModel(running, {}, {.picking = true}, &photos, u"Galaxy"_s);
    EXPECT_EQ(model.status, u"Galaxy  →  Fotos"_s);
    // A single suffix brings no separator, and an exact 2 × 1,073,741,824 bytes prints in GB
    // without decimals.
    EXPECT_EQ(model.formats, u"JPG • Até 2 GB por arquivo"_s);
    // The panel closes the zone through both its text and its flag, though the status above
    // already names the new target.
    EXPECT_EQ(model.dropText, connectFirst);
    EXPECT_FALSE(model.dropEnabled);
}

// A drop being gathered takes no other drop or pick; once its folders are
// walked, the zone and the progress row say so and offer the cancel.
TEST(ViewModel, ADropBeingGatheredShowsTheWalkAndItsCancel)
{
    const Destination songs(u"Pixel"_s, u"Músicas"_s, {u".mp3"_s}, qint64(1) << 30,
                            QUrl(u"http://127.0.0.1:9/r/upload"_s), u"s"_s);
    // Gathering without walking closes the zone and nothing more: no progress row appears until
    // folders are being walked.
    const SendPageViewModel lookingUp =
        viewModel(running, {}, {.gathering = true}, &songs, u"Pixel"_s);
    EXPECT_FALSE(lookingUp.dropEnabled);
    EXPECT_FALSE(lookingUp.progressVisible);
    EXPECT_EQ(lookingUp.dropText, connectFirst);

    // Both flags are set, as walking is a stage of gathering. The progress row now shows with no
    // batch running, so it can't be taken as a sign of a transfer.
    const SendPageViewModel walking =
        viewModel(running, {}, {.gathering = true, .walking = true}, &songs, u"Pixel"_s);
    EXPECT_FALSE(walking.dropEnabled);
    EXPECT_EQ(walking.dropText, u"Procurando arquivos nas pastas…"_s);
    EXPECT_TRUE(walking.progressVisible);
    EXPECT_EQ(walking.progressText, u"Procurando arquivos nas pastas…"_s);
    // The button belongs to the walk here: the batch is empty, and still the cancel must be
    // labelled and enabled.
    EXPECT_EQ(walking.cancelLabel, u"Cancelar"_s);
    EXPECT_TRUE(walking.cancelEnabled);
    // Nothing is being sent yet, so the rate text and the batch count must be absent, not merely
    // empty strings.
    EXPECT_FALSE(walking.figures.has_value());
    EXPECT_FALSE(walking.batchLine.has_value());
}

} // namespace
