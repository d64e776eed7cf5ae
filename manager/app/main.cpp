// The manager program: builds its window, runs the start-up on the first
// activation and the event loop; Exit, the window's close, Ctrl+C and
// SIGTERM all shut down once.
#include <QApplication>
#include <QTimer>

#include "desktop_platform.h"
#include "manager_window.h"

int main(int argc, char** argv) {
    const bool headless = contest::shell::PrepareDisplay(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Morvel");

    contest::shell::DesktopPlatform platform;
    morvel::TForm1 form(platform);
    morvel::shell::ManagerWindow manager(form, headless);
    QWidget& window = manager.window();

    bool shutDown = false;
    contest::shell::OnWindowEvents(
        &window, [](int, int, int, int) {},
        [&] {
            if (shutDown) return;
            shutDown = true;
            form.guard([&] { form.FormClose(); });
        });
    form.Terminate = [&] {
        shutDown = true;  // Exit has run FormClose already
        QApplication::exit(0);
    };
    contest::shell::OnQuitSignal(&window, [&window] { window.close(); });

    window.show();
    QTimer::singleShot(0, &window, [&] { manager.Activate(); });
    return app.exec();
}
