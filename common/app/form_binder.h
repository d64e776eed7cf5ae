// The Qt side of a view model: finds, under a window, the widget of each
// control by its object name and keeps the two in step; runs the model's
// timers; shows errors in non-modal message boxes or on standard error.
// Works with: contest::FormModel and its controls (common/view_model.h).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>

#include "view_model.h"

namespace contest::shell {

// Decides the display before QApplication exists: "--headless", or no
// display at all, selects Qt's offscreen platform. Returns true when
// headless and removes "--headless" from the arguments handed on.
bool PrepareDisplay(int& argc, char** argv);

class FormBinder : public QObject {
public:
    // Binds every control of the form to the widget of the same name under
    // root; a control without a widget is a fault of the form file and
    // throws.
    FormBinder(FormModel& form, QWidget* root, const QString& title, bool headless);

private:
    void bindControl(Control& c, QWidget* w);
    void showError(const QString& text);
    void showInfo(const QString& text);

    FormModel& form_;
    QWidget* root_;
    QString title_;
    bool headless_;
    int openBoxes_ = 0;
};

QString ToQt(const std::string& s);
std::string FromQt(const QString& s);

}  // namespace contest::shell

namespace contest::shell {

// Ctrl+C (SIGINT) and SIGTERM run the handler on the main thread, so a
// program in a terminal or under a service manager closes as its window's
// close would.
void OnQuitSignal(QObject* context, std::function<void()> handler);

}  // namespace contest::shell

namespace contest::shell {

// Calls onGeometry(left, top, width, height) after the window is resized,
// and onClose before it closes.
void OnWindowEvents(QWidget* window, std::function<void(int, int, int, int)> onGeometry,
                    std::function<void()> onClose);

// Ends the program with a status: after a message box (caption, text) that
// the user closes, or with the text on standard error when headless.
void TerminateProgram(QWidget* parent, bool headless, const std::string& caption,
                      const std::string& text, int status);

}  // namespace contest::shell
