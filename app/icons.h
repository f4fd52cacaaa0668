#pragma once

#include "line_mark.h"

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

// A result line's mark: a tick in a circle for a file the phone took, a
// question mark in a circle for one it never confirmed, a cross in a
// circle for every other line. Decoration only: the row says in words how
// its file fared.
QIcon resultIcon(LineMark mark, const QColor& colour, int size);
