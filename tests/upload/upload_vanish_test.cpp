// A phone that vanishes (its Wi-Fi drops, nothing closes) while an upload
// writes its body or waits for the reply: the system's keepalive and user
// timeout end the upload with a socket error, and the control connection
// with it. The phone sits in a network namespace of its own whose link the
// test cuts.
#include "../control/namespace_link.h"
#include "http_client.h"
#include "param_name.h"
#include "scripted_chunk_source.h"
#include "spin.h"
#include "upload_support.h"

#include <QElapsedTimer>
#include <iostream>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Wait { Body, Reply };

struct VanishCase {
    const char* label;
    Wait wait;
    TransferTimeouts timeouts;
    // The upload and the control connection must both end within this of
    // the cut, and not before `notBefore`.
    std::chrono::milliseconds notBefore;
    std::chrono::milliseconds within;
};

// Short enough for a test, through the same settings production uses.
const TransferTimeouts quick{.keepaliveIdle = std::chrono::seconds(1),
                             .keepaliveInterval = std::chrono::seconds(1),
                             .keepaliveProbes = 1};

class UploadVanish : public ::testing::TestWithParam<VanishCase> {};

TEST_P(UploadVanish, EndsWithASocketErrorSoonAfterTheLinkIsCut)
{
    const VanishCase& c = GetParam();
    if (const auto why = NamespaceLink::unavailable())
        GTEST_SKIP() << "needs a network namespace: " << why->toStdString();
    NamespaceLink link;
    ASSERT_TRUE(link.ready());
    const int listening = link.listenInFar();
    ASSERT_GE(listening, 0);
    ScriptedHttpEndpoint endpoint(listening);
    endpoint.setBehaviour(c.wait == Wait::Body ? ScriptedHttpEndpoint::Behaviour::Stall
                                               : ScriptedHttpEndpoint::Behaviour::NeverAnswer);

    // Whether the last change forgot the phone, as the end of its control
    // connection does.
    bool forgotten = false;
    std::shared_ptr<TransferHost> host;
    host = TransferHost::create(
        [&] { forgotten = host && !host->device() && !host->destination(); }, c.timeouts);
    auto port = start(host->listen());
    ASSERT_TRUE(settle(port));
    ASSERT_TRUE(port->value);
    // The phone's control connection comes from the far side, so that the
    // upload goes there too: to the address the control connection sees.
    ScriptedPhone phone;
    const int fd = link.connectFromFar(*port->value);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(phone.socket().setSocketDescriptor(fd));
    ASSERT_EQ(phone.readAtLeast(3), QByteArray("OK\n"));
    phone.sendLine(ScriptedPhone::targetLine(endpoint.port(), R"({"maxBytes": 1073741824})"));
    ASSERT_TRUE(spinUntil([&] { return host->destination() != nullptr; }));
    EXPECT_EQ(host->destination()->uri.host(), QString::fromLatin1(NamespaceLink::farAddress));

    // More than the socket buffers on both ends hold, so that a phone that
    // stops reading leaves the upload waiting for its flush.
    const qint64 length = c.wait == Wait::Body ? qint64(32) << 20 : 6;
    auto source = std::make_shared<ScriptedChunkSource>(QList<QByteArray>{QByteArray(length, 'v')});
    auto cancellation = std::make_shared<UploadCancellation>();
    auto result = start(
        host->send(host->destination(), u"a.mp3"_s, length, source, cancellation, [](qint64) {}));
    if (c.wait == Wait::Body) {
        // The one chunk, handed out, is written on the same turn.
        ASSERT_TRUE(spinUntil([&] { return source->reads() == 1; }));
    } else {
        ASSERT_TRUE(spinUntil([&] { return endpoint.completeRequests() == 1; }));
    }
    spinFor(200ms);
    ASSERT_FALSE(result->done) << failureOf(*result).type;

    QElapsedTimer clock;
    link.cut();
    clock.start();
    qint64 uploadEnded = -1;
    qint64 controlEnded = -1;
    spinUntil(
        [&] {
            if (uploadEnded < 0 && result->done)
                uploadEnded = clock.elapsed();
            if (controlEnded < 0 && forgotten)
                controlEnded = clock.elapsed();
            return uploadEnded >= 0 && controlEnded >= 0;
        },
        c.within + 2s);
    std::cout << "[ figures  ] " << c.label << ": cut to upload failure " << uploadEnded
              << " ms, cut to control drop " << controlEnded << " ms\n";
    ASSERT_TRUE(result->done) << "the upload still waits";
    EXPECT_EQ(failureOf(*result).type, "SocketError");
    EXPECT_GE(uploadEnded, c.notBefore.count());
    EXPECT_LE(uploadEnded, c.within.count());
    ASSERT_GE(controlEnded, 0) << "the control connection is still current";
    EXPECT_LE(controlEnded, c.within.count());
    EXPECT_EQ(cancellation->client(), nullptr);

    auto closing = start(host->close());
    EXPECT_TRUE(settle(closing));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UploadVanish,
    ::testing::Values(VanishCase{"body", Wait::Body, quick, 1s, 10s},
                      VanishCase{"reply", Wait::Reply, quick, 1s, 10s},
                      // Production's own settings: a phone is given up
                      // within a minute, never in less than the keepalive's
                      // idle time and probes.
                      VanishCase{"reply_production_settings", Wait::Reply, {}, 45s, 60s}),
    ParamName());

} // namespace
