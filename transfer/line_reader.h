#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <functional>

// Splits the bytes of a control connection into lines ended by a line feed.
//
// A peer must not make us hold more than `maxLineBytes` for one line, so the
// limit is tested at every line feed and at every chunk end, before anything
// is appended. The pieces of a line are kept as they arrived and joined once,
// when its line feed comes, so the cost per byte stays flat in line length.
class LineReader {
public:
    static constexpr qsizetype maxLineBytes = 4096;

    // Called with each complete line, line feed removed. Returning false
    // stops the reader: the rest of the chunk is ignored.
    using LineHandler = std::function<bool(const QByteArray& line)>;

    enum class Outcome { NeedMore, Overlong, Stopped };

    // Feeds one received chunk. Lines are handed over in order.
    Outcome feed(QByteArrayView chunk, const LineHandler& onLine);

private:
    QList<QByteArray> _pieces;
    qsizetype _count = 0;
};
