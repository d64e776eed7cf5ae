#include "drawing.h"

#include <utility>

namespace contest {

namespace {

// A shape given by a point (x, y) and a second point or a size (x2, y2),
// drawn with the pen.
Shape Spanning(Shape::Type type, double x, double y, double x2, double y2, Rgb pen, double width) {
    Shape s;
    s.type = type;
    s.x = x;
    s.y = y;
    s.x2 = x2;
    s.y2 = y2;
    s.pen = pen;
    s.width = width;
    return s;
}

}  // namespace

Shape Shape::Line(double x1, double y1, double x2, double y2, Rgb pen, double width, bool dotted) {
    Shape s = Spanning(Type::Line, x1, y1, x2, y2, pen, width);
    s.dotted = dotted;
    return s;
}

Shape Shape::Circle(double cx, double cy, double radius, Rgb pen, double width) {
    return Spanning(Type::Circle, cx, cy, radius, 0, pen, width);
}

Shape Shape::Dot(double cx, double cy, double radius, Rgb fill, Rgb pen) {
    Shape s = Circle(cx, cy, radius, pen, 1);
    s.filled = true;
    s.fill = fill;
    return s;
}

Shape Shape::Box(double left, double top, double w, double h, Rgb fill, Rgb pen, double width) {
    Shape s = Spanning(Type::Rect, left, top, w, h, pen, width);
    s.filled = true;
    s.fill = fill;
    return s;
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
