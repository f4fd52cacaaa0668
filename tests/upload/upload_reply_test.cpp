#include "file_chunk_source.h"
#include "param_name.h"
#include "scripted_chunk_source.h"
#include "threaded_peer.h"
#include "upload_support.h"

#include <QElapsedTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// When the phone acts.
enum class Phone {
    AfterBody,    // answers once it has read the whole body, then closes
    AfterHead,    // answers right after the head and closes unread
    ResetMidBody, // says the reply bytes right after the head, then resets
                  // the connection after 1 MiB of the body
};

struct ReplyCase {
    const char* label;
    QByteArray reply; // raw bytes the endpoint answers with, then closes
    std::string type; // "none" for success
    QString text;     // the result, or the failure's message when it has one
    Phone phone = Phone::AfterBody;
};

QByteArray status(int code, const QByteArray& body, const QByteArray& headers = {})
{
    return "HTTP/1.1 " + QByteArray::number(code) +
           " X\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + headers + "\r\n" +
           body;
}

class UploadReply : public UploadTest, public ::testing::WithParamInterface<ReplyCase> {};

const QString refused = u"Envio recusado."_s;
const QString notUtf8 = u"A resposta do telefone não é um texto UTF-8 válido."_s;

} // namespace

TEST_P(UploadReply, StatusAndBodyDecideTheOutcome)
{
    const ReplyCase& c = GetParam();
    const QtMessages messages;
    endpoint.answerRaw(c.reply);
    // A body far beyond what loopback's socket buffers hold, so that the
    // phone acts while the upload is still writing.
    const qint64 length = c.phone == Phone::AfterBody ? 3000 : qint64(64) << 20;
    if (c.phone == Phone::AfterHead)
        endpoint.setBehaviour(ScriptedHttpEndpoint::Behaviour::AnswerEarly);
    if (c.phone == Phone::ResetMidBody) {
        endpoint.setBehaviour(ScriptedHttpEndpoint::Behaviour::CloseAfter);
        endpoint.setCloseAfterBytes(1 << 20);
        endpoint.sayAfterHead(c.reply);
    }
    if (c.phone != Phone::AfterBody)
        destination = target(std::nullopt, R"({"maxBytes": 1073741824})");
    const QString path = writeFile(dir, u"song.mp3"_s, length,
                                   c.phone == Phone::AfterBody ? "0123456789abcdef" : QByteArray());
    auto source = FileChunkSource::open(path);
    auto result = send(u"song.mp3"_s, length, source);
    ASSERT_TRUE(settle(result));
    spinFor(20ms);
    EXPECT_EQ(messages.logged(), QStringList()) << "nothing reaches stderr";
    const Failure failure = failureOf(*result);
    EXPECT_EQ(failure.type, c.type);
    if (c.type == "none") {
        EXPECT_EQ(result->value.value_or(u"?"_s), c.text);
    } else if (!c.text.isNull()) {
        EXPECT_EQ(failure.message, c.text);
    }
    if (c.phone == Phone::AfterBody)
        EXPECT_EQ(endpoint.last().bodyBytes, 3000);
    else
        EXPECT_LT(progress.value(progress.size() - 1), length)
            << "no file cut short counts as sent";
    expectCleanedUp();
    EXPECT_TRUE(closesSoon(path));
    EXPECT_FALSE(source->isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, UploadReply,
    ::testing::Values(
        ReplyCase{"ok_text", status(200, "Recebido: song.mp3"), "none", u"Recebido: song.mp3"_s},
        ReplyCase{"ok_utf8", status(200, "Ol\xC3\xA1 \xE2\x9C\x93"), "none", u"Olá ✓"_s},
        ReplyCase{"ok_empty", status(200, ""), "none", u""_s},
        ReplyCase{"no_content", "HTTP/1.1 204 No Content\r\n\r\n", "none", u""_s},
        ReplyCase{"ok_299", status(299, "fim"), "none", u"fim"_s},
        // Interim 1xx replies are skipped, as HTTP/1.1 asks of a client; the
        // final reply after them decides. 101 is no interim reply here.
        ReplyCase{"continue_then_ok", "HTTP/1.1 100 Continue\r\n\r\n" + status(200, "Recebido"),
                  "none", u"Recebido"_s},
        ReplyCase{"two_interim_then_refusal",
                  "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 199 X\r\nA: b\r\n\r\n" +
                      status(404, "Sem lugar"),
                  "HttpError", u"Sem lugar"_s},
        ReplyCase{"s199_then_close", "HTTP/1.1 199 X\r\n\r\n", "SocketError", {}},
        ReplyCase{"s101_is_a_refusal", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n",
                  "HttpError", refused},
        ReplyCase{"s300_empty", status(300, ""), "HttpError", refused},
        ReplyCase{"s300_body", status(300, "Escolha"), "HttpError", u"Escolha"_s},
        ReplyCase{"redirect_not_followed", status(302, "", "Location: http://127.0.0.1:1/x\r\n"),
                  "HttpError", refused},
        ReplyCase{"redirect_body", status(302, "Movido"), "HttpError", u"Movido"_s},
        ReplyCase{"s404_body", status(404, "Biblioteca não encontrada"), "HttpError",
                  u"Biblioteca não encontrada"_s},
        ReplyCase{"s404_empty", status(404, ""), "HttpError", refused},
        ReplyCase{"s500_body", status(500, "Erro interno"), "HttpError", u"Erro interno"_s},
        ReplyCase{"s500_empty", status(500, ""), "HttpError", refused},
        ReplyCase{"chunked",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
                  "none", u"hello"_s},
        ReplyCase{"until_close", "HTTP/1.1 200 OK\r\n\r\naté o fim", "none", u"até o fim"_s},
        ReplyCase{"body_at_limit", status(200, QByteArray(1 << 20, 'a')), "none",
                  QString(1 << 20, u'a')},
        ReplyCase{"body_over_limit", status(200, QByteArray((1 << 20) + 1, 'a')), "FormatError",
                  u"A resposta do telefone é longa demais."_s},
        ReplyCase{"endless_body_over_limit", "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(3 << 20, 'a'),
                  "FormatError", u"A resposta do telefone é longa demais."_s},
        // Chunked framing that never ends is bounded like the body.
        ReplyCase{"chunk_header_never_ends",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;x=" +
                      QByteArray(1 << 20, 'x'),
                  "FormatError", u"A resposta do telefone é longa demais."_s},
        ReplyCase{"trailer_never_ends",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nX-T: " +
                      QByteArray(1 << 20, 'x'),
                  "FormatError", u"A resposta do telefone é longa demais."_s},
        ReplyCase{"not_http", "SSH-2.0-nope\r\n\r\n", "FormatError", {}},
        ReplyCase{"no_reply", "", "SocketError", {}},
        ReplyCase{
            "cut_short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", "SocketError", {}},
        ReplyCase{"invalid_byte", status(200, "ok\xFF"), "FormatError", notUtf8},
        ReplyCase{"truncated_sequence", status(200, "ok\xE2\x82"), "FormatError", notUtf8},
        ReplyCase{"overlong", status(200, "\xC0\x80"), "FormatError", notUtf8},
        ReplyCase{"surrogate", status(200, "\xED\xA0\x80"), "FormatError", notUtf8},
        ReplyCase{"not_utf8_refusal", status(500, "\xFF"), "FormatError", notUtf8},
        // The phone refuses before it has read the body: its reason counts,
        // not the broken write that follows.
        ReplyCase{"early_refusal", status(413, "Grande demais"), "HttpError", u"Grande demais"_s,
                  Phone::AfterHead},
        ReplyCase{"early_refusal_empty", status(507, ""), "HttpError", refused, Phone::AfterHead},
        // A file that did not arrive whole is never shown as received.
        ReplyCase{
            "early_ok_then_cut", status(200, "Recebido"), "SocketError", {}, Phone::AfterHead},
        // What the phone said fills our read buffer, so that the reset shows
        // on a write; the flush must not pass on the emptied write buffer.
        ReplyCase{"reset_mid_body", "", "SocketError", {}, Phone::ResetMidBody},
        ReplyCase{"talks_then_resets_mid_body",
                  status(200, QByteArray(256 << 10, 'x')),
                  "SocketError",
                  {},
                  Phone::ResetMidBody}),
    ParamName());

namespace {

// Chunks of zero bytes handed out at once, with no turn of the event loop
// in between; the second read first holds the whole thread, as a busy
// moment of the application does.
class HeldChunks : public ChunkSource {
public:
    HeldChunks(int count, qsizetype size, std::chrono::milliseconds hold)
        : _count(count), _size(size), _hold(hold)
    {
    }
    QCoro::Task<std::optional<QByteArray>> read() override
    {
        if (_reads == 1)
            std::this_thread::sleep_for(_hold);
        if (_cancelled || _reads >= _count)
            co_return std::nullopt;
        ++_reads;
        co_return QByteArray(_size, '\0');
    }
    void cancel() override { _cancelled = true; }
    QCoro::Task<> finished() override { co_return; }

private:
    int _count;
    qsizetype _size;
    std::chrono::milliseconds _hold;
    int _reads = 0;
    bool _cancelled = false;
};

} // namespace

// A phone that refuses right after the head and closes at once, the body
// unread, makes its system reset the connection. When the reply and the
// reset both come while the application is busy (here: 100 ms held before
// the second chunk, the phone answering 20 ms after the head), the next
// write fails before Qt has read the reply from the system. Its text is
// still what the user reads, every time.
TEST_F(UploadTest, EarlyRefusalBeforeAResetKeepsItsTextEveryTime)
{
    const int runs = 50;
    ThreadedPeer peer({.refuseAfterHead = true,
                       .reply = status(413, "Grande demais"),
                       .replyDelay = 20ms,
                       .connections = runs});
    destination = target(peer.port(), R"({"maxBytes": 1073741824})");
    const int chunks = 16;
    const qsizetype chunk = 64 * 1024;
    int kept = 0;
    for (int run = 0; run < runs; ++run) {
        cancellation = std::make_shared<UploadCancellation>();
        auto result =
            send(u"song.mp3"_s, chunks * chunk, std::make_shared<HeldChunks>(chunks, chunk, 100ms));
        ASSERT_TRUE(settle(result)) << run;
        const Failure failure = failureOf(*result);
        EXPECT_EQ(failure.type, "HttpError") << run << ": " << failure.message.toStdString();
        kept += failure.message == u"Grande demais"_s;
    }
    EXPECT_EQ(kept, runs);
    EXPECT_EQ(peer.served(), runs);
}

class UploadReplyTimeout : public UploadTest {
protected:
    UploadReplyTimeout() { timeouts.replyHead = 300ms; }
};

TEST_F(UploadReplyTimeout, NoReplyHeadInTimeIsTimeoutError)
{
    endpoint.setBehaviour(ScriptedHttpEndpoint::Behaviour::NeverAnswer);
    const QString path = writeFile(dir, u"song.mp3"_s, 5000);
    auto source = FileChunkSource::open(path);
    auto result = send(u"song.mp3"_s, 5000, source);
    ASSERT_TRUE(settle(result, 5s));
    EXPECT_EQ(failureOf(*result).type, "TimeoutError");
    EXPECT_EQ(endpoint.last().bodyBytes, 5000);
    // The whole body counted once the phone had it, before the wait ran out.
    expectProgressOfChunks(progress, {5000});
    expectCleanedUp();
    EXPECT_EQ(openDescriptorsFor(path), 0);
}

TEST_F(UploadReplyTimeout, TheLimitCoversTheHeadOnlyNotTheBody)
{
    // The head comes at once; the body trickles in later than the head limit.
    endpoint.answerRaw("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nfi", false);
    auto source = std::make_shared<ScriptedChunkSource>(QList<QByteArray>{"abc"});
    auto result = send(u"a.mp3"_s, 3, source);
    ASSERT_TRUE(
        spinUntil([&] { return endpoint.connections() == 1 && endpoint.last().bodyBytes == 3; }));
    spinFor(600ms);
    EXPECT_FALSE(result->done);
    ASSERT_FALSE(endpoint.exchanges().isEmpty());
    endpoint.writeToLast("m!");
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(result->value.value_or(u"?"_s), u"fim!"_s);
    expectCleanedUp();
}

class UploadReplyStall : public UploadTest {
protected:
    UploadReplyStall() { timeouts.replyBodyStall = 300ms; }
};

// Once the head has come, a body that stops arriving ends the upload; one
// that keeps coming, however slowly in all, does not.
TEST_F(UploadReplyStall, BodyThatStopsMidwayIsTimeoutError)
{
    endpoint.answerRaw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false);
    auto source = std::make_shared<ScriptedChunkSource>(QList<QByteArray>{"abc"});
    QElapsedTimer clock;
    clock.start();
    auto result = send(u"a.mp3"_s, 3, source);
    ASSERT_TRUE(settle(result, 5s));
    EXPECT_EQ(failureOf(*result).type, "TimeoutError");
    EXPECT_EQ(failureOf(*result).message, u"O telefone parou de enviar a resposta."_s);
    EXPECT_GE(clock.elapsed(), 300);
    ASSERT_TRUE(spinUntil([&] { return endpoint.last().peerClosed; }));
    expectCleanedUp();
}

TEST_F(UploadReplyStall, BodyThatTricklesWithinTheLimitIsRead)
{
    endpoint.answerRaw("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nf", false);
    auto source = std::make_shared<ScriptedChunkSource>(QList<QByteArray>{"abc"});
    auto result = send(u"a.mp3"_s, 3, source);
    ASSERT_TRUE(
        spinUntil([&] { return endpoint.connections() == 1 && endpoint.last().bodyBytes == 3; }));
    // Four pauses of 150 ms: twice the limit in all, half of it at a time.
    for (const char* piece : {"e", "i", "t", "o"}) {
        spinFor(150ms);
        ASSERT_FALSE(result->done) << failureOf(*result).type;
        endpoint.writeToLast(piece);
    }
    ASSERT_TRUE(settle(result));
    EXPECT_EQ(result->value.value_or(u"?"_s), u"feito"_s);
    expectCleanedUp();
}
