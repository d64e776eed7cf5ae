// The shell's painting: a drawing's shapes with GDI, scaled to its control;
// the lights; the red of a warning label.
#include "form_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "form_window_parts.h"

namespace contest::win32 {

namespace {

// The label tones, the Qt shell's shades: they read on the window's grey.
COLORREF ToneColour(contest::Tone tone) {
    switch (tone) {
        case contest::Tone::Good:
            return RGB(0x1a, 0x7f, 0x1a);
        case contest::Tone::Caution:
            return RGB(0xa8, 0x64, 0x00);
        case contest::Tone::Warning:
            return RGB(0xc0, 0x00, 0x00);
        case contest::Tone::Plain:
            break;
    }
    return GetSysColor(COLOR_BTNTEXT);
}

COLORREF ColourOf(Colour c) {
    switch (c) {
        case Colour::Green:
            return RGB(0, 192, 0);
        case Colour::Red:
            return RGB(224, 0, 0);
        case Colour::Yellow:
            return RGB(240, 224, 0);
        case Colour::White:
            break;
    }
    return RGB(138, 138, 138);  // off: an unlit lamp, grey, as in the Qt shell
}

// Where a drawing lies in a client area of w by h pixels: scaled to fit
// whole, in the middle.
struct Fit {
    double scale = 1, left = 0, top = 0;
};

Fit FitOf(const Drawing& d, int w, int h) {
    Fit f;
    if (d.width <= 0 || d.height <= 0) return f;
    f.scale = std::min(w / d.width, h / d.height);
    f.left = (w - d.width * f.scale) / 2;
    f.top = (h - d.height * f.scale) / 2;
    return f;
}

COLORREF ColourOf(Rgb c) {
    return RGB(c.r, c.g, c.b);
}

}  // namespace

// Paints the drawing's shapes with GDI into the rectangle 0, 0, w, h.
void PaintDrawing(HDC dc, const Drawing& d, int w, int h) {
    const RECT all{0, 0, w, h};
    const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    if (d.width <= 0 || d.height <= 0) return;
    const Fit f = FitOf(d, w, h);
    auto X = [&f](double x) { return static_cast<int>(std::lround(f.left + x * f.scale)); };
    auto Y = [&f](double y) { return static_cast<int>(std::lround(f.top + y * f.scale)); };
    auto L = [&f](double n) { return static_cast<int>(std::lround(n * f.scale)); };
    SetBkMode(dc, TRANSPARENT);
    for (const Shape& s : d.shapes) {
        const int penWidth = std::max(1, L(s.width));
        const HPEN pen = s.width > 0 ? CreatePen(s.dotted ? PS_DOT : PS_SOLID,
                                                 s.dotted ? 1 : penWidth, ColourOf(s.pen))
                                     : static_cast<HPEN>(GetStockObject(NULL_PEN));
        const HBRUSH brush = s.filled ? CreateSolidBrush(ColourOf(s.fill))
                                      : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        const HGDIOBJ oldPen = SelectObject(dc, pen);
        const HGDIOBJ oldBrush = SelectObject(dc, brush);
        switch (s.type) {
            case Shape::Type::Line:
                MoveToEx(dc, X(s.x), Y(s.y), nullptr);
                LineTo(dc, X(s.x2), Y(s.y2));
                break;
            case Shape::Type::Circle:
                Ellipse(dc, X(s.x - s.x2), Y(s.y - s.x2), X(s.x + s.x2) + 1, Y(s.y + s.x2) + 1);
                break;
            case Shape::Type::Rect:
                Rectangle(dc, X(s.x), Y(s.y), X(s.x + s.x2) + 1, Y(s.y + s.y2) + 1);
                break;
            case Shape::Type::Text: {
                LOGFONTW lf{};
                lf.lfHeight = -std::max(1, L(s.size));
                lf.lfWeight = s.bold ? FW_BOLD : FW_NORMAL;
                lf.lfQuality = ANTIALIASED_QUALITY;
                wcscpy(lf.lfFaceName, L"Arial");
                const std::wstring text = Wide(s.text);
                HFONT font = CreateFontIndirectW(&lf);
                const HGDIOBJ oldFont = SelectObject(dc, font);
                // A text wider than its fit is drawn smaller until it fits.
                SIZE extent{};
                while (s.fit > 0 && lf.lfHeight < -1 &&
                       GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()),
                                             &extent) &&
                       extent.cx > L(s.fit)) {
                    ++lf.lfHeight;
                    SelectObject(dc, oldFont);
                    DeleteObject(font);
                    font = CreateFontIndirectW(&lf);
                    SelectObject(dc, font);
                }
                SetTextColor(dc, ColourOf(s.pen));
                const UINT align = s.align == Shape::Align::Left     ? TA_LEFT
                                   : s.align == Shape::Align::Centre ? TA_CENTER
                                                                     : TA_RIGHT;
                SetTextAlign(dc, align | TA_TOP);
                TEXTMETRICW tm{};
                GetTextMetricsW(dc, &tm);
                TextOutW(dc, X(s.x), Y(s.y) - tm.tmHeight / 2, text.c_str(),
                         static_cast<int>(text.size()));
                SelectObject(dc, oldFont);
                DeleteObject(font);
                break;
            }
        }
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        if (s.filled) DeleteObject(brush);
        if (s.width > 0) DeleteObject(pen);
    }
}

LRESULT CALLBACK FormWindow::PictureProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto* picture = reinterpret_cast<Picture*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(w, &ps);
            RECT r;
            GetClientRect(w, &r);
            // Painted off the screen first, so that a new drawing never flickers.
            const HDC memory = CreateCompatibleDC(dc);
            const HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right, r.bottom);
            const HGDIOBJ old = SelectObject(memory, bitmap);
            PaintDrawing(memory, picture ? picture->drawing() : Drawing{}, r.right, r.bottom);
            BitBlt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteObject(bitmap);
            DeleteDC(memory);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
            if (picture) {
                RECT r;
                GetClientRect(w, &r);
                const Fit f = FitOf(picture->drawing(), r.right, r.bottom);
                const double x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
                picture->pointAt((x - f.left) / f.scale, (y - f.top) / f.scale);
            }
            return 0;
        default:
            return DefWindowProcW(w, msg, wp, lp);
    }
}

LRESULT FormWindow::drawShape(const DRAWITEMSTRUCT& item) {
    // A light: a disc of its colour with a grey rim; another shape: its frame.
    const auto it = bindings_.find(item.hwndItem);
    const HDC dc = item.hDC;
    const RECT r = item.rcItem;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(85, 85, 85));
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const bool light =
        it != bindings_.end() && it->second->control->kind() == contest::Control::Kind::Light;
    const HBRUSH fill =
        light ? CreateSolidBrush(ColourOf(static_cast<Light&>(*it->second->control).colour()))
              : nullptr;
    const HGDIOBJ oldBrush =
        SelectObject(dc, fill ? static_cast<HGDIOBJ>(fill) : GetStockObject(NULL_BRUSH));
    if (light)
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
    else
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    if (fill) DeleteObject(fill);
    DeleteObject(pen);
    return TRUE;
}

LRESULT FormWindow::colourLabel(HDC dc, HWND label) {
    // A label in a tone: its colour; plain ones as the system draws them.
    const auto it = bindings_.find(label);
    if (it == bindings_.end() || it->second->control->kind() != contest::Control::Kind::Label ||
        static_cast<Label&>(*it->second->control).tone() == contest::Tone::Plain)
        return 0;
    SetTextColor(dc, ToneColour(static_cast<Label&>(*it->second->control).tone()));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace contest::win32
