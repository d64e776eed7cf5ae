#include "manager_window.h"

#include "form_binder.h"
#include "picture_view.h"

#include <QFont>
#include <QWidget>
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

    statsWindow_ = new QWidget(&window_, Qt::Window);
    statsUi_.setupUi(statsWindow_);
    new contest::shell::FormBinder(form.Statistics, statsWindow_, "Morvel", headless);
    form.Statistics.WritePicture = &contest::shell::SaveDrawingPng;
}

}  // namespace morvel::shell
