#include "text_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace contest {

namespace {

std::runtime_error OpenFailed(const std::filesystem::path& file, int err) {
    return std::runtime_error("Cannot open file \"" + file.string() + "\". " + std::strerror(err));
}

std::runtime_error WriteError(const std::filesystem::path& file, int err) {
    return std::runtime_error("I/O error writing \"" + file.string() + "\". " + std::strerror(err));
}

// Appends the bytes with unbuffered writes. Returns how many reached the
// file and, when that is not all of them, the error met.
std::size_t AppendBytes(const std::filesystem::path& file, std::string_view bytes, int& err) {
    err = 0;
    std::FILE* f = std::fopen(file.string().c_str(), "ab");
    if (!f) throw OpenFailed(file, errno);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::size_t done = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
    if (done < bytes.size()) err = errno ? errno : EIO;
    if (std::fclose(f) != 0 && err == 0) err = errno ? errno : EIO;
    return done;
}

void Write(const std::filesystem::path& file, const char* mode, std::string_view a,
           std::string_view b) {
    std::FILE* f = std::fopen(file.string().c_str(), mode);
    if (!f) throw OpenFailed(file, errno);
    const auto put = [f](std::string_view s) {
        return s.empty() || std::fwrite(s.data(), 1, s.size(), f) == s.size();
    };
    const bool ok = put(a) && put(b);
    const int err = errno;
    if (std::fclose(f) != 0 || !ok) throw WriteError(file, ok ? errno : err);
}

std::string TempName(const std::filesystem::path& file) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    return file.filename().string() + ".tmp" + std::to_string(rd() % 1000000) + "-" +
           std::to_string(++counter);
}

[[noreturn]] void WriteFailed(const std::filesystem::path& file, int err) {
    throw std::runtime_error("Cannot write file \"" + file.string() + "\". " + std::strerror(err));
}

// Writes the contents to a new file and makes sure they reached the disk.
void WriteNewFile(const std::filesystem::path& temp, const std::filesystem::path& file,
                  std::string_view contents, bool sync) {
#ifndef _WIN32
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) WriteFailed(file, errno);
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            WriteFailed(file, err);
        }
        done += static_cast<std::size_t>(n);
    }
    if ((sync && ::fsync(fd) != 0) || ::close(fd) != 0) WriteFailed(file, errno);
#else
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (sync) out.flush();
    out.close();
    if (!out) WriteFailed(file, errno);
#endif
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
            throw std::runtime_error("Cannot write file \"" + target.string() + "\". " +
                                     ec.message());
    } catch (...) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw;
    }
}

}  // namespace contest
