// What the files of the Windows shell's window share: its own messages and
// window classes, the record of what each native control is bound to, and
// the registration of the classes.
// Works with: FormWindow and its files (form_window.cpp, form_controls.cpp,
// form_binding.cpp, form_paint.cpp, form_dialogs.cpp).
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <string>

#include "form_window.h"
#include "placement.h"

namespace contest::win32 {

inline constexpr UINT kRunPosted = WM_APP + 1;  // one piece of posted work
inline constexpr UINT kEnd = WM_APP + 2;        // wParam: the exit status
inline const wchar_t* const kRootClass = L"ContestFormWindow";
inline const wchar_t* const kPanelClass = L"ContestFormPanel";
inline const wchar_t* const kPictureClass = L"ContestPicture";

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

// Registers the window's own classes (the window, a panel, a picture) and
// the common controls, once.
void RegisterClasses(HINSTANCE instance, WNDPROC root, WNDPROC panel, WNDPROC picture);

// Paints the drawing's shapes with GDI into the rectangle 0, 0, w, h,
// scaled to fit whole, in the middle, on white.
void PaintDrawing(HDC dc, const Drawing& d, int w, int h);

// Dots per inch: of the monitor a window is on (the system's where Windows
// has no per-monitor DPI, before Windows 10 1607), and the system's.
UINT DpiOfWindow(HWND window);
UINT SystemDpi();
// The system's message font at a DPI.
LOGFONTW MessageFontAt(UINT dpi);
// The frame around a client area at a DPI, as AdjustWindowRectEx gives it.
void AdjustFrameForDpi(RECT& r, DWORD style, UINT dpi);

// A window's frame on the screen, and the work area of the screen it is
// mostly on: what PlaceBeside takes.
contest::ScreenArea FrameOf(HWND window);
contest::ScreenArea WorkAreaOf(HWND window);

}  // namespace contest::win32
