#include "figures_text.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double unitStep = 1024.0;
const char16_t* const unitLabels[] = {u"B", u"KB", u"MB", u"GB"};
constexpr int largestUnit = 3;

// A value of a unit: one decimal place with a comma below 10, else whole.
QString amountText(double value)
{
    if (std::round(value * 10.0) < 100.0)
        return QString::number(value, 'f', 1).replace(u'.', u',');
    return QString::number(value, 'f', 0);
}

} // namespace

QString sizeText(qint64 bytes)
{
    if (bytes < 0)
        bytes = 0;
    if (bytes < qint64(unitStep))
        return QString::number(bytes) + u" B"_s;
    double value = double(bytes);
    int unit = 0;
    // Step up while the value would be written as 1024 or more, so 1023,7 KB
    // reads "1,0 MB" rather than "1024 KB"; GB is the last unit.
    while (unit < largestUnit && std::round(value) >= unitStep) {
        value /= unitStep;
        ++unit;
    }
    return amountText(value) + u' ' + QString::fromUtf16(unitLabels[unit]);
}

QString speedText(double bytesPerSecond)
{
    const double clamped = std::isfinite(bytesPerSecond) && bytesPerSecond > 0 ? bytesPerSecond : 0;
    return sizeText(qint64(std::llround(std::min(clamped, 9.0e18)))) + u"/s"_s;
}

namespace {

struct Duration {
    qint64 hours = 0;
    qint64 minutes = 0;
    qint64 seconds = 0;
};

Duration roundedDuration(double seconds)
{
    const double clamped = std::isfinite(seconds) && seconds > 0 ? std::min(seconds, 9.0e15) : 0;
    // A transfer that still has bytes to send never says "0 s".
    const qint64 wholeSeconds = std::max<qint64>(1, std::llround(clamped));
    if (wholeSeconds < 60)
        return {0, 0, wholeSeconds};
    const qint64 wholeMinutes = std::llround(clamped / 60.0);
    if (wholeMinutes < 60)
        return {0, wholeMinutes, 0};
    return {wholeMinutes / 60, wholeMinutes % 60, 0};
}

} // namespace

QString durationText(double seconds)
{
    const Duration d = roundedDuration(seconds);
    if (d.hours == 0 && d.minutes == 0)
        return QString::number(d.seconds) + u" s"_s;
    if (d.hours == 0)
        return QString::number(d.minutes) + u" min"_s;
    if (d.minutes == 0)
        return QString::number(d.hours) + u" h"_s;
    return QString::number(d.hours) + u" h "_s + QString::number(d.minutes) + u" min"_s;
}

QString timeLeftText(double seconds)
{
    const Duration d = roundedDuration(seconds);
    const bool one = d.hours + d.minutes + d.seconds == 1;
    return u"cerca de "_s + durationText(seconds) + (one ? u" restante"_s : u" restantes"_s);
}

QString batchLineText(qint64 index, qint64 total, qint64 bytesDone, qint64 bytesTotal,
                      std::optional<double> secondsLeft)
{
    if (total < 2)
        return {};
    QString line =
        u"Lote: "_s + QString::number(index) + u" de "_s + QString::number(total) + u" arquivos"_s;
    // The sizes come once the files' lengths are in; until then a stalled
    // volume's file would read as a batch of nothing.
    if (bytesTotal <= 0)
        return line;
    line += u" · "_s + sizeText(bytesDone) + u" de "_s + sizeText(bytesTotal);
    if (secondsLeft && bytesDone < bytesTotal)
        line += u" · "_s + timeLeftText(*secondsLeft);
    return line;
}
