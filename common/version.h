// The four numbers of the programs' version (major, minor, release, build).
#pragma once

#include <string>

namespace contest {

// "1.0.0.1" and the like; set once in the project's CMake file.
std::string GetVersionText();

}  // namespace contest
