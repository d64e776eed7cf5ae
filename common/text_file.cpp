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

std::runtime_error OpenFailed(const std::filesystem::path& file, int err) {
    return std::runtime_error("Cannot open file \"" + TextOfPath(file) + "\". " +
                              std::strerror(err));
}

std::runtime_error WriteError(const std::filesystem::path& file, int err) {
    return std::runtime_error("I/O error writing \"" + TextOfPath(file) + "\". " +
                              std::strerror(err));
}

// Appends the bytes with unbuffered writes. Returns how many reached the
// file and, when that is not all of them, the error met.
std::size_t AppendBytes(const std::filesystem::path& file, std::string_view bytes, int& err) {
    err = 0;
    std::FILE* f = OpenFile(file, "ab");
    if (!f) throw OpenFailed(file, errno);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::size_t done = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
    if (done < bytes.size()) err = errno ? errno : EIO;
    if (std::fclose(f) != 0 && err == 0) err = errno ? errno : EIO;
    return done;
}

void Write(const std::filesystem::path& file, const char* mode, std::string_view a,
           std::string_view b) {
    std::FILE* f = OpenFile(file, mode);
    if (!f) throw OpenFailed(file, errno);
    const auto put = [f](std::string_view s) {
        return s.empty() || std::fwrite(s.data(), 1, s.size(), f) == s.size();
    };
    const bool ok = put(a) && put(b);
    const int err = errno;
    if (std::fclose(f) != 0 || !ok) throw WriteError(file, ok ? errno : err);
}

std::filesystem::path TempName(const std::filesystem::path& file) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    std::filesystem::path name = file.filename();
    name += ".tmp" + std::to_string(rd() % 1000000) + "-" + std::to_string(++counter);
    return name;
}

// Writes the contents to a new file, and with sync makes sure they reached
// the disk.
void WriteNewFile(const std::filesystem::path& temp, const std::filesystem::path& file,
                  std::string_view contents, bool sync) {
    std::string failure;
    if (sync) {
        failure = CreateFileOnDisk(temp, contents);
    } else {
        try {
            Write(temp, "wb", contents, {});
        } catch (const std::runtime_error&) {
            failure = std::strerror(errno ? errno : EIO);
        }
    }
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
    AppendLines(file, {text});
}

void AppendLines(const std::filesystem::path& file, const std::vector<std::string_view>& lines) {
    std::string bytes;
    std::vector<std::size_t> ends;  // where each whole line ends in bytes
    for (std::string_view line : lines) {
        bytes.append(line).append("\r\n");
        ends.push_back(bytes.size());
    }
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    const std::uintmax_t before = existed ? std::filesystem::file_size(file, ec) : 0;
    if (ec) throw WriteError(file, ec.value());
    int err = 0;
    const std::size_t done = AppendBytes(file, bytes, err);
    if (err == 0) return;
    // Keep the lines that reached the file whole and nothing of the next one.
    std::size_t whole = 0;
    for (std::size_t end : ends)
        if (end <= done) whole = end;
    if (!existed && whole == 0)
        std::filesystem::remove(file, ec);
    else
        std::filesystem::resize_file(file, before + whole, ec);
    throw WriteError(file, err);
}

void WriteTextFile(const std::filesystem::path& file, std::string_view text) {
    Write(file, "wb", text, {});
}

void WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         Durability durability) {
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
        WriteNewFile(temp, target, contents, durability == Durability::Synced);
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
