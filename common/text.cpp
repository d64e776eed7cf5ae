#include "text.h"

#include <algorithm>
#include <limits>

#include "platform.h"

namespace contest {

namespace {
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}
}  // namespace

std::string TrimLeft(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool Contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.starts_with(prefix);
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.ends_with(suffix);
}

bool TryStrToInt64(std::string_view s, std::int64_t& out) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return false;
    std::uint64_t value = 0;
    const std::uint64_t limit = negative
                                    ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                    : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
    return true;
}

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::int64_t StrToInt64(std::string_view s) {
    std::int64_t v = 0;
    if (!TryStrToInt64(s, v))
        throw ConversionError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

int StrToInt(std::string_view s) {
    const std::int64_t v = StrToInt64(s);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw ConversionError("'" + std::string(s) + "' is not a valid integer value");
    return static_cast<int>(v);
}

std::string ExtractField(std::string_view s, char sep, int n) {
    if (n <= 0 || s.empty()) return {};
    std::size_t start = 0;
    for (int field = 1; field < n; ++field) {
        const std::size_t p = s.find(sep, start);
        if (p == std::string_view::npos) return {};
        start = p + 1;
    }
    const std::size_t end = s.find(sep, start);
    return std::string(s.substr(start, end == std::string_view::npos ? s.npos : end - start));
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        std::size_t end = lf;
        if (end > start && text[end - 1] == '\r') --end;
        lines.emplace_back(text.substr(start, end - start));
        start = lf + 1;
    }
    return lines;
}

std::string SingleLine(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return line;
}

std::string PathPart(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsPathSeparator(path[i - 1])) return std::string(path.substr(0, i));
    return {};
}

std::string WithTrailingSeparator(std::string_view path) {
    std::string r(path);
    if (r.empty() || !IsPathSeparator(r.back())) r += PathSeparator();
    return r;
}

}  // namespace contest
