// Settings files in the Windows private-profile form ("[Section]" lines and
// "Key=Value" lines), edited in place so that other programs' lines survive.
// Works with: the settings routines (settings.h) and any file another
// program shares with us; every read and write goes to the file at once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace contest {

// One key to write: section, key and the value as plain text.
struct IniEntry {
    std::string section, key, value;
};

// The value of a key in profile text: the first section of that name and
// the first key of that name in it, both found without regard to case; the
// value with blanks at both ends removed. Empty when there is no such key.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key);

// The profile text with one key set. The key's first line is replaced
// (keeping its line end); a missing key goes after the last key line of its
// section; a missing section goes to the end of the text. Every other byte
// stays as it was; new lines end in CR LF. A CR or LF inside the value
// becomes a blank, so a value can never add lines of its own.
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

// One settings file. Nothing is cached: each read reads the file, each write
// rewrites it. A missing or unreadable file reads as empty.
class IniFile {
public:
    explicit IniFile(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& Path() const { return file_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // A value that is not a whole number in the range of int gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;

    // Each call replaces the file once (the first write creates it). Throws
    // std::runtime_error when the file cannot be read or written.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // Several keys in one replacement of the file, in the given order.
    void WriteStrings(const std::vector<IniEntry>& entries);

private:
    std::string ReadText(bool forWriting = false) const;

    std::filesystem::path file_;
};

}  // namespace contest
