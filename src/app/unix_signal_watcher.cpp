/*
 * Passes SIGTERM, SIGINT and SIGHUP into the event loop through a process-wide socket pair. The
 * handler writes the signal number as one byte into one end; a notifier on the other end reads it
 * back and emits terminationRequested. The handlers go in last, once both ends and the notifier
 * are ready, and the destructor puts back the default actions.
 */
#include "app/unix_signal_watcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvix {

namespace {

int g_signalPipe[2] = {-1, -1};

// The end written to is non-blocking, so a full buffer drops the byte instead of hanging the
// interrupted thread.
extern "C" void forwardSignal(int signalNumber) {
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Only an async-signal-safe write here; the main thread does the rest.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject *parent) : QObject(parent) {
    // An existing pair is reused. If none can be made, no handler is installed and m_notifier
    // stays null.
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    ::fcntl(g_signalPipe[0], F_SETFL, ::fcntl(g_signalPipe[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // Reads until the non-blocking end is empty: several bytes waiting at one activation give
        // one emission each.
        while (::read(g_signalPipe[1], &byte, 1) == 1)
            emit terminationRequested(int(byte));
    });
    ::fcntl(g_signalPipe[1], F_SETFL, ::fcntl(g_signalPipe[1], F_GETFL) | O_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

UnixSignalWatcher::~UnixSignalWatcher() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace quorvix
