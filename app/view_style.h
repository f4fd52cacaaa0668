#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The type sizes and the few looks that the parts of the send screen share,
// so that a label or a button reads the same in the card, the progress
// block and the block of files not sent.

// Type sizes in pixels, after the usual type scale: headline medium, title
// large, body large and body medium.
constexpr int headlineSize = 28;
constexpr int titleSize = 22;
constexpr int bodyLargeSize = 16;
constexpr int bodySize = 14;

// A colour as a style sheet writes it, with its alpha when it has one.
QString cssColour(const QColor& colour);

QColor withAlpha(QColor colour, float alpha);

QFont sizedFont(QFont font, int pixels, int weight = QFont::Normal);

// A plain-text label in `colour` on whatever is behind it.
QLabel* styledLabel(QWidget* parent, int pixels, const QColor& colour, int weight = QFont::Normal);

// A filled or an outlined button in the manner of the theme's components,
// named for assistive technology by its label.
QPushButton* styledButton(QWidget* parent, const QString& text, bool filled);
