// The system's modal dialogs (message boxes, the open-file dialog), each on a
// thread of its own so that the window's thread never waits for the user,
// and all of them owned by one window: closing them ends every dialog still
// open with its dismissing answer and waits for its thread, so that neither
// a dialog nor its answer outlives the window.
// Works with: FormWindow (form_dialogs.cpp), which shows its boxes here.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace contest::win32 {

class DialogThreads {
public:
    DialogThreads() = default;
    ~DialogThreads() { CloseAll(); }
    DialogThreads(const DialogThreads&) = delete;
    DialogThreads& operator=(const DialogThreads&) = delete;

    // Runs the dialog on a thread of its own; dismiss is the command (IDOK,
    // IDNO, IDCANCEL) that ends it as the user's dismissal would. False, and
    // nothing run, once the dialogs are closed for good.
    bool Run(int dismiss, std::function<void()> dialog);

    // Dialogs whose thread has not ended.
    int Open() const;

    // Dismisses every dialog still open and waits for its thread; later
    // dialogs are refused. Messages that other threads send to the calling
    // thread's windows are handled while it waits (a dialog going away may
    // send one), posted ones stay queued.
    void CloseAll();

private:
    struct Entry {
        std::thread thread;
        std::atomic<DWORD> threadId{0};
        std::atomic<bool> ended{false};
        int dismiss = IDCANCEL;
    };
    void reapEnded();  // joins the threads that have ended; under mutex_

    mutable std::mutex mutex_;
    std::list<std::unique_ptr<Entry>> entries_;
    bool closed_ = false;
    std::atomic<bool> closing_{false};  // read by the dialogs' threads
};

}  // namespace contest::win32
