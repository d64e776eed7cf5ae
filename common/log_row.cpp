#include "log_row.h"

#include <charconv>

namespace contest {
namespace {

std::optional<int> WholeNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> DistanceOf(std::string_view heading) {
    const std::size_t slash = heading.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return WholeNumber(heading.substr(0, slash));
}

std::optional<int> BearingOf(std::string_view heading) {
    const std::size_t slash = heading.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return WholeNumber(heading.substr(slash + 1));
}

}  // namespace contest
