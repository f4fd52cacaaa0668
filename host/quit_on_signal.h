#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a call on the event loop. A signal handler
// may do next to nothing safely, Qt calls least of all: it writes the
// signal's number into a pipe of our own, and the loop reads it there. The
// handler is reset by its first signal, so a second one ends the process the
// system's way, should the first not manage to. Without the pipe or the
// handlers the signals end the process as they would without us.
class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    void _received();

    std::function<void()> _quit;
    int _read = -1;
    int _write = -1;
    std::unique_ptr<QSocketNotifier> _notifier;
};
