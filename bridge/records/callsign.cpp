#include "callsign.h"

#include <vector>

namespace tarvex {

namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A character as a reason names it.
std::string Named(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ') return "a blank";
    if (byte < 32 || byte == 127) return "a control character";
    if (byte > 127) return "a character that is not ASCII";
    return "\"" + std::string(1, c) + "\"";
}

constexpr std::size_t kMaxParts = 3;

}  // namespace

std::string CallSignFault(std::string_view text) {
    constexpr std::string_view kIs = "is not a callsign: ";
    for (const char c : text)
        if (!IsLetter(c) && !IsDigit(c) && c != '/')
            return std::string(kIs) + "it holds " + Named(c) +
                   " (a callsign holds letters, digits and \"/\" only)";
    if (text.size() < kCallSignMinLength)
        return std::string(kIs) + "it is shorter than " + std::to_string(kCallSignMinLength) +
               " characters";
    if (text.size() > kCallSignMaxLength)
        return std::string(kIs) + "it is longer than " + std::to_string(kCallSignMaxLength) +
               " characters";

    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t slash = text.find('/', start);
        parts.push_back(
            text.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    for (const std::string_view part : parts)
        if (part.empty()) return std::string(kIs) + "it has an empty part before or after a \"/\"";
    if (parts.size() > kMaxParts)
        return std::string(kIs) + "it has more than " + std::to_string(kMaxParts - 1) + " \"/\"";

    std::string_view own = parts.front();
    for (const std::string_view part : parts)
        if (part.size() > own.size()) own = part;
    bool letter = false, digit = false;
    for (const char c : own) {
        letter = letter || IsLetter(c);
        digit = digit || IsDigit(c);
    }
    if (!letter || !digit)
        return std::string(kIs) + "its main part '" + std::string(own) +
               "' needs a letter and a digit";
    return {};
}

}  // namespace tarvex
