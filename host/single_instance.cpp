#include "single_instance.h"

#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a later start says, and what the running instance answers.
const QByteArray activate = "activate\n";
const QByteArray done = "ok\n";
// Bounds on every wait, so that a wedged peer never hangs a start.
constexpr int connectMs = 1000;
constexpr int answerMs = 2000;
constexpr int lockMs = 3000;
constexpr int serveMs = 2000;

} // namespace

SingleInstance::SingleInstance(QString runtimeFolder, QObject* parent) : QObject(parent)
{
    const QDir folder(runtimeFolder);
    // The folder is the user's own, so the name needs no user part.
    _socketPath = folder.filePath(u"zelvora-pro-envio.socket"_s);
    _lockPath = folder.filePath(u"zelvora-pro-envio.lock"_s);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultRuntimeFolder()
{
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!folder.isEmpty() && QDir(folder).exists())
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool SingleInstance::claim()
{
    // Two starts at the same moment must not both find nobody and both
    // listen; the lock file orders them, and Qt takes over a lock that a
    // crashed process left behind.
    QLockFile lock(_lockPath);
    lock.tryLock(lockMs);
    if (_handOver())
        return false;
    // Nobody answers: a socket file left here is from an instance that
    // crashed. Listening with access options happens to replace it; remove
    // it anyway, so that the start never depends on that.
    QLocalServer::removeServer(_socketPath);
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(_socketPath)) {
        // Without the socket the application still runs; only a later
        // start would open a second window.
        delete _server;
        _server = nullptr;
        return true;
    }
    connect(_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _server->nextPendingConnection())
            _serve(socket);
    });
    return true;
}

bool SingleInstance::_handOver()
{
    QLocalSocket socket;
    socket.connectToServer(_socketPath);
    if (!socket.waitForConnected(connectMs))
        return false;
    socket.write(activate);
    if (!socket.waitForBytesWritten(connectMs))
        return false;
    // The answer only says that the window came forward; the running
    // instance holds the name either way.
    while (!socket.canReadLine() && socket.waitForReadyRead(answerMs)) {
    }
    return true;
}

void SingleInstance::_serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that says nothing useful is dropped after a while.
    QTimer::singleShot(serveMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (socket->bytesAvailable() > activate.size()) {
            socket->abort();
            return;
        }
        if (!socket->canReadLine())
            return;
        if (socket->readLine() == activate) {
            _bringForward();
            socket->write(done);
        }
        socket->disconnectFromServer();
    });
}

void SingleInstance::_bringForward()
{
    if (!_window)
        return;
    _window->setWindowState(_window->windowState() & ~Qt::WindowMinimized);
    _window->show();
    _window->raise();
    _window->activateWindow();
}
