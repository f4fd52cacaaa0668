#pragma once

#include <QString>

// The application's name as people read it: the window's title, and the
// name that the desktop's services (notifications, the sleep inhibitor) and
// the console lines give. The desktop id, the single-instance socket and the
// scratch settings keep fixed names of their own.
QString applicationTitle();
