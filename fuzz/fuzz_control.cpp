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
// left buffered. Only the expected failures of a message (FormatError,
// TypeError) are caught; anything else escapes and crashes the run.
#include "control_message.h"
#include "failures.h"
#include "line_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

    size_t pending() const { return _pending.size(); }

private:
    std::string _pending;
};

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
        if (reader.buffered() > LineReader::maxLineBytes)
            broken("more than a line held");

        size_t replayed = 0;
        const auto expected = reference.feed(chunk, [&](const std::string& line) {
            if (replayed >= lines.size() ||
                lines[replayed] != QByteArrayView(line.data(), qsizetype(line.size())))
                broken("line differs from the reference");
            return bool(results[replayed++]);
        });
        if (outcome != expected || replayed != lines.size())
            broken("outcome differs from the reference");
        if (outcome == LineReader::Outcome::NeedMore &&
            size_t(reader.buffered()) != reference.pending())
            broken("buffered bytes differ from the reference");

        if (outcome != LineReader::Outcome::NeedMore) {
            // The host drops this connection; the phone connects again.
            reader = LineReader();
            reference = ReferenceReader();
        }
    }
    return 0;
}
