// A window program that also runs in a console: the --headless switch, and
// standard output and error reaching the console it was started from.
#pragma once

#include <string>
#include <vector>

namespace contest::win32 {

// Removes "--headless" from the parameters; true when it was there.
bool TakeHeadlessSwitch(std::vector<std::string>& parameters);

// Standard output and error go where they were sent (a file, a pipe) or,
// when nowhere, to the console that started the program, or a new one.
void UseConsole();

}  // namespace contest::win32
