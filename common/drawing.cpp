#include "drawing.h"

#include <utility>

namespace contest {

Shape Shape::Line(double x1, double y1, double x2, double y2, Rgb pen, double width, bool dotted) {
    return Shape{.type = Type::Line,
                 .x = x1,
                 .y = y1,
                 .x2 = x2,
                 .y2 = y2,
                 .pen = pen,
                 .width = width,
                 .dotted = dotted};
}

Shape Shape::Circle(double cx, double cy, double radius, Rgb pen, double width) {
    Shape s;
    s.type = Type::Circle;
    s.x = cx;
    s.y = cy;
    s.x2 = radius;
    s.pen = pen;
    s.width = width;
    return s;
}

Shape Shape::Dot(double cx, double cy, double radius, Rgb fill, Rgb pen) {
    Shape s = Circle(cx, cy, radius, pen, 1);
    s.filled = true;
    s.fill = fill;
    return s;
}

Shape Shape::Box(double left, double top, double w, double h, Rgb fill, Rgb pen, double width) {
    return Shape{.type = Type::Rect,
                 .x = left,
                 .y = top,
                 .x2 = w,
                 .y2 = h,
                 .pen = pen,
                 .width = width,
                 .filled = true,
                 .fill = fill};
}

Shape Shape::Label(double x, double y, std::string text, Rgb colour, double size, Align align,
                   bool bold, double fit) {
    Shape s;
    s.type = Type::Text;
    s.x = x;
    s.y = y;
    s.text = std::move(text);
    s.pen = colour;
    s.size = size;
    s.align = align;
    s.bold = bold;
    s.fit = fit;
    return s;
}

void Drawing::Append(const Drawing& other, double dx, double dy) {
    for (Shape s : other.shapes) {
        s.x += dx;
        s.y += dy;
        if (s.type == Shape::Type::Line) {
            s.x2 += dx;
            s.y2 += dy;
        }
        shapes.push_back(std::move(s));
    }
}

}  // namespace contest
