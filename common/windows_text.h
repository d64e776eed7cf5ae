// Text at the edge of the Windows calls, for the Windows builds only: UTF-8
// (or a code page) to and from the UTF-16 of the wide calls, and the
// system's text for an error code. The platform seam and the Win32 shell
// both convert here.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace contest {

std::wstring Wide(std::string_view text, UINT codePage = CP_UTF8);
// The text in a code page; usedDefault tells whether a character was missing.
std::string Narrow(std::wstring_view text, UINT codePage, bool* usedDefault = nullptr);

// The system's text for an error code (a Windows or Winsock error, or an
// HRESULT) without its line break; empty when the system has none.
std::string SystemErrorText(unsigned long code);

}  // namespace contest
