// A request from outside the window to end the program: Ctrl+C in its
// terminal or SIGTERM from a service manager (POSIX); Ctrl+C, Ctrl+Break or
// closing its console (Windows). The request arrives in a signal handler or
// on a thread of the system's, where nothing of the program may run, so it
// only marks a handle that the shell's event loop waits on; the shell then
// closes the window on its own thread, as the user's close would.
// Works with: the shells' event loops (common/app/quit_watch.cpp for Qt).
#pragma once

namespace contest {

class QuitSignal {
public:
#ifdef _WIN32
    using Handle = void*;  // an event object (HANDLE), set at each request
    static constexpr Handle kNoHandle = nullptr;
#else
    using Handle = int;  // the read end of a pipe, readable at each request
    static constexpr Handle kNoHandle = -1;
#endif

    // Installs the handlers once and returns the handle to wait on, or
    // kNoHandle when the system refused.
    static Handle Install();

    // Takes one request off the handle once the event loop has seen it.
    static void Acknowledge();
};

}  // namespace contest
