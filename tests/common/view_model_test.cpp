#include "view_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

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

// A question's action runs only on a yes given later, through the error
// boundary; with no one to ask it never runs.
TEST(FormModel, AskRunsTheActionOnlyOnYes) {
    Form f;
    int runs = 0;
    f.Ask("Delete?", [&] { ++runs; });  // no sink: no
    EXPECT_EQ(runs, 0);

    std::vector<std::string> asked;
    std::function<void()> answerYes;
    f.setQuestionSink([&](const std::string& text, std::function<void()> onYes) {
        asked.push_back(text);
        answerYes = std::move(onYes);
    });
    f.Ask("Delete?", [&] {
        ++runs;
        throw std::runtime_error("cannot delete");
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"Delete?"}));
    EXPECT_EQ(runs, 0);  // not before the answer
    answerYes();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(f.errors, (std::vector<std::string>{"cannot delete"}));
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

// Every kind tells its observer once per real change and never when a
// setter writes what is already there: a shell redraws only on a change.
TEST(Controls, EveryKindNotifiesOncePerRealChange) {
    Form f;
    Label label{f, "Label1", "a"};
    Light light{f, "Shape1"};
    Memo memo{f, "Memo1"};
    Button button{f, "Button1"};
    FolderTree tree{f, "DirectoryListBox1"};
    Window window{f, "Form1"};
    Grid grid{f, "Grid1", {"Band", "QSOs"}};
    Picture picture{f, "Picture1"};
    const std::function<void()> changes[] = {
        [&] { f.edit.set("b"); },
        [&] { label.setCaption("b"); },
        [&] { light.setColour(Colour::Green); },
        [&] {
            memo.setLines({"x", "y"});
        },
        [&] { f.check.setChecked(true); },
        [&] { f.group.select(1); },
        [&] { button.setCaption("Open"); },
        [&] { tree.select("/tmp"); },
        [&] {
            window.moved({10, 20, 625, 400});
        },
        [&] { f.timer.start(); },
        [&] { button.setVisible(false); },
        [&] { button.setEnabled(false); },
        [&] {
            grid.setRows({{"2 m", "3"}, {"Total", "3"}}, 1);
        },
        [&] {
            picture.setDrawing({100, 50, {Shape::Line(0, 0, 10, 10, {})}});
        },
    };
    Control* const controls[] = {&f.edit, &label,  &light,   &memo,   &f.check, &f.group, &button,
                                 &tree,   &window, &f.timer, &button, &button,  &grid,    &picture};
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        int notes = 0;
        controls[i]->setObserver([&] { ++notes; });
        changes[i]();
        changes[i]();
        EXPECT_EQ(notes, 1) << controls[i]->name() << " change " << i;
    }
}

// The window goes only to a place with both edges given; the shell's
// reports keep its place and run the handlers of moving, sizing and closing.
TEST(Window, PlaceFromTheProgramAndReportsFromTheShell) {
    Form f;
    Window w{f, "Form1"};
    std::vector<std::string> calls;
    w.onMove([&] { calls.push_back("move " + std::to_string(w.place().left)); });
    w.onResize([&] { calls.push_back("resize " + std::to_string(w.place().width)); });
    w.onClose([&] {
        calls.push_back("close");
        throw std::runtime_error("not saved");
    });
    w.moveTo(-1, 20);
    w.moveTo(10, -1);
    EXPECT_EQ(w.place(), Window::Place{});
    w.moved({30, 40, 625, 400});
    w.resized({30, 40, 700, 400});
    w.closing();
    EXPECT_EQ(calls, (std::vector<std::string>{"move 30", "resize 700", "close"}));
    EXPECT_EQ(f.errors, (std::vector<std::string>{"not saved"}));
    w.moveTo(5, 6);
    EXPECT_EQ(w.place(), (Window::Place{5, 6, 700, 400}));

    // Each request of the program reaches the shell, also one for the place
    // the model already holds: the window manager may not have placed the
    // window there yet.
    int requests = 0;
    w.setObserver([&] { ++requests; });
    w.moveTo(5, 6);
    w.moveTo(5, 6);
    w.moveTo(-1, 6);
    EXPECT_EQ(requests, 2);
}

// A window that the program opens starts hidden, comes to the front at each
// open, and the user's close hides it after its handler has run.
TEST(Window, OpenedWindowShowsOnRequestAndHidesWhenClosed) {
    Form f;
    Window w{f, "Form2", Window::Role::Opened};
    EXPECT_FALSE(w.visible());
    int notes = 0;
    w.setObserver([&] { ++notes; });
    w.open();
    w.open();  // shown already: only brought to the front
    EXPECT_TRUE(w.visible());
    EXPECT_EQ(w.raises(), 2);
    EXPECT_EQ(notes, 3);
    bool visibleInHandler = false;
    w.onClose([&] { visibleInHandler = w.visible(); });
    w.closing();
    EXPECT_TRUE(visibleInHandler);
    EXPECT_FALSE(w.visible());
    // A main window stays the shell's to show.
    Window main{f, "Form1"};
    EXPECT_TRUE(main.visible());
    main.closing();
    EXPECT_TRUE(main.visible());
}

// The pointer's place reaches the picture's handler through the error
// boundary.
TEST(Picture, PointerPlaceRunsTheHandlerThroughTheBoundary) {
    Form f;
    Picture p{f, "Picture1"};
    p.pointAt(1, 2);  // no handler: nothing happens
    std::vector<std::pair<double, double>> points;
    p.onPoint([&](double x, double y) {
        points.emplace_back(x, y);
        if (x < 0) throw std::runtime_error("off the map");
    });
    p.pointAt(3.5, 4);
    p.pointAt(-1, 0);
    EXPECT_EQ(points, (std::vector<std::pair<double, double>>{{3.5, 4}, {-1, 0}}));
    EXPECT_EQ(f.errors, (std::vector<std::string>{"off the map"}));
}

// A one-paragraph memo takes what is typed as its one line; a read-only
// memo keeps the program's lines whatever the widget shows.
TEST(Memo, TypedTextByInput) {
    Form f;
    Memo soapbox{f, "Memo3"};
    soapbox.setInput(Memo::Input::OneParagraph);
    Memo log{f, "Memo5"};
    log.setLines({"kept"});
    soapbox.typed("Fun day");
    log.typed("typed over");
    EXPECT_EQ(soapbox.lines(), (std::vector<std::string>{"Fun day"}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"kept"}));
    soapbox.typed("");
    EXPECT_TRUE(soapbox.lines().empty());
}

// Each scroll request counts and notifies, also with unchanged lines, so a
// shell scrolls again after the user has scrolled away.
TEST(Memo, EveryScrollRequestReachesTheShell) {
    Form f;
    Memo m{f, "Memo5"};
    int notes = 0;
    m.setObserver([&] { ++notes; });
    m.ScrollToEnd();
    m.ScrollToEnd();
    EXPECT_EQ(m.scrolls(), 2);
    EXPECT_EQ(notes, 2);
}

TEST(Controls, TimersAreControlsThatStartStopped) {
    Form f;
    EXPECT_EQ(f.find("Timer1"), &f.timer);
    EXPECT_EQ(f.timer.kind(), Control::Kind::Timer);
    EXPECT_FALSE(f.timer.enabled());
    Timer running{f, "Timer2", 250, true};
    EXPECT_TRUE(running.enabled());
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
