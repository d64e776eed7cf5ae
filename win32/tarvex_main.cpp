// The bridge program on Windows: its window (or, with --headless, none and
// a console), its sockets and its message loop.
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "bridge_form.h"
#include "bridge_layout.h"
#include "console.h"
#include "form_window.h"
#include "udp_receiver.h"

int main() {
    std::vector<std::string> parameters = contest::win32::CommandLineParameters();
    const bool headless = contest::win32::TakeHeadlessSwitch(parameters);
    if (headless) contest::win32::UseConsole();

    contest::SystemPlatform platform;
    contest::win32::FormWindow* window = nullptr;
    tarvex::TForm1* model = nullptr;
    contest::win32::UdpReceiver udp([&](std::string bytes) {
        window->Post([&model, bytes = std::move(bytes)] {
            model->guard([&] { model->IdUDPServer1UDPRead(bytes); });
        });
    });
    tarvex::TForm1 form(platform, udp);
    model = &form;
    contest::win32::FormWindow shell(form, contest::win32::kBridgeForm, "Tarvex", headless);
    window = &shell;
    if (headless)
        form.Trace = [](const std::string& line) {
            std::fprintf(stdout, "%s\n", line.c_str());
            std::fflush(stdout);
        };
    form.guard([&] { form.FormCreate(parameters); });
    shell.Show();
    return shell.Run();
}
