#include <unistd.h>

#include <csignal>

#include "quit_signal.h"

namespace contest {

namespace {

int quitPipe[2] = {-1, -1};

// Only what a signal handler may do: one byte into the pipe.
void WriteQuitByte(int) {
    const char b = 1;
    [[maybe_unused]] const auto n = ::write(quitPipe[1], &b, 1);
}

}  // namespace

QuitSignal::Handle QuitSignal::Install() {
    if (quitPipe[0] >= 0) return quitPipe[0];
    if (::pipe(quitPipe) != 0) {
        quitPipe[0] = quitPipe[1] = -1;
        return kNoHandle;
    }
    struct sigaction sa {};
    sa.sa_handler = WriteQuitByte;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    return quitPipe[0];
}

void QuitSignal::Acknowledge() {
    char b;
    [[maybe_unused]] const auto n = ::read(quitPipe[0], &b, 1);
}

}  // namespace contest
