#include "control_message.h"

#include "failures.h"
#include "json_fields.h"
#include "strict_utf8.h"

#include <nlohmann/json.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

void requireStrictUtf8(const QByteArray& line)
{
    if (!decodeStrictUtf8(line))
        throw FormatError(u"Mensagem não é UTF-8."_s);
}

bool versionIsOne(const nlohmann::json& message)
{
    const auto it = message.find("version");
    if (it == message.end() || !it->is_number())
        return false;
    if (it->is_number_float())
        return it->get<double>() == 1.0;
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() == 1;
    return it->get<std::int64_t>() == 1;
}

} // namespace

ControlMessage parseControlLine(const QByteArray& line, const QString& peerAddress)
{
    requireStrictUtf8(line);
    // nlohmann skips a leading byte order mark, but U+FEFF is no JSON white
    // space: a line that starts with one is not a JSON text.
    if (line.startsWith("\xEF\xBB\xBF"))
        throw FormatError(u"Mensagem não é JSON."_s);
    // nlohmann's lexer takes a NUL byte for the end of its input, so a good
    // object followed by a NUL and anything would pass. A raw NUL is never
    // part of a JSON text (inside a string it must be written \u0000).
    if (line.contains('\0'))
        throw FormatError(u"Mensagem não é JSON."_s);
    nlohmann::json message = nlohmann::json::parse(line.cbegin(), line.cend(), nullptr, false);
    if (message.is_discarded())
        throw FormatError(u"Mensagem não é JSON."_s);
    if (!message.is_object())
        throw TypeError(u"Mensagem não é um objeto."_s);
    if (!versionIsOne(message))
        throw FormatError(u"Versão inválida."_s);
    auto device = jsonText(message, "device");
    if (!device)
        throw TypeError(u"\"device\" is not text"_s);

    const auto type = jsonText(message, "type");
    if (type == u"idle"_s)
        return {std::move(*device), nullptr};
    if (type == u"target"_s)
        return {std::move(*device), Destination::fromMessage(message, peerAddress)};
    throw FormatError(u"Mensagem inválida."_s);
}
