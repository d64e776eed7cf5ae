// A window's layout as the form file (.ui) gives it, turned into a table at
// build time (ui_to_table.py): one row per widget, parents before children.
// Works with: FormWindow, which makes one native control per row.
#pragma once

namespace contest::win32 {

struct UiWidget {
    const char* name;         // the control's name in the view model
    const char* cls;          // the form file's widget class (QLineEdit, QLabel, ...)
    int parent;               // the row of the containing widget, -1 for the window
    int x, y, width, height;  // relative to the parent
    const char* text;         // text, caption or title; nullptr when the form gives none
    const char* toolTip;      // the hint
    bool bold;
    const char* family;  // a font family, or nullptr for the window's font
    int pointSize;       // 0: the window's size
    bool readOnly, visible, enabled, checked, editable;
    bool noWrap, hScrollAlways, vScrollAlways, framed;
    int firstItem, itemCount, currentIndex;  // a list's items in the form's Items
};

struct UiForm {
    const char* name;  // the window's name
    const char* title;
    const char* toolTip;
    int width, height;  // the client area
    const UiWidget* widgets;
    int count;
    const char* const* items;
};

}  // namespace contest::win32
