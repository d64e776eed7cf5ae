#include "manager_window.h"

#include "form_binder.h"
#include "picture_view.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <utility>

namespace morvel::shell {

namespace {

// Courier New where the system has it, else the fixed-pitch face that the
// set-up installs, never a proportional one: the log view's heading and
// lines share their columns only in one fixed-pitch font.
QFont FixedPitch() {
    QFont font;
    font.setFamilies({"Courier New", "DejaVu Sans Mono", "Liberation Mono"});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(12);
    return font;
}

}  // namespace

ManagerWindow::ManagerWindow(TForm1& form, bool headless) {
    ui_.setupUi(&window_);
    for (QWidget* w : std::initializer_list<QWidget*>{ui_.Memo5, ui_.Memo4, ui_.Label22})
        w->setFont(FixedPitch());
    // The heading starts where the log's text starts inside its box.
    QPlainTextEdit& log = *ui_.Memo5;
    const int textLeft =
        log.x() + log.frameWidth() + static_cast<int>(log.document()->documentMargin());
    ui_.Label22->setIndent(0);
    ui_.Label22->setContentsMargins(0, 0, 0, 0);
    ui_.Label22->setGeometry(textLeft, ui_.Label22->y(), log.x() + log.width() - textLeft,
                             ui_.Label22->height());
    shell_ = std::make_unique<contest::shell::ShellWindow>(form, window_, "Morvel", headless);

    statsWindow_ = new QWidget(&window_, Qt::Window);
    statsUi_.setupUi(statsWindow_);
    new contest::shell::FormBinder(form.Statistics, statsWindow_, "Morvel", headless);
    form.Statistics.WritePicture = &contest::shell::SaveDrawingPng;
}

ManagerProgram::ManagerProgram(bool headless) : window_(form_, headless) {
    // The log reader's outcomes reach the form on the window's thread.
    QWidget* context = &window_.window();
    form_.Post = [context](std::function<void()> task) {
        QMetaObject::invokeMethod(
            context, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
    };
    form_.StartLogReader();
}

}  // namespace morvel::shell
