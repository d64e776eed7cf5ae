#include "placement.h"

#include <gtest/gtest.h>

namespace {

using contest::PlaceBeside;
using contest::ScreenArea;
using contest::ScreenPoint;

// A 400x200 box beside windows on a 1280x900 screen and on a second screen
// left of the first (negative coordinates).
TEST(Placement, RightThenLeftThenBelowThenTheRoomierSideOnTheScreen) {
    const ScreenArea screen{0, 0, 1280, 900};
    const ScreenArea leftScreen{-1920, 0, 1920, 1080};
    const struct {
        const char* what;
        ScreenArea window, screen;
        ScreenPoint at;
    } cases[] = {
        {"room on the right", {100, 50, 625, 700}, screen, {733, 50}},
        {"right edge: left of it", {600, 50, 625, 700}, screen, {192, 50}},
        {"wide window: below it", {0, 0, 1200, 600}, screen, {0, 608}},
        {"no side: the roomier right, inside the screen", {0, 0, 1000, 800}, screen, {880, 0}},
        {"no side: the roomier left", {300, 100, 980, 800}, screen, {0, 100}},
        {"low window: kept above the screen's foot", {10, 850, 1200, 40}, screen, {880, 700}},
        {"the second screen's own edges", {-1900, 100, 625, 700}, leftScreen, {-1267, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceBeside(c.window, 400, 200, c.screen), c.at) << c.what;
}

// A box larger than the screen starts at the screen's corner, never off it.
TEST(Placement, ABoxLargerThanTheScreenStartsAtItsCorner) {
    const ScreenPoint at = PlaceBeside({100, 100, 300, 300}, 2000, 1000, {0, 0, 1280, 900});
    EXPECT_EQ(at, (ScreenPoint{0, 0}));
}

}  // namespace
