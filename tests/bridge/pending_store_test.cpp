// The journal of received contacts: what is received stays until finished,
// across a crash (a torn record included), damage, a full disk, a journal
// deleted or replaced under it, planted links and a second bridge.
#include "pending_store.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "file_size_limit.h"
#include "receipt_writer.h"
#include "system_env.h"
#include "temp_dir.h"
#include "text.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

std::vector<std::string> BytesOf(const std::vector<Receipt>& receipts) {
    std::vector<std::string> bytes;
    for (const Receipt& r : receipts) bytes.push_back(r.bytes);
    return bytes;
}

// The part of the journal that is written: what lies before the zeros set
// aside for records to come.
std::string Written(const fs::path& file) {
    std::string text = ReadFile(file);
    text.erase(text.find_last_not_of('\0') + 1);
    return text;
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The files set aside beside the journal whose names start so.
std::vector<fs::path> FilesStarting(const fs::path& folder, const std::string& start) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (contest::StartsWith(e.path().filename().string(), start)) found.push_back(e.path());
    return found;
}

class Journal : public ::testing::Test {
protected:
    fs::path file() const { return dir.path() / kPendingFileName; }
    testing_support::TempDir dir;
};

// Datagrams of any bytes (line ends and NUL included) come back after a
// restart, in arrival order, less those finished; the last finish empties
// a file grown past its size.
TEST_F(Journal, UnfinishedReceiptsComeBackInArrivalOrder) {
    const std::string odd("<call:5>VK3AB\r\n\0<eor>\n", 24);
    {
        PendingStore store;
        EXPECT_TRUE(store.Open(file()).empty());
        const auto first = store.Take({"one", odd}, 1000);
        const auto second = store.Take({"three"}, 2000);
        ASSERT_EQ(first.size(), 2u);
        EXPECT_LT(first[1].id, second[0].id);
        store.Finish(first[0].id);
        EXPECT_EQ(store.Unfinished(), 2u);
    }  // as a crash leaves it: nothing closed in order
    PendingStore again(100);
    const auto found = again.Open(file());
    EXPECT_EQ(BytesOf(found), (std::vector<std::string>{odd, "three"}));
    EXPECT_EQ(found[1].receivedMs, 2000);
    // Ids after the restart are new and distinct.
    const auto next = again.Take({"four"}, 3000);
    EXPECT_NE(next[0].id, found[0].id);
    EXPECT_NE(next[0].id, found[1].id);
    for (const Receipt& r : found) again.Finish(r.id);
    EXPECT_GT(Written(file()).size(), 100u);
    again.Finish(next[0].id);
    EXPECT_EQ(Written(file()), "");
    EXPECT_GE(fs::file_size(file()), PendingStore::kReserveAhead);  // the space stays set aside
    EXPECT_EQ(again.Unfinished(), 0u);
    // Under the size, the finished receipts stay, marked, and are not read.
    PendingStore small(1 << 20);
    again.Close();
    EXPECT_TRUE(small.Open(file()).empty());
    small.Finish(small.Take({"five"}, 4000)[0].id);
    EXPECT_GT(Written(file()).size(), 0u);
    small.Close();
    PendingStore last;
    EXPECT_TRUE(last.Open(file()).empty());
    EXPECT_EQ(last.Notice(), "");
}

// A crash in the middle of a write leaves part of a record, followed by the
// zeros set aside or by the end of the file: whatever part, the records
// before it are read and the torn one is dropped without a word.
TEST_F(Journal, TornLastRecordIsDroppedAndTheRestKept) {
    {
        PendingStore store;
        store.Open(file());
        store.Take({"kept one", "kept two"}, 1);
    }
    const std::string whole = Written(file());
    {
        PendingStore store;
        store.Open(file());  // rewrites the journal with its two receipts
        const auto last = store.Take({"the torn one"}, 2);
        store.Finish(last[0].id + 100);  // no such receipt: nothing written
    }
    const std::string withLast = Written(file());
    ASSERT_GT(withLast.size(), whole.size());
    for (std::size_t cut = whole.size() + 1; cut < withLast.size(); ++cut) {
        for (const std::size_t zeros : {std::size_t{0}, std::size_t{4096}}) {
            WriteBytes(file(), withLast.substr(0, cut) + std::string(zeros, '\0'));
            PendingStore store;
            EXPECT_EQ(BytesOf(store.Open(file())),
                      (std::vector<std::string>{"kept one", "kept two"}))
                << "cut at " << cut << " before " << zeros << " zeros";
            EXPECT_EQ(store.Notice(), "") << "cut at " << cut;
        }
    }
    EXPECT_TRUE(FilesStarting(dir.path(), "Tarvex.pending.damaged-").empty());
    // A damaged byte inside the last, whole record is damage, not a tear: it
    // is kept aside and told.
    std::string damaged = withLast;
    damaged[damaged.size() - 3] ^= 0x20;
    WriteBytes(file(), damaged);
    PendingStore store;
    EXPECT_EQ(store.Open(file()).size(), 2u);
    EXPECT_TRUE(contest::Contains(store.Notice(), "could not be read"));
    EXPECT_EQ(FilesStarting(dir.path(), "Tarvex.pending.damaged-").size(), 1u);
}

// A disk that refuses the receipt (with no space set aside) leaves the file
// as it was; the receipts wait in memory, in order, and reach the file once
// there is room.
TEST_F(Journal, RefusedReceiptsWaitInMemoryUntilThereIsRoom) {
    if (!testing_support::FileSizeLimit::kWorks) GTEST_SKIP() << "no file size limit here";
    PendingStore store(PendingStore::kEmptyPast, 0);
    store.Open(file());
    store.Take({"on disk"}, 1);
    const auto before = fs::file_size(file());
    {
        testing_support::FileSizeLimit full(before + 10);
        const auto held = store.Take({"held one", "held two"}, 2);
        EXPECT_EQ(held.size(), 2u);  // still handed on for processing
        EXPECT_EQ(fs::file_size(file()), before);
        EXPECT_EQ(store.Unsaved(), 2u);
        EXPECT_TRUE(contest::Contains(store.Problem(), "cannot be saved")) << store.Problem();
        store.Take({"held three"}, 3);  // queues behind them, not before
        EXPECT_FALSE(store.Flush());
    }
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(store.Unsaved(), 0u);
    EXPECT_EQ(store.Problem(), "");
    store.Close();
    PendingStore again;
    EXPECT_EQ(BytesOf(again.Open(file())),
              (std::vector<std::string>{"on disk", "held one", "held two", "held three"}));
}

// A second bridge started on the same contest folder is refused, naming the
// port of the one that holds it; once that one has closed, the journal is
// free again.
TEST_F(Journal, SecondStoreOnTheSameFileIsRefusedWithTheHoldersPort) {
    PendingStore first;
    first.Open(file(), 2333);
    first.Take({"the first bridge's"}, 1);
    PendingStore second;
    try {
        second.Open(file(), 2444);
        ADD_FAILURE() << "the second store opened";
    } catch (const JournalHeldError& e) {
        EXPECT_EQ(e.HolderPort(), 2333);
        EXPECT_TRUE(contest::Contains(e.what(), "in use by another Tarvex, listening on port 2333"))
            << e.what();
    }
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.Retry().size(), 0u);  // a refused Open leaves nothing to retry
    first.Close();
    PendingStore third;
    EXPECT_EQ(BytesOf(third.Open(file(), 2444)), (std::vector<std::string>{"the first bridge's"}));
}

// New ids go above every id in the journal, a finish mark's included,
// whatever the clock says, so that no new receipt is finished by an old mark
// (here the rewrite is blocked, so the old marks stay in the file).
TEST_F(Journal, NewIdsGoAboveEveryIdInTheJournal) {
    const std::uint64_t high = std::uint64_t{1} << 62;  // far past the clock's start
    WriteBytes(file(), journal::ReceiptRecord({high, 1, "unfinished", 0, {}}) +
                           journal::ReceiptRecord({high + 5, 2, "finished", 0, {}}) +
                           journal::FinishRecord(high + 5));
    fs::create_directories(dir.path() / "Tarvex.pending.new" / "held");
    {
        PendingStore store;
        EXPECT_EQ(BytesOf(store.Open(file())), (std::vector<std::string>{"unfinished"}));
        const auto taken = store.Take({"new"}, 3);
        EXPECT_GT(taken[0].id, high + 5);
    }
    PendingStore again;
    EXPECT_EQ(BytesOf(again.Open(file())), (std::vector<std::string>{"unfinished", "new"}));
}

// A journal that turns up only after receipts were taken (the contest's
// drive came late) is read then, and Retry hands its receipts on; one that
// has the id of a receipt already handed out gets an id of its own, and
// finishing the one handed out does not finish it.
TEST_F(Journal, AJournalThatTurnsUpLateIsHandedOnUnderIdsOfItsOwn) {
    const fs::path later = dir.path() / "later";
    const fs::path journalFile = later / kPendingFileName;
    PendingStore store;
    store.Open(journalFile, 2333);
    const auto held = store.Take({"taken while away"}, 5);
    fs::create_directory(later);
    WriteBytes(journalFile, journal::ReceiptRecord({held[0].id, 1, "from the last run", 0, {}}) +
                                journal::ReceiptRecord({held[0].id + 1, 2, "finished", 0, {}}) +
                                journal::FinishRecord(held[0].id + 1));
    const auto found = store.Retry();
    ASSERT_EQ(BytesOf(found), (std::vector<std::string>{"from the last run"}));
    EXPECT_GT(found[0].id, held[0].id + 1);
    EXPECT_EQ(store.Unsaved(), 0u);
    store.Finish(held[0].id);
    store.Close();
    PendingStore again;
    EXPECT_EQ(BytesOf(again.Open(journalFile)), (std::vector<std::string>{"from the last run"}));
}

// The durable receipt costs one disk sync per batch taken together, and a
// finish costs none.
TEST_F(Journal, OneSyncPerBatchAndNoneForAFinish) {
    PendingStore store;
    store.Open(file());
    const auto start = store.Syncs();
    const auto batch = store.Take({"a", "b", "c"}, 1);
    EXPECT_EQ(store.Syncs() - start, 1u);
    store.Finish(batch[0].id);
    store.Finish(batch[1].id);
    EXPECT_EQ(store.Syncs() - start, 1u);
}

// The writer thread: datagrams pushed from another thread are in the
// reception log and the journal before they are handed over, in order.
TEST_F(Journal, WriterStoresBeforeItHandsOver) {
    PendingStore store;
    store.Open(file());
    ReceiptWriter writer;
    const fs::path log = dir.path() / "udp_log.txt";
    std::mutex m;
    std::vector<std::string> handed;
    bool storedFirst = true;
    writer.Push({{"<call:2>K1 early", 0, {}}});  // before the start: waits for it
    writer.Start(store, log, [&](std::vector<Receipt> receipts, std::string logError) {
        const std::string journal = ReadFile(file());
        const std::string lines = ReadFile(log);
        std::lock_guard lock(m);
        EXPECT_EQ(logError, "");
        for (const Receipt& r : receipts) {
            storedFirst = storedFirst && contest::Contains(journal, r.bytes) &&
                          contest::Contains(lines, r.bytes + "\r\n");
            handed.push_back(r.bytes);
        }
    });
    std::thread receiver([&] {
        for (int i = 0; i < 200; ++i)
            writer.Push({{"<call:3>K" + std::to_string(i % 10) + "A <eor>", 0, {}}});
    });
    receiver.join();
    for (int tries = 0; tries < 1500; ++tries) {
        {
            std::lock_guard lock(m);
            if (handed.size() == 201) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    writer.Stop();
    ASSERT_EQ(handed.size(), 201u);
    EXPECT_TRUE(storedFirst);
    EXPECT_EQ(handed.front(), "<call:2>K1 early");
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(handed[i + 1], "<call:3>K" + std::to_string(i % 10) + "A <eor>");
    EXPECT_EQ(contest::SplitLines(ReadFile(log)).size(), 201u);
    EXPECT_EQ(store.Unfinished(), 201u);
}

// ---- Faults, one row a case ----
// Each row runs bridges (stores) on one contest folder and does its fault to
// the journal around the receipts they take, leaving the folder as a crash
// would. Then a bridge starts on it and must get every receipt not finished
// once, in arrival order, and take one more; a second start after it must
// find them all again, with nothing more to tell. The operator must have
// been told what the row says, and a planted link's target stays as it was.

class FaultRun {
public:
    explicit FaultRun(const fs::path& folder) : folder_(folder) {}
    const fs::path& folder() const { return folder_; }
    fs::path file() const { return folder_ / kPendingFileName; }

    // The next datagram, named in arrival order; it is expected back.
    std::string Next() {
        const std::string n = std::to_string(expected_.size() + finished_);
        expected_.push_back("<call:6>VK3A" + n + " <eor> contact " + n);
        return expected_.back();
    }
    // Takes n datagrams, one a batch.
    std::vector<Receipt> Take(PendingStore& store, int n) {
        std::vector<Receipt> taken;
        for (int i = 0; i < n; ++i) taken.push_back(store.Take({Next()}, 1000 + i).at(0));
        return taken;
    }
    void Finish(PendingStore& store, const Receipt& r) {
        store.Finish(r.id);
        std::erase(expected_, r.bytes);
        ++finished_;
    }
    // A receipt that the fault costs (damaged on disk).
    void Lose(const std::string& bytes) {
        std::erase(expected_, bytes);
        ++finished_;
    }
    // Gathers what the store has to tell.
    void Hear(PendingStore& store) {
        const std::string n = store.Notice();
        if (!n.empty()) notices_ += n + "\n";
    }
    // A file that must stay as it is, and a link to it at path; false when
    // the system makes no links.
    bool PlantLink(const fs::path& path) {
        victim_ = folder_.parent_path() / (folder_.filename().string() + "-victim");
        WriteBytes(victim_, "the victim's own bytes");
        std::error_code ec;
        fs::create_symlink(victim_, path, ec);
        return !ec;
    }

    const std::vector<std::string>& expected() const { return expected_; }
    const std::string& notices() const { return notices_; }
    const fs::path& victim() const { return victim_; }

private:
    fs::path folder_;
    std::vector<std::string> expected_;  // taken and not finished, in arrival order
    std::size_t finished_ = 0;
    std::string notices_;
    fs::path victim_;
};

struct FaultCase {
    const char* name;
    // Does the fault; returns why the row cannot run on this system, or "".
    std::function<std::string(FaultRun&)> run;
    const char* notice;      // what the notices hold; "" when nothing is told
    const char* aside;       // the name of the one file set aside, "" for none
    const char* asideHolds;  // a text in it
};

// Twenty receipts on disk, and the folder as a crash leaves it.
void TwentyReceipts(FaultRun& run) {
    PendingStore store;
    store.Open(run.file(), 2333);
    run.Take(store, 20);
}

// The record of the receipt with the datagram, and where its datagram starts.
std::pair<std::size_t, std::size_t> RecordOf(const std::string& text, const std::string& bytes) {
    const std::size_t datagram = text.find("\n" + bytes + "\n") + 1;
    return {text.rfind("R ", datagram), datagram};
}

std::string FlipDatagramByte(FaultRun& run) {
    TwentyReceipts(run);
    const std::string sixth = run.expected()[5];
    std::string text = ReadFile(run.file());
    text[RecordOf(text, sixth).second + sixth.size() - 3] ^= 0x04;
    WriteBytes(run.file(), text);
    run.Lose(sixth);  // what the damage costs: that record only
    return "";
}

std::string FlipLengthDigit(FaultRun& run) {
    // "R <id> <ms> <length> <crc>\n": a wrong length leaves the reading no
    // way to tell where the record ends.
    TwentyReceipts(run);
    const std::string sixth = run.expected()[5];
    std::string text = ReadFile(run.file());
    const auto [head, datagram] = RecordOf(text, sixth);
    const std::string line = text.substr(head, datagram - head);
    const std::size_t digit = head + line.rfind(' ') - 1;  // the length's last digit
    text[digit] = text[digit] == '9' ? '1' : '9';
    WriteBytes(run.file(), text);
    run.Lose(sixth);
    return "";
}

std::string FailedRewriteThenRestart(FaultRun& run) {
    std::vector<Receipt> first;
    {
        PendingStore store;
        store.Open(run.file(), 2333);
        first = run.Take(store, 6);
        for (int i = 0; i < 4; ++i) run.Finish(store, first[i]);  // marks in the file
    }
    // No rewrite can be made: its name is taken by a folder.
    const fs::path blocked = run.folder() / "Tarvex.pending.new";
    fs::create_directories(blocked / "held");
    for (int restart = 0; restart < 2; ++restart) {
        PendingStore store;
        EXPECT_EQ(BytesOf(store.Open(run.file(), 2333)), run.expected());
        for (const Receipt& r : run.Take(store, 2))
            for (const Receipt& old : first) EXPECT_NE(r.id, old.id);
        EXPECT_EQ(store.Unsaved(), 0u);  // the file as it is takes them
        run.Hear(store);
    }
    fs::remove_all(blocked);
    return "";
}

std::string FolderMissingAtOpenThenThere(FaultRun& run) {
    // The contest's drive is not there yet when the bridge starts.
    const fs::path later = run.folder() / "later";
    PendingStore store;
    EXPECT_TRUE(store.Open(later / kPendingFileName, 2333).empty());
    EXPECT_FALSE(store.IsOpen());
    EXPECT_TRUE(contest::Contains(store.Problem(), "cannot be made")) << store.Problem();
    run.Take(store, 5);
    EXPECT_EQ(store.Unsaved(), 5u);
    EXPECT_TRUE(store.Retry().empty());  // still nowhere
    fs::create_directory(later);
    EXPECT_TRUE(store.Retry().empty());
    EXPECT_TRUE(store.IsOpen());
    EXPECT_EQ(store.Unsaved(), 0u);
    EXPECT_EQ(store.Problem(), "");
    run.Take(store, 2);
    run.Hear(store);
    store.Close();
    fs::rename(later / kPendingFileName, run.file());  // where the fixture reads it
    return "";
}

#ifndef _WIN32
std::string FolderReadOnlyAtOpenThenWritable(FaultRun& run) {
    // Root may write anywhere: the bridge runs in a child that gives root
    // up, in a folder it owns but may not write until it makes it writable.
    if (geteuid() == 0 && chown(run.folder().c_str(), 65534, 65534) != 0)
        return "the folder cannot be given away";
    chmod(run.folder().c_str(), 0555);
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) names.push_back(run.Next());
    const pid_t child = fork();
    if (child == 0) {
        if (!testing_support::DropRootPrivileges()) _exit(3);
        PendingStore store;
        store.Open(run.file(), 2333);
        bool ok = !store.IsOpen() && contest::Contains(store.Problem(), "cannot be made");
        for (const std::string& n : names) store.Take({n}, 1);
        ok = ok && store.Unsaved() == names.size();
        chmod(run.folder().c_str(), 0755);
        ok = ok && store.Retry().empty() && store.IsOpen() && store.Unsaved() == 0;
        _exit(ok ? 0 : 1);  // as a crash: nothing closed
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(run.folder().c_str(), 0755);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return "root cannot be given up here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return "";
}
#endif

// A fault done to the journal while a bridge runs, between receipts.
std::string WhileOpen(FaultRun& run, const std::function<std::string()>& fault,
                      bool byRetry = false) {
    PendingStore store;
    store.Open(run.file(), 2333);
    run.Take(store, 3);
    if (std::string why = fault(); !why.empty()) return why;
    if (byRetry) {
        EXPECT_TRUE(store.Retry().empty());  // no receipt needed to find it
        EXPECT_TRUE(fs::exists(run.file()));
    }
    run.Take(store, 2);
    EXPECT_EQ(store.Unsaved(), 0u);
    EXPECT_EQ(store.Problem(), "");
    run.Hear(store);
    return "";
}

// Deletes the open journal; why not, when the system refuses.
std::string Delete(const fs::path& file) {
    std::error_code refused;
    fs::remove(file, refused);
    return refused ? "the system deletes no open file" : "";
}

std::string DiskFull(FaultRun& run, std::uintmax_t reserve) {
    if (!testing_support::FileSizeLimit::kWorks) return "no file size limit here";
    PendingStore store(PendingStore::kEmptyPast, reserve);
    store.Open(run.file(), 2333);
    run.Take(store, 2);
    {
        testing_support::FileSizeLimit full(fs::file_size(run.file()));
        run.Take(store, 20);
        if (reserve == PendingStore::kReserveAhead) {
            EXPECT_EQ(store.Unsaved(), 0u);  // the space set aside takes them
            EXPECT_EQ(store.Problem(), "");
        } else {
            EXPECT_GT(store.Unsaved(), 0u);
            EXPECT_TRUE(contest::Contains(store.Problem(), "cannot be saved")) << store.Problem();
            store.Retry();
            EXPECT_GT(store.Unsaved(), 0u);
        }
    }
    store.Retry();
    EXPECT_EQ(store.Unsaved(), 0u);
    EXPECT_EQ(store.Problem(), "");
    return "";
}

const FaultCase kFaults[] = {
    {"FlippedByteInTheDatagramOfReceipt6Of20", FlipDatagramByte, "could not be read",
     "Tarvex.pending.damaged-", "<call:6>VK3A5 <eor>"},
    {"FlippedDigitInTheLengthOfReceipt6Of20", FlipLengthDigit, "could not be read",
     "Tarvex.pending.damaged-", "<call:6>VK3A5 <eor> contact 5"},
    {"FailedRewriteThenRestart", FailedRewriteThenRestart, "", "", ""},
    {"FolderMissingAtOpenThenThere", FolderMissingAtOpenThenThere, "", "", ""},
#ifndef _WIN32
    {"FolderReadOnlyAtOpenThenWritable", FolderReadOnlyAtOpenThenWritable, "", "", ""},
#endif
    {"JournalDeletedWhileOpen",
     [](FaultRun& run) { return WhileOpen(run, [&] { return Delete(run.file()); }); },
     "was deleted while Tarvex ran; it is made anew with the 4 contacts", "", ""},
    {"JournalDeletedWhileOpenFoundByRetry",
     [](FaultRun& run) {
         return WhileOpen(
             run, [&] { return Delete(run.file()); }, true);
     },
     "was deleted while Tarvex ran; it is made anew with the 3 contacts", "", ""},
    {"JournalReplacedWhileOpen",
     [](FaultRun& run) {
         return WhileOpen(run, [&] {
             WriteBytes(run.folder() / "other", "another file's bytes");
             std::error_code refused;
             fs::rename(run.folder() / "other", run.file(), refused);
             return refused ? "the system replaces no open file" : std::string();
         });
     },
     "was replaced by another file while Tarvex ran", "Tarvex.pending.replaced-",
     "another file's bytes"},
    {"JournalMadeALinkWhileOpen",
     [](FaultRun& run) {
         return WhileOpen(run, [&] {
             if (std::string why = Delete(run.file()); !why.empty()) return why;
             return run.PlantLink(run.file()) ? std::string() : "no links here";
         });
     },
     "was replaced by a link or a folder while Tarvex ran", "Tarvex.pending.replaced-",
     "the victim's own bytes"},
    {"DiskFullAfterOpen", [](FaultRun& run) { return DiskFull(run, PendingStore::kReserveAhead); },
     "", "", ""},
    {"DiskFullPastTheSpaceSetAside", [](FaultRun& run) { return DiskFull(run, 1024); }, "", "", ""},
    {"NewFilePlantedAsALink",
     [](FaultRun& run) {
         TwentyReceipts(run);
         return run.PlantLink(run.folder() / "Tarvex.pending.new") ? "" : "no links here";
     },
     "", "", ""},
    {"JournalPlantedAsALinkBeforeTheStart",
     [](FaultRun& run) {
         if (!run.PlantLink(run.file())) return "no links here";
         PendingStore store;
         EXPECT_TRUE(store.Open(run.file(), 2333).empty());
         run.Take(store, 3);
         run.Hear(store);
         return "";
     },
     "was not a plain file", "Tarvex.pending.replaced-", "the victim's own bytes"},
    {"OwnerFilePlantedAsALink",
     [](FaultRun& run) {
         TwentyReceipts(run);
         fs::remove(run.folder() / "Tarvex.pending.owner");
         return run.PlantLink(run.folder() / "Tarvex.pending.owner") ? "" : "no links here";
     },
     "", "", ""},
    {"SecondBridgeRefusedWithTheHoldersPort",
     [](FaultRun& run) {
         PendingStore first;
         first.Open(run.file(), 2333);
         run.Take(first, 3);
         PendingStore second;
         try {
             second.Open(run.file(), 2444);
             ADD_FAILURE() << "a second bridge opened the journal";
         } catch (const JournalHeldError& e) {
             EXPECT_EQ(e.HolderPort(), 2333);
             EXPECT_TRUE(contest::Contains(e.what(), "port 2333")) << e.what();
         }
         EXPECT_TRUE(second.Retry().empty());
         run.Take(first, 2);
         return "";
     },
     "", "", ""},
};

TEST(JournalFaults, EveryReceiptComesBackOnceInOrderAndTheOperatorIsTold) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        FaultRun run(dir.path() / "contest");
        fs::create_directory(run.folder());
        if (const std::string why = c.run(run); !why.empty()) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.name, why.c_str());
            continue;
        }
        {
            PendingStore next;
            EXPECT_EQ(BytesOf(next.Open(run.file(), 2333)), run.expected());
            run.Hear(next);
            run.Take(next, 1);
        }
        PendingStore after;
        EXPECT_EQ(BytesOf(after.Open(run.file(), 2333)), run.expected());
        EXPECT_EQ(after.Notice(), "") << "told twice, or lost in the rewrite";

        if (*c.notice)
            EXPECT_TRUE(contest::Contains(run.notices(), c.notice)) << run.notices();
        else
            EXPECT_EQ(run.notices(), "");
        const auto aside = FilesStarting(run.folder(), *c.aside ? c.aside : "\x01");
        EXPECT_EQ(aside.size(), *c.aside ? 1u : 0u);
        if (aside.size() == 1) {
            EXPECT_TRUE(contest::Contains(ReadFile(aside[0]), c.asideHolds)) << aside[0];
        }
        if (!run.victim().empty()) {
            EXPECT_EQ(ReadFile(run.victim()), "the victim's own bytes");
        }
    }
}

}  // namespace
}  // namespace tarvex
