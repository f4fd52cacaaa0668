#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QWidget;

// One instance of the application per user session. The first start
// listens on a local socket in the user's runtime folder; a later start
// finds it there, asks it to bring its window forward and ends, so that
// the phone never lists one computer twice.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `runtimeFolder` is the user's private runtime folder; by default
    // XDG_RUNTIME_DIR (or the folder Qt makes in its place).
    explicit SingleInstance(QString runtimeFolder = defaultRuntimeFolder(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one instance and now serves later
    // starts; false when a running instance was asked to come forward,
    // and this process should end. Waits briefly for the other instance,
    // before any window exists.
    bool claim();

    // The window that a later start brings forward.
    void setWindow(QWidget* window) { _window = window; }

    static QString defaultRuntimeFolder();

private:
    bool _handOver();
    void _serve(QLocalSocket* socket);
    void _bringForward();

    QString _socketPath;
    QString _lockPath;
    QLocalServer* _server = nullptr;
    QPointer<QWidget> _window;
};
