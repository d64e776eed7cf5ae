// The shell's controls, made from the form file's layout table: one native
// control per row, in its place, with its font and hint; panels and group
// frames for the rows that hold others.
#include "form_window.h"

#include <commctrl.h>

#include <cwchar>
#include <vector>

#include "form_window_parts.h"

namespace contest::win32 {

namespace {

constexpr int kDropDownHeight = 160;  // a combo box's list, below its field

bool IsContainer(const UiForm& layout, int row) {
    for (int i = row + 1; i < layout.count; ++i)
        if (layout.widgets[i].parent == row) return true;
    return std::string_view(layout.widgets[row].cls) == "QGroupBox";
}

}  // namespace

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

HFONT FormWindow::fontFor(const UiWidget& row) {
    const std::string key = std::to_string(dpi_) + "|" + std::string(row.family ? row.family : "") +
                            "|" + std::to_string(row.pointSize) + (row.bold ? "|b" : "");
    if (const auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    LOGFONTW lf = MessageFontAt(dpi_);
    if (row.family) {
        const std::wstring family = Wide(row.family);
        wcsncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    }
    if (row.pointSize > 0) lf.lfHeight = -MulDiv(row.pointSize, static_cast<int>(dpi_), 72);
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
    // A hint shown over the window w (none for an empty text).
    auto addTip = [this](HWND w, const char* text) {
        if (!tips_ || !text || !*text) return;
        const std::wstring tip = Wide(text);
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = root_;
        info.uId = reinterpret_cast<UINT_PTR>(w);
        info.lpszText = const_cast<wchar_t*>(tip.c_str());
        SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    };
    addTip(root_, layout_.toolTip);  // the window's own hint, where no control lies
    made_.assign(static_cast<std::size_t>(layout_.count), nullptr);
    groupFrames_.assign(static_cast<std::size_t>(layout_.count), nullptr);
    for (int i = 0; i < layout_.count; ++i) {
        const UiWidget& row = layout_.widgets[i];
        const HWND parent = row.parent < 0 ? root_ : made_[static_cast<std::size_t>(row.parent)];
        HWND w = nullptr;
        if (IsContainer(layout_, i)) {
            DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (row.visible ? WS_VISIBLE : 0);
            if (row.framed) style |= WS_BORDER;
            w = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", style, scaled(row.x),
                                scaled(row.y), scaled(row.width), scaled(row.height), parent,
                                nullptr, nullptr, this);
            if (std::string_view(row.cls) == "QGroupBox") {
                const HWND frame =
                    CreateWindowExW(0, L"BUTTON", Wide(row.text ? row.text : "").c_str(),
                                    WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, scaled(row.width),
                                    scaled(row.height), w, nullptr, nullptr, nullptr);
                SendMessageW(frame, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(row)), FALSE);
                groupFrames_[static_cast<std::size_t>(i)] = frame;
            }
        } else {
            w = makeControl(row, parent);
        }
        made_[static_cast<std::size_t>(i)] = w;
        if (!w) continue;
        controls_[row.name] = w;
        addTip(w, row.toolTip);
    }
    // A group's frame lies under its items, which clip their siblings above.
    for (const HWND frame : groupFrames_)
        if (frame)
            SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void FormWindow::applyDpi(UINT dpi) {
    if (dpi == 0 || dpi == dpi_) return;
    dpi_ = dpi;
    const std::map<std::string, HFONT> oldFonts = std::move(fonts_);
    fonts_.clear();
    for (int i = 0; i < layout_.count && i < static_cast<int>(made_.size()); ++i) {
        const UiWidget& row = layout_.widgets[i];
        const HWND w = made_[static_cast<std::size_t>(i)];
        if (!w) continue;
        // A combo box's height holds its drop-down list.
        const bool combo = std::string_view(row.cls) == "QComboBox";
        const int height = combo ? scaled(row.height + kDropDownHeight) : scaled(row.height);
        SetWindowPos(w, nullptr, scaled(row.x), scaled(row.y), scaled(row.width), height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(row)), TRUE);
        if (const HWND frame = groupFrames_[static_cast<std::size_t>(i)]) {
            SetWindowPos(frame, nullptr, 0, 0, scaled(row.width), scaled(row.height),
                         SWP_NOZORDER | SWP_NOACTIVATE);
            SendMessageW(frame, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(row)), TRUE);
        }
    }
    for (const auto& [key, font] : oldFonts) DeleteObject(font);
    InvalidateRect(root_, nullptr, TRUE);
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
        // A text of one line in the middle of the label's height (a control
        // centred upright draws one line only).
        style = (style & ~WS_TABSTOP) | SS_LEFT | SS_NOPREFIX | SS_NOTIFY |
                (text.find(L'\n') == std::wstring::npos ? SS_CENTERIMAGE : 0);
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
        height = row.height + kDropDownHeight;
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
    const HWND w =
        CreateWindowExW(ex, wc, text.c_str(), style, scaled(row.x), scaled(row.y),
                        scaled(row.width), scaled(height), parent, nullptr, nullptr, nullptr);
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

}  // namespace contest::win32
