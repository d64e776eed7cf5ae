#include "wide_text.h"

#include "platform.h"

namespace contest::win32 {

std::vector<std::string> CommandLineParameters() {
    return ProgramArguments(0, nullptr);
}

}  // namespace contest::win32
