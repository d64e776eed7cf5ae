#include "manager_window.h"

#include <QFont>
#include <initializer_list>

namespace morvel::shell {

namespace {

QFont FixedPitch() {
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    return font;
}

}  // namespace

ManagerWindow::ManagerWindow(TForm1& form, bool headless) {
    ui_.setupUi(&window_);
    for (QWidget* w : std::initializer_list<QWidget*>{ui_.Memo5, ui_.Memo4, ui_.Label22})
        w->setFont(FixedPitch());
    shell_ = std::make_unique<contest::shell::ShellWindow>(form, window_, "Morvel", headless);
}

}  // namespace morvel::shell
