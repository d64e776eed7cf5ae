// A drawing as a list of simple shapes in its own units: lines, circles,
// rectangles and texts with their colours. The programs decide what a chart
// or a map shows and build it as a drawing; a shell only paints the shapes,
// scaled to its widget or to a picture file.
// Works with: the Picture control (view_model.h) and the shells' painters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace contest {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Shape {
    enum class Type { Line, Circle, Rect, Text };
    enum class Align { Left, Centre, Right };

    Type type = Type::Line;
    // Line: from (x, y) to (x2, y2). Circle: centre (x, y), radius x2.
    // Rect: top left (x, y), width x2, height y2. Text: the anchor (x, y),
    // the text's left, centre or right end at x and its middle at y.
    double x = 0, y = 0, x2 = 0, y2 = 0;
    Rgb pen;           // outline, line or text colour
    double width = 1;  // of the pen; 0 draws no outline
    bool dotted = false;
    bool filled = false;
    Rgb fill;
    std::string text;
    double size = 12;  // text height
    bool bold = false;
    Align align = Align::Left;
    // Text: the most width it may take, or 0 for no limit. A painter whose
    // font makes it wider draws it smaller until it fits, so that a text laid
    // out by an estimate of its width never runs into its neighbour.
    double fit = 0;

    bool operator==(const Shape&) const = default;

    static Shape Line(double x1, double y1, double x2, double y2, Rgb pen, double width = 1,
                      bool dotted = false);
    static Shape Circle(double cx, double cy, double radius, Rgb pen, double width = 1);
    static Shape Dot(double cx, double cy, double radius, Rgb fill, Rgb pen);
    static Shape Box(double left, double top, double w, double h, Rgb fill, Rgb pen,
                     double width = 1);
    static Shape Label(double x, double y, std::string text, Rgb colour, double size,
                       Align align = Align::Left, bool bold = false, double fit = 0);
};

// Shapes on a page of width by height units, white behind them.
struct Drawing {
    double width = 0, height = 0;
    std::vector<Shape> shapes;
    bool operator==(const Drawing&) const = default;

    // Adds the shapes of another drawing moved right by dx and down by dy.
    void Append(const Drawing& other, double dx, double dy);
};

}  // namespace contest
