#pragma once

#include <QString>
#include <QStringView>

// A text that comes from outside (a file name, a device or library name,
// the phone's reply), made safe to show inside one of our own lines:
// - it stays on one line: control characters and line or paragraph
//   separators become a visible replacement (a control picture such as
//   "␊" for the C0 controls, "�" for the others), so a name cannot start a
//   line of its own that reads like a result;
// - it keeps its direction to itself: a text that holds right-to-left
//   letters or direction controls is isolated between U+2068 (first strong
//   isolate) and U+2069 (pop directional isolate), so that an unclosed
//   override ends where the text ends instead of turning the outcome after
//   it around. Isolate controls inside the text would close that isolation
//   early and are replaced as well.
// A text that can neither break a line nor change direction comes back
// unchanged, byte for byte.
QString outsideText(QStringView text);
