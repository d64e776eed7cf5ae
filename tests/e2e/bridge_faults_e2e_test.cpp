// The faults a contest station meets, each against the built bridge running
// headless in a contest folder of its own: while the fault lasts the
// contacts wait and the bridge says so; once it is removed, every contact
// sent is a row of the contest, exactly once, in the order it was sent.
#include <fcntl.h>
#include <linux/fs.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "contest_fixture.h"
#include "sqlite_db.h"
#include "temp_dir.h"
#include "text.h"
#include "udp_sender.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WaitFor;

std::string Call(int i) {
    return "VK3F" + std::to_string(i);
}

std::string Record(int i) {
    auto field = [](const std::string& tag, const std::string& v) {
        return "<" + tag + ":" + std::to_string(v.size()) + ">" + v + " ";
    };
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", i / 3600 % 24, i / 60 % 60, i % 60);
    return field("call", Call(i)) + field("gridsquare", "QF22") + field("mode", "FT8") +
           field("qso_date", "20240427") + field("time_on", time) + field("freq", "14.074") +
           field("station_callsign", "VK2XY") + field("my_gridsquare", "QF56OD") + "<eor>";
}

// The callsigns of the contest's rows in the order they were stored.
std::vector<std::string> Calls(const fs::path& db) {
    try {
        contest::SqliteDb conn(db);
        contest::SqliteStatement q(conn, "select sql_callSign from contLog order by sql_rowId");
        std::vector<std::string> calls;
        while (q.Step()) calls.push_back(q.ColumnText(0));
        return calls;
    } catch (const std::exception&) {
        return {};  // locked or replaced for the moment
    }
}

// Sets or clears the file's immutable flag: the one way to make a file
// read-only for a bridge running as root. False when the system refuses.
bool SetImmutable(const fs::path& file, bool on) {
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

// One contest folder, its bridge and the contacts sent to it.
class BridgeUnderFault {
public:
    // Each test process and case listens on a port of its own.
    explicit BridgeUnderFault(int caseIndex)
        : port_(20000 + static_cast<int>(getpid() % 4000) * 8 + caseIndex) {}
    ~BridgeUnderFault() {
        bridge_.reset();
        for (auto& undo : cleanups_) undo();
    }

    // Makes the contest in the folder, with the bridge's settings beside it.
    void Prepare(const fs::path& folder, const std::string& contest = "Winter Sprint") {
        folder_ = folder;
        testing_support::MakeContest(folder / "Pellix.db3", contest);
        std::ofstream(folder / "Tarvex.ini") << "[General]\r\nUDP_In=" << port_ << "\r\n";
    }

    // The bridge's working folder apart from the contest's, its settings
    // there pointing at the contest.
    void WorkIn(const fs::path& work) {
        work_ = work;
        std::ofstream(work / "Tarvex.ini")
            << "[General]\r\nUDP_In=" << port_
            << "\r\nPellix_DB=" << (folder_ / "Pellix.db3").string() << "\r\n";
    }

    void Start() {
        bridge_ =
            std::make_unique<ChildProcess>(TARVEX_PROGRAM, std::vector<std::string>{"--headless"},
                                           work_.empty() ? folder_ : work_);
        // Started: the port taken or not, the database opened or found wanting.
        ASSERT_TRUE(WaitFor([&] {
            return Contains(Out(), "istening") &&
                   (Contains(Out(), "Contest database") || Contains(Err(), "The contest database"));
        })) << Out()
            << Err();
    }

    void Send(int count) {
        testing_support::UdpSender sender(port_);
        for (int i = 0; i < count; ++i) sender.Send(Record(sent_++));
    }

    // Waits until the bridge has said the text (standard output or error).
    void Says(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(15)) {
        ASSERT_TRUE(WaitFor([&] { return Contains(Out() + Err(), text); }, timeout))
            << "waiting for: " << text << "\n"
            << Out() << Err();
    }

    std::vector<std::string> Rows() const { return Calls(folder_ / "Pellix.db3"); }

    // Every contact sent is a row, once, in the order sent, and each text
    // log holds whole lines only.
    void EverySentContactIsARowOnceInOrder() {
        std::vector<std::string> expected;
        for (int i = 0; i < sent_; ++i) expected.push_back(Call(i));
        const bool all =
            WaitFor([&] { return Rows().size() >= expected.size(); }, std::chrono::seconds(30));
        EXPECT_TRUE(all) << Rows().size() << " of " << expected.size() << "\n" << Out() << Err();
        EXPECT_EQ(Rows(), expected);
        for (const char* log : {"udp_log.txt", "calc_log.txt"}) {
            const std::string text = ReadFile(folder_ / log);
            for (const std::string& line : contest::SplitLines(text))
                EXPECT_TRUE(Contains(line, "<eor>") || Contains(line, ",VK3F"))
                    << log << ": " << line;
            EXPECT_TRUE(text.empty() || contest::EndsWith(text, "\r\n")) << log;
        }
    }

    std::string Out() const { return ReadFile((work_.empty() ? folder_ : work_) / "stdout.txt"); }
    std::string Err() const { return ReadFile((work_.empty() ? folder_ : work_) / "stderr.txt"); }
    static bool Contains(const std::string& s, const std::string& part) {
        return s.find(part) != std::string::npos;
    }

    int port_;
    fs::path folder_;
    fs::path work_;  // the bridge's working folder when not the contest's
    int sent_ = 0;
    std::unique_ptr<ChildProcess> bridge_;
    std::vector<std::function<void()>> cleanups_;  // after the bridge has ended
};

struct Fault {
    const char* name;
    // Runs the case: sets up the fault around the bridge, sends contacts,
    // and removes the fault again.
    std::function<void(BridgeUnderFault&, const fs::path& scratch)> run;
};

const Fault kFaults[] = {
    {"LockHeldPastTheBusyTimeout",
     [](BridgeUnderFault& b, const fs::path&) {
         b.Start();
         {
             contest::SqliteDb holder(b.folder_ / "Pellix.db3");
             holder.Execute("begin exclusive");  // a long export or a backup
             b.Send(10);
             b.Says("10 contacts not yet in the database (database is locked): VK3F0 0000");
             EXPECT_TRUE(b.Contains(b.Err(), "database is locked"));
             holder.Execute("rollback");
         }
         b.Says("All contacts that waited for the database are done: 10 written.");
     }},
    {"KilledInABurstThenStartedAgain",
     [](BridgeUnderFault& b, const fs::path&) {
         b.Start();
         // Rows already written, then a burst that a reader's lock holds in
         // the journal while the bridge is killed: written once at the
         // next start, after the rows before them.
         b.Send(50);
         ASSERT_TRUE(WaitFor([&] { return b.Rows().size() == 50; }));
         {
             contest::SqliteDb holder(b.folder_ / "Pellix.db3");
             holder.Execute("begin exclusive");
             b.Send(200);
             ASSERT_TRUE(WaitFor([&] {
                 return contest::SplitLines(ReadFile(b.folder_ / "udp_log.txt")).size() == 250;
             }));
             b.bridge_->Kill();
             holder.Execute("rollback");
         }
         ASSERT_EQ(b.Rows().size(), 50u);
         b.Start();
         b.Says("contacts received before are not finished yet");
     }},
    {"ReadOnlyFileMadeWritableAgain",
     [](BridgeUnderFault& b, const fs::path&) {
         b.Start();
         const fs::path db = b.folder_ / "Pellix.db3";
         if (geteuid() == 0) {
             if (!SetImmutable(db, true)) GTEST_SKIP() << "no immutable flag on this file system";
         } else {
             fs::permissions(db, fs::perms::owner_write, fs::perm_options::remove);
         }
         b.Send(10);
         b.Says("attempt to write a readonly database");
         if (geteuid() == 0)
             ASSERT_TRUE(SetImmutable(db, false));
         else
             fs::permissions(db, fs::perms::owner_write, fs::perm_options::add);
     }},
    {"FullDiskFreedAgain",
     [](BridgeUnderFault& b, const fs::path& scratch) {
         // A small file system of its own, filled up while the bridge runs.
         const fs::path small = scratch / "small";
         fs::create_directories(small);
         if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
             GTEST_SKIP() << "mounting a tmpfs needs root";
         b.cleanups_.push_back([small] { umount2(small.c_str(), MNT_DETACH); });
         b.Prepare(small);
         b.Start();
         b.Send(3);
         ASSERT_TRUE(WaitFor([&] { return b.Rows().size() == 3; }));
         {
             std::ofstream filler(small / "filler", std::ios::binary);
             const std::string block(4096, 'x');
             while (filler.write(block.data(), block.size())) {
             }
         }
         b.Send(10);
         b.Says("10 contacts not yet in the database (");
         b.Says("database or disk is full");
         fs::remove(small / "filler");
     }},
    {"SecondBridgeOfAnotherContestOnThePort",
     [](BridgeUnderFault& b, const fs::path& scratch) {
         b.Start();
         BridgeUnderFault other(0);
         other.port_ = b.port_;
         fs::create_directories(scratch / "other");
         other.Prepare(scratch / "other", "Summer VHF");
         other.Start();
         other.Says("Not listening on port " + std::to_string(b.port_) +
                    ": Address already in use (another program, perhaps a second Tarvex");
         b.Send(10);
         b.EverySentContactIsARowOnceInOrder();
         EXPECT_TRUE(other.Rows().empty());
         EXPECT_TRUE(other.bridge_->Running());
     }},
    {"PortHeldByAnotherProgram",
     [](BridgeUnderFault& b, const fs::path&) {
         {
             // Not inherited by the bridge started meanwhile.
             const int holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
             sockaddr_in a{};
             a.sin_family = AF_INET;
             a.sin_port = htons(static_cast<uint16_t>(b.port_));
             a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
             ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             b.Start();
             b.Says("Not listening on port " + std::to_string(b.port_));
             close(holder);
         }
         b.Says("Listening for WSJT-X on 127.0.0.1 and [::1] port " + std::to_string(b.port_));
         b.Send(10);
     }},
    {"AnotherContestsFileSwappedIn",
     [](BridgeUnderFault& b, const fs::path& scratch) {
         b.Start();
         b.Send(3);
         ASSERT_TRUE(WaitFor([&] { return b.Rows().size() == 3; }));
         const fs::path db = b.folder_ / "Pellix.db3";
         fs::rename(db, scratch / "ours.db3");
         testing_support::MakeContest(db, "Summer VHF", "VK2ZZ");
         b.Send(10);
         b.Says("contacts not yet in the database (another contest's file is in its place)");
         EXPECT_TRUE(Calls(db).empty());  // nothing went into the wrong contest
         fs::rename(scratch / "ours.db3", db);
     }},
    {"NotADatabaseAtStartUp",
     [](BridgeUnderFault& b, const fs::path& scratch) {
         const fs::path db = b.folder_ / "Pellix.db3";
         fs::rename(db, scratch / "ours.db3");
         std::ofstream(db, std::ios::binary) << std::string(4096, 'x');
         b.Start();
         b.Says("Pellix.db3\" cannot be read: file is not a database");
         b.Send(5);
         b.Says("5 contacts not yet in the database (file is not a database)");
         fs::rename(scratch / "ours.db3", db);
     }},
};

// A contest folder that takes no file (a write-protected stick): the
// journal goes to the bridge's working folder, named after the contest, and
// a bridge killed meanwhile loses nothing: the next start, the folder
// writable again, takes the contacts back into the contest, once each.
TEST(BridgeReadOnlyFolder, JournalKeptInTheWorkingFolderAndReplayedIntoTheContest) {
    TempDir work, contestFolder;
    BridgeUnderFault b(static_cast<int>(std::size(kFaults)));
    b.Prepare(contestFolder.path());
    b.WorkIn(work.path());
    const auto writable = [&](bool on) {
        if (geteuid() == 0) return SetImmutable(contestFolder.path(), !on);
        fs::permissions(contestFolder.path(), fs::perms::owner_write,
                        on ? fs::perm_options::add : fs::perm_options::remove);
        return true;
    };
    if (!writable(false)) GTEST_SKIP() << "no immutable flag on this file system";
    b.cleanups_.push_back([&] { writable(true); });
    b.Start();
    b.Says("takes no file, so the contacts' journal is kept in");
    b.Send(5);
    b.Says("5 contacts not yet in the database");
    std::vector<fs::path> spares;
    for (const auto& entry : fs::directory_iterator(work.path()))
        if (contest::StartsWith(entry.path().filename().string(), "Tarvex.pending-"))
            spares.push_back(entry.path());
    ASSERT_EQ(spares.size(), 2u) << "the journal and its owner file";
    EXPECT_TRUE(b.Rows().empty());
    b.bridge_->Kill();

    ASSERT_TRUE(writable(true));
    b.Start();
    b.Says("5 contacts journaled in");
    b.EverySentContactIsARowOnceInOrder();
    for (const fs::path& spare : spares) EXPECT_FALSE(fs::exists(spare)) << spare;
    EXPECT_TRUE(fs::exists(contestFolder.path() / "Tarvex.pending"));
}

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

class BridgeFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(BridgeFaults, EverySentContactIsStoredOnceInOrderAfterTheFault) {
    TempDir dir, scratch;
    int index = 0;
    while (std::string(kFaults[index].name) != GetParam().name) ++index;
    BridgeUnderFault bridge(index);
    bridge.Prepare(dir.path());
    GetParam().run(bridge, scratch.path());
    if (HasFatalFailure() || IsSkipped()) return;
    bridge.EverySentContactIsARowOnceInOrder();
    EXPECT_TRUE(bridge.bridge_->Running()) << bridge.Err();
}

INSTANTIATE_TEST_SUITE_P(Table, BridgeFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
