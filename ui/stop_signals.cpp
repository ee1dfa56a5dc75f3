#include "ui/stop_signals.h"

#include <array>
#include <csignal>

#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace konsivo {

namespace {

// A signal handler may only write to a pipe; the loop reads the other end.
int signalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    const char byte = 1;
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;
}

}  // namespace

void closeOnStopSignals(QObject* context, std::function<void()> close)
{
    if (signalPipe[0] < 0) {
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        struct sigaction action = {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        for (int s : std::array{SIGTERM, SIGINT, SIGHUP}) {
            ::sigaction(s, &action, nullptr);
            sigaddset(&stopSignals, s);
        }
        // Start-up holds these signals back; from here on the handler takes them, a stop that
        // came meanwhile included, and the loop closes the window once it runs.
        pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [close = std::move(close)] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {}
        close();
    });
}

}  // namespace konsivo
