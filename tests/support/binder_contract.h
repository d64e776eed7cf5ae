// The contract that every shell's binder keeps with a view model (stated in
// view_model.h), as one table of cases that the Qt shell's tests and the
// Windows shell's tests both run: a change of the model and what the widget
// then shows, a user's edit and what the model then holds, with the runs of
// the control's handler counted. A shell supplies a probe that reads its
// widgets and acts as the user on them; the form file
// (binder_contract.ui) gives both shells the same widgets.
// Works with: contest::FormModel and its controls, GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "view_model.h"

namespace testing_support {

// One control of each kind the shells bind, named as in binder_contract.ui;
// each handler counts its runs in heard.
class ContractForm : public contest::FormModel {
public:
    ContractForm() {
        CommitBox.setCommitOnFinish(true);
        Paragraph.setInput(contest::Memo::Input::OneParagraph);
        TypedBox.onChange([this] { ++heard["TypedBox"]; });
        CommitBox.onChange([this] { ++heard["CommitBox"]; });
        Tick.onClick([this] { ++heard["Tick"]; });
        stackUpward({&UpperPart, &LowerPart});
        Choice.onClick([this] { ++heard["Choice"]; });
        Press.onClick([this] { ++heard["Press"]; });
    }

    contest::Box TypedBox{*this, "TypedBox"};    // reports each keystroke
    contest::Box CommitBox{*this, "CommitBox"};  // reports a committed edit
    contest::Label Caption{*this, "Caption", "Caption"};
    contest::Light Lamp{*this, "Lamp"};
    contest::Memo Lines{*this, "Lines"};          // read-only
    contest::Memo Paragraph{*this, "Paragraph"};  // one paragraph typed
    contest::CheckBox Tick{*this, "Tick"};
    contest::RadioGroup Choice{*this, "Choice", {"One", "Two", "Three"}, 0};
    contest::Button Press{*this, "Press"};
    contest::Control Area{*this, "Area"};
    contest::Grid Table{*this, "Table", {"Band", "QSOs"}};
    // A block at the foot of its room (the form file's UpperPart top to
    // LowerPart bottom), growing upward.
    contest::Label UpperPart{*this, "UpperPart", ""};
    contest::Label LowerPart{*this, "LowerPart", ""};

    std::map<std::string, int> heard;  // handler runs by control name
};

// The model's state of a control as one text: a box's text, a memo's lines
// joined by "\n", "checked" or "unchecked", a radio group's item index.
inline std::string ModelValue(const ContractForm& form, const std::string& name) {
    const contest::Control* c = form.find(name);
    switch (c->kind()) {
        case contest::Control::Kind::Box:
            return static_cast<const contest::Box&>(*c).text();
        case contest::Control::Kind::Memo: {
            std::string text;
            for (const std::string& line : static_cast<const contest::Memo&>(*c).lines())
                text += (text.empty() ? "" : "\n") + line;
            return text;
        }
        case contest::Control::Kind::CheckBox:
            return static_cast<const contest::CheckBox&>(*c).checked() ? "checked" : "unchecked";
        case contest::Control::Kind::RadioGroup:
            return std::to_string(static_cast<const contest::RadioGroup&>(*c).itemIndex());
        default:
            return {};
    }
}

// A shell's view of its widgets, by the widget's name, and the user's hand.
class ShellProbe {
public:
    virtual ~ShellProbe() = default;
    // A line edit's, label's or button's text; a text box's lines joined by "\n".
    virtual std::string Text(const std::string& widget) = 0;
    virtual bool Checked(const std::string& widget) = 0;  // a check box or radio item
    virtual bool Shown(const std::string& widget) = 0;    // its own visibility
    virtual bool Enabled(const std::string& widget) = 0;
    virtual bool Red(const std::string& widget) = 0;          // a label's text in warning red
    virtual int PaintedLines(const std::string& widget) = 0;  // rows of text painted in it
    virtual contest::Rgb Lit(const std::string& widget) = 0;  // a lamp's colour in its middle
    virtual std::vector<std::vector<std::string>> Cells(const std::string& widget) = 0;
    // Where the widget stands in the window's client area; whether a label
    // has the room its whole text takes, wrapped at its width.
    struct Area {
        int left = 0, top = 0, width = 0, height = 0;
        int bottom() const { return top + height; }
    };
    virtual Area Place(const std::string& widget) = 0;
    virtual bool Whole(const std::string& widget) = 0;

    // Keystrokes at the end of an edit's text; Enter in it; a click.
    virtual void Type(const std::string& widget, const std::string& text) = 0;
    virtual void PressEnter(const std::string& widget) = 0;
    virtual void Click(const std::string& widget) = 0;
};

// What the widget shows; only what is given is checked.
struct WidgetState {
    std::optional<std::string> text{};
    std::optional<bool> checked{}, shown{}, enabled{}, red{};
    std::optional<int> lines{};  // rows of text as painted
    std::optional<contest::Rgb> lit{};
    std::optional<std::vector<std::vector<std::string>>> cells{};
};

struct UserEdit {
    enum class Action { None, Type, TypeThenEnter, Click } action = Action::None;
    const char* text = "";
};

struct BinderCase {
    const char* name;     // the test's name
    const char* control;  // the model's control
    const char* widget;   // the widget looked at and acted on (a radio item, say)
    std::function<void(ContractForm&)> modelChange{};  // empty: the state as bound
    WidgetState shows{};                               // after the model's change
    UserEdit edit{};                                   // then the user's edit
    std::optional<std::string> model{};                // the model's value after both
    int handlerRuns = 0;                               // the control's handler runs in all
    std::optional<std::string> widgetAfter{};          // the widget's text after the edit
};

inline void PrintTo(const BinderCase& c, std::ostream* out) {
    *out << c.name;
}

// The lamp's colours, and grey when it is off (never a white face).
inline constexpr contest::Rgb kLampGreen{0, 192, 0}, kLampRed{224, 0, 0}, kLampYellow{240, 224, 0},
    kLampOff{138, 138, 138};

inline const std::vector<BinderCase>& BinderCases() {
    using A = UserEdit::Action;
    using contest::Colour;
    // clang-format off
    static const std::vector<BinderCase> cases = {
        // Boxes: the model's text reaches the edit without running the
        // handler again; typed text reaches the model at every keystroke, or
        // once when committed.
        {"TypedBoxShowsTheModelAndHearsEachKeystroke", "TypedBox", "TypedBox",
         [](ContractForm& f) { f.TypedBox.set("VK3AB"); }, {.text = "VK3AB"},
         {A::Type, "/P"}, "VK3AB/P", 3},
        {"CommitBoxWaitsForEnter", "CommitBox", "CommitBox",
         [](ContractForm& f) { f.CommitBox.set("2333"); }, {.text = "2333"},
         {A::Type, "4"}, "2333", 1, "23334"},
        {"CommitBoxTakesTheTextOnceAtEnter", "CommitBox", "CommitBox",
         {}, {.text = ""},
         {A::TypeThenEnter, "2334"}, "2334", 1},
        {"ModelTextBeyondAsciiReachesTheBox", "TypedBox", "TypedBox",
         [](ContractForm& f) { f.TypedBox.set("VK2\xC3\x9C"); }, {.text = "VK2\xC3\x9C"},
         {}, "VK2\xC3\x9C", 1},
        // Labels: the caption in full, as many lines as it holds, in red
        // only while it warns.
        {"LabelShowsItsCaptionOfTwoLines", "Caption", "Caption",
         [](ContractForm& f) { f.Caption.setCaption("Listen on\nport 2333"); },
         {.text = "Listen on\nport 2333", .red = false, .lines = 2}},
        {"LabelOfOneLineIsOneLine", "Caption", "Caption",
         [](ContractForm& f) { f.Caption.setCaption("Listen on port 2333"); },
         {.text = "Listen on port 2333", .lines = 1}},
        {"WarningLabelIsRed", "Caption", "Caption",
         [](ContractForm& f) { f.Caption.setWarning(true); }, {.red = true}},
        {"LabelNoLongerWarningIsNotRed", "Caption", "Caption",
         [](ContractForm& f) { f.Caption.setWarning(true); f.Caption.setWarning(false); },
         {.red = false}},
        // Lamps: lit in their colour, grey when off.
        {"LampLitGreen", "Lamp", "Lamp",
         [](ContractForm& f) { f.Lamp.setColour(Colour::Green); }, {.lit = kLampGreen}},
        {"LampLitRed", "Lamp", "Lamp",
         [](ContractForm& f) { f.Lamp.setColour(Colour::Red); }, {.lit = kLampRed}},
        {"LampLitYellow", "Lamp", "Lamp",
         [](ContractForm& f) { f.Lamp.setColour(Colour::Yellow); }, {.lit = kLampYellow}},
        {"LampOffIsGrey", "Lamp", "Lamp",
         [](ContractForm& f) { f.Lamp.setColour(Colour::Red); f.Lamp.setColour(Colour::White); },
         {.lit = kLampOff}},
        // Memos: lines shown as lines; a memo of one paragraph reports what is
        // typed and takes no new line at Enter, and the model's lines written
        // into it are not read back as typed text.
        {"MemoShowsTheModelsLines", "Lines", "Lines",
         [](ContractForm& f) { f.Lines.setLines({"VK3AB 14:02", "ZL1XYZ 14:05"}); },
         {.text = "VK3AB 14:02\nZL1XYZ 14:05"},
         {}, "VK3AB 14:02\nZL1XYZ 14:05"},
        // Lines appended to a memo follow the ones it shows; lines written
        // anew after an append replace them all.
        {"MemoShowsLinesAppendedAfterItsLines", "Lines", "Lines",
         [](ContractForm& f) {
             f.Lines.setLines({"VK3AB 14:02"});
             f.Lines.appendLines({"ZL1XYZ 14:05", "VK4CC 14:06"});
             f.Lines.add("VK5DD 14:07");
         },
         {.text = "VK3AB 14:02\nZL1XYZ 14:05\nVK4CC 14:06\nVK5DD 14:07"}},
        {"MemoShowsLinesAppendedToNone", "Lines", "Lines",
         [](ContractForm& f) { f.Lines.appendLines({"VK3AB 14:02"}); },
         {.text = "VK3AB 14:02"}},
        {"MemoWrittenAnewAfterAnAppendShowsOnlyTheNewLines", "Lines", "Lines",
         [](ContractForm& f) {
             f.Lines.setLines({"VK3AB 14:02"});
             f.Lines.appendLines({"ZL1XYZ 14:05"});
             f.Lines.setLines({"VK4CC 14:06"});
         },
         {.text = "VK4CC 14:06"}},
        {"ParagraphWrittenByTheModelIsNotTypedBack", "Paragraph", "Paragraph",
         [](ContractForm& f) { f.Paragraph.setLines({"one", "two"}); }, {.text = "one\ntwo"},
         {}, "one\ntwo"},
        {"ParagraphReportsTypingAndTakesNoNewLine", "Paragraph", "Paragraph",
         {}, {.text = ""},
         {A::TypeThenEnter, "Rain at 14:00"}, "Rain at 14:00", 0, "Rain at 14:00"},
        // Check boxes and radio groups: the model's state shown, the user's
        // click heard once.
        {"TickSetByTheModelThenClickedOff", "Tick", "Tick",
         [](ContractForm& f) { f.Tick.setChecked(true); }, {.checked = true},
         {A::Click}, "unchecked", 2},
        {"RadioItemSelectedByTheModelIsChecked", "Choice", "ChoiceItem2",
         [](ContractForm& f) { f.Choice.select(2); }, {.checked = true},
         {}, "2", 1},
        {"RadioItemLeftByTheModelIsUnchecked", "Choice", "ChoiceItem0",
         [](ContractForm& f) { f.Choice.select(2); }, {.checked = false},
         {}, "2", 1},
        {"RadioItemClickedSelectsIt", "Choice", "ChoiceItem1",
         {}, {.checked = false},
         {A::Click}, "1", 1},
        // Buttons: a click heard once; a caption set by the program shown.
        {"ButtonClickHeardOnce", "Press", "Press",
         {}, {.text = "Press"},
         {A::Click}, {}, 1},
        {"ButtonShowsTheProgramsCaption", "Press", "Press",
         [](ContractForm& f) { f.Press.setCaption("Clear"); }, {.text = "Clear"}},
        // Every kind: visibility and enablement.
        {"HiddenControlIsHidden", "Area", "Area",
         [](ContractForm& f) { f.Area.setVisible(false); }, {.shown = false}},
        {"ShownAgainIsShown", "Area", "Area",
         [](ContractForm& f) { f.Area.setVisible(false); f.Area.setVisible(true); },
         {.shown = true}},
        {"DisabledBoxIsDisabled", "TypedBox", "TypedBox",
         [](ContractForm& f) { f.TypedBox.setEnabled(false); }, {.shown = true, .enabled = false}},
        {"DisabledRadioGroupDisablesItsItems", "Choice", "ChoiceItem1",
         [](ContractForm& f) { f.Choice.setEnabled(false); }, {.enabled = false}},
        // Tables: the rows as cells.
        {"TableShowsTheRows", "Table", "Table",
         [](ContractForm& f) { f.Table.setRows({{"2 m", "3"}, {"Total", "3"}}, 1); },
         {.cells = std::vector<std::vector<std::string>>{{"2 m", "3"}, {"Total", "3"}}}},
    };
    // clang-format on
    return cases;
}

// The rows of text in a picture of width by height pixels: the bands of
// pixel rows that hold ink (dark(x, y) true), with blank rows between them.
template <class Dark>
int InkBands(int width, int height, Dark dark) {
    // A row of text is a few pixels tall; a band of one or two rows is a
    // piece of a glyph that a small font draws apart from its row (the tail
    // of a "g" below a blank row), not a row of its own.
    constexpr int kLeastRowHeight = 3;
    int bands = 0;
    int run = 0;  // rows of ink in a row so far
    for (int y = 0; y <= height; ++y) {
        bool ink = false;
        for (int x = 0; y < height && x < width && !ink; ++x) ink = dark(x, y);
        if (ink) {
            ++run;
        } else {
            if (run >= kLeastRowHeight) ++bands;
            run = 0;
        }
    }
    return bands;
}

// Runs one case on a form bound by a shell, through that shell's probe.
inline void RunBinderCase(const BinderCase& c, ContractForm& form, ShellProbe& probe) {
    const std::string w = c.widget;
    if (c.modelChange) c.modelChange(form);
    const WidgetState& s = c.shows;
    if (s.text) {
        EXPECT_EQ(probe.Text(w), *s.text) << "shown by the widget";
    }
    if (s.checked) {
        EXPECT_EQ(probe.Checked(w), *s.checked) << "checked";
    }
    if (s.shown) {
        EXPECT_EQ(probe.Shown(w), *s.shown) << "shown";
    }
    if (s.enabled) {
        EXPECT_EQ(probe.Enabled(w), *s.enabled) << "enabled";
    }
    if (s.red) {
        EXPECT_EQ(probe.Red(w), *s.red) << "red";
    }
    if (s.lines) {
        EXPECT_EQ(probe.PaintedLines(w), *s.lines) << "rows of text painted";
    }
    if (s.lit) {
        const contest::Rgb lit = probe.Lit(w);
        EXPECT_TRUE(lit == *s.lit)
            << "lit " << int(lit.r) << "," << int(lit.g) << "," << int(lit.b);
    }
    if (s.cells) {
        EXPECT_EQ(probe.Cells(w), *s.cells) << "cells";
    }
    switch (c.edit.action) {
        case UserEdit::Action::None:
            break;
        case UserEdit::Action::Type:
            probe.Type(w, c.edit.text);
            break;
        case UserEdit::Action::TypeThenEnter:
            probe.Type(w, c.edit.text);
            probe.PressEnter(w);
            break;
        case UserEdit::Action::Click:
            probe.Click(w);
            break;
    }
    if (c.model) {
        EXPECT_EQ(ModelValue(form, c.control), *c.model) << "held by the model";
    }
    EXPECT_EQ(form.heard[c.control], c.handlerRuns) << "runs of the handler";
    if (c.widgetAfter) {
        EXPECT_EQ(probe.Text(w), *c.widgetAfter) << "shown after the edit";
    }
}

// Labels stacked upward, at the form file's size: each text whole however
// long, wrapped; the block's bottom where the form file puts the last
// label's (294), and a longer text growing it upward, not down.
inline void CheckUpwardStack(ContractForm& form, ShellProbe& probe) {
    constexpr int kRoomBottom = 294;
    form.LowerPart.setCaption("3 contacts waiting");
    form.UpperPart.setCaption(
        "Not listening on port 2333: Address already in use (another program listens)");
    EXPECT_TRUE(probe.Whole("UpperPart"));
    EXPECT_TRUE(probe.Whole("LowerPart"));
    EXPECT_GE(probe.PaintedLines("UpperPart"), 2) << "wrapped";
    EXPECT_EQ(probe.PaintedLines("LowerPart"), 1);
    EXPECT_EQ(probe.Place("LowerPart").bottom(), kRoomBottom);
    EXPECT_EQ(probe.Place("UpperPart").bottom(), probe.Place("LowerPart").top);
    EXPECT_LT(probe.Place("UpperPart").top, 254) << "grown upward";

    // The lower part emptied: the upper one comes down to the foot.
    form.LowerPart.setCaption("");
    EXPECT_EQ(probe.Place("UpperPart").bottom(), kRoomBottom);
    EXPECT_TRUE(probe.Whole("UpperPart"));
    // A text of several lines below it pushes it up again, both whole.
    form.LowerPart.setCaption(
        "1 contact not yet in the database (database is locked): VK3ABC "
        "0412\nThe journal cannot be written");
    EXPECT_TRUE(probe.Whole("LowerPart"));
    EXPECT_GE(probe.PaintedLines("LowerPart"), 3);
    EXPECT_EQ(probe.Place("LowerPart").bottom(), kRoomBottom);
    EXPECT_EQ(probe.Place("UpperPart").bottom(), probe.Place("LowerPart").top);
}

}  // namespace testing_support
