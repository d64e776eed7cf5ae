#include "pending_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvex {

namespace {

// ---- The few file calls, for both systems ----

#ifdef _WIN32
int OpenFile(const std::filesystem::path& file) {
    int fd = -1;
    _wsopen_s(&fd, file.c_str(), _O_RDWR | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
              _SH_DENYNO, _S_IREAD | _S_IWRITE);
    return fd;
}
bool LockFile(int fd) {
    OVERLAPPED all{};
    return LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)),
                      LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &all) != 0;
}
long long FileSize(int fd) {
    return _filelengthi64(fd);
}
bool Resize(int fd, long long size) {
    return _chsize_s(fd, size) == 0;
}
bool SyncFile(int fd) {
    return _commit(fd) == 0;
}
void SyncFolder(const std::filesystem::path&) {}  // the system keeps folder entries itself
int WriteSome(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
void CloseFile(int fd) {
    _close(fd);
}
#else
int OpenFile(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}
bool LockFile(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}
long long FileSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}
bool Resize(int fd, long long size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}
bool SyncFile(int fd) {
    return ::fdatasync(fd) == 0;
}
// Makes a new or renamed entry of the folder survive the machine.
void SyncFolder(const std::filesystem::path& folder) {
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}
int WriteSome(int fd, const char* data, std::size_t size) {
    return static_cast<int>(::write(fd, data, std::min<std::size_t>(size, 1u << 30)));
}
void CloseFile(int fd) {
    ::close(fd);
}
#endif

// Writes all bytes at the end of the file; false with errno on failure.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const int n = WriteSome(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// ---- The records ----

std::string Hex(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(v));
    return text;
}

std::string ReceiptRecord(const Receipt& r) {
    const std::string head = "R " + std::to_string(r.id) + " " + std::to_string(r.receivedMs) +
                             " " + std::to_string(r.bytes.size());
    return head + " " + Hex(Crc32(head + "\n" + r.bytes)) + "\n" + r.bytes + "\n";
}

std::string FinishRecord(std::uint64_t id) {
    const std::string head = "D " + std::to_string(id);
    return head + " " + Hex(Crc32(head)) + "\n";
}

template <class T>
bool ReadNumber(std::string_view text, T& value, int base = 10) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// Reads the records from the start of the journal; stops at the first one
// that is torn or damaged. Returns the receipts not finished, in file order.
std::vector<Receipt> ReadJournal(std::string_view text) {
    std::vector<Receipt> receipts;
    std::set<std::uint64_t> finished;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos || eol - pos > 200) break;
        const std::string_view line = text.substr(pos, eol - pos);
        std::vector<std::string_view> f;
        for (std::size_t a = 0; a <= line.size();) {
            const std::size_t b = std::min(line.find(' ', a), line.size());
            f.push_back(line.substr(a, b - a));
            a = b + 1;
        }
        std::uint32_t crc = 0;
        if (f.size() == 5 && f[0] == "R") {
            Receipt r;
            std::size_t length = 0;
            if (!ReadNumber(f[1], r.id) || !ReadNumber(f[2], r.receivedMs) ||
                !ReadNumber(f[3], length) || !ReadNumber(f[4], crc, 16))
                break;
            const std::size_t start = eol + 1;
            if (text.size() - start < length + 1 || text[start + length] != '\n') break;
            r.bytes = std::string(text.substr(start, length));
            const std::string_view head = line.substr(0, line.size() - f[4].size() - 1);
            if (Crc32(std::string(head) + "\n" + r.bytes) != crc) break;
            receipts.push_back(std::move(r));
            pos = start + length + 1;
        } else if (f.size() == 3 && f[0] == "D") {
            std::uint64_t id = 0;
            if (!ReadNumber(f[1], id) || !ReadNumber(f[2], crc, 16)) break;
            if (Crc32(line.substr(0, line.size() - f[2].size() - 1)) != crc) break;
            finished.insert(id);
            pos = eol + 1;
        } else {
            break;
        }
    }
    std::erase_if(receipts, [&](const Receipt& r) { return finished.count(r.id) > 0; });
    return receipts;
}

std::string ErrorText(int err) {
    return std::strerror(err);
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

PendingStore::~PendingStore() {
    if (fd_ >= 0) CloseFile(fd_);
}

std::vector<Receipt> PendingStore::Open(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) return {};
    file_ = file;
    const std::string name = "The pending contacts file \"" + file.string() + "\"";
    const int fd = OpenFile(file);
    if (fd < 0) {
        problem_ = name + " cannot be opened: " + ErrorText(errno);
        return {};
    }
    if (!LockFile(fd)) {
        CloseFile(fd);
        problem_ = name + " is in use by another Tarvex";
        return {};
    }
    std::string text(static_cast<std::size_t>(std::max(0LL, FileSize(fd))), '\0');
    std::size_t got = 0;
#ifdef _WIN32
    _lseeki64(fd, 0, SEEK_SET);
    while (got < text.size()) {
        const int n = _read(fd, text.data() + got, static_cast<unsigned>(text.size() - got));
#else
    while (got < text.size()) {
        const ssize_t n =
            ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
#endif
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    fd_ = fd;

    // The unfinished receipts get ids after any handed out already, and the
    // journal is replaced by one that holds only them, then the receipts
    // kept in memory while the store was closed.
    std::vector<Receipt> found = ReadJournal(text);
    std::string records;
    for (Receipt& r : found) {
        r.id = nextId_++;
        unfinished_.insert(r.id);
        records += ReceiptRecord(r);
    }
    for (const Receipt& r : unsaved_) records += ReceiptRecord(r);
    if (text.empty() && records.empty()) {
        SyncFolder(file.parent_path());  // a new file's entry
        ++syncs_;
        return found;
    }
    if (!replaceLocked(records)) {
        // The old journal still holds the found receipts; the ones in memory
        // wait for room.
        problem_ = name + " cannot be rewritten: " + problem_;
        return found;
    }
    unsaved_.clear();
    problem_.clear();
    return found;
}

bool PendingStore::replaceLocked(const std::string& records) {
    const std::filesystem::path temp = file_.string() + ".new";
    std::error_code ec;
    const int t = OpenFile(temp);
    bool ok = t >= 0 && Resize(t, 0) && WriteAll(t, records) && SyncFile(t);
    int err = errno;
    ++syncs_;
    if (t >= 0) CloseFile(t);
    if (ok) {
        // The lock moves to the new file: the old one is closed first, as
        // Windows renames no open file.
        CloseFile(fd_);
        fd_ = -1;
        std::filesystem::rename(temp, file_, ec);
        const int fd = OpenFile(file_);
        if (fd >= 0 && LockFile(fd)) {
            fd_ = fd;
        } else {
            err = errno;
            if (fd >= 0) CloseFile(fd);
        }
        ok = !ec && fd_ >= 0;
        if (ec) err = ec.value();
        SyncFolder(file_.parent_path());
        ++syncs_;
    }
    std::filesystem::remove(temp, ec);
    if (!ok) problem_ = ErrorText(err ? err : EIO);
    return ok;
}

void PendingStore::Close() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) CloseFile(fd_);
    fd_ = -1;
}

bool PendingStore::IsOpen() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

bool PendingStore::appendLocked(std::string_view bytes, bool sync) {
    const long long before = FileSize(fd_);
    bool ok = before >= 0 && WriteAll(fd_, bytes);
    int err = errno;
    if (ok && sync) {
        ok = SyncFile(fd_);
        err = errno;
        ++syncs_;
    }
    if (ok) return true;
    if (before >= 0) Resize(fd_, before);
    problem_ = "Contacts cannot be saved in \"" + file_.string() + "\": " + ErrorText(err);
    return false;
}

bool PendingStore::flushLocked() {
    if (unsaved_.empty()) return true;
    if (fd_ < 0) return false;
    std::string records;
    for (const Receipt& r : unsaved_) records += ReceiptRecord(r);
    if (!appendLocked(records, true)) return false;
    unsaved_.clear();
    problem_.clear();
    return true;
}

std::vector<Receipt> PendingStore::Take(std::vector<std::string> datagrams,
                                        std::int64_t receivedMs) {
    std::lock_guard lock(mutex_);
    std::vector<Receipt> taken;
    taken.reserve(datagrams.size());
    std::string records;
    for (std::string& d : datagrams) {
        Receipt& r = taken.emplace_back(Receipt{nextId_++, receivedMs, std::move(d), 0});
        unfinished_.insert(r.id);
        records += ReceiptRecord(r);
    }
    if (taken.empty()) return taken;
    // Behind receipts that wait for room, so the file keeps arrival order.
    if (fd_ < 0 || !unsaved_.empty() || !appendLocked(records, true)) {
        unsaved_.insert(unsaved_.end(), taken.begin(), taken.end());
        if (fd_ >= 0) flushLocked();
    }
    return taken;
}

bool PendingStore::Flush() {
    std::lock_guard lock(mutex_);
    return flushLocked();
}

void PendingStore::Finish(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    if (unfinished_.erase(id) == 0) return;
    const auto held = std::find_if(unsaved_.begin(), unsaved_.end(),
                                   [id](const Receipt& r) { return r.id == id; });
    if (held != unsaved_.end()) {
        unsaved_.erase(held);  // never reached the file
        if (unsaved_.empty() && fd_ >= 0) problem_.clear();
    } else if (fd_ >= 0) {
        appendLocked(FinishRecord(id), false);  // a lost mark only means a second try
    }
    if (unfinished_.empty() && fd_ >= 0) {
        if (FileSize(fd_) > static_cast<long long>(emptyPast_)) Resize(fd_, 0);
        problem_.clear();
    }
}

std::size_t PendingStore::Unfinished() const {
    std::lock_guard lock(mutex_);
    return unfinished_.size();
}

std::size_t PendingStore::Unsaved() const {
    std::lock_guard lock(mutex_);
    return unsaved_.size();
}

std::string PendingStore::Problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

std::uint64_t PendingStore::Syncs() const {
    std::lock_guard lock(mutex_);
    return syncs_;
}

}  // namespace tarvex
