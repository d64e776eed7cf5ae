#include "view_model.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace contest {
namespace {

struct Form : FormModel {
    Box edit{*this, "Edit1", "a"};
    CheckBox check{*this, "CheckBox1"};
    RadioGroup group{*this, "RadioGroup1", {"x", "y"}, 0};
    Timer timer{*this, "Timer1", 100, false};
    std::vector<std::string> errors;
    Form() {
        setErrorSink([this](const std::string& e) { errors.push_back(e); });
    }
};

// A box notifies and runs its handler only on a real change.
TEST(Box, WritesAndRunsItsHandlerOnlyOnARealChange) {
    Form f;
    int runs = 0, notes = 0;
    f.edit.onChange([&] { ++runs; });
    f.edit.setObserver([&] { ++notes; });
    EXPECT_FALSE(f.edit.set("a"));
    EXPECT_TRUE(f.edit.set("b"));
    EXPECT_FALSE(f.edit.set("b"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(notes, 1);
}

// An error in a handler is reported and ends only that handler: the caller
// goes on and the box keeps its new text.
TEST(Box, HandlerErrorIsReportedAndEndsOnlyTheHandler) {
    Form f;
    bool after = false;
    f.edit.onChange([&] {
        throw std::runtime_error("bad value");
        after = true;
    });
    f.edit.set("c");
    EXPECT_EQ(f.edit.text(), "c");
    EXPECT_FALSE(after);
    EXPECT_EQ(f.errors, (std::vector<std::string>{"bad value"}));
}

TEST(Controls, CheckBoxAndRadioGroupClickOnlyOnChange) {
    Form f;
    int clicks = 0, groupClicks = 0;
    f.check.onClick([&] { ++clicks; });
    f.group.onClick([&] { ++groupClicks; });
    f.check.setChecked(true);
    f.check.setChecked(true);
    EXPECT_FALSE(f.group.select(0));
    EXPECT_TRUE(f.group.select(1));
    EXPECT_FALSE(f.group.select(5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(groupClicks, 1);
}

TEST(Controls, TimerFiresThroughTheErrorBoundary) {
    Form f;
    f.timer.onTimer([] { throw std::runtime_error("tick failed"); });
    f.timer.fire();
    EXPECT_EQ(f.errors, (std::vector<std::string>{"tick failed"}));
}

TEST(Controls, NamesAreUniqueAndFound) {
    Form f;
    EXPECT_EQ(f.find("Edit1"), &f.edit);
    EXPECT_EQ(f.find("Edit2"), nullptr);
    EXPECT_THROW(Box(f, "Edit1"), std::logic_error);
}

TEST(Memo, AddSplitsLinesAndTextEndsEachLine) {
    Form f;
    Memo m{f, "Memo1"};
    m.add("a,\r\nb,\r\n");
    m.add(",,,,,");
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"a,", "b,", ",,,,,"}));
    EXPECT_EQ(m.text(), "a,\r\nb,\r\n,,,,,\r\n");
}

}  // namespace
}  // namespace contest
