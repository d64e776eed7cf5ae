// The bridge's window and program: the form file bound to the view model,
// and the program around it (the platform, the sockets that hand each
// datagram to the model, the command line, the trace of a headless run).
// Works with: tarvex::TForm1, contest::shell::ShellWindow and UdpEndpoints.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "bridge_form.h"
#include "desktop_platform.h"
#include "shell_window.h"
#include "udp_endpoints.h"
#include "ui_bridge_window.h"

namespace tarvex::shell {

class BridgeWindow {
public:
    BridgeWindow(TForm1& form, bool headless);

    QWidget& window() { return window_; }
    Ui::Form1& ui() { return ui_; }
    contest::shell::ShellWindow& shell() { return *shell_; }

private:
    QWidget window_;
    Ui::Form1 ui_;
    std::unique_ptr<contest::shell::ShellWindow> shell_;
};

class BridgeProgram {
public:
    // parameters: the command line without the program's name.
    BridgeProgram(const std::vector<std::string>& parameters, bool headless);
    ~BridgeProgram();
    void Show() { window_.shell().Show(); }

private:
    contest::shell::DesktopPlatform platform_;
    UdpEndpoints udp_;
    TForm1 form_;
    BridgeWindow window_;
};

}  // namespace tarvex::shell
