#pragma once

#include <QString>

class QTranslator;

// Qt's own texts (the file dialog's buttons, columns and messages, the
// context menus of text fields) in Brazilian Portuguese, like every text of
// the application itself, whatever language the system is set to.

// Where Debian installs Qt's catalogue of its base module in that language.
QString qtTranslationPath();

// Loads the catalogue at `path` and installs it on the application, which
// owns it; call it once, after the application object exists and before
// the first dialog is made, since a dialog takes its texts as it is
// constructed. A missing or unreadable catalogue is no failure: Qt's texts
// then stay English, and the answer is null. On macOS the file panel is the
// system's own and speaks the system's language, so nothing is loaded there.
QTranslator* installQtTranslation(const QString& path = qtTranslationPath());
