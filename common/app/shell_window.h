// A program's window in the Qt shell: the form file's widgets bound to the
// view model, Ctrl+C and SIGTERM closing it as the user's close would, and
// the model's Terminate ending the program.
// Works with: contest::BaseForm, FormBinder, and contest::QuitSignal (the
// platform's side of the quit signal).
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "base_form.h"

namespace contest::shell {

class ShellWindow {
public:
    // Binds the form to the widgets under window; throws when the form
    // file lacks a control.
    ShellWindow(BaseForm& form, QWidget& window, const QString& title, bool headless);

    // Shows the window; its first activation runs the start-up on the next
    // turn of the event loop.
    void Show();
    // The first activation now (tests call it in place of the event loop).
    void Activate() { form_.Activate(); }

private:
    BaseForm& form_;
    QWidget& window_;
};

// Runs the handler on the main thread at each quit request (Ctrl+C and the
// like), so a program in a terminal or under a service manager closes as
// its window's close would.
void OnQuitSignal(QObject* context, std::function<void()> handler);

// Ends the program with a status: after a message box (caption, text) that
// the user closes, or with the text on standard error when headless; at
// once when both are empty.
void TerminateProgram(QWidget* parent, bool headless, const std::string& caption,
                      const std::string& text, int status);

}  // namespace contest::shell
