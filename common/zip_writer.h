// A ZIP archive written by the programs themselves, for when no archiver
// is installed: each file stored whole (no compression), names in UTF-8.
// Works with: the submission archive (submission_archive.h), which falls
// back on it; any ZIP reader can open what it writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace contest {

// One file of the archive: its name inside, and where it is read from.
struct ZipEntry {
    std::string name;  // UTF-8, without a folder
    std::filesystem::path file;
};

// Writes the archive, replacing one that is there only once the new one is
// whole. Throws std::runtime_error naming the file that cannot be read or
// written (nothing is then left of the new archive).
void WriteZipArchive(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries);

}  // namespace contest
