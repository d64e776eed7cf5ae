#include "wide_text.h"

#include <windows.h>

#include <shellapi.h>

namespace contest::win32 {

std::vector<std::string> CommandLineParameters() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> parameters;
    for (int i = 1; argv && i < argc; ++i) parameters.push_back(Utf8(argv[i]));
    LocalFree(argv);
    return parameters;
}

}  // namespace contest::win32
