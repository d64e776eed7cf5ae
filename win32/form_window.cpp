// The shell's window itself: made, bound to the model and destroyed; its
// window procedure; the work posted from other threads; the message loop.
#include "form_window.h"

#include <cstdio>
#include <stdexcept>

#include "form_window_parts.h"
#include "quit_signal.h"

namespace contest::win32 {

namespace {

constexpr UINT_PTR kFirstTimer = 1;

}  // namespace

FormWindow::FormWindow(BaseForm& form, const UiForm& layout, std::string title, bool headless)
    : form_(form), main_(&form), layout_(layout), title_(std::move(title)), headless_(headless) {
    bindModel();
    bindTerminate(form);
}

FormWindow::FormWindow(FormModel& form, const UiForm& layout, std::string title, bool headless,
                       HWND owner)
    : form_(form), owner_(owner), layout_(layout), title_(std::move(title)), headless_(headless) {
    bindModel();
}

void FormWindow::bindModel() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterClasses(instance, RootProc, PanelProc, PictureProc);
    RECT r{0, 0, layout_.width, layout_.height};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    AdjustWindowRectEx(&r, style, FALSE, 0);
    root_ = CreateWindowExW(0, kRootClass, Wide(layout_.title ? layout_.title : "").c_str(), style,
                            CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top,
                            headless_ ? HWND_MESSAGE : owner_, nullptr, instance, this);
    if (!root_) throw std::runtime_error("Cannot create the window");
    if (!headless_) makeControls();

    form_.setErrorSink([this](const std::string& text) { showBox(text, MB_ICONERROR); });
    form_.setInfoSink([this](const std::string& text) {
        if (headless_) {
            std::fprintf(stdout, "%s\n", text.c_str());
            std::fflush(stdout);
        } else {
            showBox(text, MB_ICONINFORMATION);
        }
    });
    form_.setQuestionSink([this](const std::string& text, std::function<void()> onYes) {
        ask(text, std::move(onYes));
    });
    UINT_PTR nextTimer = kFirstTimer;
    for (const auto& [name, control] : form_.controls()) {
        switch (control->kind()) {
            case contest::Control::Kind::Window:
                bindWindow(static_cast<Window&>(*control));
                break;
            case contest::Control::Kind::Timer:
                bindTimer(static_cast<Timer&>(*control), nextTimer++);
                break;
            case contest::Control::Kind::FileDialog:
                if (!headless_) bindFileDialog(static_cast<FileDialog&>(*control));
                break;
            default:
                if (!headless_) bind(*control);
        }
    }
    if (!headless_)
        for (const auto& labels : form_.upwardStacks()) bindUpwardStack(labels);
}

FormWindow::~FormWindow() {
    dialogs_.CloseAll();  // no box, and no answer from one, outlives the window
    for (auto& [name, control] : form_.controls()) control->setObserver({});
    form_.setErrorSink({});
    form_.setInfoSink({});
    form_.setQuestionSink({});
    if (main_) main_->Terminate = nullptr;
    if (root_ && IsWindow(root_)) DestroyWindow(root_);
    for (auto& [key, font] : fonts_) DeleteObject(font);
}

HWND FormWindow::Control(std::string_view name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

Window::Place FormWindow::place() const {
    RECT frame, client;
    GetWindowRect(root_, &frame);
    GetClientRect(root_, &client);
    return {frame.left, frame.top, client.right, client.bottom};
}

LRESULT CALLBACK FormWindow::RootProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->root_ = w;
    }
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (!self) return DefWindowProcW(w, msg, wp, lp);
    return self->handle(msg, wp, lp);
}

LRESULT FormWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
            if (lp) onCommand(reinterpret_cast<HWND>(lp), HIWORD(wp));
            return 0;
        case WM_NOTIFY:
            return onNotify(reinterpret_cast<NMHDR*>(lp));
        case WM_DRAWITEM:
            return drawShape(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        case WM_TIMER: {
            const auto it = timers_.find(wp);
            if (it != timers_.end()) it->second->fire();
            return 0;
        }
        case WM_CTLCOLORSTATIC:
            if (const LRESULT brush =
                    colourLabel(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp)))
                return brush;
            break;
        case WM_MOVE:
            if (!headless_ && window_) window_->moved(place());
            return 0;
        case WM_SIZE:
            if (!headless_ && window_ && wp != SIZE_MINIMIZED) window_->resized(place());
            return 0;
        case WM_CLOSE:
            if (window_ && !window_->mayClose()) return 0;  // the program asks first
            if (window_) window_->closing();
            if (main_) {
                end(exitStatus_);
            } else if (window_ && window_->visible()) {
                window_->close();  // an opened window only hides
            } else {
                ShowWindow(root_, SW_HIDE);
            }
            return 0;
        case kRunPosted:
            runOnePosted();
            return 0;
        case kEnd:
            end(static_cast<int>(wp));
            return 0;
        case WM_DESTROY:
            dialogs_.CloseAll();  // the window's boxes go with it
            if (main_) PostQuitMessage(exitStatus_);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(root_, msg, wp, lp);
}

void FormWindow::end(int status) {
    if (ended_) return;
    ended_ = true;
    exitStatus_ = status;
    for (const auto& [id, timer] : timers_) KillTimer(root_, id);
    DestroyWindow(root_);
}

void FormWindow::Post(std::function<void()> work) {
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(postedMutex_);
        first = posted_.empty();
        posted_.push_back(std::move(work));
    }
    if (first) PostMessageW(root_, kRunPosted, 0, 0);
}

void FormWindow::runOnePosted() {
    std::function<void()> work;
    bool more = false;
    {
        const std::lock_guard<std::mutex> lock(postedMutex_);
        if (posted_.empty()) return;
        work = std::move(posted_.front());
        posted_.pop_front();
        more = !posted_.empty();
    }
    // The next piece waits for its own turn, after what is queued now.
    if (more) PostMessageW(root_, kRunPosted, 0, 0);
    if (!ended_) work();
}

void FormWindow::Show() {
    if (!main_) return;  // an opened window shows when its model opens it
    if (!headless_) {
        ShowWindow(root_, SW_SHOWNORMAL);
        UpdateWindow(root_);
    }
    Post([this] { main_->Activate(); });
}

void FormWindow::ProcessPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) break;
        if (!IsDialogMessageW(root_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

int FormWindow::Run() {
    const QuitSignal::Handle quit = QuitSignal::Install();
    for (;;) {
        const DWORD handles = quit != QuitSignal::kNoHandle ? 1 : 0;
        HANDLE waitOn[1] = {quit};
        const DWORD r = MsgWaitForMultipleObjectsEx(handles, handles ? waitOn : nullptr, INFINITE,
                                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (handles && r == WAIT_OBJECT_0) {
            // Ctrl+C or the console's close: close as the user's close would.
            QuitSignal::Acknowledge();
            PostMessageW(root_, WM_CLOSE, 0, 0);
            continue;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
            if (headless_ || !IsDialogMessageW(root_, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
}

}  // namespace contest::win32
