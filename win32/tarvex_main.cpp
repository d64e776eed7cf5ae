// The bridge program on Windows: its window (or, with --headless, none and
// a console), its sockets and its message loop.
#include <windows.h>

#include "bridge_program.h"
#include "console.h"

int main() {
    std::vector<std::string> parameters = contest::win32::CommandLineParameters();
    const bool headless = contest::win32::TakeHeadlessSwitch(parameters);
    if (headless) contest::win32::UseConsole();
    contest::SystemPlatform platform;
    contest::win32::BridgeProgram program(platform, parameters, headless);
    program.Show();
    return program.Run();
}
