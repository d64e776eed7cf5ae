// A drawing saved as a picture file on Windows: painted with the window's
// own GDI painter into a bitmap of the drawing's size, written as PNG by the
// system's imaging component.
#pragma once

#include <string>

#include "drawing.h"

namespace contest::win32 {

// Writes the drawing as a PNG file of its size in pixels at path (UTF-8);
// throws, with the text the user sees, when it cannot be written.
void SaveDrawingPng(const std::string& path, const Drawing& drawing);

}  // namespace contest::win32
