#include "dialog_threads.h"

#include <cwchar>

namespace contest::win32 {

bool DialogThreads::Run(int dismiss, std::function<void()> dialog) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    reapEnded();
    auto entry = std::make_unique<Entry>();
    entry->dismiss = dismiss;
    Entry* e = entry.get();
    entries_.push_back(std::move(entry));
    e->thread = std::thread([this, e, dialog = std::move(dialog)] {
        e->threadId = GetCurrentThreadId();
        if (!closing_) dialog();  // a dialog not yet shown when closing is never shown
        e->ended = true;
    });
    return true;
}

int DialogThreads::Open() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    int open = 0;
    for (const auto& e : entries_)
        if (!e->ended) ++open;
    return open;
}

void DialogThreads::reapEnded() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if ((*it)->ended) {
            (*it)->thread.join();
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

struct Dismissal {
    int command;
};

// Sends the dismissing command to a dialog window of the thread.
BOOL CALLBACK DismissDialog(HWND w, LPARAM data) {
    wchar_t cls[16] = L"";
    GetClassNameW(w, cls, 16);
    if (std::wcscmp(cls, L"#32770") == 0)
        PostMessageW(w, WM_COMMAND,
                     MAKEWPARAM(reinterpret_cast<const Dismissal*>(data)->command, BN_CLICKED), 0);
    return TRUE;
}

}  // namespace

void DialogThreads::CloseAll() {
    std::list<std::unique_ptr<Entry>> entries;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        closing_ = true;
        entries.swap(entries_);
    }
    // All are dismissed at once: a dialog may take a while to go (a window
    // manager's answer), and they go side by side. A thread that has not
    // made its dialog yet makes none, or is dismissed at the next round.
    for (;;) {
        bool open = false;
        for (auto& e : entries) {
            if (e->ended) continue;
            open = true;
            if (const DWORD id = e->threadId) {
                Dismissal d{e->dismiss};
                EnumThreadWindows(id, DismissDialog, reinterpret_cast<LPARAM>(&d));
            }
        }
        if (!open) break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    for (auto& e : entries) e->thread.join();
}

}  // namespace contest::win32
