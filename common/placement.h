// Where a box or window that the program opens appears on the screen: beside
// the window it belongs to, so that it never covers the fields the operator
// is watching, and always whole on the screen. Both shells place with it.
#pragma once

#include <vector>

namespace contest {

// A rectangle on the screen in pixels: its top-left corner and its size.
struct ScreenArea {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }  // one past the last column
    int bottom() const { return top + height; }
};

struct ScreenPoint {
    int x = 0, y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The top-left corner for something of width x height that belongs to
// window: right of the window where the screen has room, else left of it,
// else below it; where none of these fits, on the side with more room,
// kept inside the screen as far as its size allows.
ScreenPoint PlaceBeside(const ScreenArea& window, int width, int height, const ScreenArea& screen);

// The tops of blocks of the given heights (in pixels), stacked in order
// with no gap so that the last ends at bottom: a block that grows pushes
// those before it upward, never the last past bottom.
std::vector<int> StackUpward(int bottom, const std::vector<int>& heights);

}  // namespace contest
