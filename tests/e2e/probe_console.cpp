/*
 * Gathers stdin bytes, as the event loop finds them readable, into whole trimmed lines for the
 * command callback, and writes each reply flushed.
 */
#include "probe_console.h"

#include <QString>
#include <cstdio>
#include <unistd.h>

ProbeConsole::ProbeConsole(Command onCommand, Closed onClosed)
    : _onCommand(std::move(onCommand)), _onClosed(std::move(onClosed)),
      _input(STDIN_FILENO, QSocketNotifier::Read)
{
    QObject::connect(&_input, &QSocketNotifier::activated, [this] { read(); });
}

void ProbeConsole::say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void ProbeConsole::read()
{
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // A descriptor at its end stays readable, so a live notifier would fire again on every
        // turn.
        _input.setEnabled(false);
        if (_onClosed)
            _onClosed();
        return;
    }
    _pending.append(buffer, n);
    qsizetype newline;
    while ((newline = _pending.indexOf('\n')) >= 0) {
        const QByteArray line = _pending.left(newline).trimmed();
        // Removed before the callback runs; an unfinished line stays for the next read.
        _pending.remove(0, newline + 1);
        _onCommand(line);
    }
}
