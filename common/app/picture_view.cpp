#include "picture_view.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPaintEvent>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace contest::shell {

namespace {

QColor ToColour(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

void PaintShape(QPainter& p, const Shape& s) {
    QPen pen(ToColour(s.pen), s.width);
    if (s.dotted) pen.setStyle(Qt::DotLine);
    p.setPen(s.width > 0 ? pen : QPen(Qt::NoPen));
    p.setBrush(s.filled ? QBrush(ToColour(s.fill)) : QBrush(Qt::NoBrush));
    switch (s.type) {
        case Shape::Type::Line:
            p.drawLine(QPointF(s.x, s.y), QPointF(s.x2, s.y2));
            break;
        case Shape::Type::Circle:
            p.drawEllipse(QPointF(s.x, s.y), s.x2, s.x2);
            break;
        case Shape::Type::Rect:
            p.drawRect(QRectF(s.x, s.y, s.x2, s.y2));
            break;
        case Shape::Type::Text: {
            const QFont base = p.font();
            p.setFont(TextFont(base, s));
            p.setPen(ToColour(s.pen));
            // A wide box around the anchor, the text aligned in it.
            constexpr double kWide = 4000;
            QRectF box(s.x, s.y - s.size, kWide, 2 * s.size);
            int flags = Qt::AlignVCenter | Qt::TextDontClip;
            if (s.align == Shape::Align::Left) {
                flags |= Qt::AlignLeft;
            } else if (s.align == Shape::Align::Right) {
                box.moveLeft(s.x - kWide);
                flags |= Qt::AlignRight;
            } else {
                box.moveLeft(s.x - kWide / 2);
                flags |= Qt::AlignHCenter;
            }
            p.drawText(box, flags,
                       QString::fromUtf8(s.text.data(), static_cast<int>(s.text.size())));
            p.setFont(base);
            break;
        }
    }
}

}  // namespace

QFont TextFont(const QFont& base, const Shape& s) {
    QFont font = base;
    int pixels = std::max(1, static_cast<int>(std::lround(s.size)));
    font.setPixelSize(pixels);
    font.setBold(s.bold);
    if (s.fit <= 0) return font;
    const QString text = QString::fromUtf8(s.text.data(), static_cast<int>(s.text.size()));
    // Smaller by the ratio of the widths, then a pixel at a time where the
    // font's hinting keeps it a little too wide.
    const double wide = QFontMetricsF(font).horizontalAdvance(text);
    if (wide <= s.fit) return font;
    pixels = std::max(1, static_cast<int>(std::floor(pixels * s.fit / wide)));
    font.setPixelSize(pixels);
    while (pixels > 1 && QFontMetricsF(font).horizontalAdvance(text) > s.fit)
        font.setPixelSize(--pixels);
    return font;
}

void PaintDrawing(QPainter& painter, const Drawing& drawing, const QRectF& target) {
    painter.save();
    painter.fillRect(target, Qt::white);
    if (drawing.width > 0 && drawing.height > 0) {
        const double scale =
            std::min(target.width() / drawing.width, target.height() / drawing.height);
        painter.translate(target.left() + (target.width() - drawing.width * scale) / 2,
                          target.top() + (target.height() - drawing.height * scale) / 2);
        painter.scale(scale, scale);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (const Shape& s : drawing.shapes) PaintShape(painter, s);
    }
    painter.restore();
}

void SaveDrawingPng(const std::string& path, const Drawing& drawing) {
    const QString file = QString::fromUtf8(path.data(), static_cast<int>(path.size()));
    QImage image(static_cast<int>(std::ceil(drawing.width)),
                 static_cast<int>(std::ceil(drawing.height)), QImage::Format_RGB32);
    if (image.isNull()) throw std::runtime_error("The picture is empty: nothing to save.");
    {
        QPainter painter(&image);
        PaintDrawing(painter, drawing, QRectF(0, 0, image.width(), image.height()));
    }
    QImageWriter writer(file, "png");
    if (!writer.write(image))
        throw std::runtime_error("The picture \"" + path +
                                 "\" cannot be written: " + writer.errorString().toStdString());
}

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureView::setDrawing(const Drawing& drawing) {
    drawing_ = drawing;
    update();
}

double PictureView::scale() const {
    if (drawing_.width <= 0 || drawing_.height <= 0) return 1;
    return std::min(width() / drawing_.width, height() / drawing_.height);
}

QPointF PictureView::offset() const {
    const double k = scale();
    return {(width() - drawing_.width * k) / 2, (height() - drawing_.height * k) / 2};
}

QPointF PictureView::toWidget(double x, double y) const {
    return offset() + QPointF(x, y) * scale();
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintDrawing(painter, drawing_, QRectF(rect()));
}

void PictureView::report(const QPointF& at) {
    if (!pointer_) return;
    const QPointF p = (at - offset()) / scale();
    pointer_(p.x(), p.y());
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
    report(event->position());
}

void PictureView::mousePressEvent(QMouseEvent* event) {
    report(event->position());
}

}  // namespace contest::shell
