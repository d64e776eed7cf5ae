// The manager's window: the form file bound to the view model, plus the few
// widgets that the binder does not know (the folder tree, the editable
// lists, the changing button caption, the scrolled log view, the soapbox).
// Works with: morvel::TForm1 and contest::shell::FormBinder.
#pragma once

#include <QWidget>
#include <memory>

#include "form_binder.h"
#include "manager_form.h"
#include "ui_manager_window.h"

namespace morvel::shell {

class ManagerWindow {
public:
    ManagerWindow(TForm1& form, bool headless);

    QWidget& window() { return window_; }
    Ui::Form1& ui() { return ui_; }

    // Runs the start-up, then puts the window where the settings say and
    // keeps its place in them from then on.
    void Activate();

private:
    TForm1& form_;
    QWidget window_;
    Ui::Form1 ui_;
    std::unique_ptr<contest::shell::FormBinder> binder_;
};

}  // namespace morvel::shell
