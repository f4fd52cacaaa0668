#pragma once

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <thread>

// A phone's upload side served by a thread of its own with plain system
// calls, one connection at a time on 127.0.0.1. It acts at its own time, as
// a phone does, never on the test's event loop, and reads as slowly as told.
class ThreadedPeer {
public:
    struct Script {
        // Bytes the peer reads of the body per second; 0 for as fast as
        // they come.
        qint64 bytesPerSecond = 0;
        // The receive buffer asked of the system (set before listening, so
        // the window follows it); 0 for the system's own.
        int receiveBuffer = 0;
        // Answers `reply` right after the head and closes at once, the body
        // unread: the system then resets the connection, as a server without
        // a lingering close does. Otherwise it answers once the body is in.
        bool refuseAfterHead = false;
        QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
        // How long a refusing peer waits after the head before it answers.
        std::chrono::milliseconds replyDelay{0};
        // Connections served before the thread ends.
        int connections = 1;
    };

    explicit ThreadedPeer(Script script);
    ~ThreadedPeer();
    ThreadedPeer(const ThreadedPeer&) = delete;
    ThreadedPeer& operator=(const ThreadedPeer&) = delete;

    quint16 port() const { return _port; }
    // Body bytes the peer has read of the current connection.
    qint64 bodyRead() const { return _bodyRead.load(); }
    // Connections whose reply has gone out.
    int served() const { return _served.load(); }

private:
    void _serve();
    void _serveOne(int fd);

    Script _script;
    int _listening = -1;
    quint16 _port = 0;
    std::atomic<qint64> _bodyRead{0};
    std::atomic<int> _served{0};
    std::atomic<bool> _stop{false};
    std::thread _thread;
};
