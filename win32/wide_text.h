// Text at the edge of the Windows calls: UTF-8 inside the programs, UTF-16
// in the wide Windows calls, and the program's command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace contest::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The system's text for an error code (a Windows or Winsock error, or an
// HRESULT), without its closing full stop; empty when it has none.
std::string SystemErrorText(unsigned long code);

// The program's command line, as UTF-8 texts, without the program itself.
std::vector<std::string> CommandLineParameters();

}  // namespace contest::win32
