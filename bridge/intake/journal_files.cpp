#include "journal_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform.h"

namespace tarvex::journal {

namespace {

// Names tried for a file set aside when the first is taken (a second
// within the same second): "-2" up to this.
constexpr int kAsideNames = 100;

}  // namespace

std::string ErrorText(int err) {
    return std::strerror(err ? err : EIO);
}

std::string Quoted(const std::filesystem::path& p) {
    return "\"" + contest::TextOfPath(p) + "\"";
}

std::filesystem::path Beside(const std::filesystem::path& file, std::string_view suffix) {
    std::filesystem::path p = file;
    p += std::string(suffix);
    return p;
}

std::string UtcStamp() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::optional<std::filesystem::path> SetAside(
    const std::filesystem::path& file, std::string_view kind,
    const std::function<bool(const std::filesystem::path&)>& make) {
    const std::string base = std::string(kind) + UtcStamp();
    for (int n = 1; n <= kAsideNames; ++n) {
        const std::filesystem::path p =
            Beside(file, base + (n == 1 ? "" : "-" + std::to_string(n)));
        if (make(p)) return p;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

bool WriteAllAt(int fd, std::string_view bytes, long long offset) {
    while (!bytes.empty()) {
        const int n = contest::WriteAt(fd, bytes.data(), bytes.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

std::optional<std::string> ReadAll(int fd, std::size_t most) {
    const long long size = contest::FileSizeOf(fd);
    if (size < 0) return std::nullopt;
    std::string text(std::min(static_cast<std::size_t>(size), most), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const long long n =
            contest::ReadAt(fd, text.data() + got, text.size() - got, static_cast<long long>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return text;
}

}  // namespace tarvex::journal
