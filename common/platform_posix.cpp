// The POSIX half of the platform seam.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>  // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform.h"

extern char** environ;

namespace contest {

namespace {

template <bool Utc>
TDateTime Now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    std::tm tm{};
    if constexpr (Utc)
        gmtime_r(&secs, &tm);
    else
        localtime_r(&secs, &tm);
    return EncodeDateTime({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                           tm.tm_sec == 60 ? 59 : tm.tm_sec, ms < 0 ? 0 : ms});
}

// Starts a program with its arguments and does not wait for it; a reaper
// thread collects its exit so that no zombie stays behind.
void SpawnDetached(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) throw std::runtime_error("Cannot start " + args[0] + ": " + std::strerror(rc));
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

// A start-menu entry: the user's own first, then the system's folders (an
// entry installed with the program lies there), as the desktop looks them up.
std::filesystem::path StartMenuEntry(const char* name) {
    namespace fs = std::filesystem;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const fs::path user = (data && *data)
                              ? fs::path(data) / "applications" / name
                              : fs::path(home ? home : "") / ".local/share/applications" / name;
    // A link that loops or a folder that cannot be searched counts as no
    // entry: the lookup never fails.
    std::error_code ec;
    if (fs::exists(user, ec)) return user;
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = (dirs && *dirs) ? dirs : "/usr/local/share:/usr/share";
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const fs::path candidate =
            fs::path(list.substr(start, end - start)) / "applications" / name;
        if (end > start && fs::exists(candidate, ec)) return candidate;
        start = end + 1;
    }
    return user;
}

}  // namespace

TDateTime SystemPlatform::LocalNow() {
    return Now<false>();
}
TDateTime SystemPlatform::UtcNow() {
    return Now<true>();
}

void SystemPlatform::OpenFolder(const std::filesystem::path& folder) {
    SpawnDetached({"xdg-open", folder.string()});
}

Platform::ScriptJob SystemPlatform::StartScript(const std::filesystem::path& script) {
    // The shell is given the script as a file operand, never as command text.
    const std::string shell = "/bin/sh", name = script.string();
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>(name.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, shell.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) throw std::runtime_error("Cannot start " + shell + ": " + std::strerror(rc));
    scripts_[++lastJob_] = Script{pid, false, 0};
    return lastJob_;
}

bool SystemPlatform::PollScript(ScriptJob job, int& exitStatus) {
    const auto it = scripts_.find(job);
    if (it == scripts_.end()) throw std::runtime_error("Unknown script job");
    Script& s = it->second;
    if (!s.finished) {
        int status = 0;
        const pid_t rc = waitpid(static_cast<pid_t>(s.process), &status, WNOHANG);
        if (rc == 0 || (rc < 0 && errno == EINTR)) return false;
        s.finished = true;
        if (rc > 0 && WIFEXITED(status))
            s.exitStatus = WEXITSTATUS(status);
        else if (rc > 0 && WIFSIGNALED(status))
            s.exitStatus = 128 + WTERMSIG(status);
        else
            s.exitStatus = -1;  // collected elsewhere: the outcome is unknown
    }
    exitStatus = s.exitStatus;
    return s.finished;
}

std::filesystem::path SystemPlatform::CompanionShortcut() {
    return StartMenuEntry("Pellix4.desktop");
}

std::filesystem::path SystemPlatform::BridgeShortcut() {
    return StartMenuEntry("Tarvex.desktop");
}

std::filesystem::path SystemPlatform::WsjtxLogFile() {
    // WSJT-X's data folder, $XDG_DATA_HOME/WSJT-X, by default ~/.local/share/WSJT-X.
    namespace fs = std::filesystem;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const fs::path folder =
        (data && *data) ? fs::path(data) : fs::path(home ? home : "") / ".local/share";
    return folder / "WSJT-X" / "wsjtx_log.adi";
}

char PathSeparator() {
    return '/';
}

bool IsPathSeparator(char c) {
    return c == '/';
}

std::FILE* OpenFile(const std::filesystem::path& file, const char* mode) {
    return std::fopen(file.c_str(), mode);
}

std::string CreateFileOnDisk(const std::filesystem::path& file, std::string_view contents) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return std::strerror(err);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return std::strerror(err);
    }
    if (::close(fd) != 0) return std::strerror(errno);
    return {};
}

std::string SystemTextToUtf8(std::string_view text) {
    return std::string(text);
}

std::string Utf8ToSystemText(std::string_view text) {
    return std::string(text);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string LettersOutsideSystemText(std::string_view) {
    return {};
}

std::string SystemTextName() {
    return "UTF-8";
}

ScriptStyle NativeScripts() {
    return ScriptStyle::Shell;
}

std::string ScriptText(std::string_view utf8) {
    return std::string(utf8);
}

std::string SystemPlatform::FindArchiver(std::string_view program) {
    const std::string name(program);
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry is the current folder.
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return name;
        start = end + 1;
    }
    return {};
}

std::string ResolveShellLink(const std::filesystem::path&) {
    return {};
}

int CreateNewFile(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}
int OpenExistingFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd;
}
bool LockFileAlone(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}
long long FileSizeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}
bool ResizeFile(int fd, long long size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}
bool ReserveFileSpace(int fd, long long size) {
    const long long now = FileSizeOf(fd);
    if (now < 0) return false;
    if (size <= now) return true;
    // posix_fallocate returns the error rather than setting errno.
    const int rc = ::posix_fallocate(fd, static_cast<off_t>(now), static_cast<off_t>(size - now));
    if (rc != 0) errno = rc;
    return rc == 0;
}
bool SyncFileData(int fd) {
    return ::fdatasync(fd) == 0;
}
bool SyncFolder(const std::filesystem::path& folder) {
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const bool synced = ::fsync(dir) == 0;
    const int err = errno;
    ::close(dir);
    errno = err;
    return synced;
}
int WriteAt(int fd, const char* data, std::size_t size, long long offset) {
    return static_cast<int>(
        ::pwrite(fd, data, std::min<std::size_t>(size, 1u << 30), static_cast<off_t>(offset)));
}
long long ReadAt(int fd, char* data, std::size_t size, long long offset) {
    return static_cast<long long>(::pread(fd, data, size, static_cast<off_t>(offset)));
}
void CloseFileDescriptor(int fd) {
    ::close(fd);
}

bool IdentityOfFile(int fd, FileIdentity& id, std::uint32_t& links) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    links = static_cast<std::uint32_t>(st.st_nlink);
    return true;
}
EntryKind EntryAt(const std::filesystem::path& path, FileIdentity& id) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Unknown;
    id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
}
bool RenameEntry(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
    if (replace) return ::rename(from.c_str(), to.c_str()) == 0;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: look first.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}
bool RemoveEntry(const std::filesystem::path& path) {
    return ::unlink(path.c_str()) == 0;
}

}  // namespace contest
