#include "quit_on_signal.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int watched[] = {SIGTERM, SIGINT};

// Written by the handler, which can reach nothing else.
volatile sig_atomic_t writeEnd = -1;

extern "C" void onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Non-blocking: with the pipe full a signal is already waiting there.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

// pipe2 is not on macOS: flags are set one by one, before any handler can
// see the descriptors.
bool prepare(int fd)
{
    return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 &&
           ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

} // namespace

QuitOnSignal::QuitOnSignal(std::function<void()> quit, QObject* parent)
    : QObject(parent), _quit(std::move(quit))
{
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    _read = ends[0];
    _write = ends[1];
    if (!prepare(_read) || !prepare(_write))
        return;
    writeEnd = _write;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int number : watched) {
        if (::sigaction(number, &action, nullptr) != 0)
            return;
    }
    _notifier = std::make_unique<QSocketNotifier>(_read, QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, &QuitOnSignal::_received);
}

QuitOnSignal::~QuitOnSignal()
{
    _notifier.reset();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : watched)
        ::sigaction(number, &action, nullptr);
    writeEnd = -1;
    if (_read >= 0)
        ::close(_read);
    if (_write >= 0)
        ::close(_write);
}

void QuitOnSignal::_received()
{
    unsigned char byte = 0;
    bool received = false;
    while (::read(_read, &byte, 1) == 1)
        received = true;
    if (received && _quit)
        _quit();
}
