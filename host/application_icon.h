#pragma once

#include <QIcon>
#include <QList>

// The sizes, in pixels, at which the window icon is drawn: what panels,
// docks, task switchers and title bars ask a window for.
QList<int> applicationIconSizes();

// The window icon, drawn from the application's SVG at each of those sizes.
// Every size is drawn from the vector art itself, so small ones stay sharp
// instead of being scaled down from one large bitmap, and no SVG plug-in
// needs to be found at run time.
QIcon applicationIcon();
