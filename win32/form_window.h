// The Windows side of a view model: one native window whose controls are
// made from the form file's layout table and found by the model's control
// names, kept in step with the model one binding per control kind (the
// contract stated in view_model.h); the model's timers as system timers;
// errors in message boxes that never block the window's thread and close
// with the window; work from other threads run on the window's thread.
// Its parts, one file each: the window and its loop (form_window.cpp), the
// controls made from the layout (form_controls.cpp), the bindings
// (form_binding.cpp), the painting (form_paint.cpp), the boxes and dialogs
// (form_dialogs.cpp).
// Works with: contest::BaseForm and its controls, UiForm (ui_layout.h),
// DialogThreads (the boxes' threads).
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base_form.h"
#include "dialog_threads.h"
#include "ui_layout.h"
#include "wide_text.h"

namespace contest::win32 {

class FormWindow {
public:
    // Makes the window and one control per row of the layout, and binds
    // every control of the form to the control of its name; throws
    // std::logic_error when the layout lacks one or has one of another kind.
    // Headless: no visible window at all (a message-only window runs the
    // timers and the posted work); messages go to standard error and output.
    FormWindow(BaseForm& form, const UiForm& layout, std::string title, bool headless);
    // A window the program opens beside its main one (its Window control of
    // role Opened): hidden until the model opens it, hidden again when the
    // user closes it, and owned by the main window.
    FormWindow(FormModel& form, const UiForm& layout, std::string title, bool headless, HWND owner);
    ~FormWindow();
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    // Also sets the form's Terminate: the program ends after a message box
    // (on standard error when headless), or at once without a message.
    // Boxes still open close with the window, as if dismissed: a question
    // is answered no.

    // Shows the window; its first activation runs the start-up on the next
    // turn of the message loop.
    void Show();
    // Runs the message loop until the program ends; gives its exit status.
    int Run();
    // Runs the work on the window's thread, in the order posted, one piece
    // per turn of the loop so that timers and clicks go on between them.
    // Safe from any thread; nothing posted is dropped.
    void Post(std::function<void()> work);
    // Handles the messages waiting now, without waiting (tests).
    void ProcessPending();

    HWND handle() const { return root_; }
    // The native control made for a control name, or nullptr.
    HWND Control(std::string_view name) const;
    // How many message boxes (errors, notes and questions) are open now (tests).
    int OpenBoxes() const { return openBoxes_.load(); }
    bool Ended() const { return ended_; }
    int ExitStatus() const { return exitStatus_; }

private:
    struct Binding;
    static LRESULT CALLBACK RootProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK PanelProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK PictureProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK EditHook(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);

    void makeControls();
    HWND makeControl(const UiWidget& row, HWND parent);
    void bind(contest::Control& control);
    void bindWindow(Window& window);
    void bindTimer(Timer& timer, UINT_PTR id);
    void bindFileDialog(FileDialog& dialog);
    void onCommand(HWND from, WORD code);
    LRESULT onNotify(NMHDR* header);
    void runOnePosted();
    LRESULT drawShape(const DRAWITEMSTRUCT& item);
    LRESULT colourLabel(HDC dc, HWND label);
    void bindTerminate(BaseForm& form);
    void showBox(const std::string& text, UINT icon);
    void ask(const std::string& text, std::function<void()> onYes);
    void bindModel();
    void bindUpwardStack(const std::vector<const contest::Label*>& labels);
    void end(int status);
    HFONT fontFor(const UiWidget& row);
    Window::Place place() const;

    FormModel& form_;
    BaseForm* main_ = nullptr;  // the program's form; none for an opened window
    HWND owner_ = nullptr;
    Window* window_ = nullptr;  // the model's control of this window
    const UiForm& layout_;
    std::string title_;
    bool headless_;
    HWND root_ = nullptr;
    HWND tips_ = nullptr;
    std::map<std::string, HWND, std::less<>> controls_;  // by name
    std::map<HWND, std::unique_ptr<Binding>> bindings_;  // by native control
    std::map<UINT_PTR, Timer*> timers_;
    std::map<std::string, HFONT> fonts_;
    // The layout of the upward stack that a label belongs to, run after
    // each change of its caption.
    std::map<const contest::Control*, std::function<void()>> stackLayouts_;
    int updating_ = 0;  // model-to-control writes under way: no reports back
    bool ended_ = false;
    int exitStatus_ = 0;

    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
    std::atomic<int> openBoxes_{0};
    DialogThreads dialogs_;  // the boxes and file dialogs open now
};

}  // namespace contest::win32
