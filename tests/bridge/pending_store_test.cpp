// The journal of received contacts: what is received stays until finished,
// across a crash (a torn record included), a full disk and a second bridge.
#include "pending_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "file_size_limit.h"
#include "receipt_writer.h"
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
    EXPECT_GT(fs::file_size(file()), 100u);
    again.Finish(next[0].id);
    EXPECT_EQ(fs::file_size(file()), 0u);
    EXPECT_EQ(again.Unfinished(), 0u);
    // Under the size, the finished receipts stay, marked, and are not read.
    PendingStore small(1 << 20);
    again.Close();
    EXPECT_TRUE(small.Open(file()).empty());
    small.Finish(small.Take({"five"}, 4000)[0].id);
    EXPECT_GT(fs::file_size(file()), 0u);
    small.Close();
    PendingStore last;
    EXPECT_TRUE(last.Open(file()).empty());
}

// A crash in the middle of a write leaves part of a record: whatever part,
// the records before it are read and the torn one is dropped.
TEST_F(Journal, TornLastRecordIsDroppedAndTheRestKept) {
    {
        PendingStore store;
        store.Open(file());
        store.Take({"kept one", "kept two"}, 1);
    }
    const std::string whole = ReadFile(file());
    {
        PendingStore store;
        store.Open(file());  // rewrites the journal with its two receipts
        const auto last = store.Take({"the torn one"}, 2);
        store.Finish(last[0].id + 100);  // no such receipt: nothing written
    }
    const std::string withLast = ReadFile(file());
    ASSERT_GT(withLast.size(), whole.size());
    for (std::size_t cut = whole.size(); cut < withLast.size(); ++cut) {
        { std::ofstream(file(), std::ios::binary | std::ios::trunc) << withLast.substr(0, cut); }
        PendingStore store;
        EXPECT_EQ(BytesOf(store.Open(file())), (std::vector<std::string>{"kept one", "kept two"}))
            << "cut at " << cut;
    }
    // A damaged byte inside a record stops the reading there too.
    std::string damaged = withLast;
    damaged[damaged.size() - 3] ^= 0x20;
    { std::ofstream(file(), std::ios::binary | std::ios::trunc) << damaged; }
    PendingStore store;
    EXPECT_EQ(store.Open(file()).size(), 2u);
}

// A disk that refuses the receipt leaves the file as it was; the receipts
// wait in memory, in order, and reach the file once there is room.
TEST_F(Journal, RefusedReceiptsWaitInMemoryUntilThereIsRoom) {
    if (!testing_support::FileSizeLimit::kWorks) GTEST_SKIP() << "no file size limit here";
    PendingStore store;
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

// A second bridge started on the same contest folder must not process the
// first one's receipts; it keeps its own in memory and says why.
TEST_F(Journal, SecondStoreOnTheSameFileStaysClosed) {
    PendingStore first;
    first.Open(file());
    first.Take({"the first bridge's"}, 1);
    PendingStore second;
    EXPECT_TRUE(second.Open(file()).empty());
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(contest::Contains(second.Problem(), "in use by another Tarvex"))
        << second.Problem();
    EXPECT_EQ(second.Take({"its own"}, 2).size(), 1u);
    EXPECT_EQ(second.Unsaved(), 1u);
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
    writer.Push({{"<call:2>K1 early", 0}});  // before the start: waits for it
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
            writer.Push({{"<call:3>K" + std::to_string(i % 10) + "A <eor>", 0}});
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

}  // namespace
}  // namespace tarvex
