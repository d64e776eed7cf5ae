#include "console.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace contest::win32 {

bool TakeHeadlessSwitch(std::vector<std::string>& parameters) {
    const auto it = std::find(parameters.begin(), parameters.end(), "--headless");
    if (it == parameters.end()) return false;
    parameters.erase(it);
    return true;
}

void UseConsole() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && !AllocConsole()) return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

}  // namespace contest::win32
