#include "base_form.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace contest {
namespace {

// A program's form that records what the shared window code runs.
struct Program : BaseForm {
    explicit Program(Platform& p) : BaseForm(p, SlotOwner::Bridge, {250, 100, false}) {
        Form1.onResize([this] { calls.push_back("resize " + std::to_string(Form1.place().left)); });
        setErrorSink([this](const std::string& e) { calls.push_back("error " + e); });
        Terminate = [this](const std::string& caption, const std::string&, int status) {
            calls.push_back("terminate " + caption + " " + std::to_string(status));
        };
    }
    void FormActivate() override {
        calls.push_back("activate");
        Form1.moveTo(40, 50);
        if (failStart) throw std::runtime_error("no database");
    }
    void FormClose() override { calls.push_back("close"); }
    void Timer1Timer() override {}
    void End() { terminate("Database error", "text", 1); }

    bool failStart = false;
    std::vector<std::string> calls;
};

// The start-up runs first; the window's place is then taken as the first
// resize, also when the start-up failed half-way.
TEST(BaseForm, ActivationRunsTheStartUpThenTheFirstResize) {
    for (const bool fail : {false, true}) {
        testing_support::FakePlatform platform;
        Program form{platform};
        form.failStart = fail;
        form.Activate();
        const std::vector<std::string> expected =
            fail ? std::vector<std::string>{"activate", "error no database", "resize 40"}
                 : std::vector<std::string>{"activate", "resize 40"};
        EXPECT_EQ(form.calls, expected) << fail;
    }
}

// The window's close runs the program's shutdown once, and not at all once
// the program has ended itself.
TEST(BaseForm, CloseRunsTheShutdownOnceAndNotAfterTheProgramEnded) {
    testing_support::FakePlatform platform;
    Program closing{platform};
    closing.Form1.closing();
    closing.Form1.closing();
    EXPECT_EQ(closing.calls, (std::vector<std::string>{"close"}));

    Program ended{platform};
    ended.End();
    ended.Form1.closing();
    EXPECT_EQ(ended.calls, (std::vector<std::string>{"terminate Database error 1"}));
}

}  // namespace
}  // namespace contest
