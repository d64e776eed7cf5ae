#include "text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace contest {

namespace {

void Write(const std::filesystem::path& file, const char* mode, std::string_view a,
           std::string_view b) {
    std::FILE* f = std::fopen(file.string().c_str(), mode);
    if (!f)
        throw std::runtime_error("Cannot open file \"" + file.string() + "\". " +
                                 std::strerror(errno));
    const auto put = [f](std::string_view s) {
        return s.empty() || std::fwrite(s.data(), 1, s.size(), f) == s.size();
    };
    const bool ok = put(a) && put(b);
    const int err = errno;
    if (std::fclose(f) != 0 || !ok)
        throw std::runtime_error("I/O error writing \"" + file.string() + "\". " +
                                 std::strerror(ok ? errno : err));
}

}  // namespace

bool IsFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool IsFolder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

void AppendLine(const std::filesystem::path& file, std::string_view text) {
    Write(file, "ab", text, "\r\n");
}

void WriteTextFile(const std::filesystem::path& file, std::string_view text) {
    Write(file, "wb", text, {});
}

}  // namespace contest
