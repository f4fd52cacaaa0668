/*
 * Turns a phone's "target" message into an immutable upload destination and answers questions
 * about it. The factory checks every field before it builds the object, and the query methods rely
 * on those checks: each extension is lower case with a leading dot, the list is never empty and
 * the size limit is positive. The constructor itself checks nothing, so an object built directly
 * must already meet these rules.
 */
#include "destination.h"

#include "failures.h"
#include "json_fields.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

// Compiled once, on first use, and shared by every call.
const QRegularExpression& _uuid()
{
    static const QRegularExpression pattern(
        u"^[a-f0-9]{8}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{12}$"_s);
    return pattern;
}

const QRegularExpression& _extension()
{
    static const QRegularExpression pattern(u"^\\.[a-z0-9]+$"_s);
    return pattern;
}

// QRegularExpression's $ also matches before a final line feed; a route that
// ends in one must be refused, so the match has to reach the very end.
bool matchesWhole(const QRegularExpression& pattern, const QString& text)
{
    const auto match = pattern.match(text);
    return match.hasMatch() && match.capturedEnd() == text.size();
}

[[noreturn]] void invalid()
{
    throw FormatError(u"Destino inválido."_s);
}

} // namespace

Destination::Destination(QString device, QString name, QStringList extensions, qint64 maxBytes,
                         QUrl uri, QString session)
    : device(std::move(device)), name(std::move(name)), extensions(std::move(extensions)),
      maxBytes(maxBytes), uri(std::move(uri)), session(std::move(session))
{
}

std::shared_ptr<const Destination> Destination::fromMessage(const nlohmann::json& message,
                                                            const QString& address)
{
    const auto extensionsText = jsonText(message, "extensions");
    if (!extensionsText)
        throw TypeError(u"\"extensions\" is not text"_s);
    // split() keeps empty pieces, so "" or ".zip,,.pdf" yields an empty one, which the pattern
    // check below refuses; a space after a comma is refused too.
    const QStringList pieces = extensionsText->split(u',');

    const auto port = jsonInteger(message, "port");
    if (!port || *port < 1 || *port > 65535)
        invalid();
    const auto route = jsonText(message, "route");
    if (!route || !matchesWhole(_uuid(), *route))
        invalid();
    const auto session = jsonText(message, "session");
    if (!session || !matchesWhole(_uuid(), *session))
        invalid();
    const auto maxBytes = jsonInteger(message, "maxBytes");
    if (!maxBytes || *maxBytes <= 0)
        invalid();
    for (const QString& piece : pieces) {
        if (!matchesWhole(_extension(), piece))
            invalid();
    }

    const auto device = jsonText(message, "device");
    if (!device)
        throw TypeError(u"\"device\" is not text"_s);
    const auto name = jsonText(message, "name");
    if (!name)
        throw TypeError(u"\"name\" is not text"_s);

    QUrl uri;
    uri.setScheme(u"http"_s);
    uri.setHost(address);
    uri.setPort(int(*port));
    // The route has matched the UUID pattern, so it holds no slash, dot or percent sign that could
    // alter the path.
    uri.setPath(u"/"_s + *route + u"/upload"_s);

    return std::make_shared<const Destination>(*device, *name, pieces, *maxBytes, uri, *session);
}

bool Destination::accepts(const QString& fileName) const
{
    // Only the file name needs lowering, as the pattern admits lower-case extensions only:
    // "Foto.ZIP" ends in ".zip".
    const QString lowered = fileName.toLower();
    for (const QString& extension : extensions) {
        if (lowered.endsWith(extension, Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString Destination::formats() const
{
    QStringList shown;
    shown.reserve(extensions.size());
    // mid(1) drops the dot: ".zip" and ".pdf" become "ZIP · PDF".
    for (const QString& extension : extensions)
        shown.append(extension.mid(1).toUpper());
    return shown.join(u" · "_s);
}

QString Destination::sizeLimit() const
{
    constexpr qint64 gib = qint64(1) << 30;
    constexpr qint64 mib = qint64(1) << 20;
    // The mask works because a GiB is a power of two: 2147483648 leaves no remainder and gives "2
    // GB", while 1610612736 leaves half a GiB and gives "1536 MB". A leftover part of a MiB is
    // dropped.
    if ((maxBytes & (gib - 1)) == 0)
        return QString::number(maxBytes / gib) + u" GB"_s;
    return QString::number(maxBytes / mib) + u" MB"_s;
}

bool Destination::singleZip() const
{
    return extensions.size() == 1 && extensions.front() == u".zip"_s;
}
