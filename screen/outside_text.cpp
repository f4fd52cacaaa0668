/*
 * Prepares text for use inside a single line: a first pass over the code points decides whether
 * anything must change, and a second builds the copy. Text needing neither replacement nor
 * isolation comes back as it was.
 */
#include "outside_text.h"

#include <QChar>
#include <QList>

namespace {

constexpr char32_t firstStrongIsolate = 0x2068;
constexpr char32_t popDirectionalIsolate = 0x2069;
constexpr char32_t replacement = 0xFFFD;

bool breaksTheLine(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// The isolate controls (LRI, RLI, FSI, PDI) would pair with ours.
bool isIsolateControl(char32_t c)
{
    return c >= 0x2066 && c <= 0x2069;
}

// Covers right-to-left letters, Arabic numbers and the embedding and override controls, which can
// reorder neighbouring text.
bool changesDirection(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
        return true;
    default:
        return false;
    }
}

// The C0 controls and DEL have pictures of their own (U+2400 to U+2421).
char32_t visibleFor(char32_t c)
{
    // A newline, 0x0A, becomes U+240A; C1 controls and the line and paragraph separators end up as
    // U+FFFD.
    if (c < 0x20)
        return 0x2400 + c;
    if (c == 0x7F)
        return 0x2421;
    return replacement;
}

} // namespace

QString outsideText(QStringView text)
{
    bool rewrite = false;
    bool isolate = false;
    const QList<uint> points = text.toUcs4();
    for (const uint c : points) {
        rewrite = rewrite || breaksTheLine(c) || isIsolateControl(c);
        isolate = isolate || changesDirection(c);
    }
    if (!rewrite && !isolate)
        return text.toString();
    QList<char32_t> safe;
    safe.reserve(points.size() + 2);
    if (isolate)
        safe.append(firstStrongIsolate);
    for (const uint c : points) {
        if (breaksTheLine(c))
            safe.append(visibleFor(c));
        else if (isIsolateControl(c))
            safe.append(replacement);
        else
            safe.append(c);
    }
    // Also ends embeddings or overrides the text left open, so what follows keeps its own
    // direction.
    if (isolate)
        safe.append(popDirectionalIsolate);
    return QString::fromUcs4(safe.constData(), safe.size());
}
