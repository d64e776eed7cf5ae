#include "shell_window.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <iostream>

#include "form_binder.h"
#include "quit_signal.h"

#include <QSocketNotifier>

namespace contest::shell {

ShellWindow::ShellWindow(BaseForm& form, QWidget& window, const QString& title, bool headless)
    : form_(form), window_(window) {
    new FormBinder(form, &window, title, headless);  // owned by the window
    form.Terminate = [&window, headless](const std::string& caption, const std::string& text,
                                         int status) {
        TerminateProgram(&window, headless, caption, text, status);
    };
    OnQuitSignal(&window, [&window] { window.close(); });
}

void ShellWindow::Show() {
    window_.show();
    QTimer::singleShot(0, &window_, [this] { Activate(); });
}

void OnQuitSignal(QObject* context, std::function<void()> handler) {
    const QuitSignal::Handle handle = QuitSignal::Install();
    if (handle == QuitSignal::kNoHandle) return;
    auto onRequest = [handler] {
        QuitSignal::Acknowledge();
        handler();
    };
    // The Qt shell runs on POSIX only (Windows has its own shell): the
    // request arrives on a pipe.
    auto* notifier = new QSocketNotifier(handle, QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, onRequest);
}

void TerminateProgram(QWidget* parent, bool headless, const std::string& caption,
                      const std::string& text, int status) {
    if (caption.empty() && text.empty()) {
        QApplication::exit(status);
        return;
    }
    if (headless) {
        std::cerr << caption << ": " << text << std::endl;
        QApplication::exit(status);
        return;
    }
    auto* box =
        new QMessageBox(QMessageBox::Critical, ToQt(caption), ToQt(text), QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, [status] { QApplication::exit(status); });
    box->open();
}

}  // namespace contest::shell
