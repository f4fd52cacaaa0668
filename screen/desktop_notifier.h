#pragma once

#include <QString>
#include <functional>

// Tells the user something while the window is not in front: a desktop
// notification. A platform service: the host registers the real one.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // Shows `title` and `body`. `activated` runs on the UI thread when the
    // user clicks the notification (the window is then raised); it is
    // dropped when the notification closes. Returns at once and never
    // throws; a failure is logged at debug level and shows nothing.
    virtual void notify(const QString& title, const QString& body,
                        std::function<void()> activated) = 0;
};
