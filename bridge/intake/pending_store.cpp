#include "pending_store.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <optional>

#include "journal_files.h"

namespace tarvex {

namespace {

namespace fs = std::filesystem;
using contest::CloseFileDescriptor;
using contest::EntryAt;
using contest::EntryKind;
using contest::FileIdentity;
using contest::FileSizeOf;
using contest::IdentityOfFile;
using journal::Beside;
using journal::ErrorText;
using journal::FinishRecord;
using journal::Quoted;
using journal::ReadAll;
using journal::ReceiptRecord;
using journal::SetAside;
using journal::WriteAllAt;

// Ranges of damaged bytes named in the notice; the rest are counted.
constexpr std::size_t kRangesNamed = 3;
// The owner file's record is short: "port <n>\n".
constexpr std::size_t kOwnerRecordSize = 32;

// The port in an owner record, 0 when there is none.
std::uint16_t PortIn(std::string_view record) {
    constexpr std::string_view kTag = "port ";
    if (record.substr(0, kTag.size()) != kTag) return 0;
    record.remove_prefix(kTag.size());
    std::uint16_t port = 0;
    std::from_chars(record.data(), record.data() + record.size(), port);
    return port;
}

std::string HeldText(const fs::path& folder, std::uint16_t port) {
    const std::string where = "The contest in " + Quoted(folder) + " is in use by another Tarvex";
    if (port == 0)
        return where +
               ". One Tarvex logs a contest: close this one and point every WSJT-X at the port "
               "of the other.";
    const std::string p = std::to_string(port);
    return where + ", listening on port " + p +
           ". One Tarvex logs a contest: close this one and point every WSJT-X at port " + p + ".";
}

}  // namespace

PendingStore::PendingStore(std::uintmax_t emptyPast, std::uintmax_t reserveAhead)
    : emptyPast_(emptyPast), reserveAhead_(reserveAhead) {
    // A start taken from the clock: receipts taken before any journal could
    // be read still get ids above those of the last run (unless the clock
    // went back; Open then gives the journal's receipts ids of their own).
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    nextId_ = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(std::max<long long>(0, ms)) * kIdsPerMillisecond);
}

PendingStore::~PendingStore() {
    Close();
}

std::string PendingStore::nameOf() const {
    return "The pending contacts file " + Quoted(file_);
}

// ---- The owner file: one bridge a contest ----

void PendingStore::takeOwnerLocked() {
    const fs::path owner = Beside(file_, kOwnerSuffix);
    int fd = contest::CreateNewFile(owner);
    if (fd < 0 && errno == EEXIST) {
        fd = contest::OpenExistingFile(owner);
        FileIdentity id;
        std::uint32_t links = 0;
        if (fd >= 0 && (!IdentityOfFile(fd, id, links) || links != 1)) {
            CloseFileDescriptor(fd);  // a second name of some other file: not ours to write
            fd = -1;
            errno = ELOOP;
        }
        // A link (or the like) is no holder: it goes, and what it points to
        // is left alone.
        if (fd < 0 && errno != ENOENT && errno != EACCES && contest::RemoveEntry(owner))
            fd = contest::CreateNewFile(owner);
    }
    if (fd < 0) return;  // a folder that takes no file now: Retry tries again
    if (!contest::LockFileAlone(fd)) {
        const std::uint16_t port = PortIn(ReadAll(fd, kOwnerRecordSize).value_or(""));
        CloseFileDescriptor(fd);
        throw JournalHeldError(HeldText(file_.parent_path(), port), port);
    }
    const std::string record = "port " + std::to_string(port_) + "\n";
    contest::ResizeFile(fd, 0);
    WriteAllAt(fd, record, 0);
    std::uint32_t links = 0;
    IdentityOfFile(fd, ownerId_, links);
    ownerFd_ = fd;
}

bool PendingStore::ownerChangedLocked() {
    if (ownerFd_ < 0) return true;
    FileIdentity atPath;
    const EntryKind kind = EntryAt(Beside(file_, kOwnerSuffix), atPath);
    if (kind == EntryKind::Unknown || (kind == EntryKind::File && atPath == ownerId_)) return false;
    CloseFileDescriptor(ownerFd_);
    ownerFd_ = -1;
    return true;
}

// ---- Opening ----

std::vector<Receipt> PendingStore::Open(const fs::path& file, std::uint16_t port) {
    std::lock_guard lock(mutex_);
    if (opened_) return {};
    file_ = file;
    port_ = port;
    takeOwnerLocked();  // throws when another bridge holds it
    opened_ = true;
    return openJournalLocked();
}

std::vector<Receipt> PendingStore::openJournalLocked() {
    int fd = contest::OpenExistingFile(file_);
    if (fd >= 0) {
        FileIdentity id;
        std::uint32_t links = 0;
        if (!IdentityOfFile(fd, id, links) || links != 1) {
            CloseFileDescriptor(fd);  // a second name of some other file
            fd = -1;
            errno = ELOOP;
        }
    }
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) {
            makeJournalLocked();
            return {};
        }
        if (err != ELOOP && err != EISDIR && err != EINVAL) {
            problem_ = nameOf() + " cannot be opened: " + ErrorText(err);
            return {};
        }
        // Not a file of its own (a link, a folder): moved aside, never
        // followed, and the journal made anew.
        const auto aside = SetAside(file_, kReplacedSuffix, [&](const fs::path& p) {
            return contest::RenameEntry(file_, p, false);
        });
        if (!aside) {
            problem_ =
                nameOf() + " is not a plain file and cannot be moved aside: " + ErrorText(errno);
            return {};
        }
        contest::SyncFolder(file_.parent_path());
        notices_.push_back(nameOf() + " was not a plain file (a link, or a folder); it is moved " +
                           "aside as " + Quoted(*aside) + " and the journal is made anew.");
        makeJournalLocked();
        return {};
    }

    const std::optional<std::string> text = ReadAll(fd);
    if (!text) {
        problem_ = nameOf() + " cannot be read: " + ErrorText(errno);
        CloseFileDescriptor(fd);
        return {};
    }
    journal::Reading reading = journal::ReadJournal(*text);
    const bool kept = keepAsideLocked(*text, reading);
    nextId_ = std::max(nextId_, reading.highestId + 1);

    // Receipts held here that are in the file already (the file came back)
    // are the same receipts; one found under the id of another held here
    // (only when the clock went back) gets an id of its own.
    std::vector<Receipt> found;
    bool clash = false;
    auto held = entries_.begin();
    for (Receipt& r : reading.unfinished) {
        const auto same = byId_.find(r.id);
        if (same != byId_.end() && same->second->receipt.bytes == r.bytes) {
            if (held == same->second) {
                if (!held->onDisk) --unsaved_;
                held->onDisk = true;
                ++held;
            }
            continue;
        }
        if (same != byId_.end()) clash = true;
        found.push_back(std::move(r));
    }
    if (clash)
        for (Receipt& r : found) r.id = nextId_++;
    for (auto r = found.rbegin(); r != found.rend(); ++r) {
        entries_.push_front(Entry{*r, true});
        byId_[r->id] = entries_.begin();
    }

    fd_ = fd;
    std::uint32_t links = 0;
    IdentityOfFile(fd_, journalId_, links);
    const bool blank = text->find_first_not_of('\0') == std::string::npos;
    std::string why;
    if (kept && !(blank && entries_.empty())) {
        if (replaceLocked()) {
            problem_.clear();
            return found;
        }
        why = lastError_;
    } else if (!kept) {
        why = "bytes in it could not be read";
    }
    if (clash || fd_ < 0) {
        // The file cannot be kept as it is under ids the store does not
        // hand out (or could not be opened again after a failed rename): it
        // waits for Retry.
        for (std::size_t i = 0; i < found.size(); ++i) {
            byId_.erase(entries_.front().receipt.id);
            entries_.pop_front();
        }
        closeJournalLocked();
        for (Entry& e : entries_) e.onDisk = false;  // in no journal the store holds
        unsaved_ = entries_.size();
        problem_ = nameOf() + " cannot be rewritten: " + why;
        return {};
    }
    // Going on in the file as it is: a torn last record is cut, new records
    // go after the last one.
    end_ = static_cast<long long>(reading.end);
    reserved_ = static_cast<long long>(text->size());
    if (reading.tornEnd > reading.end)
        WriteAllAt(fd_, std::string(reading.tornEnd - reading.end, '\0'), end_);
    topUpLocked();
    if (writeUnsavedLocked()) problem_.clear();
    return found;
}

bool PendingStore::makeJournalLocked() {
    const int fd = contest::CreateNewFile(file_);
    if (fd < 0) {
        problem_ = nameOf() + " cannot be made: " + ErrorText(errno);
        return false;
    }
    fd_ = fd;
    end_ = 0;
    if (reserveAhead_ > 0) reserveLocked(fd_, static_cast<long long>(reserveAhead_));
    reserved_ = std::max(0LL, FileSizeOf(fd_));
    std::uint32_t links = 0;
    IdentityOfFile(fd_, journalId_, links);
    // The new file's entry: a sync that fails is told, as the journal may
    // then not survive a power cut.
    if (!contest::SyncFileData(fd_) || !contest::SyncFolder(file_.parent_path()))
        notices_.push_back(nameOf() + " was made, but it could not be synced to the disk (" +
                           ErrorText(errno) + "): it may not survive a power cut.");
    ++syncs_;
    for (Entry& e : entries_) e.onDisk = false;
    unsaved_ = entries_.size();
    if (!writeUnsavedLocked()) return false;
    problem_.clear();
    return true;
}

bool PendingStore::keepAsideLocked(std::string_view text, const journal::Reading& reading) {
    if (reading.unreadable.empty()) return true;
    std::string bytes;
    std::string where;
    for (std::size_t i = 0; i < reading.unreadable.size(); ++i) {
        const journal::ByteRange& r = reading.unreadable[i];
        bytes += text.substr(r.begin, r.end - r.begin);
        if (i < kRangesNamed)
            where +=
                (i == 0 ? "" : ", ") + std::to_string(r.begin) + " to " + std::to_string(r.end - 1);
    }
    if (reading.unreadable.size() > kRangesNamed)
        where += " and " + std::to_string(reading.unreadable.size() - kRangesNamed) + " more";
    int fd = -1;
    const auto kept = SetAside(file_, kDamagedSuffix, [&](const fs::path& p) {
        fd = contest::CreateNewFile(p);
        return fd >= 0;
    });
    bool ok = kept && WriteAllAt(fd, bytes, 0) && contest::SyncFileData(fd);
    const int err = errno;
    if (fd >= 0) CloseFileDescriptor(fd);
    if (ok) ok = contest::SyncFolder(file_.parent_path());
    if (!ok && kept) contest::RemoveEntry(*kept);
    const std::string head = nameOf() + " held " + std::to_string(bytes.size()) +
                             " bytes that could not be read (bytes " + where +
                             "); a contact received may be among them. ";
    if (ok)
        notices_.push_back(head + "They are kept in " + Quoted(*kept) +
                           "; the contacts before and after them were read.");
    else
        notices_.push_back(head + "They could not be kept aside (" + ErrorText(err) +
                           ") and stay in the journal until they can be.");
    return ok;
}

// ---- Writing ----

std::string PendingStore::journalRecordsLocked() const {
    std::string records;
    for (const Entry& e : entries_) records += ReceiptRecord(e.receipt);
    return records;
}

bool PendingStore::replaceLocked() {
    const fs::path temp = Beside(file_, kNewSuffix);
    const std::string records = journalRecordsLocked();
    int t = contest::CreateNewFile(temp);
    // Left by a rewrite that a crash stopped, or put there: the entry goes,
    // never what a link points to.
    if (t < 0 && errno == EEXIST && contest::RemoveEntry(temp)) t = contest::CreateNewFile(temp);
    bool ok = t >= 0 && WriteAllAt(t, records, 0);
    if (ok && reserveAhead_ > 0)
        reserveLocked(t, static_cast<long long>(records.size() + reserveAhead_));
    ok = ok && contest::SyncFileData(t);
    if (t >= 0) ++syncs_;
    FileIdentity made;
    std::uint32_t links = 0;
    ok = ok && IdentityOfFile(t, made, links);
    int err = errno;
    if (t >= 0) CloseFileDescriptor(t);
    if (!ok) {
        if (t >= 0) contest::RemoveEntry(temp);
        lastError_ = ErrorText(err);
        return false;
    }
    // Windows renames nothing over a file that is open: the journal is
    // closed for the rename and opened again by its name, as long as the
    // name still gives the file meant (the owner file keeps other bridges
    // out meanwhile).
    const bool hadJournal = fd_ >= 0;
    const FileIdentity old = journalId_;
    closeJournalLocked();
    if (!contest::RenameEntry(temp, file_, true)) {
        err = errno;
        contest::RemoveEntry(temp);
        if (hadJournal) reopenLocked(old);
        lastError_ = ErrorText(err);
        return false;
    }
    if (!contest::SyncFolder(file_.parent_path()))
        notices_.push_back(nameOf() + " was rewritten, but its folder could not be synced (" +
                           ErrorText(errno) + "): it may not survive a power cut.");
    ++syncs_;
    if (!reopenLocked(made)) {
        lastError_ = "the new file was changed before it could be opened again";
        return false;
    }
    end_ = static_cast<long long>(records.size());
    reserved_ = std::max(end_, FileSizeOf(fd_));
    for (Entry& e : entries_) e.onDisk = true;
    unsaved_ = 0;
    return true;
}

bool PendingStore::reopenLocked(const FileIdentity& expected) {
    const int fd = contest::OpenExistingFile(file_);
    FileIdentity id;
    std::uint32_t links = 0;
    if (fd >= 0 && IdentityOfFile(fd, id, links) && id == expected) {
        fd_ = fd;
        journalId_ = id;
        return true;
    }
    if (fd >= 0) CloseFileDescriptor(fd);
    return false;
}

bool PendingStore::journalIntactLocked(std::string& change) {
    FileIdentity atPath;
    const EntryKind kind = EntryAt(file_, atPath);
    if (kind == EntryKind::Missing) {
        change = "was deleted";
        return false;
    }
    if (kind == EntryKind::Other) {
        change = "was replaced by a link or a folder";
        return false;
    }
    if (kind == EntryKind::File && atPath != journalId_) {
        change = "was replaced by another file";
        return false;
    }
    // The name still gives the open file, or cannot be looked up now; a
    // deleted file keeps its name on Windows until it is closed.
    FileIdentity open;
    std::uint32_t links = 1;
    if (IdentityOfFile(fd_, open, links) && links == 0) {
        change = "was deleted";
        return false;
    }
    // Cut by another program: the receipts past its new end are gone.
    if (const long long size = FileSizeOf(fd_); size >= 0 && size < end_) {
        change = "was cut short (to " + std::to_string(size) + " bytes)";
        return false;
    }
    return true;
}

bool PendingStore::remakeLocked(const std::string& change) {
    closeJournalLocked();  // no longer the journal
    for (Entry& e : entries_) e.onDisk = false;
    unsaved_ = entries_.size();
    const std::string what = nameOf() + " " + change + " while Tarvex ran";
    std::string asideNote;
    FileIdentity atPath;
    const EntryKind kind = EntryAt(file_, atPath);
    if (kind == EntryKind::Other || (kind == EntryKind::File && atPath != journalId_)) {
        const auto aside = SetAside(file_, kReplacedSuffix, [&](const fs::path& p) {
            return contest::RenameEntry(file_, p, false);
        });
        if (!aside) {
            problem_ = what + "; what stands there now cannot be moved aside: " + ErrorText(errno);
            return false;
        }
        asideNote = "; what stood in its place is kept as " + Quoted(*aside);
    }
    if (!replaceLocked()) {
        problem_ = what + " and cannot be made anew: " + lastError_;
        return false;
    }
    notices_.push_back(what + "; it is made anew with the " + std::to_string(entries_.size()) +
                       " contacts not yet finished" + asideNote + ".");
    problem_.clear();
    return true;
}

bool PendingStore::writeUnsavedLocked() {
    if (unsaved_ == 0) return true;
    if (fd_ < 0) return false;
    std::string change;
    if (!journalIntactLocked(change)) return remakeLocked(change);
    auto first = entries_.end();
    for (std::size_t n = 0; n < unsaved_; ++n) --first;
    std::string records;
    for (auto e = first; e != entries_.end(); ++e) records += ReceiptRecord(e->receipt);
    int err = 0;
    if (!appendLocked(records, true, err)) {
        problem_ = "Contacts cannot be saved in " + Quoted(file_) + ": " + ErrorText(err);
        return false;
    }
    for (auto e = first; e != entries_.end(); ++e) e->onDisk = true;
    unsaved_ = 0;
    problem_.clear();
    return true;
}

bool PendingStore::appendLocked(std::string_view bytes, bool sync, int& err) {
    const long long sizeBefore = FileSizeOf(fd_);
    const long long need = end_ + static_cast<long long>(bytes.size());
    // The space set aside is topped up once half of it is used.
    const auto ahead = static_cast<long long>(reserveAhead_);
    if (ahead > 0 && need + ahead / 2 > reserved_ && reserveLocked(fd_, need + ahead))
        reserved_ = need + ahead;
    bool ok = sizeBefore >= 0 && WriteAllAt(fd_, bytes, end_);
    if (ok && sync) {
        ok = contest::SyncFileData(fd_);
        ++syncs_;
    }
    err = errno;
    if (ok) {
        end_ = need;
        reserved_ = std::max(reserved_, end_);
        return true;
    }
    // The file as it was: zeros where the records went.
    if (sizeBefore >= 0) {
        const long long now = FileSizeOf(fd_);
        if (now > std::max(sizeBefore, end_)) contest::ResizeFile(fd_, std::max(sizeBefore, end_));
        const long long zeros = std::min(need, std::max(sizeBefore, end_)) - end_;
        if (zeros > 0) WriteAllAt(fd_, std::string(static_cast<std::size_t>(zeros), '\0'), end_);
        reserved_ = std::max(0LL, FileSizeOf(fd_));
    }
    return false;
}

void PendingStore::topUpLocked() {
    const auto ahead = static_cast<long long>(reserveAhead_);
    if (fd_ >= 0 && ahead > 0 && reserved_ - end_ < ahead / 2 && reserveLocked(fd_, end_ + ahead))
        reserved_ = end_ + ahead;
}

bool PendingStore::reserveLocked(int fd, long long size) {
    if (contest::ReserveFileSpace(fd, size)) {
        reserveTold_ = false;
        return true;
    }
    // Told once until it works again; tried again at each append and Retry.
    if (!reserveTold_)
        notices_.push_back(nameOf() + " cannot set space aside for the receipts to come (" +
                           ErrorText(errno) +
                           "): receipts are written while the disk takes them, and setting space "
                           "aside is tried again every second.");
    reserveTold_ = true;
    return false;
}

void PendingStore::closeJournalLocked() {
    if (fd_ >= 0) CloseFileDescriptor(fd_);
    fd_ = -1;
}

// ---- The calls ----

void PendingStore::Close() {
    std::lock_guard lock(mutex_);
    closeJournalLocked();
    if (ownerFd_ >= 0) CloseFileDescriptor(ownerFd_);
    ownerFd_ = -1;
    opened_ = false;
}

std::filesystem::path PendingStore::File() const {
    std::lock_guard lock(mutex_);
    return file_;
}

bool PendingStore::IsOpen() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

std::vector<Receipt> PendingStore::Retry() {
    std::lock_guard lock(mutex_);
    if (!opened_) return {};
    if (ownerChangedLocked()) {
        try {
            takeOwnerLocked();
            ownerProblem_.clear();
        } catch (const JournalHeldError& e) {
            ownerProblem_ = e.what();
            if (fd_ < 0) return {};  // not to be opened under another bridge
        }
    }
    std::vector<Receipt> found;
    if (fd_ < 0) {
        found = openJournalLocked();
    } else if (std::string change; !journalIntactLocked(change)) {
        remakeLocked(change);
    }
    if (fd_ < 0) return found;
    writeUnsavedLocked();
    topUpLocked();
    return found;
}

std::vector<Receipt> PendingStore::Take(std::vector<std::string> datagrams,
                                        std::int64_t receivedMs) {
    std::lock_guard lock(mutex_);
    std::vector<Receipt> taken;
    taken.reserve(datagrams.size());
    for (std::string& d : datagrams) {
        Receipt& r = taken.emplace_back(Receipt{nextId_++, receivedMs, std::move(d), 0, {}});
        entries_.push_back(Entry{r, false});
        byId_[r.id] = std::prev(entries_.end());
        ++unsaved_;
    }
    // Behind receipts that wait for room, so the file keeps arrival order.
    if (!taken.empty() && fd_ >= 0) writeUnsavedLocked();
    return taken;
}

bool PendingStore::Flush() {
    std::lock_guard lock(mutex_);
    return writeUnsavedLocked();
}

void PendingStore::Finish(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto it = byId_.find(id);
    if (it == byId_.end()) return;
    const bool onDisk = it->second->onDisk;
    entries_.erase(it->second);
    byId_.erase(it);
    if (!onDisk) {
        --unsaved_;  // never reached the file
        if (unsaved_ == 0 && fd_ >= 0) problem_.clear();
    } else if (fd_ >= 0) {
        int err = 0;
        appendLocked(FinishRecord(id), false, err);  // a lost mark only means a second try
    }
    if (entries_.empty() && fd_ >= 0) {
        if (end_ > static_cast<long long>(emptyPast_) && contest::ResizeFile(fd_, 0)) {
            end_ = 0;
            if (reserveAhead_ > 0)
                contest::ReserveFileSpace(fd_, static_cast<long long>(reserveAhead_));
            reserved_ = std::max(0LL, FileSizeOf(fd_));
        }
        problem_.clear();
    }
}

std::size_t PendingStore::Unfinished() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t PendingStore::Unsaved() const {
    std::lock_guard lock(mutex_);
    return unsaved_;
}

std::string PendingStore::Problem() const {
    std::lock_guard lock(mutex_);
    if (ownerProblem_.empty()) return problem_;
    return problem_.empty() ? ownerProblem_ : problem_ + "\n" + ownerProblem_;
}

std::string PendingStore::Notice() {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const std::string& n : notices_) text += (text.empty() ? "" : "\n") + n;
    notices_.clear();
    return text;
}

std::uint64_t PendingStore::Syncs() const {
    std::lock_guard lock(mutex_);
    return syncs_;
}

}  // namespace tarvex
