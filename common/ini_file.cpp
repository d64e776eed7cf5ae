#include "ini_file.h"

#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "platform.h"
#include "text.h"
#include "text_file.h"

namespace contest {

namespace {

// One line of a profile text: its text without the line end, and the line
// end itself ("\r\n", "\n" or nothing for a last line without one).
struct Line {
    std::string_view body, eol;
};

std::vector<Line> SplitKeepingEnds(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back({text.substr(start), {}});
            break;
        }
        std::size_t end = lf;
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back({text.substr(start, end - start), text.substr(end, lf + 1 - end)});
        start = lf + 1;
    }
    return lines;
}

std::string_view TrimBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

// The body with a UTF-8 byte order mark removed (only the first line can
// carry one).
std::string_view WithoutBom(std::string_view body) {
    return body.starts_with("\xEF\xBB\xBF") ? body.substr(3) : body;
}

// The section name when the line is a section header.
std::optional<std::string_view> SectionName(std::string_view body) {
    const std::string_view t = TrimBlanks(WithoutBom(body));
    if (!t.starts_with('[')) return std::nullopt;
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return TrimBlanks(t.substr(1, close - 1));
}

// Key and value of a key line; comments, blank and other lines are none.
struct KeyLine {
    std::string_view key, value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view body) {
    const std::string_view t = TrimBlanks(body);
    if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') return std::nullopt;
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyLine{TrimBlanks(t.substr(0, eq)), TrimBlanks(t.substr(eq + 1))};
}

// Where a key lies in the lines: the index of its section's header (or
// none), of the key's first line (or none), and of the section's last key
// line (the header when it has none).
struct Place {
    std::optional<std::size_t> header, keyLine;
    std::size_t lastKeyLine = 0;
};

Place Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Place place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i].body);
        if (!place.header) {
            if (name && SameText(*name, section)) place.header = place.lastKeyLine = i;
            continue;
        }
        if (name) break;  // the next section ends ours
        const auto kl = ParseKeyLine(lines[i].body);
        if (!kl) continue;
        place.lastKeyLine = i;
        if (SameText(kl->key, key)) {
            place.keyLine = i;
            break;
        }
    }
    return place;
}

std::string OneLine(std::string_view value) {
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    return v;
}

std::string Join(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& l : lines) {
        out += l.body;
        out += l.eol;
    }
    return out;
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
    const std::vector<Line> lines = SplitKeepingEnds(text);
    const Place place = Locate(lines, section, key);
    if (!place.keyLine) return std::nullopt;
    return std::string(ParseKeyLine(lines[*place.keyLine].body)->value);
}

std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
    std::vector<Line> lines = SplitKeepingEnds(text);
    const Place place = Locate(lines, section, key);
    const std::string v = OneLine(value);
    if (place.keyLine) {
        // Keep the key as the file spells it.
        const std::string newBody =
            std::string(ParseKeyLine(lines[*place.keyLine].body)->key) + "=" + v;
        lines[*place.keyLine].body = newBody;
        return Join(lines);
    }
    const std::string newLine = std::string(key) + "=" + v + "\r\n";
    if (place.header) {
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            out += lines[i].body;
            out += lines[i].eol;
            if (i == place.lastKeyLine) {
                if (lines[i].eol.empty()) out += "\r\n";
                out += newLine;
            }
        }
        return out;
    }
    std::string out(text);
    if (!lines.empty() && lines.back().eol.empty()) out += "\r\n";
    out += "[" + std::string(section) + "]\r\n" + newLine;
    return out;
}

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 LE without its mark to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    const auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// UTF-8 to UTF-16 LE without a mark; a byte that starts no character
// becomes U+FFFD.
std::string Utf8ToUtf16Le(std::string_view text) {
    std::string out;
    const auto put = [&out](char16_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int length = b < 0x80         ? 1
                           : (b >> 5) == 6  ? 2
                           : (b >> 4) == 14 ? 3
                           : (b >> 3) == 30 ? 4
                                            : 0;
        char32_t c = 0xFFFD;
        if (length == 1) {
            c = b;
        } else if (length > 1 && i + static_cast<std::size_t>(length) <= text.size()) {
            c = b & (0x3F >> (length - 1));
            for (int k = 1; k < length; ++k)
                c = (c << 6) |
                    (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        }
        i += static_cast<std::size_t>(length > 0 ? length : 1);
        if (c >= 0x10000) {
            put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace

IniEncoding IniEncodingOf(std::string_view bytes) {
    if (bytes.starts_with(kUtf16LeBom)) return IniEncoding::Utf16Bom;
    if (bytes.starts_with(kUtf8Bom)) return IniEncoding::Utf8Bom;
    return IniEncoding::SystemText;
}

std::string IniBytesToText(std::string_view bytes) {
    switch (IniEncodingOf(bytes)) {
        case IniEncoding::Utf16Bom:
            return Utf16LeToUtf8(bytes.substr(kUtf16LeBom.size()));
        case IniEncoding::Utf8Bom:
            return std::string(bytes.substr(kUtf8Bom.size()));
        case IniEncoding::SystemText:
            break;
    }
    // Shared with programs that write the system's character set.
    return SystemTextToUtf8(bytes);
}

std::string IniTextToBytes(std::string_view utf8, IniEncoding encoding) {
    switch (encoding) {
        case IniEncoding::Utf16Bom:
            return std::string(kUtf16LeBom) + Utf8ToUtf16Le(utf8);
        case IniEncoding::Utf8Bom:
            return std::string(kUtf8Bom) + std::string(utf8);
        case IniEncoding::SystemText:
            break;
    }
    return Utf8ToSystemText(utf8);
}

std::string IniFile::ReadBytes(bool forWriting) const {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        // Rewriting a file that exists but cannot be read would lose its lines.
        std::error_code ec;
        if (forWriting && std::filesystem::exists(file_, ec))
            throw std::runtime_error("Cannot read file \"" + TextOfPath(file_) + "\".");
        return {};
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const auto v = FindIniValue(IniBytesToText(ReadBytes()), section, key);
    return v ? *v : std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const auto v = FindIniValue(IniBytesToText(ReadBytes()), section, key);
    if (!v) return defaultValue;
    std::int64_t n = 0;
    if (!TryStrToInt64(*v, n) || n < std::numeric_limits<int>::min() ||
        n > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(n);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    WriteStrings({IniEntry{std::string(section), std::string(key), std::string(value)}});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteStrings(const std::vector<IniEntry>& entries) {
    const std::string bytes = ReadBytes(true);
    IniEncoding encoding = IniEncodingOf(bytes);
    std::string text = IniBytesToText(bytes);
    for (const IniEntry& e : entries) text = SetIniValue(text, e.section, e.key, e.value);
    if (encoding == IniEncoding::SystemText) {
        const std::string missing = LettersOutsideSystemText(text);
        if (!missing.empty() && letters_ == Letters::KeepEvery) {
            encoding = IniEncoding::Utf16Bom;
        } else if (!missing.empty()) {
            throw std::runtime_error("Cannot write file \"" + TextOfPath(file_) +
                                     "\": it is read in " + SystemTextName() + ", which has no " +
                                     missing + ".");
        }
    }
    WriteFileAtomically(file_, IniTextToBytes(text, encoding));
}

}  // namespace contest
