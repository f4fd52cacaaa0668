/*
 * Keeps the whole text apart from the string QLabel shows, and works the shown string out again
 * when the text, the line limit, the elide mode or the size changes. The setters of those values
 * store the new one first and then call _elide(), which picks one of three ways to fit the text.
 * With one line, sizeHint() measures the full text, so a cut label still asks for the room it
 * would need.
 */
#include "elided_label.h"

#include "elided_label_accessible.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QTextLayout>

using namespace Qt::Literals::StringLiterals;

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    ElidedLabelAccessible::install();
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text, qsizetype keptEnd)
{
    if (text == _fullText && keptEnd == _keptEnd)
        return;
    _fullText = text;
    _keptEnd = keptEnd;
    setToolTip(text);
    setAccessibleName(text);
    _elide();
    updateGeometry();
}

void ElidedLabel::setMaximumLines(int lines)
{
    if (lines == _maximumLines)
        return;
    _maximumLines = lines;
    setWordWrap(lines != 1);
    // One line takes any width; a wrapped text asks for its height at the
    // width it is given.
    setSizePolicy(lines == 1 ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                  QSizePolicy::Preferred);
    _elide();
    updateGeometry();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    if (mode == _mode)
        return;
    _mode = mode;
    // The size hints do not depend on where the cut falls, so no new layout is requested.
    _elide();
}

void ElidedLabel::setAlert(bool alert)
{
    if (alert == _alert)
        return;
    _alert = alert;
    // Only raising the alert is announced, and after _alert is set, so a reader asking for the
    // role in reply gets the alert one.
    if (alert) {
        QAccessibleEvent event(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

QSize ElidedLabel::minimumSizeHint() const
{
    if (_maximumLines != 1)
        return QLabel::minimumSizeHint();
    // Any width will do: the text is cut to fit.
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::sizeHint() const
{
    if (_maximumLines != 1)
        return QLabel::sizeHint();
    return QSize(fontMetrics().horizontalAdvance(_fullText), QLabel::sizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    _elide();
}

void ElidedLabel::_elide()
{
    const int width = contentsRect().width();
    QString shown;
    if (_maximumLines == 1)
        shown = fontMetrics().elidedText(_fullText, _mode, width);
    else if (_maximumLines == 0 || width <= 0)
        shown = _fullText;
    else
        shown = _cutToLines(width);
    // setText() can request a new layout and so lead back here through a resize; skipping an
    // unchanged string ends that round.
    if (shown != text())
        setText(shown);
}

// The longest start of the text that, with the ellipsis and the kept end,
// wraps onto at most the allowed lines; found by halving.
QString ElidedLabel::_cutToLines(int width) const
{
    if (_linesAt(_fullText, width) <= _maximumLines)
        return _fullText;
    const qsizetype kept = qMin(_keptEnd, _fullText.size());
    const QString end = _fullText.right(kept);
    const QString start = _fullText.left(_fullText.size() - kept);
    qsizetype low = 0;
    qsizetype high = start.size();
    while (low < high) {
        // Rounding up makes each pass shrink the range: with low 6 and high 7, rounding down would
        // try 6 forever. If 6 of 10 characters fit, the tries are 5, 8, 6, 7 and low ends at 6.
        const qsizetype middle = (low + high + 1) / 2;
        if (_linesAt(start.left(middle) + u'…' + end, width) <= _maximumLines)
            low = middle;
        else
            high = middle - 1;
    }
    // When not even an empty start fits, low stays 0 and the ellipsis with the kept end is shown
    // regardless.
    return start.left(low).trimmed() + u'…' + end;
}

int ElidedLabel::_linesAt(const QString& text, int width) const
{
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}
