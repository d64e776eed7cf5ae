#include "platform.h"

#include <chrono>
#include <thread>

namespace contest {

void SystemPlatform::SleepOneMs() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::filesystem::path PathFromText(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string TextOfPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace contest
