// Plain text files as the programs write them: lines ended by CR LF,
// appended or replaced, opened and closed within one operation.
#pragma once

#include <filesystem>
#include <string_view>

namespace contest {

// Appends the text and CR LF, creating the file when missing. Throws an
// input/output error naming the file when it cannot be written.
void AppendLine(const std::filesystem::path& file, std::string_view text);

// Replaces the file by the text (written as it is).
void WriteTextFile(const std::filesystem::path& file, std::string_view text);

}  // namespace contest
