// A probe's side of the pipe to its test script: commands come in on stdin,
// one a line, and what the probe has to say goes out on stdout, a line at a
// time and at once, for the script waits on it.
#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <functional>

class QString;

class ProbeConsole {
public:
    using Command = std::function<void(const QByteArray& line)>;
    using Closed = std::function<void()>;

    // onCommand gets each line, trimmed; onClosed, if given, runs once
    // stdin ends. Reads on the event loop.
    explicit ProbeConsole(Command onCommand, Closed onClosed = {});

    static void say(const QString& line);

private:
    void read();

    Command _onCommand;
    Closed _onClosed;
    QSocketNotifier _input;
    QByteArray _pending;
};
