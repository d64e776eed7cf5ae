// The received datagrams whose contacts are not yet finished, kept on disk
// in the contest folder from the moment they are received until their row is
// committed (or the pipeline has decided not to write them), so that neither
// a crash nor a database that cannot be written loses a contact.
// Works with: the receipt writer (which appends what the socket gives) and
// the window logic (which finishes each contact); nothing else reads it.
//
// The file is an append-only journal of records, each ending in a CRC-32 of
// its own fields, so that a record torn by a crash is recognised and cut off:
//   R <id> <unix ms> <length> <crc>\n<length bytes>\n   a received datagram
//   D <id> <crc>\n                                      its contact is finished
// A receipt is synced to the disk (one fdatasync for all that are appended
// together) before it is handed on; a finish mark is not synced: a mark lost
// with the machine only makes the contact be tried again, and the log writer
// then finds its row already stored. When every receipt is finished and the
// file has grown past a size it is emptied (emptying it after every contact
// would make each next sync dearer), and each Open rewrites it with only the
// unfinished receipts. The file is locked while open, so that a second bridge
// started on the same contest folder leaves it alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

// The journal's name in the contest folder.
inline constexpr const char* kPendingFileName = "Tarvex.pending";

struct Receipt {
    std::uint64_t id = 0;          // from 1; 0 for a datagram that holds no contact
    std::int64_t receivedMs = 0;   // Unix time of receipt, milliseconds
    std::string bytes;             // the datagram as received
    std::uint16_t senderPort = 0;  // where it came from (not kept in the file)
};

class PendingStore {
public:
    // The size past which the file is emptied once every receipt is finished.
    static constexpr std::uintmax_t kEmptyPast = 1 << 20;

    explicit PendingStore(std::uintmax_t emptyPast = kEmptyPast) : emptyPast_(emptyPast) {}
    ~PendingStore();
    PendingStore(const PendingStore&) = delete;
    PendingStore& operator=(const PendingStore&) = delete;

    // Opens the journal (created when missing) and returns the receipts not
    // yet finished, in arrival order, under new ids; the file is rewritten
    // with only those (a torn or damaged tail is dropped), then receipts
    // taken while the store was closed. When the file cannot be opened or is
    // locked by another bridge, the store stays closed, Problem() says why,
    // and receipts are kept in memory only.
    std::vector<Receipt> Open(const std::filesystem::path& file);
    bool IsOpen() const;
    // Closes the file; what is unfinished stays in it for the next Open.
    void Close();

    // Takes datagrams as received at receivedMs: gives each the next id,
    // appends them with one write and one sync, and returns them. When the
    // disk refuses them (full, gone), the file is left as it was, they are
    // kept in memory and written with the next receipts or Flush, and
    // Problem() says why. Safe to call from any thread.
    std::vector<Receipt> Take(std::vector<std::string> datagrams, std::int64_t receivedMs);

    // Writes receipts that the disk refused before; true when none is left.
    bool Flush();

    // The contact of the receipt is finished: its row is committed, or it is
    // not to be written. Safe from any thread.
    void Finish(std::uint64_t id);

    std::size_t Unfinished() const;
    // Receipts held in memory only, because the disk refused them.
    std::size_t Unsaved() const;
    // Why receipts are not on disk; empty when all are.
    std::string Problem() const;
    // Disk syncs made so far (for the benchmark's count).
    std::uint64_t Syncs() const;

private:
    // Appends and syncs, or leaves the file as it was and says why.
    bool appendLocked(std::string_view bytes, bool sync);
    bool flushLocked();
    // Replaces the journal by the records through a synced new file.
    bool replaceLocked(const std::string& records);

    mutable std::mutex mutex_;
    const std::uintmax_t emptyPast_;
    std::filesystem::path file_;
    int fd_ = -1;
    std::uint64_t nextId_ = 1;
    std::set<std::uint64_t> unfinished_;
    std::vector<Receipt> unsaved_;  // refused by the disk, in arrival order
    std::string problem_;
    std::uint64_t syncs_ = 0;
};

}  // namespace tarvex
