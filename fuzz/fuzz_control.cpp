// Drives the control link's line reader and message decoding with arbitrary
// bytes, cut into chunks at boundaries that the input itself chooses.
//
// Input layout (libFuzzer's FuzzedDataProvider): chunk lengths are taken
// two bytes at a time from the end of the input, the chunk bytes from its
// front, until the input is used up. A seed of one chunk is therefore its
// bytes followed by their length, low byte first.
//
// Every line is also split by a plain byte-by-byte reference reader, and the
// two must agree on each line, on where a connection ends, and on what is
// left buffered. Every line the decoder accepts must also pass a judge of
// our own that knows only RFC 8259 (JSON) and RFC 3629 (UTF-8): a line that
// is no JSON object in strict UTF-8 must be refused, whatever leniency the
// JSON library has. Only the expected failures of a message (FormatError,
// TypeError) are caught; anything else escapes and crashes the run.
#include "control_message.h"
#include "failures.h"
#include "line_reader.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr size_t maxChunk = 6000;

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// The rules as plainly as they can be written: every position, one byte at
// a time, with the limit tested at each line feed and at the chunk end.
class ReferenceReader {
public:
    template <typename OnLine> LineReader::Outcome feed(std::string_view chunk, OnLine onLine)
    {
        for (size_t i = 0; i <= chunk.size(); ++i) {
            const bool end = i == chunk.size();
            if (!end && chunk[i] != '\n') {
                _pending.push_back(chunk[i]);
                continue;
            }
            if (qsizetype(_pending.size()) > LineReader::maxLineBytes)
                return LineReader::Outcome::Overlong;
            if (end)
                return LineReader::Outcome::NeedMore;
            std::string line;
            line.swap(_pending);
            if (!onLine(line))
                return LineReader::Outcome::Stopped;
        }
        return LineReader::Outcome::NeedMore;
    }

    const std::string& pending() const { return _pending; }

private:
    std::string _pending;
};

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
bool strictUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        std::uint32_t code = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            extra = 1;
            code = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            extra = 2;
            code = byte & 0x0F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            extra = 3;
            code = byte & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= text.size())
                return false;
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// RFC 8259's grammar, as plainly as it can be written; says whether a whole
// text is one JSON object with optional white space around it.
class JsonJudge {
public:
    explicit JsonJudge(std::string_view text) : _text(text) {}

    bool isObjectText()
    {
        space();
        if (peek() != '{' || !value())
            return false;
        space();
        return _at == _text.size();
    }

private:
    int peek() const { return _at < _text.size() ? static_cast<unsigned char>(_text[_at]) : -1; }
    bool take(char c)
    {
        if (peek() != static_cast<unsigned char>(c))
            return false;
        ++_at;
        return true;
    }
    void space()
    {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')
            ++_at;
    }
    bool literal(std::string_view word)
    {
        if (_text.substr(_at, word.size()) != word)
            return false;
        _at += word.size();
        return true;
    }
    bool digits()
    {
        const size_t start = _at;
        while (peek() >= '0' && peek() <= '9')
            ++_at;
        return _at > start;
    }
    bool number()
    {
        take('-');
        if (!take('0') && !(peek() >= '1' && peek() <= '9' && digits()))
            return false;
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        return true;
    }
    bool string()
    {
        if (!take('"'))
            return false;
        for (;;) {
            const int c = peek();
            if (c < 0x20) // the end of the text, or an unescaped control character
                return false;
            ++_at;
            if (c == '"')
                return true;
            if (c != '\\')
                continue;
            const int escaped = peek();
            ++_at;
            if (escaped == 'u') {
                for (int k = 0; k < 4; ++k) {
                    const int h = peek();
                    if (!std::isxdigit(h))
                        return false;
                    ++_at;
                }
            } else if (escaped < 0 || !std::strchr("\"\\/bfnrt", escaped)) {
                return false;
            }
        }
    }
    bool value()
    {
        if (++_depth > 10000)
            return false;
        space();
        bool good = false;
        switch (peek()) {
        case '{':
            good = members('}', true);
            break;
        case '[':
            good = members(']', false);
            break;
        case '"':
            good = string();
            break;
        case 't':
            good = literal("true");
            break;
        case 'f':
            good = literal("false");
            break;
        case 'n':
            good = literal("null");
            break;
        default:
            good = number();
        }
        --_depth;
        space();
        return good;
    }
    bool members(char close, bool named)
    {
        ++_at;
        space();
        if (take(close))
            return true;
        for (;;) {
            if (named) {
                space();
                if (!string())
                    return false;
                space();
                if (!take(':'))
                    return false;
            }
            if (!value())
                return false;
            if (take(close))
                return true;
            if (!take(','))
                return false;
        }
    }

    std::string_view _text;
    size_t _at = 0;
    int _depth = 0;
};

// Whether the rules alone say the line must be refused.
bool mustRefuse(const QByteArray& line)
{
    const std::string_view text(line.constData(), size_t(line.size()));
    return !strictUtf8(text) || !JsonJudge(text).isObjectText();
}

void checkDestination(const Destination& destination, const QString& peer)
{
    if (destination.maxBytes <= 0)
        broken("maxBytes not positive");
    if (destination.extensions.isEmpty())
        broken("no extension");
    if (!destination.uri.isValid() || destination.uri.host() != peer)
        broken("uri");
    if (destination.uri.port() < 1 || destination.uri.port() > 65535)
        broken("port");
    if (destination.session.size() != 36)
        broken("session");
    for (const QString& extension : destination.extensions) {
        if (!destination.accepts(u"file"_s + extension))
            broken("own extension refused");
    }
    if (destination.formats().isEmpty() || destination.sizeLimit().isEmpty())
        broken("display texts");
    if (destination.singleZip() != (destination.extensions == QStringList{u".zip"_s}))
        broken("singleZip");
}

// One line through the decoder, as the host would take it.
bool process(const QByteArray& line)
{
    if (line.size() > LineReader::maxLineBytes || line.contains('\n'))
        broken("line handed over is too long or holds a line feed");
    static const QString peer = u"192.168.0.2"_s;
    try {
        const ControlMessage message = parseControlLine(line, peer);
        if (mustRefuse(line))
            broken("accepted a line that is no JSON object in strict UTF-8");
        if (message.destination)
            checkDestination(*message.destination, peer);
        return true;
    } catch (const FormatError&) {
        return false;
    } catch (const TypeError&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    LineReader reader;
    ReferenceReader reference;
    while (input.remaining_bytes() > 0) {
        const size_t length = input.ConsumeIntegralInRange<size_t>(0, maxChunk);
        const std::string chunk = input.ConsumeBytesAsString(length);

        std::vector<QByteArray> lines;
        std::vector<bool> results;
        const auto outcome = reader.feed(QByteArrayView(chunk.data(), qsizetype(chunk.size())),
                                         [&](const QByteArray& line) {
                                             lines.push_back(line);
                                             results.push_back(process(line));
                                             return results.back();
                                         });

        size_t replayed = 0;
        const auto expected = reference.feed(chunk, [&](const std::string& line) {
            if (replayed >= lines.size() ||
                lines[replayed] != QByteArrayView(line.data(), qsizetype(line.size())))
                broken("line differs from the reference");
            return bool(results[replayed++]);
        });
        if (outcome != expected || replayed != lines.size())
            broken("outcome differs from the reference");
        if (outcome == LineReader::Outcome::NeedMore) {
            // What is held of the line under way, as a line feed would hand
            // it over, fed to a copy: the reader itself goes on untouched.
            LineReader probe = reader;
            QByteArray held;
            int handed = 0;
            probe.feed("\n", [&](const QByteArray& line) {
                held = line;
                ++handed;
                return true;
            });
            if (handed != 1 || held.size() > LineReader::maxLineBytes)
                broken("more than a line held");
            if (held !=
                QByteArrayView(reference.pending().data(), qsizetype(reference.pending().size())))
                broken("held bytes differ from the reference");
        }

        if (outcome != LineReader::Outcome::NeedMore) {
            // The host drops this connection; the phone connects again.
            reader = LineReader();
            reference = ReferenceReader();
        }
    }
    return 0;
}
