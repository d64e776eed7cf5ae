// The Qt side of the Picture control: paints a drawing's shapes scaled to a
// widget or into a PNG file, and reports where the pointer rests or clicks,
// in the drawing's units.
// Works with: contest::Drawing (common/drawing.h) and the form binder.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <string>

#include "drawing.h"

namespace contest::shell {

// Paints the drawing into the target, scaled with its proportions kept and
// centred, white behind it.
void PaintDrawing(QPainter& painter, const Drawing& drawing, const QRectF& target);

// The font a text shape is painted in, from the painter's font: its size
// and weight, made smaller where the text would be wider than its fit.
QFont TextFont(const QFont& base, const Shape& text);

// Writes the drawing as a PNG file of its size in pixels; throws with the
// text the user sees when the file cannot be written.
void SaveDrawingPng(const std::string& path, const Drawing& drawing);

class PictureView : public QWidget {
public:
    explicit PictureView(QWidget* parent = nullptr);

    void setDrawing(const Drawing& drawing);
    const Drawing& drawing() const { return drawing_; }
    // Called with the pointer's place in the drawing's units as it moves
    // over the picture or clicks on it.
    void setPointer(std::function<void(double x, double y)> pointer) {
        pointer_ = std::move(pointer);
    }
    // The widget's point of a place on the drawing (for tests and tools).
    QPointF toWidget(double x, double y) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void report(const QPointF& at);
    double scale() const;
    QPointF offset() const;

    Drawing drawing_;
    std::function<void(double, double)> pointer_;
};

}  // namespace contest::shell
