#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QMessageBox;
class QWidget;

// Asks before a window closes while a batch runs: closing would end the
// upload in flight and leave a partial file on the phone, so leaving is a
// choice. With no batch running the window closes at once, as ever. The
// platform's quit action (Cmd+Q on macOS) reaches the window as the same
// close. The question does not block the event loop: the close is held
// back, and made again once the user chooses to leave. A question whose
// batch ends while it shows has nothing left to ask: it closes itself and
// the window stays.
class LeaveGuard : public QObject {
    Q_OBJECT
public:
    // Watches `window`'s closes for as long as both live; `running` tells
    // whether a batch runs now.
    LeaveGuard(QWidget* window, std::function<bool()> running);

    static const QString& question();
    static const QString& leaveLabel();
    static const QString& stayLabel();

    // How often the question looks whether its batch still runs.
    static constexpr int batchCheckMs = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _ask();

    QWidget* _window;
    std::function<bool()> _running;
    // Set once the user chose to leave: the next close goes through.
    bool _leaving = false;
    QPointer<QMessageBox> _asking;
    // Runs while the question shows. The screen tells only its view of its
    // changes, and the question must follow the batch whichever way it ends.
    QTimer _batchCheck;
};
