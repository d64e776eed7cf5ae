#include "manager_window.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

namespace morvel::shell {

namespace {

using contest::shell::FromQt;
using contest::shell::ToQt;

// The soapbox is one paragraph: Enter does not start a new line.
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

// An editable list binds as its text box: the box's name moves to the
// list's line edit, and a chosen item reaches the model too.
void PrepareEditableList(QComboBox* list, contest::Box& box) {
    list->setObjectName(list->objectName() + "List");
    list->lineEdit()->setObjectName(ToQt(box.name()));
    QObject::connect(list, &QComboBox::currentTextChanged, list,
                     [&box](const QString& text) { box.set(FromQt(text)); });
}

// The folder browser: a tree of the file system's folders whose current
// folder is the model's.
void BindFolderTree(QTreeView* tree, morvel::FolderList& list) {
    auto* folders = new QFileSystemModel(tree);
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders->setRootPath(QDir::rootPath());
    tree->setModel(folders);
    for (int c = 1; c < folders->columnCount(); ++c) tree->hideColumn(c);
    QObject::connect(
        tree->selectionModel(), &QItemSelectionModel::currentChanged, tree,
        [&list, folders](const QModelIndex& current) {
            if (current.isValid())
                list.form().guard([&] { list.select(FromQt(folders->filePath(current))); });
        });
    // The file system model reads folders lazily, so the way down to the
    // selected folder is opened as each folder on it arrives.
    auto show = [tree, folders, &list] {
        QString folder = ToQt(list.folder());
        while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
        const QModelIndex index = folders->index(folder);
        if (!index.isValid()) return;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) tree->expand(p);
        QSignalBlocker block(tree->selectionModel());
        tree->setCurrentIndex(index);
        tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
    };
    list.setView(show);
    QObject::connect(folders, &QFileSystemModel::directoryLoaded, tree,
                     [show, tree, &list](const QString& path) {
                         // Rows of a loaded folder arrive a moment after the signal.
                         if (ToQt(list.folder()).startsWith(path))
                             QTimer::singleShot(100, tree, show);
                     });
}

// Keeps the window's place in the settings as it moves.
class PlaceKeeper : public QObject {
public:
    PlaceKeeper(QWidget* window, contest::Settings& settings)
        : QObject(window), window_(window), settings_(settings) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            settings_.Left = window_->x();
            settings_.Top = window_->y();
            settings_.Width = window_->width();
            settings_.Height = window_->height();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
    contest::Settings& settings_;
};

QFont FixedPitch() {
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    return font;
}

}  // namespace

ManagerWindow::ManagerWindow(TForm1& form, bool headless) : form_(form) {
    ui_.setupUi(&window_);
    for (QWidget* w : std::initializer_list<QWidget*>{ui_.Memo5, ui_.Memo4, ui_.Label22})
        w->setFont(FixedPitch());
    PrepareEditableList(ui_.ComboBox4, form.ComboBox4);
    PrepareEditableList(ui_.ComboBox3, form.ComboBox3);
    PrepareEditableList(ui_.ComboBox2, form.ComboBox2);
    binder_ = std::make_unique<contest::shell::FormBinder>(form, &window_, "Morvel", headless);

    BindFolderTree(ui_.DirectoryListBox1, form.DirectoryListBox1);
    form.Button3.setCaptionView([this] { ui_.Button3->setText(ToQt(form_.Button3.caption())); });
    form.Memo5.setScrollView([this] {
        ui_.Memo5->moveCursor(QTextCursor::End);
        ui_.Memo5->moveCursor(QTextCursor::StartOfLine);
        ui_.Memo5->ensureCursorVisible();
    });
    ui_.Memo3->installEventFilter(new NoNewLines(ui_.Memo3));
    QObject::connect(ui_.Memo3, &QPlainTextEdit::textChanged, &window_, [this] {
        // One paragraph, so one line; the widget already shows it.
        const QString text = ui_.Memo3->toPlainText();
        form_.Memo3.setLines(text.isEmpty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{FromQt(text)});
    });
}

void ManagerWindow::Activate() {
    form_.guard([this] { form_.FormActivate(); });
    if (form_.Config.Left >= 0 && form_.Config.Top >= 0)
        window_.move(form_.Config.Left, form_.Config.Top);
    window_.installEventFilter(new PlaceKeeper(&window_, form_.Config));
}

}  // namespace morvel::shell
