#include "form_binder.h"

#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTextCursor>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace contest::shell {

namespace {

// Error boxes beyond this many open at once go to standard error only, so a
// burst of bad datagrams cannot bury the window under boxes.
constexpr int kMaxOpenErrorBoxes = 10;

const char* ColourName(Colour c) {
    switch (c) {
        case Colour::Green:
            return "#00c000";
        case Colour::Red:
            return "#e00000";
        case Colour::Yellow:
            return "#f0e000";
        case Colour::White:
            break;
    }
    return "white";
}

}  // namespace

QString ToQt(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}
std::string FromQt(const QString& s) {
    return s.toUtf8().toStdString();
}

bool PrepareDisplay(int& argc, char** argv) {
    bool headless = false;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            headless = true;
        else
            argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!headless && !(x11 && *x11) && !(wayland && *wayland) && !(platform && *platform))
        headless = true;
    if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return headless || (platform && std::strcmp(platform, "offscreen") == 0);
}

FormBinder::FormBinder(FormModel& form, QWidget* root, const QString& title, bool headless)
    : QObject(root), form_(form), root_(root), title_(title), headless_(headless) {
    form_.setErrorSink([this](const std::string& text) { showError(ToQt(text)); });
    form_.setInfoSink([this](const std::string& text) { showInfo(ToQt(text)); });
    for (const auto& [name, control] : form_.controls()) {
        QWidget* w = root_->findChild<QWidget*>(ToQt(name));
        if (!w) throw std::logic_error("The window has no control named " + name);
        bindControl(*control, w);
    }
    for (Timer* t : form_.timers()) {
        auto* qt = new QTimer(this);
        qt->setInterval(t->interval());
        connect(qt, &QTimer::timeout, this, [t] { t->fire(); });
        auto apply = [t, qt] { t->enabled() ? qt->start() : qt->stop(); };
        t->setObserver(apply);
        apply();
    }
}

void FormBinder::bindControl(Control& c, QWidget* w) {
    std::function<void()> apply;
    switch (c.kind()) {
        case Control::Kind::Box: {
            auto& box = static_cast<Box&>(c);
            auto* edit = qobject_cast<QLineEdit*>(w);
            if (!edit) throw std::logic_error(c.name() + " is not a line edit");
            apply = [&box, edit] {
                const QString text = ToQt(box.text());
                if (edit->text() != text) {
                    QSignalBlocker block(edit);
                    edit->setText(text);
                    edit->setCursorPosition(0);
                }
            };
            if (box.commitOnFinish())
                connect(edit, &QLineEdit::editingFinished, this,
                        [&box, edit] { box.set(FromQt(edit->text())); });
            else
                connect(edit, &QLineEdit::textEdited, this,
                        [&box](const QString& text) { box.set(FromQt(text)); });
            break;
        }
        case Control::Kind::Label: {
            auto& label = static_cast<Label&>(c);
            auto* ql = qobject_cast<QLabel*>(w);
            if (!ql) throw std::logic_error(c.name() + " is not a label");
            apply = [&label, ql] { ql->setText(ToQt(label.caption())); };
            break;
        }
        case Control::Kind::Light: {
            auto& light = static_cast<Light&>(c);
            apply = [&light, w] {
                w->setStyleSheet(
                    QString("background-color: %1; border: 1px solid #555; border-radius: 7px;")
                        .arg(ColourName(light.colour())));
            };
            break;
        }
        case Control::Kind::Memo: {
            auto& memo = static_cast<Memo&>(c);
            auto* edit = qobject_cast<QPlainTextEdit*>(w);
            if (!edit) throw std::logic_error(c.name() + " is not a text box");
            apply = [&memo, edit] {
                QStringList lines;
                for (const auto& l : memo.lines()) lines << ToQt(l);
                const QString text = lines.join('\n');
                if (edit->toPlainText() == text) return;
                edit->setPlainText(text);
                edit->moveCursor(QTextCursor::Start);  // new lines read from their start
            };
            break;
        }
        case Control::Kind::CheckBox: {
            auto& box = static_cast<CheckBox&>(c);
            auto* qc = qobject_cast<QCheckBox*>(w);
            if (!qc) throw std::logic_error(c.name() + " is not a check box");
            apply = [&box, qc] {
                QSignalBlocker block(qc);
                qc->setChecked(box.checked());
            };
            connect(qc, &QCheckBox::clicked, this, [&box](bool on) { box.setChecked(on); });
            break;
        }
        case Control::Kind::RadioGroup: {
            auto& group = static_cast<RadioGroup&>(c);
            QList<QRadioButton*> buttons;
            for (int i = 0; i < static_cast<int>(group.items().size()); ++i) {
                auto* rb =
                    w->findChild<QRadioButton*>(ToQt(c.name()) + "Item" + QString::number(i));
                if (!rb) throw std::logic_error(c.name() + " lacks item " + std::to_string(i));
                buttons << rb;
                connect(rb, &QRadioButton::clicked, this, [&group, i] { group.select(i); });
            }
            apply = [&group, buttons] {
                for (int i = 0; i < buttons.size(); ++i) {
                    QSignalBlocker block(buttons[i]);
                    buttons[i]->setChecked(i == group.itemIndex());
                }
            };
            break;
        }
        case Control::Kind::Button: {
            auto& button = static_cast<Button&>(c);
            auto* qb = qobject_cast<QAbstractButton*>(w);
            if (!qb) throw std::logic_error(c.name() + " is not a button");
            connect(qb, &QAbstractButton::clicked, this, [&button] { button.click(); });
            break;
        }
        case Control::Kind::Plain:
            break;
    }
    auto sync = [&c, w, apply] {
        if (apply) apply();
        w->setVisible(c.visible());
        w->setEnabled(c.enabled());
    };
    c.setObserver(sync);
    sync();
}

void FormBinder::showInfo(const QString& text) {
    if (headless_) {
        std::cout << text.toStdString() << std::endl;
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, title_, text, QMessageBox::Ok, root_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void FormBinder::showError(const QString& text) {
    if (headless_ || openBoxes_ >= kMaxOpenErrorBoxes) {
        std::cerr << text.toStdString() << std::endl;
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Critical, title_, text, QMessageBox::Ok, root_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    ++openBoxes_;
    connect(box, &QObject::destroyed, this, [this] { --openBoxes_; });
    box->open();  // never exec(): a nested event loop would run a second pipeline inside the first
}

}  // namespace contest::shell

namespace contest::shell {

namespace {
int quitPipe[2] = {-1, -1};
void WriteQuitByte(int) {
    const char b = 1;
    [[maybe_unused]] const auto n = ::write(quitPipe[1], &b, 1);
}
}  // namespace

void OnQuitSignal(QObject* context, std::function<void()> handler) {
    if (::pipe(quitPipe) != 0) return;
    auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler] {
        char b;
        [[maybe_unused]] const auto n = ::read(quitPipe[0], &b, 1);
        handler();
    });
    struct sigaction sa {};
    sa.sa_handler = WriteQuitByte;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace contest::shell

namespace contest::shell {

namespace {
class WindowEventFilter : public QObject {
public:
    WindowEventFilter(QWidget* w, std::function<void(int, int, int, int)> g,
                      std::function<void()> c)
        : QObject(w), window_(w), onGeometry_(std::move(g)), onClose_(std::move(c)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            if (event->type() == QEvent::Resize) {
                onGeometry_(window_->x(), window_->y(), window_->width(), window_->height());
            } else if (event->type() == QEvent::Close) {
                onClose_();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
    std::function<void(int, int, int, int)> onGeometry_;
    std::function<void()> onClose_;
};
}  // namespace

void OnWindowEvents(QWidget* window, std::function<void(int, int, int, int)> onGeometry,
                    std::function<void()> onClose) {
    window->installEventFilter(
        new WindowEventFilter(window, std::move(onGeometry), std::move(onClose)));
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
