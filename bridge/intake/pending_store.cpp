#include "pending_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "crc32.h"
#include "platform.h"

namespace tarvex {

namespace {

using contest::CloseFileDescriptor;
using contest::Crc32;
using contest::FileSizeOf;
using contest::LockFileAlone;
using contest::OpenAppendFile;
using contest::ResizeFile;
using contest::SyncFileData;
using contest::SyncFolder;
using contest::WriteSome;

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

PendingStore::~PendingStore() {
    if (fd_ >= 0) CloseFileDescriptor(fd_);
}

std::vector<Receipt> PendingStore::Open(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) return {};
    file_ = file;
    const std::string name = "The pending contacts file \"" + file.string() + "\"";
    const int fd = OpenAppendFile(file);
    if (fd < 0) {
        problem_ = name + " cannot be opened: " + ErrorText(errno);
        return {};
    }
    if (!LockFileAlone(fd)) {
        CloseFileDescriptor(fd);
        problem_ = name + " is in use by another Tarvex";
        return {};
    }
    std::string text(static_cast<std::size_t>(std::max(0LL, FileSizeOf(fd))), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const long long n =
            contest::ReadAt(fd, text.data() + got, text.size() - got, static_cast<long long>(got));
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
    const int t = OpenAppendFile(temp);
    bool ok = t >= 0 && ResizeFile(t, 0) && WriteAll(t, records) && SyncFileData(t);
    int err = errno;
    ++syncs_;
    if (t >= 0) CloseFileDescriptor(t);
    if (ok) {
        // The lock moves to the new file: the old one is closed first, as
        // Windows renames no open file.
        CloseFileDescriptor(fd_);
        fd_ = -1;
        std::filesystem::rename(temp, file_, ec);
        const int fd = OpenAppendFile(file_);
        if (fd >= 0 && LockFileAlone(fd)) {
            fd_ = fd;
        } else {
            err = errno;
            if (fd >= 0) CloseFileDescriptor(fd);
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
    if (fd_ >= 0) CloseFileDescriptor(fd_);
    fd_ = -1;
}

bool PendingStore::IsOpen() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

bool PendingStore::appendLocked(std::string_view bytes, bool sync) {
    const long long before = FileSizeOf(fd_);
    bool ok = before >= 0 && WriteAll(fd_, bytes);
    int err = errno;
    if (ok && sync) {
        ok = SyncFileData(fd_);
        err = errno;
        ++syncs_;
    }
    if (ok) return true;
    if (before >= 0) ResizeFile(fd_, before);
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
        if (FileSizeOf(fd_) > static_cast<long long>(emptyPast_)) ResizeFile(fd_, 0);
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
