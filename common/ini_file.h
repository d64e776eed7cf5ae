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

// The bytes of a settings file: the system's 8-bit character set (UTF-8 on
// POSIX, the ANSI code page on Windows), UTF-8 after its byte order mark, or
// UTF-16 LE after its byte order mark (which the Windows profile functions
// read whole).
enum class IniEncoding { SystemText, Utf8Bom, Utf16Bom };

// The encoding of a file's first bytes.
IniEncoding IniEncodingOf(std::string_view bytes);
// The file's bytes as UTF-8 text, and the text as the bytes of an encoding
// (with its byte order mark).
std::string IniBytesToText(std::string_view bytes);
std::string IniTextToBytes(std::string_view utf8, IniEncoding encoding);

// One settings file. Nothing is cached: each read reads the file, each write
// rewrites it. A missing or unreadable file reads as empty.
// A file keeps its encoding when it is rewritten. A file in the system's
// character set that would have to hold a letter outside it either throws,
// naming the letters (Letters::SystemSet: a file another program reads in
// that set), or becomes UTF-16 with a byte order mark (Letters::KeepEvery:
// the programs' own files), so that no letter ever becomes "?".
class IniFile {
public:
    enum class Letters { SystemSet, KeepEvery };
    explicit IniFile(std::filesystem::path file, Letters letters = Letters::SystemSet)
        : file_(std::move(file)), letters_(letters) {}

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
    std::string ReadBytes(bool forWriting = false) const;

    std::filesystem::path file_;
    Letters letters_;
};

}  // namespace contest
