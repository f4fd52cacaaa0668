/*
 * Turns theme colours, pixel sizes and weights into labels and buttons that are ready to use.
 * withAlpha() makes the tints, cssColour() writes them for a style sheet, and buttonStyle() fills
 * them into one of two sheets. styledLabel() and styledButton() put font and sheet on a new widget
 * that belongs to the given parent. The colours are written into the sheet when the widget is
 * made.
 */
#include "view_style.h"

#include "theme.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// A disabled button reads as dimmed on-surface.
QString buttonStyle(bool filled)
{
    const Theme& theme = Theme::dark();
    const QString disabledText = cssColour(withAlpha(theme.onSurface, 0.38f));
    const QString disabledFill = cssColour(withAlpha(theme.onSurface, 0.12f));
    // Border, padding and minimum height add up the same with and without focus, so the focus ring
    // does not move the layout. The outlined button is 1 + 38 + 1 = 40 pixels high and becomes 2 +
    // 36 + 2 = 40, and at each side 1 + 24 equals 2 + 23. The filled one keeps a 2 pixel border
    // throughout, transparent until focused. The radius of 20 is half that height.
    if (filled) {
        return uR"(QPushButton { background: %1; color: %2; border: 2px solid transparent;
                     border-radius: 20px; padding: 0 22px 0 14px; min-height: 36px;
                     font-weight: 600; outline: none; }
                   QPushButton:hover { background: %3; }
                   QPushButton:pressed { background: %4; }
                   QPushButton:focus { border: 2px solid %7; }
                   QPushButton:disabled { background: %5; color: %6; }
                   QPushButton:disabled:focus { border: 2px solid %7; })"_s.arg(
            cssColour(theme.primary), cssColour(theme.onPrimary),
            cssColour(theme.primary.lighter(108)), cssColour(theme.primary.darker(108)),
            disabledFill, disabledText, cssColour(theme.onSurface));
    }
    // The focus ring is the on-surface colour, two pixels wide, over a tint:
    // plain to see next to the thin outline of a button without focus.
    return uR"(QPushButton { background: transparent; color: %1; border: 1px solid %2;
                 border-radius: 20px; padding: 0 24px; min-height: 38px; font-weight: 600;
                 outline: none; }
               QPushButton:hover { background: %3; }
               QPushButton:pressed { background: %4; }
               QPushButton:focus { border: 2px solid %7; background: %4; padding: 0 23px;
                                   min-height: 36px; }
               QPushButton:disabled { color: %5; border-color: %6; }
               QPushButton:disabled:focus { border: 2px solid %7; })"_s.arg(
        cssColour(theme.primary), cssColour(theme.outline),
        cssColour(withAlpha(theme.primary, 0.08f)), cssColour(withAlpha(theme.primary, 0.12f)),
        disabledText, disabledFill, cssColour(theme.onSurface));
}

} // namespace

QString cssColour(const QColor& colour)
{
    // Qt puts the alpha first: white at alpha 128 becomes #80ffffff, while opaque white is
    // #ffffff.
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

QColor withAlpha(QColor colour, float alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

QFont sizedFont(QFont font, int pixels, int weight)
{
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QLabel* styledLabel(QWidget* parent, int pixels, const QColor& colour, int weight)
{
    auto* widget = new QLabel(parent);
    // Text that looks like markup is shown as written; by default QLabel guesses the format from
    // the text.
    widget->setTextFormat(Qt::PlainText);
    widget->setFont(sizedFont(widget->font(), pixels, weight));
    widget->setStyleSheet(u"color: %1; background: transparent;"_s.arg(cssColour(colour)));
    return widget;
}

QPushButton* styledButton(QWidget* parent, const QString& text, bool filled)
{
    auto* widget = new QPushButton(text, parent);
    widget->setFont(sizedFont(widget->font(), bodySize, QFont::DemiBold));
    widget->setStyleSheet(buttonStyle(filled));
    widget->setCursor(Qt::PointingHandCursor);
    // The name is set once, so code that changes the button's text later has to set the accessible
    // name too.
    widget->setAccessibleName(text);
    // Enter and Return press a focused button, as they do in a dialog, so
    // the screen works from the keyboard alone.
    widget->setAutoDefault(true);
    return widget;
}
