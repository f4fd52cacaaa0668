#include "natural_order.h"

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Compares the runs of digits that start at `i` in `a` and `j` in `b` as
// numbers, and moves both indices past them. Leading zeros do not count.
int compareNumbers(const QString& a, qsizetype& i, const QString& b, qsizetype& j)
{
    auto skipZeros = [](const QString& s, qsizetype k) {
        while (k < s.size() && s.at(k) == u'0')
            ++k;
        return k;
    };
    auto runEnd = [](const QString& s, qsizetype k) {
        while (k < s.size() && isDigit(s.at(k)))
            ++k;
        return k;
    };
    const qsizetype aStart = skipZeros(a, i), aEnd = runEnd(a, i);
    const qsizetype bStart = skipZeros(b, j), bEnd = runEnd(b, j);
    i = aEnd;
    j = bEnd;
    // A longer run without its zeros is the larger number, however long.
    const qsizetype aLength = aEnd - aStart, bLength = bEnd - bStart;
    if (aLength != bLength)
        return aLength < bLength ? -1 : 1;
    return QStringView(a).mid(aStart, aLength).compare(QStringView(b).mid(bStart, bLength));
}

} // namespace

bool naturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a.at(i)) && isDigit(b.at(j))) {
            if (const int order = compareNumbers(a, i, b, j))
                return order < 0;
            continue;
        }
        const QChar x = a.at(i).toCaseFolded(), y = b.at(j).toCaseFolded();
        if (x != y)
            return x < y;
        ++i;
        ++j;
    }
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    return a < b;
}
