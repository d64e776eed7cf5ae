// The window state of a program, held without any widget toolkit: the
// window's place, boxes, labels, lights, memos, check boxes, radio groups,
// buttons, a folder tree and timers under the control names of the window,
// each with its handler. A form owns its controls and is the error boundary
// of every handler it runs.
// Works with: a shell (the Qt one in common/app), which walks controls() and
// binds one widget per control by name and kind, and the tests, which drive
// the controls directly.
//
// What a shell does for each kind (its whole contract with the model):
//   Window      the top-level window (the control's name is the form's).
//               Model to window: place() after moveTo(); move it there when
//               left and top are >= 0; title() in the title bar when set. Window to model: moved(p)
//               and resized(p) as the user moves or sizes it, closing() before it closes. A main
//               window's visibility and enablement are the shell's own; a window of role Opened,
//               which the program opens beside its main window, shows visible(), and comes to the
//               front whenever raises() has grown.
//   Box         a one-line edit (or an editable list's edit). Show text();
//               typed text goes to set(), at every keystroke or, when
//               commitOnFinish(), once the edit is committed (Enter, focus
//               leaves); a list item chosen goes to set() too.
//   Label       static text: show caption(), coloured by tone() (red while warning()).
//   Light       a coloured indicator: show colour().
//   Memo        a multi-line text: show lines() from their start when they
//               change; scroll to the last line whenever scrolls() has grown.
//               input() OneParagraph: typed text goes to typed(), and Enter
//               starts no new line.
//   CheckBox    show checked(); a click goes to setChecked().
//   RadioGroup  items under the names <name>Item0, <name>Item1, ...: show
//               itemIndex(); a click on item i goes to select(i).
//   Button      a click goes to click(); when caption() holds a text, show it.
//   Grid        a read-only table: columns() as its headings, rows() as its
//               cells, the last totalRows() rows in bold, numbers to the
//               right.
//   Picture     a drawing (drawing.h): paint its shapes scaled to the
//               widget, proportions kept, centred, white behind; the
//               pointer's place over it, moved or clicked, goes to
//               pointAt() in the drawing's units.
//   FolderTree  a tree of the file system's folders: show folder() as the
//               current one (opening the way to it), re-read it at each
//               change of refreshes(); a folder the user picks goes to select().
//   Timer       no widget: a system timer of interval() ms, running while
//               enabled(); each tick goes to fire().
//   FileDialog  no widget: whenever requests() has grown, a dialog to
//               choose one existing file, titled title(), opening at
//               start(), showing filter(), that does not block; the file
//               chosen goes to choose().
//   Plain       any widget: only its visibility and enablement.
// Every kind but Window, Timer and FileDialog shows visible() and enabled(). Every
// change of a control's state calls its observer once; a shell re-reads the
// control there and writes into the widget with its signals blocked. A
// control that lacks its widget is a fault of the form file.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drawing.h"

namespace contest {

class FormModel;

// Every control: a name, visibility, enablement and one observer that the
// shell installs to hear of model-side changes.
class Control {
public:
    enum class Kind {
        Plain,
        Window,
        Box,
        Label,
        Light,
        Memo,
        CheckBox,
        RadioGroup,
        Button,
        FolderTree,
        Grid,
        Picture,
        Timer,
        FileDialog
    };

    Control(FormModel& form, std::string name, Kind kind = Kind::Plain, bool visible = true,
            bool enabled = true);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    const std::string& name() const { return name_; }
    Kind kind() const { return kind_; }
    FormModel& form() const { return form_; }

    bool visible() const { return visible_; }
    void setVisible(bool v);
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);

    // The shell's hook: called after every change of the control's state.
    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

protected:
    void notify() const {
        if (observer_) observer_();
    }

    // The one way a control's state changes: writes only on a real change,
    // and only a real change tells the observer. True when it changed.
    template <class T, class V>
    bool set(T& field, V&& value) {
        if (field == value) return false;
        field = std::forward<V>(value);
        notify();
        return true;
    }

private:
    FormModel& form_;
    std::string name_;
    Kind kind_;
    bool visible_;
    bool enabled_;
    std::function<void()> observer_;
};

// The window itself, named after the form: where it stands on the screen.
// The program puts it somewhere; the shell reports where the user moved or
// sized it and that it closes, and each report runs its handler.
class Window : public Control {
public:
    struct Place {
        int left = -1, top = -1, width = -1, height = -1;
        bool operator==(const Place&) const = default;
    };

    // Main: the program's own window. Opened: a window the program opens
    // beside it, hidden until open().
    enum class Role { Main, Opened };

    Window(FormModel& form, std::string name, Role role = Role::Main);
    const Place& place() const { return place_; }
    Role role() const { return role_; }

    // A window of role Opened: open() shows it and brings it to the front,
    // also when it is shown already; close() hides it. The user's close
    // hides it too.
    void open();
    void close() { setVisible(false); }
    int raises() const { return raises_; }

    // By the program: the window goes to left, top when both are >= 0; the
    // observer hears each such request, also one for the place it has.
    void moveTo(int left, int top);
    // By the program: the text of the title bar; empty keeps the form file's.
    void setTitle(std::string title);
    const std::string& title() const { return title_; }

    // By the shell, each through the form's error boundary.
    void moved(const Place& p);
    void resized(const Place& p);
    void closing();
    // By the shell, before it closes the window on the user's request: false
    // keeps it open (the program asks the user first).
    bool mayClose();
    void onCloseQuery(std::function<bool()> handler) { onCloseQuery_ = std::move(handler); }
    void onMove(std::function<void()> handler) { onMove_ = std::move(handler); }
    void onResize(std::function<void()> handler) { onResize_ = std::move(handler); }
    void onClose(std::function<void()> handler) { onClose_ = std::move(handler); }

private:
    Place place_;
    Role role_;
    int raises_ = 0;
    std::string title_;
    std::function<void()> onMove_;
    std::function<void()> onResize_;
    std::function<void()> onClose_;
    std::function<bool()> onCloseQuery_;
};

// A text box. set() writes only on a real change, and only a real change
// runs the change handler; an error thrown by the handler is reported by the
// form and ends only that handler.
class Box : public Control {
public:
    Box(FormModel& form, std::string name, std::string text = {}, bool visible = true);

    const std::string& text() const { return text_; }
    bool set(std::string_view text);
    void onChange(std::function<void()> handler) { onChange_ = std::move(handler); }

    // A box whose handler is heavy runs it when a typed edit is committed
    // (Enter or leaving the box) rather than at every keystroke.
    bool commitOnFinish() const { return commitOnFinish_; }
    void setCommitOnFinish(bool v) { commitOnFinish_ = v; }

    // A read-only box shows its text (which may be selected and copied)
    // and takes no typing.
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r) { Control::set(readOnly_, r); }

private:
    std::string text_;
    std::function<void()> onChange_;
    bool commitOnFinish_ = false;
    bool readOnly_ = false;
};

// How a label's text reads at a glance: plain, good news (green), a
// caution (amber) or a warning (red). Each shell picks shades that read on
// its window's background.
enum class Tone { Plain, Good, Caution, Warning };

// A label whose caption the program changes, in its tone. A caption may
// hold several lines, separated by "\n".
class Label : public Control {
public:
    Label(FormModel& form, std::string name, std::string caption, bool visible = true);
    const std::string& caption() const { return caption_; }
    void setCaption(std::string_view caption);
    Tone tone() const { return tone_; }
    void setTone(Tone tone);
    bool warning() const { return tone_ == Tone::Warning; }
    void setWarning(bool warning) { setTone(warning ? Tone::Warning : Tone::Plain); }

private:
    std::string caption_;
    Tone tone_ = Tone::Plain;
};

enum class Colour { White, Green, Red, Yellow };

// An indicator shape.
class Light : public Control {
public:
    Light(FormModel& form, std::string name, Colour colour = Colour::White);
    Colour colour() const { return colour_; }
    void setColour(Colour c);

private:
    Colour colour_;
};

// A multi-line text box: its lines, what the user may type into it, and a
// request to show its last line.
class Memo : public Control {
public:
    // ReadOnly: the program fills it and typed text stays in the widget.
    // OneParagraph: typed text is its one line; Enter starts no new line.
    enum class Input { ReadOnly, OneParagraph };

    Memo(FormModel& form, std::string name, bool visible = true);
    const std::vector<std::string>& lines() const { return lines_; }
    std::string text() const;  // lines, each followed by CR LF
    void clear();
    // Adds the text as lines; a text holding line ends adds one line each.
    void add(std::string_view text);
    // Replaces all lines at once, with one notification, and none when they
    // are the same.
    void setLines(std::vector<std::string> lines);

    Input input() const { return input_; }
    void setInput(Input input) { input_ = input; }
    // By the shell: the text the user has typed, as the widget holds it.
    void typed(std::string_view text);

    // Shows the last line; scrolls() counts the requests, so that a shell
    // scrolls again even when the lines stayed the same.
    void ScrollToEnd();
    int scrolls() const { return scrolls_; }

private:
    std::vector<std::string> lines_;
    Input input_ = Input::ReadOnly;
    int scrolls_ = 0;
};

// A check box. setChecked() runs the click handler on a real change, as a
// tick given in code does in the window.
class CheckBox : public Control {
public:
    CheckBox(FormModel& form, std::string name, bool visible = true);
    bool checked() const { return checked_; }
    void setChecked(bool c);
    void onClick(std::function<void()> handler) { onClick_ = std::move(handler); }

private:
    bool checked_ = false;
    std::function<void()> onClick_;
};

// A radio group: items and the selected index. Selecting an item that was
// not yet selected counts as a click.
class RadioGroup : public Control {
public:
    RadioGroup(FormModel& form, std::string name, std::vector<std::string> items, int index);
    const std::vector<std::string>& items() const { return items_; }
    int itemIndex() const { return index_; }
    bool select(int index);  // true when the selection changed
    void onClick(std::function<void()> handler) { onClick_ = std::move(handler); }

private:
    std::vector<std::string> items_;
    int index_;
    std::function<void()> onClick_;
};

// A button; the shell calls click() through the form's error boundary. Its
// caption is the form file's until the program sets one.
class Button : public Control {
public:
    Button(FormModel& form, std::string name, bool visible = true);
    void onClick(std::function<void()> handler) { onClick_ = std::move(handler); }
    void click();
    const std::optional<std::string>& caption() const { return caption_; }
    void setCaption(std::string_view caption);

private:
    std::function<void()> onClick_;
    std::optional<std::string> caption_;
};

// A button whose caption is the program's from the start.
class CaptionButton : public Button {
public:
    CaptionButton(FormModel& form, std::string name, std::string caption);
};

// A folder browser: the selected folder (a path without a final separator),
// chosen by the user in the shell or set by the program, and requests to
// re-read the folders shown.
class FolderTree : public Control {
public:
    FolderTree(FormModel& form, std::string name);
    const std::string& folder() const { return folder_; }
    void select(std::string_view folder);  // by the user or the program
    void refresh();                        // re-reads the folders shown
    int refreshes() const { return refreshes_; }
    // Runs after each real change of the selected folder.
    void onSelect(std::function<void()> handler) { onSelect_ = std::move(handler); }

private:
    std::string folder_;
    int refreshes_ = 0;
    std::function<void()> onSelect_;
};

// A timer: an interval, enabled or not, and a handler. The shell runs it;
// tests call fire() themselves. It has no widget.
class Timer : public Control {
public:
    Timer(FormModel& form, std::string name, int intervalMs, bool enabled);

    int interval() const { return interval_; }
    void start() { setEnabled(true); }
    void stop() { setEnabled(false); }
    void onTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }
    void fire();  // one tick, through the form's error boundary

private:
    int interval_;
    std::function<void()> onTimer_;
};

// A request to choose an existing file, answered by the shell without
// blocking: the program asks through Execute(); the shell shows its file
// dialog and hands the file chosen to choose(), which runs the handler with
// it through the form's error boundary. A dialog closed without a choice
// hands nothing. It has no widget.
class FileDialog : public Control {
public:
    FileDialog(FormModel& form, std::string name);

    // filter: "Description (*.ext *.ext2)"; start: a file or folder.
    void Execute(std::string title, std::string start, std::string filter);
    const std::string& title() const { return title_; }
    const std::string& start() const { return start_; }
    const std::string& filter() const { return filter_; }
    int requests() const { return requests_; }

    void choose(const std::string& file);  // by the shell, or a test
    void onChoose(std::function<void(const std::string&)> handler) {
        onChoose_ = std::move(handler);
    }

private:
    std::string title_, start_, filter_;
    int requests_ = 0;
    std::function<void(const std::string&)> onChoose_;
};

// A read-only table of texts: headings and rows of cells, the last
// totalRows() of them totals.
class Grid : public Control {
public:
    using Row = std::vector<std::string>;
    Grid(FormModel& form, std::string name, std::vector<std::string> columns);
    const std::vector<std::string>& columns() const { return columns_; }
    const std::vector<Row>& rows() const { return rows_; }
    int totalRows() const { return totalRows_; }
    // Replaces all rows at once, with one notification, and none when
    // nothing changed.
    void setRows(std::vector<Row> rows, int totalRows = 0);

private:
    std::vector<std::string> columns_;
    std::vector<Row> rows_;
    int totalRows_ = 0;
};

// A drawing made by the program (a chart, a map). The shell reports where
// the pointer rests or clicks on it, in the drawing's units, and the
// handler runs through the form's error boundary.
class Picture : public Control {
public:
    Picture(FormModel& form, std::string name);
    const Drawing& drawing() const { return drawing_; }
    void setDrawing(Drawing drawing);
    void pointAt(double x, double y);
    void onPoint(std::function<void(double x, double y)> handler) { onPoint_ = std::move(handler); }

private:
    Drawing drawing_;
    std::function<void(double, double)> onPoint_;
};

// The owner of a window's controls and the error boundary of its handlers.
class FormModel {
public:
    using ErrorSink = std::function<void(const std::string&)>;

    FormModel() = default;
    FormModel(const FormModel&) = delete;
    FormModel& operator=(const FormModel&) = delete;
    virtual ~FormModel() = default;

    // Runs a handler; an exception it throws is reported and ends it.
    // Returns false when it failed.
    bool guard(const std::function<void()>& handler);

    // Hands an error text to the sink (a message box, or standard error).
    void ReportError(const std::string& text);
    void setErrorSink(ErrorSink sink) { errorSink_ = std::move(sink); }

    // Tells the user something that is not an error (a message box that
    // does not block, or standard output).
    void Inform(const std::string& text);
    void setInfoSink(ErrorSink sink) { infoSink_ = std::move(sink); }

    // Asks the user a yes-or-no question without waiting for the answer
    // (a message box that does not block); onYes runs later, through guard(),
    // only when the answer is yes. Without a sink, or without anyone to
    // answer, the answer is no.
    using QuestionSink = std::function<void(const std::string& text, std::function<void()> onYes)>;
    void Ask(const std::string& text, std::function<void()> onYes);
    void setQuestionSink(QuestionSink sink) { questionSink_ = std::move(sink); }

    // Every control by name, timers and the window included.
    const std::map<std::string, Control*>& controls() const { return controls_; }
    Control* find(std::string_view name) const;

    // Labels, top to bottom, that the shell keeps as one block at the foot of
    // the room the form file gives them (from the first one's top to the last
    // one's bottom): each as tall as its caption wrapped at its width, none
    // while empty, stacked upward from the room's bottom (StackUpward), so
    // that every text shows whole and a long one grows the block upward.
    void stackUpward(std::vector<const Label*> labels) {
        upwardStacks_.push_back(std::move(labels));
    }
    const std::vector<std::vector<const Label*>>& upwardStacks() const { return upwardStacks_; }

private:
    friend class Control;
    void registerControl(Control* c);

    std::map<std::string, Control*> controls_;
    std::vector<std::vector<const Label*>> upwardStacks_;
    ErrorSink errorSink_;
    ErrorSink infoSink_;
    QuestionSink questionSink_;
};

}  // namespace contest
