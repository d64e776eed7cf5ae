// The bridge program: builds the window from its form file, binds it to the
// view model, hands every datagram to it and runs the event loop.
#include <QApplication>
#include <QTimer>
#include <iostream>

#include "bridge_form.h"
#include "desktop_platform.h"
#include "form_binder.h"
#include "udp_endpoints.h"
#include "ui_bridge_window.h"

int main(int argc, char** argv) {
    const bool headless = contest::shell::PrepareDisplay(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvex");

    contest::shell::DesktopPlatform platform;
    tarvex::TForm1* formPtr = nullptr;
    tarvex::shell::UdpEndpoints udp([&formPtr](const QByteArray& bytes) {
        tarvex::TForm1& form = *formPtr;
        form.guard(
            [&] { form.IdUDPServer1UDPRead(std::string_view(bytes.constData(), bytes.size())); });
    });
    tarvex::TForm1 form(platform, udp);
    formPtr = &form;
    if (headless) form.Trace = [](const std::string& line) { std::cout << line << std::endl; };

    QWidget window;
    Ui::Form1 ui;
    ui.setupUi(&window);
    contest::shell::FormBinder binder(form, &window, "Tarvex", headless);

    form.guard([&] { udp.OpenSecondEndpoint(2334); });
    std::vector<std::string> parameters;
    for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
    form.guard([&] { form.FormCreate(parameters); });

    form.Terminate = [&](const std::string& caption, const std::string& text, int status) {
        contest::shell::TerminateProgram(&window, headless, caption, text, status);
    };
    contest::shell::OnWindowEvents(
        &window,
        [&form](int l, int t, int w, int h) { form.guard([&] { form.FormResize(l, t, w, h); }); },
        [&form] { form.guard([&] { form.FormClose(); }); });
    contest::shell::OnQuitSignal(&window, [&window] { window.close(); });

    window.show();
    QTimer::singleShot(0, &window, [&] {
        form.guard([&] { form.FormActivate(); });
        // The saved place of the window, once the settings are read.
        const contest::Settings& s = form.Settings;
        if (s.Left >= 0 && s.Top >= 0) window.move(s.Left, s.Top);
        // The first resize after activation saves the settings, window included.
        form.guard(
            [&] { form.FormResize(window.x(), window.y(), window.width(), window.height()); });
    });
    return app.exec();
}
