#include "form_binder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStringList>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <stdexcept>

#include "picture_view.h"
#include "placement.h"

namespace contest::shell {

namespace {

// Shades that read on the window's light grey: dark enough for small text.
const char* ToneStyle(contest::Tone tone) {
    switch (tone) {
        case contest::Tone::Good:
            return "color: #1a7f1a;";
        case contest::Tone::Caution:
            return "color: #a86400;";
        case contest::Tone::Warning:
            return "color: #c00000;";
        case contest::Tone::Plain:
            break;
    }
    return "";
}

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
    return "#8a8a8a";  // off: an unlit lamp, grey
}

template <class W>
W* WidgetAs(QWidget* w, const Control& c, const char* what) {
    auto* typed = qobject_cast<W*>(w);
    if (!typed) throw std::logic_error(c.name() + " is not " + what);
    return typed;
}

// Reports the window's moves, resizes and close to its control.
class WindowEvents : public QObject {
public:
    WindowEvents(QWidget* w, Window& control) : QObject(w), window_(w), control_(control) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            const Window::Place place{window_->x(), window_->y(), window_->width(),
                                      window_->height()};
            switch (event->type()) {
                case QEvent::Move:
                    control_.moved(place);
                    break;
                case QEvent::Resize:
                    control_.resized(place);
                    break;
                case QEvent::Close:
                    if (!control_.mayClose()) {
                        event->ignore();
                        return true;
                    }
                    control_.closing();
                    break;
                default:
                    break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
    Window& control_;
};

// A memo of one paragraph: Enter does not start a new line.
class NoNewLines : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

ScreenArea AreaOf(const QRect& r) {
    return {r.left(), r.top(), r.width(), r.height()};
}

// Where a window that the program opens first appears: beside the window it
// belongs to. Before it is first shown its frame is not known yet, so a
// title bar's height is allowed for.
void PlaceBeside(QWidget* w) {
    QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    if (!owner || !owner->screen()) return;
    constexpr int kTitleBar = 32;
    const ScreenPoint at =
        contest::PlaceBeside(AreaOf(owner->frameGeometry()), w->width(), w->height() + kTitleBar,
                             AreaOf(owner->screen()->availableGeometry()));
    w->move(at.x, at.y);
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
    if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");
    return headless || (platform && std::strcmp(platform, "offscreen") == 0);
}

FormBinder::FormBinder(FormModel& form, QWidget* root, const QString& title, bool headless)
    : QObject(root), form_(form), root_(root), title_(title), headless_(headless) {
    form_.setErrorSink([this](const std::string& text) { showError(ToQt(text)); });
    form_.setInfoSink([this](const std::string& text) { showInfo(ToQt(text)); });
    form_.setQuestionSink([this](const std::string& text, std::function<void()> onYes) {
        ask(ToQt(text), std::move(onYes));
    });
    for (const auto& [name, control] : form_.controls()) {
        switch (control->kind()) {
            case Control::Kind::Window:
                bindWindow(static_cast<Window&>(*control));
                break;
            case Control::Kind::Timer:
                bindTimer(static_cast<Timer&>(*control));
                break;
            case Control::Kind::FileDialog:
                bindFileDialog(static_cast<FileDialog&>(*control));
                break;
            default: {
                QWidget* w = root_->findChild<QWidget*>(ToQt(name));
                if (!w) throw std::logic_error("The window has no control named " + name);
                bindWidget(*control, w);
            }
        }
    }
    for (const auto& labels : form_.upwardStacks()) bindUpwardStack(labels);
}

void FormBinder::bindUpwardStack(const std::vector<const Label*>& labels) {
    std::vector<QLabel*> widgets;
    for (const Label* label : labels) {
        auto* ql = root_->findChild<QLabel*>(ToQt(label->name()));
        if (!ql) throw std::logic_error("The window has no label named " + label->name());
        ql->setWordWrap(true);
        widgets.push_back(ql);
    }
    if (widgets.empty()) return;
    const int bottom = widgets.back()->geometry().bottom() + 1;
    auto layout = [widgets, bottom] {
        std::vector<int> heights;
        for (QLabel* ql : widgets)
            heights.push_back(ql->text().isEmpty() ? 0 : ql->heightForWidth(ql->width()));
        const std::vector<int> tops = StackUpward(bottom, heights);
        for (std::size_t i = 0; i < widgets.size(); ++i)
            widgets[i]->setGeometry(widgets[i]->x(), tops[i], widgets[i]->width(), heights[i]);
    };
    for (const Label* label : labels) stackLayouts_[label] = layout;
    layout();
}

void FormBinder::bindWindow(Window& window) {
    if (root_->objectName() != ToQt(window.name()))
        throw std::logic_error("The window is not named " + window.name());
    QWidget* root = root_;
    auto apply = [&window, root, raised = window.raises(), shown = false]() mutable {
        if (!window.title().empty() && root->windowTitle() != ToQt(window.title()))
            root->setWindowTitle(ToQt(window.title()));
        const Window::Place& p = window.place();
        if (p.left >= 0 && p.top >= 0) {
            // A place saved on a larger screen, or beside another window, is
            // pulled onto the screen so that the whole window shows.
            const QScreen* screen = QGuiApplication::screenAt(QPoint(p.left, p.top));
            if (!screen) screen = QGuiApplication::primaryScreen();
            QPoint to(p.left, p.top);
            if (screen) {
                const QRect free = screen->availableGeometry();
                const QSize size = root->frameGeometry().size().expandedTo(root->size());
                to.setX(std::max(free.left(), std::min(to.x(), free.right() + 1 - size.width())));
                to.setY(std::max(free.top(), std::min(to.y(), free.bottom() + 1 - size.height())));
            }
            // The place is the frame's. A window shown but not yet framed by the
            // window manager is put there even when Qt thinks it is there already
            // (the manager has yet to place it), and as a frame, which it would
            // otherwise get above the place.
            QWindow* handle = root->windowHandle();
            if (handle && handle->isVisible() && handle->frameMargins().isNull())
                handle->setFramePosition(to);
            else if (root->pos() != to)
                root->move(to);
        }
        if (window.role() != Window::Role::Opened) return;
        if (!window.visible()) {
            if (root->isVisible()) root->hide();
        } else if (!root->isVisible() || window.raises() != raised) {
            if (!shown && p.left < 0) PlaceBeside(root);
            shown = true;
            root->show();
            root->raise();
            root->activateWindow();
        }
        raised = window.raises();
    };
    window.setObserver(apply);
    apply();
    root_->installEventFilter(new WindowEvents(root_, window));
}

void FormBinder::bindTimer(Timer& timer) {
    auto* qt = new QTimer(this);
    qt->setObjectName(ToQt(timer.name()));
    qt->setInterval(timer.interval());
    connect(qt, &QTimer::timeout, this, [&timer] { timer.fire(); });
    auto apply = [&timer, qt] { timer.enabled() ? qt->start() : qt->stop(); };
    timer.setObserver(apply);
    apply();
}

void FormBinder::bindFileDialog(FileDialog& dialog) {
    QWidget* root = root_;
    dialog.setObserver([&dialog, root, shown = dialog.requests()]() mutable {
        if (dialog.requests() == shown) return;
        shown = dialog.requests();
        auto* qt = new QFileDialog(root, ToQt(dialog.title()), ToQt(dialog.start()),
                                   ToQt(dialog.filter()));
        qt->setFileMode(QFileDialog::ExistingFile);
        qt->setAcceptMode(QFileDialog::AcceptOpen);
        qt->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(qt, &QFileDialog::fileSelected, root,
                         [&dialog](const QString& file) { dialog.choose(FromQt(file)); });
        qt->open();  // never exec(): datagrams go on arriving while it is open
    });
}

void FormBinder::bindWidget(Control& c, QWidget* w) {
    std::function<void()> apply;
    switch (c.kind()) {
        case Control::Kind::Box: {
            auto& box = static_cast<Box&>(c);
            // An editable list binds as its edit, and a chosen item counts as typed.
            auto* list = qobject_cast<QComboBox*>(w);
            QLineEdit* edit = list ? list->lineEdit() : qobject_cast<QLineEdit*>(w);
            if (!edit) throw std::logic_error(c.name() + " is not a line edit");
            // A box the form made read-only stays so; the model adds its own.
            apply = [&box, edit, formReadOnly = edit->isReadOnly()] {
                const QString text = ToQt(box.text());
                if (edit->text() != text) {
                    QSignalBlocker block(edit);
                    edit->setText(text);
                    edit->setCursorPosition(0);
                }
                edit->setReadOnly(formReadOnly || box.readOnly());
            };
            if (box.commitOnFinish())
                connect(edit, &QLineEdit::editingFinished, this,
                        [&box, edit] { box.set(FromQt(edit->text())); });
            else
                connect(edit, &QLineEdit::textEdited, this,
                        [&box](const QString& text) { box.set(FromQt(text)); });
            if (list)
                connect(list, &QComboBox::currentTextChanged, this,
                        [&box](const QString& text) { box.set(FromQt(text)); });
            break;
        }
        case Control::Kind::Label: {
            auto& label = static_cast<Label&>(c);
            auto* ql = WidgetAs<QLabel>(w, c, "a label");
            apply = [this, &label, ql] {
                ql->setText(ToQt(label.caption()));
                ql->setStyleSheet(ToneStyle(label.tone()));
                if (const auto it = stackLayouts_.find(&label); it != stackLayouts_.end())
                    it->second();
            };
            break;
        }
        case Control::Kind::Light: {
            // A lamp: its colour filling the disc inside a dark rim, and
            // unlit grey when off, never the white face of a radio button.
            auto& light = static_cast<Light&>(c);
            apply = [&light, w] {
                const int radius = std::min(w->width(), w->height()) / 2;
                w->setStyleSheet(
                    QString("background-color: %1; border: 2px solid #303030; border-radius: %2px;")
                        .arg(ColourName(light.colour()))
                        .arg(radius));
            };
            break;
        }
        case Control::Kind::Memo: {
            auto& memo = static_cast<Memo&>(c);
            auto* edit = WidgetAs<QPlainTextEdit>(w, c, "a text box");
            apply = [&memo, edit, scrolled = memo.scrolls()]() mutable {
                QStringList lines;
                for (const auto& l : memo.lines()) lines << ToQt(l);
                const QString text = lines.join('\n');
                if (edit->toPlainText() != text) {
                    QSignalBlocker block(edit);
                    edit->setPlainText(text);
                    edit->moveCursor(QTextCursor::Start);  // new lines read from their start
                }
                if (memo.scrolls() != scrolled) {
                    scrolled = memo.scrolls();
                    edit->moveCursor(QTextCursor::End);
                    edit->moveCursor(QTextCursor::StartOfLine);
                    edit->ensureCursorVisible();
                }
            };
            if (memo.input() == Memo::Input::OneParagraph) {
                edit->installEventFilter(new NoNewLines(edit));
                connect(edit, &QPlainTextEdit::textChanged, this,
                        [&memo, edit] { memo.typed(FromQt(edit->toPlainText())); });
            }
            break;
        }
        case Control::Kind::CheckBox: {
            auto& box = static_cast<CheckBox&>(c);
            auto* qc = WidgetAs<QCheckBox>(w, c, "a check box");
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
            auto* qb = WidgetAs<QAbstractButton>(w, c, "a button");
            connect(qb, &QAbstractButton::clicked, this, [&button] { button.click(); });
            apply = [&button, qb] {
                if (button.caption()) qb->setText(ToQt(*button.caption()));
            };
            break;
        }
        case Control::Kind::FolderTree: {
            auto& tree = static_cast<FolderTree&>(c);
            auto* view = WidgetAs<QTreeView>(w, c, "a tree view");
            auto* folders = new QFileSystemModel(view);
            folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
            folders->setRootPath(QDir::rootPath());
            view->setModel(folders);
            for (int col = 1; col < folders->columnCount(); ++col) view->hideColumn(col);
            connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    [&tree, folders](const QModelIndex& current) {
                        if (current.isValid()) tree.select(FromQt(folders->filePath(current)));
                    });
            // The file system model reads folders lazily, so the way down to
            // the selected folder is opened as each folder on it arrives.
            apply = [&tree, view, folders] {
                QString folder = ToQt(tree.folder());
                while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
                const QModelIndex index = folders->index(folder);
                if (!index.isValid()) return;
                for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) view->expand(p);
                QSignalBlocker block(view->selectionModel());
                view->setCurrentIndex(index);
                view->scrollTo(index, QAbstractItemView::PositionAtCenter);
            };
            connect(folders, &QFileSystemModel::directoryLoaded, this,
                    [apply, view, &tree](const QString& path) {
                        // Rows of a loaded folder arrive a moment after the signal.
                        if (ToQt(tree.folder()).startsWith(path))
                            QTimer::singleShot(100, view, apply);
                    });
            break;
        }
        case Control::Kind::Grid: {
            auto& grid = static_cast<Grid&>(c);
            auto* table = WidgetAs<QTableWidget>(w, c, "a table");
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            table->setSelectionMode(QAbstractItemView::NoSelection);
            table->setFocusPolicy(Qt::NoFocus);
            table->verticalHeader()->setVisible(false);
            table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
            QStringList headings;
            for (const auto& h : grid.columns()) headings << ToQt(h);
            table->setColumnCount(static_cast<int>(headings.size()));
            table->setHorizontalHeaderLabels(headings);
            apply = [&grid, table] {
                const auto& rows = grid.rows();
                const int n = static_cast<int>(rows.size());
                table->setRowCount(n);
                for (int r = 0; r < n; ++r) {
                    const bool total = r >= n - grid.totalRows();
                    for (int col = 0; col < table->columnCount(); ++col) {
                        const std::string text =
                            col < static_cast<int>(rows[r].size()) ? rows[r][col] : "";
                        auto* item = new QTableWidgetItem(ToQt(text));
                        // Numbers line up on the right.
                        const bool number =
                            !text.empty() &&
                            text.find_first_not_of("0123456789-") == std::string::npos;
                        item->setTextAlignment(Qt::AlignVCenter |
                                               (number ? Qt::AlignRight : Qt::AlignLeft));
                        if (total) {
                            QFont bold = item->font();
                            bold.setBold(true);
                            item->setFont(bold);
                        }
                        table->setItem(r, col, item);
                    }
                }
            };
            break;
        }
        case Control::Kind::Picture: {
            auto& picture = static_cast<Picture&>(c);
            auto* view = dynamic_cast<PictureView*>(w);
            if (!view) throw std::logic_error(c.name() + " is not a picture view");
            view->setPointer([&picture](double x, double y) { picture.pointAt(x, y); });
            apply = [&picture, view] {
                if (view->drawing() != picture.drawing()) view->setDrawing(picture.drawing());
            };
            break;
        }
        case Control::Kind::Plain:
            break;
        case Control::Kind::Window:
        case Control::Kind::Timer:
        case Control::Kind::FileDialog:
            throw std::logic_error(c.name() + " has no widget of its own");
    }
    auto sync = [&c, w, apply] {
        if (apply) apply();
        w->setVisible(c.visible());
        w->setEnabled(c.enabled());
    };
    c.setObserver(sync);
    sync();
}

namespace {

// A box about something that needs the operator's hand stands beside the
// window, not over the fields the next contact fills.
void PlaceBeside(QWidget* box, QWidget* window) {
    if (!window || !window->screen()) return;
    const QSize size = box->frameGeometry().size();
    const ScreenPoint at =
        contest::PlaceBeside(AreaOf(window->window()->frameGeometry()), size.width(), size.height(),
                             AreaOf(window->screen()->availableGeometry()));
    box->move(at.x, at.y);
}

}  // namespace

void FormBinder::showInfo(const QString& text) {
    if (headless_) {
        std::cout << text.toStdString() << std::endl;
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, title_, text, QMessageBox::Ok, root_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    PlaceBeside(box, root_);
}

void FormBinder::ask(const QString& text, std::function<void()> onYes) {
    if (headless_) {
        std::cout << text.toStdString() << "\n(No window to answer in: taken as No.)" << std::endl;
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, title_, text,
                                QMessageBox::Yes | QMessageBox::No, root_);
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this,
            [box, onYes = std::move(onYes)](QAbstractButton* button) {
                if (box->standardButton(button) == QMessageBox::Yes) onYes();
            });
    box->open();  // the answer arrives later; nothing waits for it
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
    PlaceBeside(box, root_);
}

}  // namespace contest::shell
