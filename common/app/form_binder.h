// The Qt side of a view model: finds, under a window, the widget of each
// control by its object name and keeps the two in step, one binding per
// control kind; runs the model's timers; shows errors in non-modal message
// boxes or on standard error.
// Works with: contest::FormModel and its controls (common/view_model.h,
// which states what a shell does for each kind).
#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QObject>
#include <QString>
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
    // root (the window control to root itself); a control without its
    // widget, or with a widget of another kind, is a fault of the form file
    // and throws.
    FormBinder(FormModel& form, QWidget* root, const QString& title, bool headless);

private:
    void bindWindow(Window& window);
    void bindTimer(Timer& timer);
    void bindFileDialog(FileDialog& dialog);
    void bindWidget(Control& c, QWidget* w);
    void bindUpwardStack(const std::vector<const Label*>& labels);
    void showError(const QString& text);
    void showInfo(const QString& text);
    void ask(const QString& text, std::function<void()> onYes);

    FormModel& form_;
    QWidget* root_;
    QString title_;
    bool headless_;
    int openBoxes_ = 0;
    // The layout of the upward stack that a label belongs to, run after
    // each change of its caption.
    std::map<const Control*, std::function<void()>> stackLayouts_;
};

QString ToQt(const std::string& s);
std::string FromQt(const QString& s);

}  // namespace contest::shell
