// The one translation unit that includes Beast: it is header-only and slow
// to compile, so nothing else should pay for it.
#include "http_reply_parser.h"

#include "failures.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>

using namespace Qt::Literals::StringLiterals;
namespace http = boost::beast::http;

struct HttpReplyParser::State {
    std::optional<http::response_parser<http::string_body>> parser;
    QByteArray unconsumed;

    // A parser for the next reply head on the connection.
    void restart()
    {
        parser.emplace();
        parser->body_limit(std::uint64_t(bodyLimit));
    }
};

namespace {

[[noreturn]] void tooLong()
{
    throw FormatError(u"A resposta do telefone é longa demais."_s);
}

[[noreturn]] void refuse(const boost::system::error_code& error)
{
    if (error == http::error::body_limit)
        tooLong();
    throw FormatError(u"A resposta do telefone não é HTTP válido."_s);
}

// 1xx replies come before the final one, and a client skips them; 101
// would switch protocols, which an upload never asks for, so it stands as
// the final reply and refuses.
bool isInterim(unsigned status)
{
    return status >= 100 && status <= 199 && status != 101;
}

} // namespace

HttpReplyParser::HttpReplyParser() : _state(std::make_unique<State>())
{
    _state->restart();
}

HttpReplyParser::~HttpReplyParser() = default;

void HttpReplyParser::feed(const QByteArray& bytes)
{
    _state->unconsumed.append(bytes);
    _parse();
}

void HttpReplyParser::_parse()
{
    auto& unconsumed = _state->unconsumed;
    while (!_state->parser->is_done() && !unconsumed.isEmpty()) {
        auto& parser = *_state->parser;
        boost::system::error_code error;
        const std::size_t used = parser.put(
            boost::asio::const_buffer(unconsumed.constData(), std::size_t(unconsumed.size())),
            error);
        unconsumed.remove(0, qsizetype(used));
        if (error == http::error::need_more)
            break;
        if (error)
            refuse(error);
        if (parser.is_header_done() && isInterim(parser.get().result_int())) {
            // An interim reply has no body; the final one follows.
            _state->restart();
            continue;
        }
        if (used == 0)
            break;
    }
    if (!_state->parser->is_done() && unconsumed.size() > framingLimit)
        tooLong();
}

void HttpReplyParser::end()
{
    auto& parser = *_state->parser;
    if (parser.is_done())
        return;
    // Beast requires some input before an end; none at all is a cut reply.
    if (!parser.got_some() && _state->unconsumed.isEmpty())
        throw SocketError(u"A conexão terminou antes da resposta completa."_s);
    boost::system::error_code error;
    parser.put_eof(error);
    if (error == http::error::partial_message)
        throw SocketError(u"A conexão terminou antes da resposta completa."_s);
    if (error)
        refuse(error);
}

bool HttpReplyParser::headDone() const
{
    return _state->parser->is_header_done();
}

bool HttpReplyParser::done() const
{
    return _state->parser->is_done();
}

int HttpReplyParser::status() const
{
    return int(_state->parser->get().result_int());
}

QByteArray HttpReplyParser::body() const
{
    const std::string& text = _state->parser->get().body();
    return QByteArray(text.data(), qsizetype(text.size()));
}
