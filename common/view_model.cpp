#include "view_model.h"

#include <iostream>
#include <ostream>
#include <stdexcept>

#include "text.h"

namespace contest {

Control::Control(FormModel& form, std::string name, Kind kind, bool visible)
    : form_(form), name_(std::move(name)), kind_(kind), visible_(visible) {
    form_.registerControl(this);
}

void Control::setVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    notify();
}

void Control::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    notify();
}

Box::Box(FormModel& form, std::string name, std::string text, bool visible)
    : Control(form, std::move(name), Kind::Box, visible), text_(std::move(text)) {}

bool Box::set(std::string_view text) {
    if (text == text_) return false;
    text_ = std::string(text);
    notify();
    if (onChange_) form().guard(onChange_);
    return true;
}

Label::Label(FormModel& form, std::string name, std::string caption, bool visible)
    : Control(form, std::move(name), Kind::Label, visible), caption_(std::move(caption)) {}

void Label::setCaption(std::string_view caption) {
    if (caption == caption_) return;
    caption_ = std::string(caption);
    notify();
}

Light::Light(FormModel& form, std::string name, Colour colour)
    : Control(form, std::move(name), Kind::Light), colour_(colour) {}

void Light::setColour(Colour c) {
    if (c == colour_) return;
    colour_ = c;
    notify();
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
    lines_ = std::move(lines);
    notify();
}

CheckBox::CheckBox(FormModel& form, std::string name, bool visible)
    : Control(form, std::move(name), Kind::CheckBox, visible) {}

void CheckBox::setChecked(bool c) {
    if (c == checked_) return;
    checked_ = c;
    notify();
    if (onClick_) form().guard(onClick_);
}

RadioGroup::RadioGroup(FormModel& form, std::string name, std::vector<std::string> items, int index)
    : Control(form, std::move(name), Kind::RadioGroup), items_(std::move(items)), index_(index) {}

bool RadioGroup::select(int index) {
    if (index == index_ || index < -1 || index >= static_cast<int>(items_.size())) return false;
    index_ = index;
    notify();
    if (onClick_) form().guard(onClick_);
    return true;
}

Button::Button(FormModel& form, std::string name, bool visible)
    : Control(form, std::move(name), Kind::Button, visible) {}

void Button::click() {
    if (onClick_) form().guard(onClick_);
}

Timer::Timer(FormModel& form, std::string name, int intervalMs, bool enabled)
    : form_(form), name_(std::move(name)), interval_(intervalMs), enabled_(enabled) {
    form_.registerTimer(this);
}

void Timer::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    if (observer_) observer_();
}

void Timer::fire() {
    if (onTimer_) form_.guard(onTimer_);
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

Control* FormModel::find(std::string_view name) const {
    const auto it = controls_.find(std::string(name));
    return it == controls_.end() ? nullptr : it->second;
}

void FormModel::registerControl(Control* c) {
    if (!controls_.emplace(c->name(), c).second)
        throw std::logic_error("control registered twice: " + c->name());
}

}  // namespace contest
