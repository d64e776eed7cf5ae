// The bridge program: its window, sockets and event loop.
#include <QApplication>

#include "bridge_window.h"
#include "form_binder.h"

int main(int argc, char** argv) {
    const bool headless = contest::shell::PrepareDisplay(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvex");
    tarvex::shell::BridgeProgram program(std::vector<std::string>(argv + 1, argv + argc), headless);
    program.Show();
    return app.exec();
}
