// The one translation unit that includes Beast: it is header-only and slow
// to compile, so nothing else should pay for it.
#include "http_reply_parser.h"

#include "failures.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

using namespace Qt::Literals::StringLiterals;
namespace http = boost::beast::http;

struct HttpReplyParser::State {
    http::response_parser<http::string_body> parser;
    QByteArray unconsumed;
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

} // namespace

HttpReplyParser::HttpReplyParser() : _state(std::make_unique<State>())
{
    _state->parser.body_limit(std::uint64_t(bodyLimit));
}

HttpReplyParser::~HttpReplyParser() = default;

void HttpReplyParser::feed(const QByteArray& bytes)
{
    _state->unconsumed.append(bytes);
    parse();
}

void HttpReplyParser::parse()
{
    auto& parser = _state->parser;
    auto& unconsumed = _state->unconsumed;
    while (!parser.is_done() && !unconsumed.isEmpty()) {
        boost::system::error_code error;
        const std::size_t used = parser.put(
            boost::asio::const_buffer(unconsumed.constData(), std::size_t(unconsumed.size())),
            error);
        unconsumed.remove(0, qsizetype(used));
        if (error == http::error::need_more)
            break;
        if (error)
            refuse(error);
        if (used == 0)
            break;
    }
    if (!parser.is_done() && unconsumed.size() > framingLimit)
        tooLong();
}

void HttpReplyParser::end()
{
    auto& parser = _state->parser;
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
    return _state->parser.is_header_done();
}

bool HttpReplyParser::done() const
{
    return _state->parser.is_done();
}

int HttpReplyParser::status() const
{
    return int(_state->parser.get().result_int());
}

QByteArray HttpReplyParser::body() const
{
    const std::string& text = _state->parser.get().body();
    return QByteArray(text.data(), qsizetype(text.size()));
}
