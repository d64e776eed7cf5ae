#include "form_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <stdexcept>
#include <thread>

#include "quit_signal.h"

namespace contest::win32 {

namespace {

constexpr UINT kRunPosted = WM_APP + 1;  // one piece of posted work
constexpr UINT kEnd = WM_APP + 2;        // wParam: the exit status
constexpr UINT_PTR kFirstTimer = 1;
// Error boxes beyond this many open at once go to standard error only, so a
// burst of bad datagrams cannot bury the window under boxes.
constexpr int kMaxOpenBoxes = 10;
constexpr COLORREF kWarningColour = RGB(192, 0, 0);
const wchar_t* const kRootClass = L"ContestFormWindow";
const wchar_t* const kPanelClass = L"ContestFormPanel";
const wchar_t* const kPictureClass = L"ContestPicture";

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
    return RGB(255, 255, 255);
}

std::wstring TextOf(HWND w) {
    const int n = GetWindowTextLengthW(w);
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    GetWindowTextW(w, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

void SetText(HWND w, const std::string& utf8) {
    const std::wstring text = Wide(utf8);
    if (TextOf(w) != text) SetWindowTextW(w, text.c_str());
}

bool IsContainer(const UiForm& layout, int row) {
    for (int i = row + 1; i < layout.count; ++i)
        if (layout.widgets[i].parent == row) return true;
    return std::string_view(layout.widgets[row].cls) == "QGroupBox";
}

void RegisterClasses(HINSTANCE instance, WNDPROC root, WNDPROC panel, WNDPROC picture) {
    static bool done = false;
    if (done) return;
    done = true;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = root;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.lpszClassName = kRootClass;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = panel;
    wc.hIcon = nullptr;
    wc.lpszClassName = kPanelClass;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = picture;
    wc.hbrBackground = nullptr;  // painted whole, white behind the drawing
    wc.lpszClassName = kPictureClass;
    RegisterClassExW(&wc);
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

// The folders of a path text: "C:\a\b" gives "C:\", "a", "b".
std::vector<std::wstring> PathSteps(const std::wstring& path) {
    std::vector<std::wstring> steps;
    std::wstring part;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const wchar_t c = path[i];
        if (c == L'\\' || c == L'/') {
            if (steps.empty() && !part.empty()) part += L'\\';  // the drive
            if (!part.empty()) steps.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) steps.push_back(steps.empty() ? part + L'\\' : part);
    return steps;
}

}  // namespace

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), s.data(), n,
                        nullptr, nullptr);
    return s;
}

std::vector<std::string> CommandLineParameters() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> parameters;
    for (int i = 1; argv && i < argc; ++i) parameters.push_back(Utf8(argv[i]));
    LocalFree(argv);
    return parameters;
}

// What one native control is bound to, and how it reports back.
struct FormWindow::Binding {
    contest::Control* control = nullptr;
    HWND hwnd = nullptr;
    int item = -1;                              // a radio item's index in its group
    bool isList = false;                        // an editable list bound as a box
    std::map<HTREEITEM, std::wstring> folders;  // a folder tree's items
    std::map<HTREEITEM, bool> loaded;
    int refreshes = -1;
};

FormWindow::FormWindow(BaseForm& form, const UiForm& layout, std::string title, bool headless)
    : form_(form), main_(&form), layout_(layout), title_(std::move(title)), headless_(headless) {
    bindModel();
    form.Terminate = [this](const std::string& caption, const std::string& text, int status) {
        if (caption.empty() && text.empty()) {
            PostMessageW(root_, kEnd, static_cast<WPARAM>(status), 0);
        } else if (headless_) {
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
            std::fflush(stderr);
            PostMessageW(root_, kEnd, static_cast<WPARAM>(status), 0);
        } else {
            const HWND root = root_;
            std::thread([root, caption, text, status] {
                MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(),
                            MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
                PostMessageW(root, kEnd, static_cast<WPARAM>(status), 0);
            }).detach();
        }
    };
}

FormWindow::FormWindow(FormModel& form, const UiForm& layout, std::string title, bool headless,
                       HWND owner)
    : form_(form), owner_(owner), layout_(layout), title_(std::move(title)), headless_(headless) {
    bindModel();
}

void FormWindow::bindModel() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterClasses(instance, RootProc, PanelProc, PictureProc);
    RECT r{0, 0, layout_.width, layout_.height};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    AdjustWindowRectEx(&r, style, FALSE, 0);
    root_ = CreateWindowExW(0, kRootClass, Wide(layout_.title ? layout_.title : "").c_str(), style,
                            CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top,
                            headless_ ? HWND_MESSAGE : owner_, nullptr, instance, this);
    if (!root_) throw std::runtime_error("Cannot create the window");
    if (!headless_) makeControls();

    form_.setErrorSink([this](const std::string& text) { showBox(text, MB_ICONERROR); });
    form_.setInfoSink([this](const std::string& text) {
        if (headless_) {
            std::fprintf(stdout, "%s\n", text.c_str());
            std::fflush(stdout);
        } else {
            showBox(text, MB_ICONINFORMATION);
        }
    });
    form_.setQuestionSink([this](const std::string& text, std::function<void()> onYes) {
        ask(text, std::move(onYes));
    });
    UINT_PTR nextTimer = kFirstTimer;
    for (const auto& [name, control] : form_.controls()) {
        switch (control->kind()) {
            case contest::Control::Kind::Window:
                bindWindow(static_cast<Window&>(*control));
                break;
            case contest::Control::Kind::Timer:
                bindTimer(static_cast<Timer&>(*control), nextTimer++);
                break;
            case contest::Control::Kind::FileDialog:
                if (!headless_) bindFileDialog(static_cast<FileDialog&>(*control));
                break;
            default:
                if (!headless_) bind(*control);
        }
    }
}

FormWindow::~FormWindow() {
    for (auto& [name, control] : form_.controls()) control->setObserver({});
    if (root_ && IsWindow(root_)) DestroyWindow(root_);
    for (auto& [key, font] : fonts_) DeleteObject(font);
}

HWND FormWindow::Control(std::string_view name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

HFONT FormWindow::fontFor(const UiWidget& row) {
    const std::string key = std::string(row.family ? row.family : "") + "|" +
                            std::to_string(row.pointSize) + (row.bold ? "|b" : "");
    if (const auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW lf = metrics.lfMessageFont;
    if (row.family) {
        const std::wstring family = Wide(row.family);
        wcsncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    }
    if (row.pointSize > 0) {
        const HDC dc = GetDC(nullptr);
        lf.lfHeight = -MulDiv(row.pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
        ReleaseDC(nullptr, dc);
    }
    if (row.bold) lf.lfWeight = FW_BOLD;
    const HFONT font = CreateFontIndirectW(&lf);
    fonts_[key] = font;
    return font;
}

void FormWindow::makeControls() {
    tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, root_, nullptr, nullptr, nullptr);
    if (tips_) SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 400);
    // The window's own hint, where no control lies.
    const std::wstring windowTip = Wide(layout_.toolTip ? layout_.toolTip : "");
    if (tips_ && !windowTip.empty()) {
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = root_;
        info.uId = reinterpret_cast<UINT_PTR>(root_);
        info.lpszText = const_cast<wchar_t*>(windowTip.c_str());
        SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
    std::vector<HWND> made(static_cast<std::size_t>(layout_.count), nullptr);
    std::vector<HWND> groupFrames;
    for (int i = 0; i < layout_.count; ++i) {
        const UiWidget& row = layout_.widgets[i];
        const HWND parent = row.parent < 0 ? root_ : made[static_cast<std::size_t>(row.parent)];
        HWND w = nullptr;
        if (IsContainer(layout_, i)) {
            DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (row.visible ? WS_VISIBLE : 0);
            if (row.framed) style |= WS_BORDER;
            w = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", style, row.x, row.y,
                                row.width, row.height, parent, nullptr, nullptr, this);
            if (std::string_view(row.cls) == "QGroupBox") {
                const HWND frame =
                    CreateWindowExW(0, L"BUTTON", Wide(row.text ? row.text : "").c_str(),
                                    WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, row.width,
                                    row.height, w, nullptr, nullptr, nullptr);
                SendMessageW(frame, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(row)), FALSE);
                groupFrames.push_back(frame);
            }
        } else {
            w = makeControl(row, parent);
        }
        made[static_cast<std::size_t>(i)] = w;
        if (!w) continue;
        controls_[row.name] = w;
        if (row.toolTip && *row.toolTip && tips_) {
            const std::wstring tip = Wide(row.toolTip);
            TTTOOLINFOW info{};
            info.cbSize = sizeof info;
            info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            info.hwnd = root_;
            info.uId = reinterpret_cast<UINT_PTR>(w);
            info.lpszText = const_cast<wchar_t*>(tip.c_str());
            SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        }
    }
    // A group's frame lies under its items, which clip their siblings above.
    for (const HWND frame : groupFrames)
        SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

HWND FormWindow::makeControl(const UiWidget& row, HWND parent) {
    const std::string_view cls = row.cls;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | (row.visible ? WS_VISIBLE : 0) |
                  (row.enabled ? 0 : WS_DISABLED);
    DWORD ex = 0;
    const wchar_t* wc = L"STATIC";
    int height = row.height;
    std::wstring text = Wide(row.text ? row.text : "");
    if (cls == "QLabel") {
        style = (style & ~WS_TABSTOP) | SS_LEFT | SS_NOPREFIX | SS_NOTIFY | SS_CENTERIMAGE;
    } else if (cls == "QLineEdit") {
        wc = L"EDIT";
        ex = WS_EX_CLIENTEDGE;
        style |= ES_AUTOHSCROLL | (row.readOnly ? ES_READONLY : 0);
    } else if (cls == "QPlainTextEdit" || cls == "QTextEdit") {
        wc = L"EDIT";
        ex = WS_EX_CLIENTEDGE;
        style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | (row.readOnly ? ES_READONLY : 0);
        if (row.noWrap || row.hScrollAlways) style |= ES_AUTOHSCROLL | WS_HSCROLL;
    } else if (cls == "QPushButton") {
        wc = L"BUTTON";
        style |= BS_PUSHBUTTON;
    } else if (cls == "QCheckBox") {
        wc = L"BUTTON";
        style |= BS_AUTOCHECKBOX;
    } else if (cls == "QRadioButton") {
        wc = L"BUTTON";
        style |= BS_RADIOBUTTON;
    } else if (cls == "QComboBox") {
        wc = L"COMBOBOX";
        style |= WS_VSCROLL | (row.editable ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST);
        height = row.height + 160;  // the drop-down list
        text.clear();
    } else if (cls == "QTableWidget" || cls == "QTableView") {
        wc = WC_LISTVIEWW;
        ex = WS_EX_CLIENTEDGE;
        style |= LVS_REPORT | LVS_NOSORTHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
        text.clear();
    } else if (cls == "PictureView" || cls.ends_with("::PictureView")) {
        wc = kPictureClass;
        style &= ~WS_TABSTOP;
        text.clear();
    } else if (cls == "QTreeView") {
        wc = WC_TREEVIEWW;
        ex = WS_EX_CLIENTEDGE;
        style |= TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
        text.clear();
    } else {
        // An indicator shape (drawn as a round light when bound as one), a
        // table without a role, or anything else: a plain framed area.
        style = (style & ~WS_TABSTOP) | SS_NOTIFY;
        style |= cls == "QFrame" ? SS_OWNERDRAW : WS_BORDER;
        text.clear();
    }
    const HWND w = CreateWindowExW(ex, wc, text.c_str(), style, row.x, row.y, row.width, height,
                                   parent, nullptr, nullptr, nullptr);
    if (!w) return nullptr;
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(row)), FALSE);
    if (cls == "QComboBox") {
        for (int i = 0; i < row.itemCount; ++i)
            SendMessageW(w, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(Wide(layout_.items[row.firstItem + i]).c_str()));
        if (row.itemCount > 0) SendMessageW(w, CB_SETCURSEL, row.currentIndex, 0);
    }
    if (cls == "QLineEdit" || cls == "QPlainTextEdit" || cls == "QTextEdit")
        SetWindowSubclass(w, EditHook, 1, reinterpret_cast<DWORD_PTR>(this));
    if (cls == "QComboBox" && row.editable) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        if (GetComboBoxInfo(w, &info) && info.hwndItem)
            SetWindowSubclass(info.hwndItem, EditHook, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    if (cls == "QCheckBox" && row.checked) SendMessageW(w, BM_SETCHECK, BST_CHECKED, 0);
    return w;
}

void FormWindow::bindWindow(Window& window) {
    if (window.name() != layout_.name)
        throw std::logic_error("The window is not named " + window.name());
    window_ = &window;
    auto apply = [this, &window, raised = window.raises(), shown = false]() mutable {
        if (headless_) return;
        const Window::Place& p = window.place();
        if (p.left >= 0 && p.top >= 0) {
            RECT r;
            GetWindowRect(root_, &r);
            if (r.left != p.left || r.top != p.top)
                SetWindowPos(root_, nullptr, p.left, p.top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (window.role() != Window::Role::Opened) return;
        if (!window.visible()) {
            if (IsWindowVisible(root_)) ShowWindow(root_, SW_HIDE);
        } else if (!IsWindowVisible(root_) || window.raises() != raised) {
            if (!shown && p.left < 0 && owner_) {
                // First shown beside the window it belongs to, on the screen.
                RECT main, self;
                GetWindowRect(owner_, &main);
                GetWindowRect(root_, &self);
                RECT screen;
                SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
                const int width = self.right - self.left, height = self.bottom - self.top;
                int x = main.right + 8;
                if (x + width > screen.right) x = std::max(screen.left, main.left - 8 - width);
                if (x + width > screen.right) x = std::max(screen.left, screen.right - width);
                const int y = std::clamp(static_cast<int>(main.top), static_cast<int>(screen.top),
                                         std::max(static_cast<int>(screen.top),
                                                  static_cast<int>(screen.bottom) - height));
                SetWindowPos(root_, nullptr, x, y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            shown = true;
            ShowWindow(root_, SW_SHOWNORMAL);
            SetForegroundWindow(root_);
        }
        raised = window.raises();
    };
    window.setObserver(apply);
    apply();
}

void FormWindow::bindTimer(Timer& timer, UINT_PTR id) {
    timers_[id] = &timer;
    auto apply = [this, &timer, id] {
        if (timer.enabled())
            SetTimer(root_, id, static_cast<UINT>(timer.interval()), nullptr);
        else
            KillTimer(root_, id);
    };
    timer.setObserver(apply);
    apply();
}

// The model's filter, "Name (*.a *.b);;Other (*)", as the open dialog takes
// it: name and patterns ("*.a;*.b") each ended by a NUL, the list by a second.
std::wstring DialogFilter(const std::string& filter) {
    std::wstring list;
    std::size_t start = 0;
    while (start < filter.size()) {
        std::size_t end = filter.find(";;", start);
        if (end == std::string::npos) end = filter.size();
        const std::string entry = filter.substr(start, end - start);
        std::string patterns = "*";
        const std::size_t open = entry.rfind('('), close = entry.rfind(')');
        if (open != std::string::npos && close != std::string::npos && close > open) {
            patterns = entry.substr(open + 1, close - open - 1);
            std::replace(patterns.begin(), patterns.end(), ' ', ';');
        }
        list += Wide(entry) + L'\0' + Wide(patterns) + L'\0';
        start = end + 2;
    }
    return list + L'\0';
}

void FormWindow::bindFileDialog(FileDialog& dialog) {
    dialog.setObserver([this, &dialog, shown = dialog.requests()]() mutable {
        if (dialog.requests() == shown) return;
        shown = dialog.requests();
        // A dialog of its own thread, as the message boxes: the window's
        // thread goes on with datagrams and timers; the choice comes back
        // as posted work.
        std::thread([this, &dialog, title = Wide(dialog.title()), start = Wide(dialog.start()),
                     filter = DialogFilter(dialog.filter())] {
            std::vector<wchar_t> file(32768, L'\0');
            const std::filesystem::path startPath(start);
            const std::wstring name = startPath.filename().wstring();
            const std::wstring folder = startPath.parent_path().wstring();
            wcsncpy(file.data(), name.c_str(), file.size() - 1);
            OPENFILENAMEW ofn{};
            ofn.lStructSize = sizeof ofn;
            ofn.lpstrFilter = filter.c_str();
            ofn.lpstrFile = file.data();
            ofn.nMaxFile = static_cast<DWORD>(file.size());
            ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
            ofn.lpstrTitle = title.c_str();
            ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
            if (GetOpenFileNameW(&ofn)) {
                const std::string chosen = Utf8(file.data());
                Post([&dialog, chosen] { dialog.choose(chosen); });
            }
        }).detach();
    });
}

void FormWindow::bind(contest::Control& c) {
    using Kind = contest::Control::Kind;
    const HWND w = Control(c.name());
    if (!w) throw std::logic_error("The window has no control named " + c.name());
    wchar_t cls[64] = L"";
    GetClassNameW(w, cls, 64);
    auto binding = std::make_unique<Binding>();
    binding->control = &c;
    binding->hwnd = w;
    Binding* b = binding.get();
    std::function<void()> apply;
    auto require = [&](bool ok, const char* what) {
        if (!ok) throw std::logic_error(c.name() + " is not " + what);
    };
    switch (c.kind()) {
        case Kind::Box: {
            auto& box = static_cast<Box&>(c);
            b->isList = _wcsicmp(cls, L"ComboBox") == 0;
            require(b->isList || _wcsicmp(cls, L"Edit") == 0, "a line edit");
            apply = [&box, w] {
                if (TextOf(w) == Wide(box.text())) return;
                SetText(w, box.text());
                SendMessageW(w, EM_SETSEL, 0, 0);
            };
            break;
        }
        case Kind::Label: {
            auto& label = static_cast<Label&>(c);
            require(_wcsicmp(cls, L"Static") == 0, "a label");
            apply = [&label, w, warned = false]() mutable {
                SetText(w, label.caption());
                // The colour is the window's answer to WM_CTLCOLORSTATIC.
                if (label.warning() != warned) InvalidateRect(w, nullptr, TRUE);
                warned = label.warning();
            };
            break;
        }
        case Kind::Light:
            require(_wcsicmp(cls, L"Static") == 0, "a light");
            apply = [w] { InvalidateRect(w, nullptr, TRUE); };
            break;
        case Kind::Memo: {
            auto& memo = static_cast<Memo&>(c);
            require(_wcsicmp(cls, L"Edit") == 0, "a text box");
            apply = [&memo, w, scrolled = memo.scrolls()]() mutable {
                std::string text;
                for (std::size_t i = 0; i < memo.lines().size(); ++i)
                    text += (i ? "\r\n" : "") + memo.lines()[i];
                if (TextOf(w) != Wide(text)) {
                    SetText(w, text);
                    SendMessageW(w, EM_SETSEL, 0, 0);  // new lines read from their start
                    SendMessageW(w, EM_SCROLLCARET, 0, 0);
                }
                if (memo.scrolls() != scrolled) {
                    scrolled = memo.scrolls();
                    const LRESULT lines = SendMessageW(w, EM_GETLINECOUNT, 0, 0);
                    const LRESULT start = SendMessageW(w, EM_LINEINDEX, lines - 1, 0);
                    SendMessageW(w, EM_SETSEL, start, start);
                    SendMessageW(w, EM_SCROLLCARET, 0, 0);
                }
            };
            break;
        }
        case Kind::CheckBox: {
            auto& box = static_cast<CheckBox&>(c);
            require(_wcsicmp(cls, L"Button") == 0, "a check box");
            apply = [&box, w] {
                SendMessageW(w, BM_SETCHECK, box.checked() ? BST_CHECKED : BST_UNCHECKED, 0);
            };
            break;
        }
        case Kind::RadioGroup: {
            auto& group = static_cast<RadioGroup&>(c);
            std::vector<HWND> items;
            for (std::size_t i = 0; i < group.items().size(); ++i) {
                const HWND item = Control(c.name() + "Item" + std::to_string(i));
                if (!item) throw std::logic_error(c.name() + " lacks item " + std::to_string(i));
                items.push_back(item);
                auto itemBinding = std::make_unique<Binding>();
                itemBinding->control = &c;
                itemBinding->hwnd = item;
                itemBinding->item = static_cast<int>(i);
                bindings_[item] = std::move(itemBinding);
            }
            apply = [&group, items] {
                for (std::size_t i = 0; i < items.size(); ++i)
                    SendMessageW(
                        items[i], BM_SETCHECK,
                        static_cast<int>(i) == group.itemIndex() ? BST_CHECKED : BST_UNCHECKED, 0);
            };
            break;
        }
        case Kind::Button: {
            auto& button = static_cast<Button&>(c);
            require(_wcsicmp(cls, L"Button") == 0, "a button");
            apply = [&button, w] {
                if (button.caption()) SetText(w, *button.caption());
            };
            break;
        }
        case Kind::FolderTree: {
            auto& tree = static_cast<FolderTree&>(c);
            require(_wcsicmp(cls, WC_TREEVIEWW) == 0, "a tree view");
            apply = [&tree, b, w] {
                auto insert = [b, w](HTREEITEM parent, const std::wstring& label,
                                     const std::wstring& path) {
                    TVINSERTSTRUCTW ins{};
                    ins.hParent = parent;
                    ins.hInsertAfter = TVI_LAST;
                    ins.item.mask = TVIF_TEXT | TVIF_CHILDREN;
                    ins.item.pszText = const_cast<wchar_t*>(label.c_str());
                    ins.item.cChildren = 1;
                    const auto item = reinterpret_cast<HTREEITEM>(
                        SendMessageW(w, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
                    b->folders[item] = path;
                    return item;
                };
                if (b->refreshes != tree.refreshes()) {
                    b->refreshes = tree.refreshes();
                    SendMessageW(w, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
                    b->folders.clear();
                    b->loaded.clear();
                    wchar_t drives[512];
                    const DWORD n = GetLogicalDriveStringsW(511, drives);
                    for (const wchar_t* d = drives; n && *d; d += wcslen(d) + 1)
                        insert(TVI_ROOT, d, d);
                }
                // Opens the way to the model's folder, reading each level.
                HTREEITEM level = TVI_ROOT, found = nullptr;
                for (const std::wstring& step : PathSteps(Wide(tree.folder()))) {
                    found = nullptr;
                    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(
                             w, TVM_GETNEXTITEM, level == TVI_ROOT ? TVGN_ROOT : TVGN_CHILD,
                             reinterpret_cast<LPARAM>(level == TVI_ROOT ? nullptr : level)));
                         item;
                         item = reinterpret_cast<HTREEITEM>(SendMessageW(
                             w, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
                        std::wstring name = b->folders[item];
                        if (level != TVI_ROOT) name = name.substr(name.find_last_of(L'\\') + 1);
                        if (_wcsicmp(name.c_str(), step.c_str()) == 0) {
                            found = item;
                            break;
                        }
                    }
                    if (!found) break;
                    SendMessageW(w, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(found));
                    level = found;
                }
                if (found) {
                    SendMessageW(w, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(found));
                    SendMessageW(w, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(found));
                }
            };
            break;
        }
        case Kind::Grid: {
            auto& grid = static_cast<Grid&>(c);
            require(_wcsicmp(cls, WC_LISTVIEWW) == 0, "a table");
            SendMessageW(w, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                         LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
            RECT area;
            GetClientRect(w, &area);
            const int n = static_cast<int>(grid.columns().size());
            for (int col = 0; col < n; ++col) {
                const std::wstring heading = Wide(grid.columns()[static_cast<std::size_t>(col)]);
                LVCOLUMNW column{};
                column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
                // Figures line up on the right, the first column's names on the left.
                column.fmt = col == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
                column.cx = n ? (area.right - GetSystemMetrics(SM_CXVSCROLL)) / n : 80;
                column.pszText = const_cast<wchar_t*>(heading.c_str());
                SendMessageW(w, LVM_INSERTCOLUMNW, col, reinterpret_cast<LPARAM>(&column));
            }
            apply = [&grid, w, n] {
                SendMessageW(w, WM_SETREDRAW, FALSE, 0);
                SendMessageW(w, LVM_DELETEALLITEMS, 0, 0);
                const auto& rows = grid.rows();
                for (std::size_t r = 0; r < rows.size(); ++r) {
                    for (int col = 0; col < n; ++col) {
                        const std::wstring text = col < static_cast<int>(rows[r].size())
                                                      ? Wide(rows[r][static_cast<std::size_t>(col)])
                                                      : std::wstring();
                        LVITEMW item{};
                        item.mask = LVIF_TEXT;
                        item.iItem = static_cast<int>(r);
                        item.iSubItem = col;
                        item.pszText = const_cast<wchar_t*>(text.c_str());
                        SendMessageW(w, col == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, r,
                                     reinterpret_cast<LPARAM>(&item));
                    }
                }
                SendMessageW(w, WM_SETREDRAW, TRUE, 0);
                InvalidateRect(w, nullptr, TRUE);
            };
            break;
        }
        case Kind::Picture: {
            auto& picture = static_cast<Picture&>(c);
            require(_wcsicmp(cls, kPictureClass) == 0, "a picture");
            SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&picture));
            apply = [w, shown = std::make_shared<Drawing>(), &picture] {
                if (*shown == picture.drawing()) return;
                *shown = picture.drawing();
                InvalidateRect(w, nullptr, FALSE);
            };
            break;
        }
        case Kind::Plain:
            break;
        case Kind::Window:
        case Kind::Timer:
        case Kind::FileDialog:
            throw std::logic_error(c.name() + " has no control of its own");
    }
    const bool container = [&] {
        wchar_t k[64] = L"";
        GetClassNameW(w, k, 64);
        return wcscmp(k, kPanelClass) == 0;
    }();
    auto sync = [this, &c, w, apply, container] {
        ++updating_;
        if (apply) apply();
        const bool wasVisible = IsWindowVisible(w) != FALSE;
        ShowWindow(w, c.visible() ? SW_SHOWNA : SW_HIDE);
        // A panel shown over others comes to the top: new windows stack
        // under earlier ones.
        if (container && c.visible() && !wasVisible)
            SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        EnableWindow(w, c.enabled());
        --updating_;
    };
    c.setObserver(sync);
    bindings_[w] = std::move(binding);
    sync();
}

Window::Place FormWindow::place() const {
    RECT frame, client;
    GetWindowRect(root_, &frame);
    GetClientRect(root_, &client);
    return {frame.left, frame.top, client.right, client.bottom};
}

void FormWindow::onCommand(HWND from, WORD code) {
    if (updating_) return;
    const auto it = bindings_.find(from);
    if (it == bindings_.end()) return;
    Binding& b = *it->second;
    using Kind = contest::Control::Kind;
    switch (b.control->kind()) {
        case Kind::Box: {
            auto& box = static_cast<Box&>(*b.control);
            if (b.isList && code == CBN_SELCHANGE) {
                const LRESULT i = SendMessageW(from, CB_GETCURSEL, 0, 0);
                if (i == CB_ERR) return;
                std::wstring item(
                    static_cast<std::size_t>(SendMessageW(from, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
                SendMessageW(from, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
                item.resize(wcslen(item.c_str()));
                box.set(Utf8(item));
            } else if ((code == EN_CHANGE || code == CBN_EDITCHANGE) && !box.commitOnFinish()) {
                box.set(Utf8(TextOf(from)));
            } else if ((code == EN_KILLFOCUS || code == CBN_KILLFOCUS) && box.commitOnFinish()) {
                box.set(Utf8(TextOf(from)));
            }
            break;
        }
        case Kind::Memo: {
            auto& memo = static_cast<Memo&>(*b.control);
            if (code == EN_CHANGE && memo.input() == Memo::Input::OneParagraph)
                memo.typed(Utf8(TextOf(from)));
            break;
        }
        case Kind::CheckBox:
            if (code == BN_CLICKED)
                static_cast<CheckBox&>(*b.control)
                    .setChecked(SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED);
            break;
        case Kind::RadioGroup:
            if (code == BN_CLICKED) static_cast<RadioGroup&>(*b.control).select(b.item);
            break;
        case Kind::Button:
            if (code == BN_CLICKED) static_cast<Button&>(*b.control).click();
            break;
        default:
            break;
    }
}

LRESULT FormWindow::onNotify(NMHDR* header) {
    const auto it = bindings_.find(header->hwndFrom);
    if (it != bindings_.end() && it->second->control->kind() == contest::Control::Kind::Grid &&
        header->code == NM_CUSTOMDRAW) {
        // A table's total rows in bold.
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
        const auto& grid = static_cast<Grid&>(*it->second->control);
        const auto row = static_cast<int>(draw->nmcd.dwItemSpec);
        if (row < static_cast<int>(grid.rows().size()) - grid.totalRows()) return CDRF_DODEFAULT;
        UiWidget bold{};
        bold.bold = true;
        SelectObject(draw->nmcd.hdc, fontFor(bold));
        return CDRF_NEWFONT;
    }
    if (it == bindings_.end() || it->second->control->kind() != contest::Control::Kind::FolderTree)
        return 0;
    Binding& b = *it->second;
    const HWND w = header->hwndFrom;
    if (header->code == TVN_ITEMEXPANDINGW) {
        const auto* nm = reinterpret_cast<NMTREEVIEWW*>(header);
        const HTREEITEM item = nm->itemNew.hItem;
        if (nm->action != TVE_EXPAND || b.loaded[item]) return 0;
        b.loaded[item] = true;
        std::wstring folder = b.folders[item];
        if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        const HANDLE find = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchLimitToDirectories, nullptr, 0);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." &&
                    name != L"..")
                    names.push_back(name);
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& c) {
            return _wcsicmp(a.c_str(), c.c_str()) < 0;
        });
        for (const std::wstring& name : names) {
            TVINSERTSTRUCTW ins{};
            ins.hParent = item;
            ins.hInsertAfter = TVI_LAST;
            ins.item.mask = TVIF_TEXT | TVIF_CHILDREN;
            ins.item.pszText = const_cast<wchar_t*>(name.c_str());
            ins.item.cChildren = 1;
            const auto child = reinterpret_cast<HTREEITEM>(
                SendMessageW(w, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
            b.folders[child] = folder + name;
        }
        if (names.empty()) {
            TVITEMW none{};
            none.mask = TVIF_CHILDREN;
            none.hItem = item;
            none.cChildren = 0;
            SendMessageW(w, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&none));
        }
    } else if (header->code == TVN_SELCHANGEDW && !updating_) {
        const auto* nm = reinterpret_cast<NMTREEVIEWW*>(header);
        static_cast<FolderTree&>(*b.control).select(Utf8(b.folders[nm->itemNew.hItem]));
    }
    return 0;
}

LRESULT CALLBACK FormWindow::EditHook(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                      DWORD_PTR data) {
    auto* self = reinterpret_cast<FormWindow*>(data);
    if (msg == WM_GETDLGCODE && lp) {
        // Enter belongs to the box, not to the window's default button.
        const auto* key = reinterpret_cast<const MSG*>(lp);
        if ((key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_RETURN)
            return DefSubclassProc(w, msg, wp, lp) | DLGC_WANTALLKEYS;
    }
    if ((msg == WM_CHAR || msg == WM_KEYDOWN) && wp == VK_RETURN) {
        // Enter commits a box, and never starts a new line of a memo of one
        // paragraph; a list's edit commits its list.
        HWND target = w;
        if (!self->bindings_.count(w)) target = GetParent(w);
        const auto it = self->bindings_.find(target);
        if (it != self->bindings_.end()) {
            contest::Control& c = *it->second->control;
            if (c.kind() == contest::Control::Kind::Box) {
                if (msg == WM_KEYDOWN) static_cast<Box&>(c).set(Utf8(TextOf(target)));
                return 0;
            }
            if (c.kind() == contest::Control::Kind::Memo &&
                static_cast<Memo&>(c).input() == Memo::Input::OneParagraph)
                return 0;
        }
    }
    if (msg == WM_KILLFOCUS && !self->bindings_.count(w)) {
        // A list's edit losing the focus commits its list.
        const auto it = self->bindings_.find(GetParent(w));
        if (it != self->bindings_.end() &&
            it->second->control->kind() == contest::Control::Kind::Box) {
            auto& box = static_cast<Box&>(*it->second->control);
            if (box.commitOnFinish()) box.set(Utf8(TextOf(GetParent(w))));
        }
    }
    return DefSubclassProc(w, msg, wp, lp);
}

LRESULT CALLBACK FormWindow::PanelProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
        case WM_DRAWITEM: {
            // A panel's controls report to the window, as if placed on it.
            HWND root = GetAncestor(w, GA_ROOT);
            if (!root) root = GetParent(w);
            return SendMessageW(root, msg, wp, lp);
        }
        default:
            return DefWindowProcW(w, msg, wp, lp);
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

LRESULT CALLBACK FormWindow::RootProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->root_ = w;
    }
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (!self) return DefWindowProcW(w, msg, wp, lp);
    return self->handle(msg, wp, lp);
}

LRESULT FormWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
            if (lp) onCommand(reinterpret_cast<HWND>(lp), HIWORD(wp));
            return 0;
        case WM_NOTIFY:
            return onNotify(reinterpret_cast<NMHDR*>(lp));
        case WM_DRAWITEM: {
            // A light: a disc of its colour with a grey rim; another shape:
            // its frame.
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            const auto it = bindings_.find(item->hwndItem);
            const HDC dc = item->hDC;
            const RECT r = item->rcItem;
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            const HPEN pen = CreatePen(PS_SOLID, 1, RGB(85, 85, 85));
            const HGDIOBJ oldPen = SelectObject(dc, pen);
            const bool light = it != bindings_.end() &&
                               it->second->control->kind() == contest::Control::Kind::Light;
            const HBRUSH fill =
                light
                    ? CreateSolidBrush(ColourOf(static_cast<Light&>(*it->second->control).colour()))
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
        case WM_TIMER: {
            const auto it = timers_.find(wp);
            if (it != timers_.end()) it->second->fire();
            return 0;
        }
        case WM_CTLCOLORSTATIC: {
            // A label in its warning state: red text.
            const auto it = bindings_.find(reinterpret_cast<HWND>(lp));
            if (it == bindings_.end() ||
                it->second->control->kind() != contest::Control::Kind::Label ||
                !static_cast<Label&>(*it->second->control).warning())
                break;
            const HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, kWarningColour);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_MOVE:
            if (!headless_ && window_) window_->moved(place());
            return 0;
        case WM_SIZE:
            if (!headless_ && window_ && wp != SIZE_MINIMIZED) window_->resized(place());
            return 0;
        case WM_CLOSE:
            if (window_) window_->closing();
            if (main_) {
                end(exitStatus_);
            } else if (window_ && window_->visible()) {
                window_->close();  // an opened window only hides
            } else {
                ShowWindow(root_, SW_HIDE);
            }
            return 0;
        case kRunPosted:
            runOnePosted();
            return 0;
        case kEnd:
            end(static_cast<int>(wp));
            return 0;
        case WM_DESTROY:
            if (main_) PostQuitMessage(exitStatus_);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(root_, msg, wp, lp);
}

void FormWindow::end(int status) {
    if (ended_) return;
    ended_ = true;
    exitStatus_ = status;
    for (const auto& [id, timer] : timers_) KillTimer(root_, id);
    DestroyWindow(root_);
}

void FormWindow::Post(std::function<void()> work) {
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(postedMutex_);
        first = posted_.empty();
        posted_.push_back(std::move(work));
    }
    if (first) PostMessageW(root_, kRunPosted, 0, 0);
}

void FormWindow::runOnePosted() {
    std::function<void()> work;
    bool more = false;
    {
        const std::lock_guard<std::mutex> lock(postedMutex_);
        if (posted_.empty()) return;
        work = std::move(posted_.front());
        posted_.pop_front();
        more = !posted_.empty();
    }
    // The next piece waits for its own turn, after what is queued now.
    if (more) PostMessageW(root_, kRunPosted, 0, 0);
    if (!ended_) work();
}

void FormWindow::showBox(const std::string& text, UINT icon) {
    if (headless_ || openBoxes_.load() >= kMaxOpenBoxes) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        return;
    }
    // A box of its own thread: the window's thread never waits for the user.
    ++openBoxes_;
    std::thread([this, text, icon, title = title_] {
        MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(),
                    MB_OK | icon | MB_SETFOREGROUND | MB_TOPMOST);
        --openBoxes_;
    }).detach();
}

void FormWindow::ask(const std::string& text, std::function<void()> onYes) {
    if (headless_) {
        std::fprintf(stdout, "%s\n(No window to answer in: taken as No.)\n", text.c_str());
        std::fflush(stdout);
        return;
    }
    // The question waits on a thread of its own; a yes comes back to the
    // window's thread as posted work, so the model hears it between clicks
    // and timers as it hears anything else.
    ++openBoxes_;
    std::thread([this, text, title = title_, onYes = std::move(onYes)]() mutable {
        const int answer =
            MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(),
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND | MB_TOPMOST);
        if (answer == IDYES) Post(std::move(onYes));
        --openBoxes_;
    }).detach();
}

void FormWindow::Show() {
    if (!main_) return;  // an opened window shows when its model opens it
    if (!headless_) {
        ShowWindow(root_, SW_SHOWNORMAL);
        UpdateWindow(root_);
    }
    Post([this] { main_->Activate(); });
}

void FormWindow::ProcessPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) break;
        if (!IsDialogMessageW(root_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

int FormWindow::Run() {
    const QuitSignal::Handle quit = QuitSignal::Install();
    for (;;) {
        const DWORD handles = quit != QuitSignal::kNoHandle ? 1 : 0;
        HANDLE waitOn[1] = {quit};
        const DWORD r = MsgWaitForMultipleObjectsEx(handles, handles ? waitOn : nullptr, INFINITE,
                                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (handles && r == WAIT_OBJECT_0) {
            // Ctrl+C or the console's close: close as the user's close would.
            QuitSignal::Acknowledge();
            PostMessageW(root_, WM_CLOSE, 0, 0);
            continue;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
            if (headless_ || !IsDialogMessageW(root_, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
}

}  // namespace contest::win32
