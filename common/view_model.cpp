#include "view_model.h"

#include <iostream>
#include <ostream>
#include <stdexcept>

#include "text.h"

namespace contest {

Control::Control(FormModel& form, std::string name, Kind kind, bool visible, bool enabled)
    : form_(form), name_(std::move(name)), kind_(kind), visible_(visible), enabled_(enabled) {
    form_.registerControl(this);
}

void Control::setVisible(bool v) {
    set(visible_, v);
}

void Control::setEnabled(bool e) {
    set(enabled_, e);
}

Window::Window(FormModel& form, std::string name, Role role)
    : Control(form, std::move(name), Kind::Window, role == Role::Main), role_(role) {}

void Window::open() {
    setVisible(true);
    set(raises_, raises_ + 1);
}

void Window::moveTo(int left, int top) {
    if (left < 0 || top < 0) return;
    // A request: the shell hears it even when the model's place is already
    // that one, since a window manager may not have placed the window yet.
    if (!set(place_, Place{left, top, place_.width, place_.height})) notify();
}

void Window::setTitle(std::string title) {
    set(title_, std::move(title));
}

void Window::moved(const Place& p) {
    set(place_, p);
    if (onMove_) form().guard(onMove_);
}

void Window::resized(const Place& p) {
    set(place_, p);
    if (onResize_) form().guard(onResize_);
}

bool Window::mayClose() {
    bool may = true;
    if (onCloseQuery_) form().guard([&] { may = onCloseQuery_(); });
    return may;
}

void Window::closing() {
    if (onClose_) form().guard(onClose_);
    if (role_ == Role::Opened) setVisible(false);
}

Box::Box(FormModel& form, std::string name, std::string text, bool visible)
    : Control(form, std::move(name), Kind::Box, visible), text_(std::move(text)) {}

bool Box::set(std::string_view text) {
    if (!Control::set(text_, text)) return false;
    if (onChange_) form().guard(onChange_);
    return true;
}

Label::Label(FormModel& form, std::string name, std::string caption, bool visible)
    : Control(form, std::move(name), Kind::Label, visible), caption_(std::move(caption)) {}

void Label::setCaption(std::string_view caption) {
    set(caption_, caption);
}

void Label::setTone(Tone tone) {
    set(tone_, tone);
}

Light::Light(FormModel& form, std::string name, Colour colour)
    : Control(form, std::move(name), Kind::Light), colour_(colour) {}

void Light::setColour(Colour c) {
    set(colour_, c);
}

Memo::Memo(FormModel& form, std::string name, bool visible)
    : Control(form, std::move(name), Kind::Memo, visible) {}

std::string Memo::text() const {
    std::string r;
    for (const auto& l : lines_) r += l + "\r\n";
    return r;
}

void Memo::clear() {
    if (lines_.empty()) return;
    lines_.clear();
    notify();
}

void Memo::add(std::string_view text) {
    auto lines = SplitLines(text);
    if (lines.empty()) lines.emplace_back();
    for (auto& l : lines) lines_.push_back(std::move(l));
    notify();
}

void Memo::setLines(std::vector<std::string> lines) {
    set(lines_, std::move(lines));
}

void Memo::typed(std::string_view text) {
    if (input_ == Input::OneParagraph)
        setLines(text.empty() ? std::vector<std::string>{}
                              : std::vector<std::string>{std::string(text)});
}

void Memo::ScrollToEnd() {
    set(scrolls_, scrolls_ + 1);
}

CheckBox::CheckBox(FormModel& form, std::string name, bool visible)
    : Control(form, std::move(name), Kind::CheckBox, visible) {}

void CheckBox::setChecked(bool c) {
    if (!set(checked_, c)) return;
    if (onClick_) form().guard(onClick_);
}

RadioGroup::RadioGroup(FormModel& form, std::string name, std::vector<std::string> items, int index)
    : Control(form, std::move(name), Kind::RadioGroup), items_(std::move(items)), index_(index) {}

bool RadioGroup::select(int index) {
    if (index < -1 || index >= static_cast<int>(items_.size()) || !set(index_, index)) return false;
    if (onClick_) form().guard(onClick_);
    return true;
}

Button::Button(FormModel& form, std::string name, bool visible)
    : Control(form, std::move(name), Kind::Button, visible) {}

void Button::click() {
    if (onClick_) form().guard(onClick_);
}

void Button::setCaption(std::string_view caption) {
    set(caption_, caption);
}

CaptionButton::CaptionButton(FormModel& form, std::string name, std::string caption)
    : Button(form, std::move(name)) {
    setCaption(caption);
}

FolderTree::FolderTree(FormModel& form, std::string name)
    : Control(form, std::move(name), Kind::FolderTree) {}

void FolderTree::select(std::string_view folder) {
    if (set(folder_, folder) && onSelect_) form().guard(onSelect_);
}

void FolderTree::refresh() {
    set(refreshes_, refreshes_ + 1);
}

Grid::Grid(FormModel& form, std::string name, std::vector<std::string> columns)
    : Control(form, std::move(name), Kind::Grid), columns_(std::move(columns)) {}

void Grid::setRows(std::vector<Row> rows, int totalRows) {
    if (rows == rows_ && totalRows == totalRows_) return;
    rows_ = std::move(rows);
    totalRows_ = totalRows;
    notify();
}

Picture::Picture(FormModel& form, std::string name)
    : Control(form, std::move(name), Kind::Picture) {}

void Picture::setDrawing(Drawing drawing) {
    set(drawing_, std::move(drawing));
}

void Picture::pointAt(double x, double y) {
    if (onPoint_) form().guard([&] { onPoint_(x, y); });
}

Timer::Timer(FormModel& form, std::string name, int intervalMs, bool enabled)
    : Control(form, std::move(name), Kind::Timer, false, enabled), interval_(intervalMs) {}

void Timer::fire() {
    if (onTimer_) form().guard(onTimer_);
}

FileDialog::FileDialog(FormModel& form, std::string name)
    : Control(form, std::move(name), Kind::FileDialog, false) {}

void FileDialog::Execute(std::string title, std::string start, std::string filter) {
    title_ = std::move(title);
    start_ = std::move(start);
    filter_ = std::move(filter);
    set(requests_, requests_ + 1);
}

void FileDialog::choose(const std::string& file) {
    if (onChoose_) form().guard([&] { onChoose_(file); });
}

bool FormModel::guard(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        ReportError(e.what());
    } catch (...) {
        ReportError("Unknown error");
    }
    return false;
}

void FormModel::ReportError(const std::string& text) {
    if (errorSink_)
        errorSink_(text);
    else
        std::cerr << text << std::endl;
}

void FormModel::Inform(const std::string& text) {
    if (infoSink_)
        infoSink_(text);
    else
        std::cout << text << std::endl;
}

void FormModel::Ask(const std::string& text, std::function<void()> onYes) {
    if (questionSink_)
        questionSink_(text, [this, onYes = std::move(onYes)] { guard(onYes); });
    else
        std::cout << text << "\n(No one to answer: taken as No.)" << std::endl;
}

Control* FormModel::find(std::string_view name) const {
    const auto it = controls_.find(std::string(name));
    return it == controls_.end() ? nullptr : it->second;
}

void FormModel::registerControl(Control* c) {
    if (!controls_.emplace(c->name(), c).second)
        throw std::logic_error("control registered twice: " + c->name());
}

}  // namespace contest
