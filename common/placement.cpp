#include "placement.h"

#include <algorithm>

namespace contest {

namespace {

constexpr int kGap = 8;  // between the window and what stands beside it

bool Fits(const ScreenArea& screen, int x, int y, int width, int height) {
    return x >= screen.left && y >= screen.top && x + width <= screen.right() &&
           y + height <= screen.bottom();
}

}  // namespace

ScreenPoint PlaceBeside(const ScreenArea& window, int width, int height, const ScreenArea& screen) {
    const ScreenPoint candidates[] = {
        {window.right() + kGap, window.top},
        {window.left - kGap - width, window.top},
        {window.left, window.bottom() + kGap},
    };
    for (const ScreenPoint& at : candidates)
        if (Fits(screen, at.x, at.y, width, height)) return at;
    // No side has room: the side with more, pushed back onto the screen.
    const bool rightIsWider = screen.right() - window.right() > window.left - screen.left;
    const int x = rightIsWider ? std::max(screen.left, screen.right() - width) : screen.left;
    const int y =
        std::clamp(window.top, screen.top, std::max(screen.top, screen.bottom() - height));
    return {x, y};
}

std::vector<int> StackUpward(int bottom, const std::vector<int>& heights) {
    std::vector<int> tops(heights.size());
    for (std::size_t i = heights.size(); i-- > 0;) {
        bottom -= heights[i];
        tops[i] = bottom;
    }
    return tops;
}

}  // namespace contest
