// The shell's boxes and dialogs: errors, notes and questions in the
// system's message boxes, the file-choice request in the system's open
// dialog, and the closing message of Terminate. Each runs on a thread of its
// own (DialogThreads), so that the window's thread never waits for the user
// and no nested loop runs a datagram inside another; an answer comes back to
// the window's thread as posted work; the window's end dismisses what is
// still open. Message boxes stand beside the window, not over its fields.
#include "form_window.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <filesystem>

#include "form_window_parts.h"

namespace contest::win32 {

namespace {

// Error boxes beyond this many open at once go to standard error only, so a
// burst of bad datagrams cannot bury the window under boxes.
constexpr int kMaxOpenBoxes = 10;

// The model's filter, "Name (*.a *.b);;Other (*)", as the open dialog takes
// it: name and patterns ("*.a;*.b") each ended by a NUL, the list by a second.
std::wstring DialogFilter(const std::string& filter) {
    std::wstring list;
    std::size_t start = 0;
    while (start < filter.size()) {
        std::size_t end = filter.find(";;", start);
        if (end == std::string::npos) end = filter.size();
        const std::string entry = filter.substr(start, end - start);
        std::string patterns = "*";
        const std::size_t open = entry.rfind('('), close = entry.rfind(')');
        if (open != std::string::npos && close != std::string::npos && close > open) {
            patterns = entry.substr(open + 1, close - open - 1);
            std::replace(patterns.begin(), patterns.end(), ' ', ';');
        }
        list += Wide(entry) + L'\0' + Wide(patterns) + L'\0';
        start = end + 2;
    }
    return list + L'\0';
}

// Stands the message box that this thread is about to show beside the
// window, so that it never covers the fields the next contact fills: a hook
// on the thread's own windows moves the box when it is first activated.
class BoxBeside {
public:
    explicit BoxBeside(HWND window) : window_(window) {
        if (!window_) return;
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CBT, &BoxBeside::Hook, nullptr, GetCurrentThreadId());
    }
    ~BoxBeside() {
        if (hook_) UnhookWindowsHookEx(hook_);
        if (current_ == this) current_ = nullptr;
    }
    BoxBeside(const BoxBeside&) = delete;
    BoxBeside& operator=(const BoxBeside&) = delete;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        BoxBeside* self = current_;
        if (code == HCBT_ACTIVATE && self && !self->placed_ && IsWindow(self->window_)) {
            self->placed_ = true;  // later the box stays where the user puts it
            const HWND box = reinterpret_cast<HWND>(wParam);
            const contest::ScreenArea size = FrameOf(box);
            const contest::ScreenPoint at = contest::PlaceBeside(
                FrameOf(self->window_), size.width, size.height, WorkAreaOf(self->window_));
            SetWindowPos(box, nullptr, at.x, at.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static thread_local BoxBeside* current_;
    HWND window_;
    HHOOK hook_ = nullptr;
    bool placed_ = false;
};

thread_local BoxBeside* BoxBeside::current_ = nullptr;

}  // namespace

void FormWindow::bindTerminate(BaseForm& form) {
    form.Terminate = [this](const std::string& caption, const std::string& text, int status) {
        const HWND root = root_;
        if (caption.empty() && text.empty()) {
            PostMessageW(root, kEnd, static_cast<WPARAM>(status), 0);
            return;
        }
        // The program ends once the user has read the box.
        if (!headless_ && dialogs_.Run(IDOK, [root, caption, text, status] {
                BoxBeside beside(root);
                MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(),
                            MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
                PostMessageW(root, kEnd, static_cast<WPARAM>(status), 0);
            }))
            return;
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        PostMessageW(root, kEnd, static_cast<WPARAM>(status), 0);
    };
}

void FormWindow::bindFileDialog(FileDialog& dialog) {
    dialog.setObserver([this, &dialog, shown = dialog.requests()]() mutable {
        if (dialog.requests() == shown) return;
        shown = dialog.requests();
        // The choice comes back as posted work.
        dialogs_.Run(
            IDCANCEL, [this, &dialog, title = Wide(dialog.title()), start = Wide(dialog.start()),
                       filter = DialogFilter(dialog.filter())] {
                std::vector<wchar_t> file(32768, L'\0');
                const std::filesystem::path startPath(start);
                const std::wstring name = startPath.filename().wstring();
                const std::wstring folder = startPath.parent_path().wstring();
                wcsncpy(file.data(), name.c_str(), file.size() - 1);
                OPENFILENAMEW ofn{};
                ofn.lStructSize = sizeof ofn;
                ofn.lpstrFilter = filter.c_str();
                ofn.lpstrFile = file.data();
                ofn.nMaxFile = static_cast<DWORD>(file.size());
                ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
                ofn.lpstrTitle = title.c_str();
                ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
                if (GetOpenFileNameW(&ofn)) {
                    const std::string chosen = Utf8(file.data());
                    Post([&dialog, chosen] { dialog.choose(chosen); });
                }
            });
    });
}

void FormWindow::showBox(const std::string& text, UINT icon) {
    if (!headless_ && openBoxes_.load() < kMaxOpenBoxes) {
        ++openBoxes_;
        if (dialogs_.Run(IDOK, [this, text, icon, title = title_] {
                BoxBeside beside(root_);
                MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(),
                            MB_OK | icon | MB_SETFOREGROUND | MB_TOPMOST);
                --openBoxes_;
            }))
            return;
        --openBoxes_;  // the window has gone
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void FormWindow::ask(const std::string& text, std::function<void()> onYes) {
    // A yes comes back to the window's thread as posted work, so the model
    // hears it between clicks and timers as it hears anything else.
    if (!headless_) {
        ++openBoxes_;
        if (dialogs_.Run(IDNO, [this, text, title = title_, onYes = std::move(onYes)]() mutable {
                BoxBeside beside(root_);
                const int answer = MessageBoxW(
                    nullptr, Wide(text).c_str(), Wide(title).c_str(),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND | MB_TOPMOST);
                if (answer == IDYES) Post(std::move(onYes));
                --openBoxes_;
            }))
            return;
        --openBoxes_;
    }
    std::fprintf(stdout, "%s\n(No window to answer in: taken as No.)\n", text.c_str());
    std::fflush(stdout);
}

}  // namespace contest::win32
