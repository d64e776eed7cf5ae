#include <windows.h>

#include "quit_signal.h"

namespace contest {

namespace {

HANDLE quitEvent = nullptr;

// Runs on a thread that the system starts for the console's event.
BOOL WINAPI OnConsoleEvent(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            SetEvent(quitEvent);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The system ends the process as soon as this returns: wait here
            // while the main thread closes the window and the program ends,
            // which ends this thread too (or the system's time runs out).
            SetEvent(quitEvent);
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

QuitSignal::Handle QuitSignal::Install() {
    if (quitEvent) return quitEvent;
    // Auto-reset: one wake-up for each request seen.
    quitEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!quitEvent) return kNoHandle;
    if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        CloseHandle(quitEvent);
        quitEvent = nullptr;
        return kNoHandle;
    }
    return quitEvent;
}

void QuitSignal::Acknowledge() {
    // The event resets itself when the wait that saw it returns.
}

}  // namespace contest
