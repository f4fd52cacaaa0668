#include "file_chunk_source.h"
#include "http_client.h"
#include "param_name.h"
#include "scripted_chunk_source.h"
#include "threaded_peer.h"
#include "unaccepted_listener.h"
#include "upload_support.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Where the upload waits when it is stopped.
enum class Wait { Connection, Chunk, Flush, Reply, ReplyBody };

// Pairs a waiting point with a way of stopping; `type` is the error the upload must then end with.
struct StopCase {
    const char* label;
    Wait wait;
    bool closeHost; // stop by closing the host instead of cancelling
    std::string type;
};

class UploadStop : public UploadTest, public ::testing::WithParamInterface<StopCase> {};

const qint64 big = 32 << 20; // more than loopback's socket buffers hold

} // namespace

TEST_P(UploadStop, EndsCleanlyWhereverTheUploadWaits)
{
    const StopCase& c = GetParam();
    std::unique_ptr<UnacceptedListener> listener;
    QList<QByteArray> chunks{"abc", "def"};
    qint64 length = 6;
    auto source = std::make_shared<ScriptedChunkSource>(chunks);
    std::function<bool()> waiting;

    switch (c.wait) {
    case Wait::Connection:
        listener = std::make_unique<UnacceptedListener>();
        ASSERT_TRUE(listener->full());
        destination = target(listener->port());
        waiting = [] { return true; };
        break;
    case Wait::Chunk:
        source->holdAt(1);
        waiting = [&] { return source->holding(); };
        break;
    case Wait::Flush:
        endpoint.setBehaviour(ScriptedHttpEndpoint::Behaviour::Stall);
        destination = target(std::nullopt, R"({"maxBytes": 1073741824})");
        source = std::make_shared<ScriptedChunkSource>(QList<QByteArray>{QByteArray(big, 'z')});
        length = big;
        // The one chunk handed out is written on the same turn; the spin
        // below leaves the upload in its flush, which the phone never ends.
        waiting = [&] { return source->reads() == 1; };
        break;
    case Wait::Reply:
        // The phone would accept, but later than the stop.
        endpoint.setDelay(2s);
        waiting = [&] { return endpoint.connections() == 1 && endpoint.last().bodyBytes == 6; };
        break;
    case Wait::ReplyBody:
        endpoint.answerRaw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false);
        waiting = [&] { return endpoint.connections() == 1 && endpoint.last().bodyBytes == 6; };
        break;
    }

    auto result = send(u"a.mp3"_s, length, source);
    ASSERT_TRUE(spinUntil([&] { return waiting() || result->done; }));
    ASSERT_FALSE(result->done) << failureOf(*result).type
                               << failureOf(*result).message.toStdString();
    spinFor(50ms);
    ASSERT_FALSE(result->done);
    const QList<qint64> progressBefore = progress;
    if (c.closeHost) {
        auto closing = start(host->close());
        ASSERT_TRUE(settle(closing));
    } else {
        cancellation->cancel();
        EXPECT_FALSE(result->done) << "cancel() must not resume the upload synchronously";
    }
    ASSERT_TRUE(settle(result, 3s));
    EXPECT_EQ(failureOf(*result).type, c.type);
    EXPECT_EQ(progress, progressBefore) << "nothing is reported after the stop";
    EXPECT_TRUE(source->cancelled());
    EXPECT_TRUE(source->finishedAwaited());
    expectCleanedUp();
    if (c.wait == Wait::Chunk) {
        ASSERT_TRUE(spinUntil([&] { return endpoint.last().peerClosed; }));
        EXPECT_EQ(endpoint.last().body, QByteArray("abc"));
    }
}

// A cancel gives the same type at every waiting point. Closing the host gives
// UploadConnectionFailed while the connection is being made and SocketError after that.
INSTANTIATE_TEST_SUITE_P(
    Stops, UploadStop,
    ::testing::Values(StopCase{"cancel_connection", Wait::Connection, false, "UploadCancelled"},
                      StopCase{"cancel_chunk", Wait::Chunk, false, "UploadCancelled"},
                      StopCase{"cancel_flush", Wait::Flush, false, "UploadCancelled"},
                      StopCase{"cancel_reply", Wait::Reply, false, "UploadCancelled"},
                      StopCase{"cancel_reply_body", Wait::ReplyBody, false, "UploadCancelled"},
                      StopCase{"close_connection", Wait::Connection, true,
                               "UploadConnectionFailed"},
                      StopCase{"close_flush", Wait::Flush, true, "SocketError"},
                      StopCase{"close_reply", Wait::Reply, true, "SocketError"}),
    ParamName());

// The whole body is with the system, which still holds most of it for a
// phone that takes 64 KiB a second: the upload waits for the phone to have
// it before it counts it whole, and a cancel ends that wait at once.
TEST_F(UploadTest, CancelWhileThePhoneTakesInTheBodyStopsAtOnce)
{
    ThreadedPeer peer({.bytesPerSecond = 64 * 1024, .receiveBuffer = 64 * 1024});
    destination = target(peer.port(), R"({"maxBytes": 1073741824})");
    const qint64 length = 512 * 1024;
    auto source = std::make_shared<ScriptedChunkSource>(QList<QByteArray>{QByteArray(length, 'p')});
    auto result = start(host->send(destination, u"a.mp3"_s, length, source, cancellation,
                                   [this](qint64 total) { progress.append(total); }));
    ASSERT_TRUE(spinUntil([&] { return peer.bodyRead() >= 128 * 1024 || result->done; }, 10s));
    ASSERT_FALSE(result->done);
    ASSERT_LT(peer.bodyRead(), length);
    const QList<qint64> progressBefore = progress;
    EXPECT_LT(progressBefore.value(progressBefore.size() - 1), length)
        << "not whole while the phone has not got it";
    cancellation->cancel();
    ASSERT_TRUE(settle(result, 1s));
    EXPECT_EQ(failureOf(*result).type, "UploadCancelled");
    EXPECT_EQ(progress, progressBefore) << "nothing is reported after the stop";
    expectCleanedUp();
}

// Both stops are pending together, and the earlier one decides the type: the close must not turn
// the cancelled upload into a SocketError.
TEST_F(UploadTest, CancelThenHostCloseIsStillCancelled)
{
    endpoint.setBehaviour(ScriptedHttpEndpoint::Behaviour::NeverAnswer);
    const QString path = writeFile(dir, u"a.mp3"_s, 100);
    auto result = send(u"a.mp3"_s, 100, FileChunkSource::open(path));
    ASSERT_TRUE(
        spinUntil([&] { return endpoint.connections() == 1 && endpoint.last().bodyBytes == 100; }));
    cancellation->cancel();
    auto closing = start(host->close());
    ASSERT_TRUE(settle(closing));
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(failureOf(*result).type, "UploadCancelled");
    expectCleanedUp();
    // A cancelled upload does not wait for the read ahead: still on the
    // pool, it closes the file when it returns, at once on an idle machine.
    EXPECT_TRUE(spinUntil([&] { return openDescriptorsFor(path) == 0; }, 2s));
}

TEST_F(UploadTest, CancelFromTheProgressCallbackStopsBeforeTheNextChunk)
{
    auto source = std::make_shared<ScriptedChunkSource>(QList<QByteArray>{"ab", "cd", "ef"});
    auto result =
        start(host->send(destination, u"a.mp3"_s, 6, source, cancellation, [this](qint64 total) {
            progress.append(total);
            cancellation->cancel();
        }));
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(failureOf(*result).type, "UploadCancelled");
    // One report, of at most the first chunk's 2 bytes; none after the cancel.
    ASSERT_EQ(progress.size(), 1);
    EXPECT_LE(progress.first(), 2);
    EXPECT_LE(source->reads(), 2);
    expectCleanedUp();
}

// A cancellation stays cancelled. It cannot change a result that is already there, but a later
// send with the same object fails before connecting, so the endpoint still counts one connection.
TEST_F(UploadTest, CancelAfterTheReplyLeavesTheResultAndLaterSendsFailAtOnce)
{
    endpoint.answer(200, "feito");
    auto result =
        send(u"a.mp3"_s, 3, std::make_shared<ScriptedChunkSource>(QList<QByteArray>{"abc"}));
    ASSERT_TRUE(settle(result));
    cancellation->cancel();
    EXPECT_EQ(result->value.value_or(u"?"_s), u"feito"_s);
    auto again =
        send(u"a.mp3"_s, 3, std::make_shared<ScriptedChunkSource>(QList<QByteArray>{"abc"}));
    ASSERT_TRUE(settle(again));
    EXPECT_EQ(failureOf(*again).type, "UploadCancelled");
    EXPECT_EQ(endpoint.connections(), 1);
    expectCleanedUp();
}
