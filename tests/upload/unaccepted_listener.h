#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <chrono>
#include <vector>

// A listening socket on 127.0.0.1 whose accept queue is already full, so
// that a new connection attempt hangs unanswered, as with a phone that
// never accepts. release() makes room again: a retried attempt then gets in
// and can be taken with acceptNext().
class UnacceptedListener {
public:
    UnacceptedListener();
    ~UnacceptedListener();
    UnacceptedListener(const UnacceptedListener&) = delete;
    UnacceptedListener& operator=(const UnacceptedListener&) = delete;

    quint16 port() const { return _port; }
    // True when the queue is full (a probe connection hung).
    bool full() const { return _full; }

    void release();

    // Accepts the next connection within `timeout`, keeping it; true if one came.
    bool acceptNext(std::chrono::milliseconds timeout);
    // Reads what the accepted connection carries until it ends or `timeout`
    // passes; returns it and whether the peer closed.
    QByteArray readAccepted(std::chrono::milliseconds timeout, bool* closed);

private:
    int _listener = -1;
    quint16 _port = 0;
    bool _full = false;
    std::vector<int> _fillers;
    int _accepted = -1;
};
