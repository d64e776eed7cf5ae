// The manager program: its window and event loop.
#include <QApplication>

#include "form_binder.h"
#include "manager_window.h"

int main(int argc, char** argv) {
    const bool headless = contest::shell::PrepareDisplay(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Morvel");
    morvel::shell::ManagerProgram program(headless);
    program.Show();
    return app.exec();
}
