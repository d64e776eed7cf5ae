// The manager's window and program: the form file bound to the view model,
// with the fixed-pitch font of the log and export views, the statistics
// window beside it, and the program around it (the platform and the model).
// Works with: morvel::TForm1 and contest::shell::ShellWindow.
#pragma once

#include <QWidget>
#include <memory>

#include "desktop_platform.h"
#include "manager_form.h"
#include "shell_window.h"
#include "ui_manager_window.h"
#include "ui_stats_window.h"

namespace morvel::shell {

class ManagerWindow {
public:
    ManagerWindow(TForm1& form, bool headless);

    QWidget& window() { return window_; }
    Ui::Form1& ui() { return ui_; }
    // The statistics window: a window of its own that closes with this one.
    QWidget& statsWindow() { return *statsWindow_; }
    Ui::StatsForm& statsUi() { return statsUi_; }
    contest::shell::ShellWindow& shell() { return *shell_; }

    // The first activation: the start-up, then the window at its saved place.
    void Activate() { shell_->Activate(); }

private:
    QWidget window_;
    Ui::Form1 ui_;
    QWidget* statsWindow_;  // owned by window_
    Ui::StatsForm statsUi_;
    std::unique_ptr<contest::shell::ShellWindow> shell_;
};

class ManagerProgram {
public:
    explicit ManagerProgram(bool headless);
    // The log reader ends before the window its outcomes go to.
    ~ManagerProgram() { form_.StopLogReader(); }
    ManagerProgram(const ManagerProgram&) = delete;
    ManagerProgram& operator=(const ManagerProgram&) = delete;
    void Show() { window_.shell().Show(); }

private:
    contest::shell::DesktopPlatform platform_;
    TForm1 form_{platform_};
    ManagerWindow window_;
};

}  // namespace morvel::shell
