#include "shortcuts.h"

#include <fstream>
#include <optional>
#include <string_view>

#include "text.h"

namespace contest {

namespace fs = std::filesystem;

namespace {

// A desktop entry's string value with its escapes (\s \n \t \r \\) undone.
std::string UnescapeValue(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char c = v[++i];
        const std::size_t k = std::string_view("snrt").find(c);
        out += k == std::string_view::npos ? c : " \n\r\t"[k];
    }
    return out;
}

// The program of an "Exec=" command line: its first word, which may be
// quoted (inside quotes a backslash keeps the next character). Field codes
// such as %f only ever follow the program.
std::string ExecProgram(std::string_view exec) {
    std::size_t i = 0;
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
    std::string program;
    if (i < exec.size() && exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            program += exec[i];
        }
        return program;
    }
    while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') program += exec[i++];
    return program;
}

struct DesktopEntry {
    std::optional<std::string> path, exec;
};

// The "Path" and "Exec" keys of the "[Desktop Entry]" group; none when the
// file cannot be read or has no such group.
std::optional<DesktopEntry> ReadDesktopEntry(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    DesktopEntry entry;
    bool seenGroup = false, inGroup = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        if (t[0] == '[') {
            inGroup = t == "[Desktop Entry]";
            seenGroup = seenGroup || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const std::size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = Trim(std::string_view(t).substr(0, eq));
        const std::string value = UnescapeValue(Trim(std::string_view(t).substr(eq + 1)));
        // The first occurrence counts, as for every other key we read.
        if (key == "Path" && !entry.path) entry.path = value;
        if (key == "Exec" && !entry.exec) entry.exec = value;
    }
    if (!seenGroup) return std::nullopt;
    return entry;
}

std::string DesktopEntryTarget(const fs::path& file) {
    const auto entry = ReadDesktopEntry(file);
    if (!entry) return {};
    const std::string program = entry->exec ? ExecProgram(*entry->exec) : std::string();
    std::error_code ec;
    if (entry->path && !entry->path->empty()) {
        if (!fs::is_directory(PathFromText(*entry->path), ec)) return {};
        return WithTrailingSeparator(*entry->path) + TextOfPath(PathFromText(program).filename());
    }
    // Without a folder of its own, the program must name where it lies.
    if (program.empty() || PathPart(program).empty() || !fs::exists(PathFromText(program), ec))
        return {};
    return program;
}

}  // namespace

std::string ResolveShortcut(const fs::path& shortcut) {
    std::error_code ec;
    // A Windows shell link, read by the shell's own interfaces.
    if (LowerCase(TextOfPath(shortcut.extension())) == ".lnk") {
        const std::string target =
            fs::is_regular_file(shortcut, ec) ? ResolveShellLink(shortcut) : std::string();
        return !target.empty() && fs::exists(PathFromText(target), ec) ? target : std::string();
    }
    if (fs::is_symlink(shortcut, ec)) {
        fs::path target = fs::read_symlink(shortcut, ec);
        if (ec) return {};
        if (target.is_relative()) target = shortcut.parent_path() / target;
        target = target.lexically_normal();
        if (!fs::exists(target, ec)) return {};
        // A link to a desktop entry leads to that entry's program.
        if (target.extension() == ".desktop" && !fs::is_directory(target, ec))
            return DesktopEntryTarget(target);
        return TextOfPath(target);
    }
    if (!fs::is_regular_file(shortcut, ec)) return {};
    return DesktopEntryTarget(shortcut);
}

std::string FindCompanionFolder(Platform& platform) {
    return PathPart(ResolveShortcut(platform.CompanionShortcut()));
}

std::string FindBridgeFolder(Platform& platform) {
    return PathPart(ResolveShortcut(platform.BridgeShortcut()));
}

}  // namespace contest
