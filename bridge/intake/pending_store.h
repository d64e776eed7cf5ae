// The received datagrams whose contacts are not yet finished, kept on disk
// in the contest folder from the moment they are received until their row is
// committed (or the pipeline has decided not to write them), so that neither
// a crash nor a database that cannot be written loses a contact.
// Works with: the receipt writer (which appends what the socket gives), the
// intake (which finishes each contact and calls Retry every second) and the
// journal's records (journal_records.h); nothing else reads the file.
//
// A receipt is synced to the disk (one fdatasync for all that are appended
// together) before it is handed on; a finish mark is not synced: a mark lost
// with the machine only makes the contact be tried again, and the log writer
// then finds its row already stored. Space for records is set aside ahead of
// need, so that a disk that fills up still takes receipts. When every
// receipt is finished and the file has grown past a size it is emptied, and
// each Open rewrites it with only the unfinished receipts.
//
// What the store holds against:
// * Damage: a record whose check fails costs that record only; the bytes no
//   record could be read from are kept in a file of their own beside the
//   journal before any rewrite, and Notice() says so once.
// * Ids: a receipt's id is above every id in the journal, finish marks
//   included, and above the store's clock-based start, so no new receipt can
//   take the id of an old finish mark.
// * A journal that is gone: one that cannot be opened is tried again by
//   Retry; one deleted, replaced or made a link while open is found before
//   the next synced append (the open file against the path) and made anew
//   with everything unfinished, and Notice() says so.
// * Links: every file the store makes in the folder is made new, never
//   through a link; a link found at the journal's path is moved aside.
// * A second bridge: the owner file beside the journal is locked while the
//   store is open and names the port of its holder; Open throws
//   JournalHeldError naming that port.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "journal_records.h"
#include "platform.h"

namespace tarvex {

// The journal's name in the contest folder; the store's other files are
// named after it.
inline constexpr const char* kPendingFileName = "Tarvex.pending";
inline constexpr const char* kOwnerSuffix = ".owner";       // who holds the journal
inline constexpr const char* kNewSuffix = ".new";           // a rewrite on its way
inline constexpr const char* kDamagedSuffix = ".damaged-";  // + a UTC stamp: bytes not read
inline constexpr const char* kReplacedSuffix =
    ".replaced-";  // + a UTC stamp: what stood in its place

// Another bridge holds the contest's journal; the text names its port.
class JournalHeldError : public std::runtime_error {
public:
    JournalHeldError(const std::string& text, std::uint16_t holderPort)
        : std::runtime_error(text), holderPort_(holderPort) {}
    // 0 when the holder's port could not be read.
    std::uint16_t HolderPort() const { return holderPort_; }

private:
    std::uint16_t holderPort_;
};

class PendingStore {
public:
    // The size past which the file is emptied once every receipt is finished.
    static constexpr std::uintmax_t kEmptyPast = 1 << 20;
    // The space kept set aside past the records (some 2,000 contacts).
    static constexpr std::uintmax_t kReserveAhead = 1 << 20;
    // Ids start at the time the store is made, this many a millisecond.
    static constexpr std::uint64_t kIdsPerMillisecond = 1 << 10;

    explicit PendingStore(std::uintmax_t emptyPast = kEmptyPast,
                          std::uintmax_t reserveAhead = kReserveAhead);
    ~PendingStore();
    PendingStore(const PendingStore&) = delete;
    PendingStore& operator=(const PendingStore&) = delete;

    // Opens the journal (made when missing) for the bridge listening on
    // port, and returns the receipts not yet finished, in arrival order,
    // under ids of their own; the file is rewritten with only those (a torn
    // last record is dropped, damaged bytes are kept aside first), then the
    // receipts taken while the store was closed. Throws JournalHeldError
    // when another bridge holds it. When the file cannot be opened the store
    // stays closed, Problem() says why, receipts are kept in memory and
    // Retry opens it later.
    std::vector<Receipt> Open(const std::filesystem::path& file, std::uint16_t port = 0);
    bool IsOpen() const;
    // Closes the file and lets the journal go; what is unfinished stays in
    // it for the next Open.
    void Close();

    // Call every second after Open. Opens a journal that could not be opened
    // (returning the receipts found in it, to be handled like Open's), makes
    // anew one that was deleted or replaced, and writes the receipts held in
    // memory. Returns the receipts found, usually none.
    std::vector<Receipt> Retry();

    // Takes datagrams as received at receivedMs: gives each the next id,
    // appends them with one write and one sync, and returns them. When the
    // disk refuses them (full, gone), the file is left as it was, they are
    // kept in memory and written with the next receipts, Flush or Retry, and
    // Problem() says why. Safe to call from any thread.
    std::vector<Receipt> Take(std::vector<std::string> datagrams, std::int64_t receivedMs);

    // Writes receipts that the disk refused before; true when none is left.
    bool Flush();

    // The contact of the receipt is finished: its row is committed, or it is
    // not to be written. Safe from any thread.
    void Finish(std::uint64_t id);

    std::size_t Unfinished() const;
    // The journal's file as last opened; empty before.
    std::filesystem::path File() const;
    // Receipts held in memory only, because the disk refused them.
    std::size_t Unsaved() const;
    // Why receipts are not on disk; empty when all are.
    std::string Problem() const;
    // What the operator is to be told once (damaged bytes kept aside, a
    // journal made anew), each on a line of its own; empty when nothing is
    // new. Taking it empties it.
    std::string Notice();
    // Disk syncs made so far (for the benchmark's count).
    std::uint64_t Syncs() const;

private:
    struct Entry {
        Receipt receipt;
        bool onDisk = false;
    };

    void takeOwnerLocked();
    bool ownerChangedLocked();
    std::vector<Receipt> openJournalLocked();
    bool makeJournalLocked();
    bool keepAsideLocked(std::string_view text, const journal::Reading& reading);
    bool replaceLocked();
    bool reopenLocked(const contest::FileIdentity& expected);
    bool journalIntactLocked(std::string& change);
    bool remakeLocked(const std::string& change);
    bool writeUnsavedLocked();
    bool appendLocked(std::string_view bytes, bool sync, int& err);
    void topUpLocked();
    bool reserveLocked(int fd, long long size);
    void closeJournalLocked();
    std::string journalRecordsLocked() const;
    std::string nameOf() const;

    mutable std::mutex mutex_;
    const std::uintmax_t emptyPast_;
    const std::uintmax_t reserveAhead_;
    std::filesystem::path file_;
    std::uint16_t port_ = 0;
    bool opened_ = false;  // Open was called (and Close not since)
    int ownerFd_ = -1;
    contest::FileIdentity ownerId_;
    int fd_ = -1;
    contest::FileIdentity journalId_;
    long long end_ = 0;       // where the next record goes
    long long reserved_ = 0;  // the file's size, records and the space set aside
    std::uint64_t nextId_;
    // Every unfinished receipt in arrival order; those not on disk are the
    // last ones.
    std::list<Entry> entries_;
    std::unordered_map<std::uint64_t, std::list<Entry>::iterator> byId_;
    std::size_t unsaved_ = 0;
    std::string problem_;
    std::string ownerProblem_;  // another bridge took the owner file
    std::string lastError_;     // why the last rewrite failed
    std::vector<std::string> notices_;
    std::uint64_t syncs_ = 0;
    bool reserveTold_ = false;  // a failed reserve was told
};

}  // namespace tarvex
