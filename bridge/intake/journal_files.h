// The file work under the bridge's journal: whole writes and reads through
// raw descriptors, the names of the files beside the journal, and setting a
// file aside under a name stamped with the time.
// Works with: the platform seam's file calls; PendingStore uses these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex::journal {

// The system's text for an errno value (EIO's for 0).
std::string ErrorText(int err);
// A path in double quotes, as messages name files.
std::string Quoted(const std::filesystem::path& p);
// The file's name with the suffix added: a name beside it.
std::filesystem::path Beside(const std::filesystem::path& file, std::string_view suffix);
// The time now in UTC as "20250614T031502Z".
std::string UtcStamp();

// Names "<file><kind><stamp>", then the same with "-2", "-3", ... are given
// to make while it fails (errno EEXIST) because the name is taken. Returns
// the name made, or nothing with errno set.
std::optional<std::filesystem::path> SetAside(
    const std::filesystem::path& file, std::string_view kind,
    const std::function<bool(const std::filesystem::path&)>& make);

// Writes every byte at the offset; false with errno set.
bool WriteAllAt(int fd, std::string_view bytes, long long offset);
// The file's bytes (at most the given number); nothing with errno set.
std::optional<std::string> ReadAll(int fd, std::size_t most = SIZE_MAX);

}  // namespace tarvex::journal
