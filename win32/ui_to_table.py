#!/usr/bin/env python3
"""Turns a Qt Designer form (.ui) into a C++ table of its widgets, so that the
Windows shell makes its controls with the same names, geometry and texts as
the Qt shell. Every widget becomes one row, in the order of the form file
(parents before their children); a widget of a class the shell does not know
still gets a row, and the shell makes a plain control for it.

usage: ui_to_table.py FORM.ui OUTPUT.h SYMBOL
"""
import sys
import xml.etree.ElementTree as ET


def cstr(text):
    if text is None:
        return "nullptr"
    out = []
    for byte in text.encode("utf-8"):
        c = chr(byte)
        if c == "\\":
            out.append("\\\\")
        elif c == '"':
            out.append('\\"')
        elif c == "\n":
            out.append("\\n")
        elif 32 <= byte < 127:
            out.append(c)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def prop(widget, name):
    for p in widget.findall("property"):
        if p.get("name") == name and len(p):
            return p[0]
    return None


def text_of(widget, name):
    p = prop(widget, name)
    if p is None:
        return None
    return p.text or ""


def bool_of(widget, name, default):
    p = prop(widget, name)
    if p is None:
        return default
    return (p.text or "").strip() == "true"


def enum_of(widget, name):
    p = prop(widget, name)
    return (p.text or "") if p is not None else ""


def number_of(widget, name, default):
    p = prop(widget, name)
    return int(p.text) if p is not None and p.text else default


def geometry(widget):
    r = prop(widget, "geometry")
    if r is None:
        return (0, 0, 0, 0)
    return tuple(int(r.find(k).text) for k in ("x", "y", "width", "height"))


def font(widget):
    f = prop(widget, "font")
    if f is None:
        return (False, None, 0)
    bold = f.find("bold") is not None and f.find("bold").text == "true"
    family = f.find("family").text if f.find("family") is not None else None
    size = int(f.find("pointsize").text) if f.find("pointsize") is not None else 0
    return (bold, family, size)


def main():
    source, output, symbol = sys.argv[1:4]
    root = ET.parse(source).getroot().find("widget")
    rows, items = [], []

    def add(widget, parent):
        index = len(rows)
        x, y, w, h = geometry(widget)
        bold, family, size = font(widget)
        text = text_of(widget, "text")
        if text is None:
            text = text_of(widget, "plainText")
        if text is None:
            text = text_of(widget, "title")
        choices = [text_of(i, "text") or "" for i in widget.findall("item")]
        first_item = len(items)
        items.extend(choices)
        frame = enum_of(widget, "frameShape")
        rows.append(
            "    {%s, %s, %d, %d, %d, %d, %d, %s, %s, %s, %s, %d, %s, %s, %s, %s, %s, %s, %s, %s,"
            " %s, %d, %d, %d}"
            % (
                cstr(widget.get("name")),
                cstr(widget.get("class")),
                parent,
                x, y, w, h,
                cstr(text),
                cstr(text_of(widget, "toolTip")),
                "true" if bold else "false",
                cstr(family),
                size,
                "true" if bool_of(widget, "readOnly", False) else "false",
                "true" if bool_of(widget, "visible", True) else "false",
                "true" if bool_of(widget, "enabled", True) else "false",
                "true" if bool_of(widget, "checked", False) else "false",
                "true" if bool_of(widget, "editable", False) else "false",
                "true" if enum_of(widget, "lineWrapMode").endswith("NoWrap") else "false",
                "true" if enum_of(widget, "horizontalScrollBarPolicy").endswith("AlwaysOn") else "false",
                "true" if enum_of(widget, "verticalScrollBarPolicy").endswith("AlwaysOn") else "false",
                "true" if frame.endswith("Box") or frame.endswith("Panel") else "false",
                first_item,
                len(choices),
                number_of(widget, "currentIndex", 0),
            )
        )
        for child in widget.findall("widget"):
            add(child, index)

    for child in root.findall("widget"):
        add(child, -1)
    _, _, width, height = geometry(root)
    item_list = ", ".join(cstr(i) for i in items) or "nullptr"
    with open(output, "w", encoding="utf-8") as out:
        out.write("// Made from %s by ui_to_table.py at build time.\n" % source.split("/")[-1])
        out.write("#pragma once\n\n#include \"ui_layout.h\"\n\nnamespace contest::win32 {\n\n")
        out.write("inline const char* const %sItems[] = {%s};\n\n" % (symbol, item_list))
        out.write("inline const UiWidget %sWidgets[] = {\n%s,\n};\n\n" % (symbol, ",\n".join(rows)))
        out.write(
            "inline const UiForm %s{%s, %s, %s, %d, %d, %sWidgets, %d, %sItems};\n\n"
            % (
                symbol,
                cstr(root.get("name")),
                cstr(text_of(root, "windowTitle")),
                cstr(text_of(root, "toolTip")),
                width,
                height,
                symbol,
                len(rows),
                symbol,
            )
        )
        out.write("}  // namespace contest::win32\n")


if __name__ == "__main__":
    main()
