#pragma once

#include "send_page.h"

#include <QString>
#include <QWidget>

// The root: names the application, fixes its one dark theme and opens the
// one screen, SendPage. There is no navigation.
class ZelvoraProEnvio : public QWidget {
    Q_OBJECT
public:
    // `services` go to the one screen.
    explicit ZelvoraProEnvio(SendPage::Services services, QWidget* parent = nullptr);

    static QString title();

    // The application-wide look: the Fusion style with the theme's palette
    // and the en_US locale, so that neither the system's appearance nor its
    // language changes what the window shows. Needs a QApplication.
    static void applyApplicationFrame();

    // The bound of Qt's pixmap cache, in KiB.
    static constexpr int pixmapCacheKiB = 1024;

    SendPage* home() const { return _home; }

private:
    SendPage* _home = nullptr;
};
