#pragma once

#include <QByteArray>
#include <memory>

// Whether a reply's status says the phone took the file: 200 to 299. Any
// other status, a redirect included, is a refusal (redirects are not
// followed), and a 2xx that comes before the whole body went out is no
// answer to that body.
constexpr bool successStatus(int status)
{
    return status >= 200 && status <= 299;
}

// An HTTP/1.1 reply read incrementally from the bytes of a connection. Its
// body is capped: a reply is a short text, and a peer must not be able to
// fill our memory with it.
class HttpReplyParser {
public:
    static constexpr qint64 bodyLimit = qint64(1) << 20;
    // Bytes held that the parser cannot use yet: the framing around the
    // body, such as a chunk header or a trailer that never ends. Beast
    // bounds the head itself (8 KiB) but not these.
    static constexpr qint64 framingLimit = 64 * 1024;

    HttpReplyParser();
    ~HttpReplyParser();
    HttpReplyParser(const HttpReplyParser&) = delete;
    HttpReplyParser& operator=(const HttpReplyParser&) = delete;

    // Appends bytes from the connection and parses what it can; bytes that
    // cannot be used yet are kept for the next call. Throws FormatError for
    // a malformed reply, a body above bodyLimit or unparsed framing above
    // framingLimit.
    void feed(const QByteArray& bytes);

    // The connection ended. Completes a body delimited by the end of the
    // connection; throws SocketError when the reply was cut short.
    void end();

    bool headDone() const;
    bool done() const;
    // Only once headDone().
    int status() const;
    // Only once done().
    QByteArray body() const;

private:
    struct State;
    void _parse();
    std::unique_ptr<State> _state;
};
