#include "text_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#include "platform.h"

namespace contest {

namespace {

void Write(const std::filesystem::path& file, const char* mode, std::string_view a,
           std::string_view b) {
    std::FILE* f = OpenFile(file, mode);
    if (!f)
        throw std::runtime_error("Cannot open file \"" + TextOfPath(file) + "\". " +
                                 std::strerror(errno));
    const auto put = [f](std::string_view s) {
        return s.empty() || std::fwrite(s.data(), 1, s.size(), f) == s.size();
    };
    const bool ok = put(a) && put(b);
    const int err = errno;
    if (std::fclose(f) != 0 || !ok)
        throw std::runtime_error("I/O error writing \"" + TextOfPath(file) + "\". " +
                                 std::strerror(ok ? errno : err));
}

std::filesystem::path TempName(const std::filesystem::path& file) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    std::filesystem::path name = file.filename();
    name += ".tmp" + std::to_string(rd() % 1000000) + "-" + std::to_string(++counter);
    return name;
}

// Writes the contents to a new file and makes sure they reached the disk.
void WriteNewFile(const std::filesystem::path& temp, const std::filesystem::path& file,
                  std::string_view contents) {
    const std::string failure = CreateFileOnDisk(temp, contents);
    if (!failure.empty())
        throw std::runtime_error("Cannot write file \"" + TextOfPath(file) + "\". " + failure);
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

void WriteFileAtomically(const std::filesystem::path& file, std::string_view contents) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Write through a link to the file it names, so that the link stays.
    fs::path target = file;
    if (fs::is_symlink(file, ec)) {
        const fs::path resolved = fs::canonical(file, ec);
        if (!ec) target = resolved;
    }
    const fs::path folder = target.parent_path();
    const fs::path temp = (folder.empty() ? fs::path(".") : folder) / TempName(target);
    try {
        WriteNewFile(temp, target, contents);
        const fs::file_status old = fs::status(target, ec);
        if (!ec && fs::exists(old)) fs::permissions(temp, old.permissions(), ec);
        fs::rename(temp, target, ec);
        if (ec)
            throw std::runtime_error("Cannot write file \"" + TextOfPath(target) + "\". " +
                                     ec.message());
    } catch (...) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
}

std::string ReadTextFile(const std::filesystem::path& file) {
    std::FILE* f = OpenFile(file, "rb");
    if (!f)
        throw std::runtime_error("Cannot open file \"" + TextOfPath(file) + "\". " +
                                 std::strerror(errno));
    std::string text;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed)
        throw std::runtime_error("I/O error reading \"" + TextOfPath(file) + "\". " +
                                 std::strerror(err));
    return text;
}

}  // namespace contest
