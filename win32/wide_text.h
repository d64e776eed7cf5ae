// Text at the edge of the Windows calls: UTF-8 inside the programs, UTF-16
// in the wide Windows calls (the conversions of common/windows_text.h), and
// the program's command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "windows_text.h"

namespace contest::win32 {

using contest::SystemErrorText;
using contest::Wide;
inline std::string Utf8(std::wstring_view wide) {
    return Narrow(wide, CP_UTF8);
}

// The program's command line, as UTF-8 texts, without the program itself.
std::vector<std::string> CommandLineParameters();

}  // namespace contest::win32
