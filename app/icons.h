#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The screen's own icons, drawn with QPainter so that they follow the
// theme's colours and stay sharp at any device pixel ratio.

// An outlined file with a downward arrow: the drop zone's picture.
QPixmap downloadFileIcon(const QColor& colour, int size, qreal devicePixelRatio = 1.0);

// A file with an upward arrow: the select button's icon, in its enabled and
// disabled colours.
QIcon uploadFileIcon(const QColor& colour, const QColor& disabledColour, int size);
