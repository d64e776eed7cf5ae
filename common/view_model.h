// The window state of a program, held without any widget toolkit: boxes,
// labels, lights, memos, check boxes, radio groups, buttons and timers under
// the control names of the window, each with its handler. A form owns its
// controls and is the error boundary of every handler it runs.
// Works with: the Qt shell (common/app), which binds widgets to these
// controls by name, and the tests, which drive them directly.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace contest {

class FormModel;

// Every control: a name, visibility, enablement and one observer that the
// shell installs to hear of model-side changes.
class Control {
public:
    enum class Kind { Plain, Box, Label, Light, Memo, CheckBox, RadioGroup, Button };

    Control(FormModel& form, std::string name, Kind kind = Kind::Plain, bool visible = true);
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

private:
    FormModel& form_;
    std::string name_;
    Kind kind_;
    bool visible_;
    bool enabled_ = true;
    std::function<void()> observer_;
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

private:
    std::string text_;
    std::function<void()> onChange_;
    bool commitOnFinish_ = false;
};

// A label whose caption the program changes.
class Label : public Control {
public:
    Label(FormModel& form, std::string name, std::string caption, bool visible = true);
    const std::string& caption() const { return caption_; }
    void setCaption(std::string_view caption);

private:
    std::string caption_;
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

// A multi-line text box.
class Memo : public Control {
public:
    Memo(FormModel& form, std::string name, bool visible = true);
    const std::vector<std::string>& lines() const { return lines_; }
    std::string text() const;  // lines, each followed by CR LF
    void clear();
    // Adds the text as lines; a text holding line ends adds one line each.
    void add(std::string_view text);
    // Replaces all lines at once, with one notification.
    void setLines(std::vector<std::string> lines);

private:
    std::vector<std::string> lines_;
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

// A button; the shell calls click() through the form's error boundary.
class Button : public Control {
public:
    Button(FormModel& form, std::string name, bool visible = true);
    void onClick(std::function<void()> handler) { onClick_ = std::move(handler); }
    void click();

private:
    std::function<void()> onClick_;
};

// A timer: an interval, enabled or not, and a handler. The shell runs it;
// tests call fire() themselves.
class Timer {
public:
    Timer(FormModel& form, std::string name, int intervalMs, bool enabled);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    const std::string& name() const { return name_; }
    int interval() const { return interval_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    void start() { setEnabled(true); }
    void stop() { setEnabled(false); }
    void onTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }
    void fire();  // one tick, through the form's error boundary
    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

private:
    FormModel& form_;
    std::string name_;
    int interval_;
    bool enabled_;
    std::function<void()> onTimer_;
    std::function<void()> observer_;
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

    const std::map<std::string, Control*>& controls() const { return controls_; }
    const std::vector<Timer*>& timers() const { return timers_; }
    Control* find(std::string_view name) const;

private:
    friend class Control;
    friend class Timer;
    void registerControl(Control* c);
    void registerTimer(Timer* t) { timers_.push_back(t); }

    std::map<std::string, Control*> controls_;
    std::vector<Timer*> timers_;
    ErrorSink errorSink_;
    ErrorSink infoSink_;
};

}  // namespace contest
