// Plain text files as the programs write them: lines ended by CR LF,
// appended or replaced, opened and closed within one operation.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace contest {

// Appends the text and CR LF, creating the file when missing. Throws an
// input/output error naming the file when it cannot be written; the file is
// then as it was (a full disk leaves no part of the line behind).
void AppendLine(const std::filesystem::path& file, std::string_view text);

// Appends each text and CR LF with one write. When the write fails part way
// the lines that reached the file whole stay and nothing of the next one
// does; then throws as AppendLine.
void AppendLines(const std::filesystem::path& file, const std::vector<std::string_view>& lines);

// Whether a file or a folder is there; a path that cannot be looked at (a
// looping link, a folder without access) counts as none, not as an error.
bool IsFile(const std::filesystem::path& path);
bool IsFolder(const std::filesystem::path& path);

// Replaces the file by the text (written as it is).
void WriteTextFile(const std::filesystem::path& file, std::string_view text);

// Replaces a file's contents through a temporary file in the same folder
// that reaches the disk (fsync, unless Unsynced) and is then renamed over it,
// so that a crash leaves the old or the new file, never half of one; an
// Unsynced file survives the program's crash, not the machine's. A link is written
// through: the file it names is replaced and the link stays. Throws
// std::runtime_error naming the file and the reason on failure; the
// temporary file is then removed.
enum class Durability { Synced, Unsynced };
void WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         Durability durability = Durability::Synced);

// The whole file as it is on disk. Throws an input/output error naming the
// file when it cannot be read.
std::string ReadTextFile(const std::filesystem::path& file);

}  // namespace contest
