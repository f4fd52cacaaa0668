/*
 * Cuts received chunks at line feeds and carries an unfinished line over to the next call in
 * `_pieces`, with `_count` as its length so far.
 */
#include "line_reader.h"

#include <cstring>

LineReader::Outcome LineReader::feed(QByteArrayView chunk, const LineHandler& onLine)
{
    const char* const data = chunk.data();
    const qsizetype n = chunk.size();
    qsizetype start = 0;
    while (true) {
        const void* found =
            start < n ? std::memchr(data + start, '\n', size_t(n - start)) : nullptr;
        const qsizetype i = found ? static_cast<const char*>(found) - data : n;
        // With 4000 bytes held, 96 more still pass and 97 give Overlong, even if a line feed
        // follows them.
        if (_count + (i - start) > maxLineBytes)
            return Outcome::Overlong;
        if (i > start) {
            _pieces.append(QByteArray(data + start, i - start));
            _count += i - start;
        }
        if (i == n)
            return Outcome::NeedMore;

        // An empty line has no pieces, so it takes the joining branch and stays empty.
        QByteArray line;
        if (_pieces.size() == 1) {
            line = std::move(_pieces.front());
        } else {
            line.reserve(_count);
            for (const QByteArray& piece : std::as_const(_pieces))
                line.append(piece);
        }
        _pieces.clear();
        _count = 0;
        start = i + 1;
        if (!onLine(line))
            return Outcome::Stopped;
    }
}
