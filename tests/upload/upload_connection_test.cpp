/*
 * Covers uploads that end before any request byte goes out: a refused port, a connection that is
 * never accepted, and a destination cleared or replaced while the connection is being made. Each
 * test starts send(), lets settle() spin the event loop until the outcome is recorded, then checks
 * the failure's type and that the host and the cancellation handle were cleaned up.
 */
#include "file_chunk_source.h"
#include "scripted_chunk_source.h"
#include "unaccepted_listener.h"
#include "upload_support.h"

#include <QElapsedTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

class UploadConnection : public UploadTest {
protected:
    // Long enough for the system's retry of a dropped connection attempt.
    UploadConnection() { timeouts.connect = 8s; }
    std::shared_ptr<ScriptedChunkSource> source =
        std::make_shared<ScriptedChunkSource>(QList<QByteArray>{"abc"});
};

class UploadSlowConnection : public UploadConnection {
protected:
    // Runs after the base constructor, so 300 ms replaces its 8 s.
    UploadSlowConnection() { timeouts.connect = 300ms; }
};

} // namespace

TEST_F(UploadConnection, RefusedPortFailsAtOnceWithoutReading)
{
    destination = target(ScriptedHttpEndpoint::refusedPort());
    QElapsedTimer clock;
    clock.start();
    auto result = send(u"a.mp3"_s, 3, source);
    ASSERT_TRUE(settle(result, 5s));
    EXPECT_EQ(failureOf(*result).type, "UploadConnectionFailed");
    // Far below the 8 s connect limit, so a refusal noticed only at the timeout would fail here.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(source->reads(), 0);
    EXPECT_TRUE(source->cancelled());
    EXPECT_TRUE(progress.isEmpty());
    expectCleanedUp();
}

TEST_F(UploadSlowConnection, ConnectionNeverAcceptedFailsAtTheConnectLimit)
{
    UnacceptedListener listener;
    ASSERT_TRUE(listener.full());
    destination = target(listener.port());
    QElapsedTimer clock;
    clock.start();
    const QString path = writeFile(dir, u"a.mp3"_s, 10);
    auto file = FileChunkSource::open(path);
    auto result = send(u"a.mp3"_s, 10, file);
    ASSERT_TRUE(settle(result, 5s));
    EXPECT_EQ(failureOf(*result).type, "UploadConnectionFailed");
    // A little under the 300 ms limit, to allow for a timer that fires early.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_TRUE(progress.isEmpty());
    expectCleanedUp();
    EXPECT_EQ(openDescriptorsFor(path), 0);
}

TEST_F(UploadConnection, DestinationClearedWhileConnectingSendsNoRequestByte)
{
    auto result = send(u"a.mp3"_s, 3, source);
    // send() is now waiting for the connection; nothing ran in between.
    host->disconnect();
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(failureOf(*result).type, "StateError");
    EXPECT_EQ(failureOf(*result).message, u"O destino mudou. Selecione os arquivos novamente."_s);
    // The zero below proves something only once the connection has closed, since no byte can
    // follow then.
    ASSERT_TRUE(
        spinUntil([&] { return endpoint.connections() == 1 && endpoint.last().peerClosed; }));
    EXPECT_EQ(endpoint.last().totalBytes(), 0);
    EXPECT_EQ(source->reads(), 0);
    expectCleanedUp();
}

TEST_F(UploadConnection, DestinationReplacedWhileConnectingSendsNoRequestByte)
{
    UnacceptedListener listener;
    ASSERT_TRUE(listener.full());
    destination = target(listener.port());
    const QString path = writeFile(dir, u"a.mp3"_s, 10);
    auto file = FileChunkSource::open(path);
    auto result = send(u"a.mp3"_s, 10, file);
    // A new, identical target while the connection attempt hangs.
    const auto replaced = target(listener.port());
    // Compares pointers, not contents: the same port gives an equal target in a new object, while
    // the upload still holds the old one.
    EXPECT_NE(replaced, destination);
    // target() has spun the loop by now, and the upload still waits for its connection.
    EXPECT_FALSE(result->done);
    listener.release();
    // The attempt is retried by the system about a second later and gets in.
    ASSERT_TRUE(settle(result, 8s));
    EXPECT_EQ(failureOf(*result).type, "StateError");
    ASSERT_TRUE(listener.acceptNext(1s));
    bool closed = false;
    EXPECT_EQ(listener.readAccepted(1s, &closed), QByteArray());
    EXPECT_TRUE(closed);
    expectCleanedUp();
    EXPECT_EQ(openDescriptorsFor(path), 0);
}
