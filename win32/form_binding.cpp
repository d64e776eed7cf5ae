// The shell's bindings, one per control kind, as view_model.h states the
// contract: a change of the model goes into its native control with the
// control's reports held back; what the user does in a control goes into
// the model.
#include "form_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <stdexcept>

#include "form_window_parts.h"

namespace contest::win32 {

namespace {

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

// Adds a folder's item under parent, shown as label, with an expand button
// until the folder is read; folders keeps the path behind each item.
HTREEITEM InsertFolderItem(HWND tree, std::map<HTREEITEM, std::wstring>& folders, HTREEITEM parent,
                           const std::wstring& label, const std::wstring& path) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    ins.item.pszText = const_cast<wchar_t*>(label.c_str());
    ins.item.cChildren = 1;
    const auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    folders[item] = path;
    return item;
}

}  // namespace

contest::ScreenArea FrameOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

contest::ScreenArea WorkAreaOf(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    RECT r{};
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info))
        r = info.rcWork;
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

namespace {

// The height a label's text takes wrapped at the label's width, as the
// static control draws it; 0 without text.
int WrappedHeight(HWND label) {
    const std::wstring text = TextOf(label);
    if (text.empty()) return 0;
    RECT client;
    GetClientRect(label, &client);
    RECT r{0, 0, client.right, 0};
    const HDC dc = GetDC(label);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
    DrawTextW(dc, text.c_str(), -1, &r,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return r.bottom;
}

// A control's rectangle in its parent's client area.
RECT RectInParent(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

void FormWindow::bindUpwardStack(const std::vector<const contest::Label*>& labels) {
    std::vector<HWND> widgets;
    for (const contest::Label* label : labels) {
        const HWND w = Control(label->name());
        if (!w) throw std::logic_error("The window has no label named " + label->name());
        widgets.push_back(w);
    }
    if (widgets.empty()) return;
    const int bottom = RectInParent(widgets.back()).bottom;
    auto layout = [widgets, bottom] {
        std::vector<int> heights;
        for (const HWND w : widgets) heights.push_back(WrappedHeight(w));
        const std::vector<int> tops = StackUpward(bottom, heights);
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            const RECT r = RectInParent(widgets[i]);
            SetWindowPos(widgets[i], nullptr, r.left, tops[i], r.right - r.left, heights[i],
                         SWP_NOZORDER | SWP_NOACTIVATE);
            InvalidateRect(widgets[i], nullptr, TRUE);
        }
    };
    for (const contest::Label* label : labels) stackLayouts_[label] = layout;
    // Wrapped from the top: a control centred upright draws one line only.
    for (const HWND w : widgets)
        SetWindowLongW(w, GWL_STYLE, GetWindowLongW(w, GWL_STYLE) & ~SS_CENTERIMAGE);
    layout();
}

void FormWindow::bindWindow(Window& window) {
    if (window.name() != layout_.name)
        throw std::logic_error("The window is not named " + window.name());
    window_ = &window;
    auto apply = [this, &window, raised = window.raises(), shown = false]() mutable {
        if (!window.title().empty()) SetText(root_, window.title());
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
                const contest::ScreenArea self = FrameOf(root_);
                const contest::ScreenPoint at = contest::PlaceBeside(
                    FrameOf(owner_), self.width, self.height, WorkAreaOf(owner_));
                SetWindowPos(root_, nullptr, at.x, at.y, 0, 0,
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
            // A box the form made read-only stays so; the model adds its own.
            const bool formReadOnly = (GetWindowLongW(w, GWL_STYLE) & ES_READONLY) != 0;
            apply = [&box, w, isList = b->isList, formReadOnly] {
                if (!isList)
                    SendMessageW(w, EM_SETREADONLY, formReadOnly || box.readOnly() ? TRUE : FALSE,
                                 0);
                if (TextOf(w) == Wide(box.text())) return;
                SetText(w, box.text());
                SendMessageW(w, EM_SETSEL, 0, 0);
            };
            break;
        }
        case Kind::Label: {
            auto& label = static_cast<Label&>(c);
            require(_wcsicmp(cls, L"Static") == 0, "a label");
            apply = [this, &label, w, tone = contest::Tone::Plain]() mutable {
                // A caption of one line stands in the middle of the label's
                // height; one of several lines (separated by "\n"), or any
                // caption of a label two lines high, from its top, wrapped:
                // a control centred upright draws one line only.
                const LONG style = GetWindowLongW(w, GWL_STYLE);
                RECT box{};
                GetClientRect(w, &box);
                const auto stack = stackLayouts_.find(&label);
                const bool lines = label.caption().find('\n') != std::string::npos ||
                                   box.bottom >= 30 || stack != stackLayouts_.end();
                const LONG wanted = lines ? style & ~SS_CENTERIMAGE : style | SS_CENTERIMAGE;
                if (wanted != style) {
                    SetWindowLongW(w, GWL_STYLE, wanted);
                    InvalidateRect(w, nullptr, TRUE);
                }
                SetText(w, label.caption());
                // The colour is the window's answer to WM_CTLCOLORSTATIC.
                if (label.tone() != tone) InvalidateRect(w, nullptr, TRUE);
                tone = label.tone();
                if (stack != stackLayouts_.end()) stack->second();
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
                if (b->refreshes != tree.refreshes()) {
                    b->refreshes = tree.refreshes();
                    SendMessageW(w, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
                    b->folders.clear();
                    b->loaded.clear();
                    wchar_t drives[512];
                    const DWORD n = GetLogicalDriveStringsW(511, drives);
                    for (const wchar_t* d = drives; n && *d; d += wcslen(d) + 1)
                        InsertFolderItem(w, b->folders, TVI_ROOT, d, d);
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
        for (const std::wstring& name : names)
            InsertFolderItem(w, b.folders, item, name, folder + name);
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

}  // namespace contest::win32
