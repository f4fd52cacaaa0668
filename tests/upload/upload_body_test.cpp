/*
 * Sends files and scripted chunks through the upload host to a peer on loopback, then compares the
 * bytes that arrived, the progress totals, the kind of failure and the clean-up. A test sets up
 * the endpoint and, where the limit or port matters, a new destination before it starts the
 * upload, then settles the result and only afterwards judges what the peer saw. The first half
 * covers whole uploads and the checks made before connecting; the rest covers sources and phones
 * that fail midway, sizes past 32 bits and a slow reader.
 */
#include "file_chunk_source.h"
#include "param_name.h"
#include "scripted_chunk_source.h"
#include "threaded_peer.h"
#include "upload_support.h"

using namespace Qt::Literals::StringLiterals;

TEST_F(UploadTest, RequestHeadAndBodyOnTheWire)
{
    const QString name = u"Canção nova (1)!*'~ x.mp3"_s;
    const QString path = writeFile(dir, u"file.bin"_s, 2 * FileChunkSource::chunkBytes + 7);
    const qint64 length = QFileInfo(path).size();
    // The limit is raised to 16 MiB, as this file of 8 MiB + 7 bytes is over the 1 MB that the
    // fixture's own destination allows.
    destination = target(std::nullopt, R"({"maxBytes": 16777216})");
    endpoint.answer(200, "ok");
    endpoint.setStoreLimit(length);
    auto result = send(name, length, FileChunkSource::open(path));
    ASSERT_TRUE(settle(result));
    ASSERT_EQ(failureOf(*result).type, "none") << failureOf(*result).message.toStdString();

    const auto& seen = endpoint.last();
    const QList<QByteArray> lines = seen.head.split('\n');
    EXPECT_EQ(lines.value(0).trimmed(),
              "POST /" + QByteArray(ScriptedPhone::route) + "/upload HTTP/1.1");
    EXPECT_EQ(seen.header("host"), "127.0.0.1:" + QByteArray::number(endpoint.port()));
    EXPECT_EQ(seen.header("content-length"), QByteArray::number(length));
    // The name travels as percent-encoded UTF-8: ç becomes %C3%A7 and a space %20, while ( ) ! * '
    // and ~ stay as they are.
    EXPECT_EQ(seen.header("x-file-name"), "Can%C3%A7%C3%A3o%20nova%20(1)!*'~%20x.mp3");
    EXPECT_EQ(seen.header("x-upload-session"), ScriptedPhone::session);
    EXPECT_EQ(lines.size(), 5) << "no header beyond Host, Content-Length and the two of ours";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(seen.body, file.readAll());
    expectProgressOfChunks(progress, {4 << 20, 8 << 20, (8 << 20) + 7});
    expectCleanedUp();
}

// Every 4 MiB block differs, so a chunk read out of turn (the read ahead
// overtaken by a second read) shows in the bytes the phone receives.
TEST_F(UploadTest, ChunksArriveInTheFileOrder)
{
    const int blocks = 7;
    const qint64 length = blocks * FileChunkSource::chunkBytes + 5;
    const QString path = dir.filePath(u"blocks.mp3"_s);
    {
        // The inner scope closes the file, which flushes it, before the source opens the same
        // path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < blocks; ++i)
            file.write(QByteArray(FileChunkSource::chunkBytes, char('A' + i)));
        file.write("tail!");
    }
    destination = target(std::nullopt, R"({"maxBytes": 67108864})");
    endpoint.setStoreLimit(length);
    auto result = send(u"blocks.mp3"_s, length, FileChunkSource::open(path));
    ASSERT_TRUE(settle(result, 30s));
    ASSERT_EQ(failureOf(*result).type, "none") << failureOf(*result).message.toStdString();
    const QByteArray& body = endpoint.last().body;
    ASSERT_EQ(body.size(), length);
    QByteArray order;
    for (int i = 0; i < blocks; ++i) {
        const QByteArray block =
            body.mid(i * FileChunkSource::chunkBytes, FileChunkSource::chunkBytes);
        EXPECT_EQ(block.count(block.at(0)), block.size()) << "block " << i << " is mixed";
        order += block.at(0);
    }
    EXPECT_EQ(order, QByteArray("ABCDEFG"));
    EXPECT_EQ(body.right(5), QByteArray("tail!"));
    QList<qint64> chunkEnds;
    // Seven full blocks end at 4, 8 and so on to 28 MiB; the five bytes of the tail make an
    // eighth, short chunk.
    for (qint64 end = 4 << 20; end <= (28 << 20); end += 4 << 20)
        chunkEnds.append(end);
    chunkEnds.append((28 << 20) + 5);
    expectProgressOfChunks(progress, chunkEnds);
    expectCleanedUp();
    EXPECT_EQ(openDescriptorsFor(path), 0);
}

TEST_F(UploadTest, EmptyChunksAreFlushedAndReportedButNotCounted)
{
    auto source = std::make_shared<ScriptedChunkSource>(QList<QByteArray>{"", "abc", "", "de", ""});
    auto result = send(u"a.wav"_s, 5, source);
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(result->value.value_or(u"?"_s), u"ok"_s);
    // A total follows each chunk, even an empty one: the first gives 0, "abc" 3, the next empty
    // one 3 again, "de" 5 and the last 5.
    expectProgressOfChunks(progress, {0, 3, 3, 5, 5});
    EXPECT_EQ(endpoint.last().body, QByteArray("abcde"));
    expectCleanedUp();
}

// The limit itself is allowed; one byte more is refused, as the cases of (1 << 20) + 1 bytes show
// further down.
TEST_F(UploadTest, LengthEqualToTheLimitPasses)
{
    const QString path = writeFile(dir, u"a.mp3"_s, destination->maxBytes);
    auto result = send(u"a.mp3"_s, destination->maxBytes, FileChunkSource::open(path));
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(failureOf(*result).type, "none");
    EXPECT_EQ(endpoint.last().bodyBytes, destination->maxBytes);
}

namespace {

// The two flags arrange the state before the call; `type` and `message` are the failure expected.
// Several cases break more than one rule, so that the failure reported tells which check comes
// first.
struct EarlyCase {
    const char* label;
    bool cancelledFirst;
    bool staleDestination;
    const char* name;
    qint64 length;
    std::string type;
    QString message;
};

class UploadEarlyChecks : public UploadTest, public ::testing::WithParamInterface<EarlyCase> {};

const QString incompatible = u"Formato ou tamanho de arquivo incompatível."_s;

} // namespace

TEST_P(UploadEarlyChecks, FailBeforeAnythingIsOpened)
{
    const EarlyCase& c = GetParam();
    if (c.cancelledFirst)
        cancellation->cancel();
    // A newer destination replaces the host's one while `destination` keeps the old, which is what
    // makes it stale.
    if (c.staleDestination)
        target();
    auto source = std::make_shared<ScriptedChunkSource>(QList<QByteArray>{"abc"});
    auto result = send(QString::fromUtf8(c.name), c.length, source);
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(failureOf(*result).type, c.type);
    EXPECT_EQ(failureOf(*result).message, c.message);
    spinFor(50ms);
    EXPECT_EQ(endpoint.connections(), 0);
    EXPECT_EQ(source->reads(), 0);
    // A refused upload leaves the source alone altogether, whereas a read that fails later on gets
    // it cancelled.
    EXPECT_FALSE(source->cancelled());
    expectCleanedUp();
}

// No destination on either side is no match: the phone has gone.
TEST_F(UploadTest, NoDestinationWhileTheHostHasNoneIsAStateError)
{
    phone.hangUp();
    // The host must have dropped its destination first; otherwise null would merely differ from
    // it, and the case of two nulls that compare equal would go untested.
    ASSERT_TRUE(spinUntil([&] { return host->destination() == nullptr; }));
    destination = nullptr;
    auto source = std::make_shared<ScriptedChunkSource>(QList<QByteArray>{"abc"});
    auto result = send(u"a.mp3"_s, 3, source);
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(failureOf(*result).type, "StateError");
    EXPECT_EQ(failureOf(*result).message, u"O destino mudou. Selecione os arquivos novamente."_s);
    EXPECT_EQ(source->reads(), 0);
    expectCleanedUp();
}

// The first case is cancelled, stale, empty and of a wrong extension all at once, and must report
// the cancellation. "a.txt" of 1 MiB + 1 is both too large and of the wrong kind: a stale
// destination is reported before the size, and the size before the extension.
INSTANTIATE_TEST_SUITE_P(
    Order, UploadEarlyChecks,
    ::testing::Values(
        EarlyCase{"cancelled_before_all", true, true, "a.txt", 0, "UploadCancelled", {}},
        EarlyCase{"stale_before_size", false, true, "a.txt", (1 << 20) + 1, "StateError",
                  u"O destino mudou. Selecione os arquivos novamente."_s},
        EarlyCase{"size_before_extension", false, false, "a.txt", (1 << 20) + 1, "FormatError",
                  u"O limite por arquivo é de 1 MB."_s},
        EarlyCase{"extension", false, false, "a.txt", 10, "FormatError", incompatible},
        EarlyCase{"no_extension", false, false, "mp3", 10, "FormatError", incompatible},
        EarlyCase{"length_zero", false, false, "a.MP3", 0, "FormatError", incompatible},
        EarlyCase{"length_negative", false, false, "a.mp3", -1, "FormatError", incompatible}),
    ParamName());

namespace {

// `length` is what the sender announces, `chunks` what the source then gives, and `bodyOnWire`
// what may reach the phone before the connection is cut.
struct MismatchCase {
    const char* label;
    QList<QByteArray> chunks;
    qint64 length;
    QByteArray bodyOnWire;
};

class UploadLengthMismatch : public UploadTest,
                             public ::testing::WithParamInterface<MismatchCase> {};

} // namespace

// The phone has the announced Content-Length in each case, so an upload that cannot meet it ends
// by closing the connection. A chunk that would pass the length is held back whole: after "ab" of
// 4, "cdef" would make 6, and not even its "cd" is sent.
TEST_P(UploadLengthMismatch, NeverPutsAnotherLengthOnTheWire)
{
    const MismatchCase& c = GetParam();
    auto source = std::make_shared<ScriptedChunkSource>(c.chunks);
    auto result = send(u"a.mp3"_s, c.length, source);
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(failureOf(*result).type, "IoError");
    ASSERT_TRUE(
        spinUntil([&] { return endpoint.connections() == 1 && endpoint.last().peerClosed; }));
    EXPECT_EQ(endpoint.last().body, c.bodyOnWire);
    EXPECT_EQ(endpoint.last().contentLength, c.length);
    expectCleanedUp();
}

INSTANTIATE_TEST_SUITE_P(
    Sources, UploadLengthMismatch,
    ::testing::Values(MismatchCase{"first_chunk_too_long", {"abcdef"}, 4, ""},
                      MismatchCase{"later_chunk_too_long", {"ab", "cdef"}, 4, "ab"},
                      MismatchCase{"ends_short", {"ab"}, 4, "ab"},
                      MismatchCase{"ends_short_after_empty", {"ab", ""}, 4, "ab"}),
    ParamName());

TEST_F(UploadTest, ReadFailureOfTheSourcePassesThrough)
{
    auto source = std::make_shared<ScriptedChunkSource>(QList<QByteArray>{"ab", "cd"});
    source->failAt(1);
    auto result = send(u"a.mp3"_s, 4, source);
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(failureOf(*result).type, "IoError");
    EXPECT_EQ(failureOf(*result).message, u"leitura falhou"_s);
    // The first chunk reported, at most its 2 bytes, before the failing read.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_LE(progress.last(), 2);
    EXPECT_TRUE(source->cancelled());
    expectCleanedUp();
}

// A file rewritten in place, at the same size, once its first chunk has
// gone: the phone never gets a whole body of two versions, and the
// connection is cut.
TEST_F(UploadTest, FileRewrittenWhileSentNeverCountsAsReceived)
{
    // Chunks of 16 KiB make 8 of them in 128 KiB, so most of the file is still unread when the
    // first total comes and the rewrite takes place.
    const qint64 chunk = 16 * 1024;
    const qint64 length = 8 * chunk;
    const QString path = writeFile(dir, u"a.mp3"_s, length);
    backdate(path);
    bool rewritten = false;
    auto result =
        start(host->send(destination, u"a.mp3"_s, length, FileChunkSource::open(path, chunk),
                         cancellation, [&](qint64 total) {
                             progress.append(total);
                             // Later totals are only recorded; the rewrite happens once, inside
                             // the first report, and so at a known point of the upload.
                             if (rewritten)
                                 return;
                             rewritten = true;
                             QFile file(path);
                             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                             file.write(QByteArray(length, 'R'));
                         }));
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(failureOf(*result).type, "IoError");
    EXPECT_EQ(failureOf(*result).message, u"O arquivo foi modificado durante o envio."_s);
    ASSERT_TRUE(
        spinUntil([&] { return endpoint.connections() == 1 && endpoint.last().peerClosed; }));
    EXPECT_EQ(endpoint.completeRequests(), 0);
    EXPECT_LE(endpoint.last().bodyBytes, 2 * chunk) << "the chunk read ahead at most";
    EXPECT_EQ(endpoint.last().body.count('R'), 0) << "no byte of the new version";
    expectCleanedUp();
    EXPECT_EQ(openDescriptorsFor(path), 0);
}

TEST_F(UploadTest, PhoneClosingMidUploadIsSocketError)
{
    endpoint.setBehaviour(ScriptedHttpEndpoint::Behaviour::CloseAfter);
    endpoint.setCloseAfterBytes(1 << 20);
    destination = target(std::nullopt, R"({"maxBytes": 1073741824})");
    const qint64 length = qint64(64) << 20;
    const QString path = writeFile(dir, u"a.mp3"_s, length, {});
    // The test keeps its own reference, so the file cannot be closed merely by the source being
    // destroyed; the failed upload has to bring that about.
    auto source = FileChunkSource::open(path);
    auto result = send(u"a.mp3"_s, length, source);
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(failureOf(*result).type, "SocketError");
    // value() gives 0 for an index out of range, so an upload that reported nothing passes here,
    // where last() would need a list that is not empty.
    EXPECT_LT(progress.value(progress.size() - 1), length);
    expectCleanedUp();
    EXPECT_TRUE(closesSoon(path));
}

TEST_F(UploadTest, SparseFileAboveFourGigabytes)
{
    // 5368709120 is past 2^32, so a length or count held in 32 bits would wrap to 1073741824 and
    // show in the checks below.
    const qint64 length = qint64(5) << 30;
    // Holes read fast from tmpfs; some disk filesystems zero-fill them slowly.
    const QTemporaryDir sparseDir(QDir(u"/dev/shm"_s).exists()
                                      ? u"/dev/shm/upload-XXXXXX"_s
                                      : QDir::tempPath() + u"/upload-XXXXXX"_s);
    const QString path = writeFile(sparseDir, u"big.mp3"_s, length, {});
    destination = target(std::nullopt, R"({"maxBytes": 6442450944})");
    // No body is kept, or 5 GiB would end up in memory; the endpoint still counts the bytes.
    endpoint.setStoreLimit(0);
    endpoint.setHashBodies(false);
    auto result = send(u"big.mp3"_s, length, FileChunkSource::open(path));
    // 5 GiB through both ends on one sanitized thread: 14 to 30 s alone, and
    // 75 s seen on a CI machine busy with the rest of the suite.
    ASSERT_TRUE(settle(result, 600s));
    EXPECT_EQ(failureOf(*result).type, "none");
    EXPECT_EQ(endpoint.last().header("content-length"), "5368709120");
    EXPECT_EQ(endpoint.last().bodyBytes, length);
    QList<qint64> chunkEnds;
    for (qint64 end = 4 << 20; end <= (qint64(5) << 30); end += 4 << 20)
        chunkEnds.append(end);
    expectProgressOfChunks(progress, chunkEnds);
    expectCleanedUp();
    EXPECT_EQ(openDescriptorsFor(path), 0);
}

// The count follows what the phone has read, not what waits in our
// system's queue: a phone that reads 512 KiB a second, with a small receive
// buffer, is never more than 512 KiB behind the count, the count moves
// while the one chunk drains, not only once it is all handed over, and it
// reaches the length only once the phone has nearly all of it.
TEST_F(UploadTest, ProgressFollowsAPhoneThatReadsSlowly)
{
    ThreadedPeer peer({.bytesPerSecond = 512 * 1024, .receiveBuffer = 64 * 1024});
    destination = target(peer.port(), R"({"maxBytes": 1073741824})");
    const qint64 length = qint64(2) << 20;
    struct Sample {
        qint64 shown;
        qint64 read;
    };
    QList<Sample> samples;
    // The whole body is one chunk: totals at chunk ends alone would give a single report, so the
    // smaller ones counted below have to come from the draining.
    auto result = start(host->send(
        destination, u"a.mp3"_s, length,
        std::make_shared<ScriptedChunkSource>(QList<QByteArray>{QByteArray(length, 'p')}),
        cancellation, [&](qint64 total) {
            samples.append({total, peer.bodyRead()});
        }));
    ASSERT_TRUE(settle(result, 30s));
    EXPECT_EQ(failureOf(*result).type, "none");
    ASSERT_FALSE(samples.isEmpty());
    EXPECT_EQ(samples.last().shown, length);
    int between = 0;
    for (const Sample& s : samples) {
        // With 1 MiB shown the phone must have read between 512 KiB and 1.5 MiB; with the full 2
        // MiB shown, at least 1.5 MiB.
        EXPECT_LE(s.shown - s.read, 512 * 1024) << s.shown << " shown, " << s.read << " read";
        EXPECT_LE(s.read - s.shown, 512 * 1024) << s.shown << " shown, " << s.read << " read";
        between += s.shown < length;
    }
    // Four seconds of draining, the count sampled several times a second.
    EXPECT_GE(between, 5);
}
