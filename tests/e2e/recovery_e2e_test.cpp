// Contacts the bridge never heard, recovered from WSJT-X's own log by the
// built program: a contest that heard half of a morning's contacts and
// recovered the rest ends with the rows of one that heard them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "contest_fixture.h"
#include "log_recovery.h"
#include "sqlite_db.h"
#include "temp_dir.h"
#include "text.h"
#include "udp_sender.h"

namespace {

using testing_support::ChildProcess;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::UdpSender;
using testing_support::WaitFor;

const std::string kFixture = std::string(TEST_FIXTURES) + "/wsjtx_log.adi";

// The fixture's record of a call whose contact ended at hhmmss.
std::string FixtureRecord(const std::string& call, const std::string& timeOff) {
    for (const tarvex::AdifFileRecord& r : tarvex::SplitAdifFile(ReadFile(kFixture)))
        if (contest::Contains(r.text, ">" + call + " ") &&
            contest::Contains(r.text, "<time_off:6>" + timeOff))
            return r.text;
    throw std::logic_error("no record " + call + " " + timeOff);
}

std::size_t CountLines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A contest of 15 June 2024 under the VHF rule, in a folder of its own.
class Contest {
public:
    const int port = 21000 + static_cast<int>(getpid() % 20000);

    Contest() {
        testing_support::MakeContest(db(), "Spring VHF-UHF Contest", "VK2XY", "2024-06-15");
        std::ofstream(dir.path() / "Tarvex.ini") << "[General]\r\nUDP_In=" << port << "\r\n";
    }
    std::filesystem::path db() const { return dir.path() / "Pellix.db3"; }
    std::string File(const char* name) const { return ReadFile(dir.path() / name); }

    // Starts the bridge, hands it the records over UDP and stops it once
    // each has its line in the calculation log.
    void Receive(const std::vector<std::string>& records) {
        // A "Listening" line of an earlier run must not stand for this one's.
        std::filesystem::remove(dir.path() / "stdout.txt");
        ChildProcess bridge(TARVEX_PROGRAM, {"--headless"}, dir.path());
        ASSERT_TRUE(WaitFor([&] { return contest::Contains(File("stdout.txt"), "Listening"); }))
            << File("stderr.txt");
        const std::size_t before = CountLines(File("calc_log.txt"));
        UdpSender sender(port);
        for (const std::string& r : records) sender.Send(r);
        ASSERT_TRUE(WaitFor([&] {
            return CountLines(File("calc_log.txt")) == before + records.size();
        })) << File("stderr.txt");
        EXPECT_EQ(bridge.Stop(), 0);
    }

    // Each row's columns but its number, in time order; and the points.
    std::vector<std::vector<std::string>> Rows(long long& points) const {
        contest::SqliteDb conn(db());
        contest::SqliteStatement q(conn, "select * from contLog order by sql_zDTime, sql_callSign");
        std::vector<std::vector<std::string>> rows;
        points = 0;
        while (q.Step()) {
            auto& row = rows.emplace_back();
            for (int i = 0; i < q.ColumnCount(); ++i) {
                if (q.ColumnName(i) == "sql_rowId") continue;
                row.push_back(q.ColumnName(i) + "=" +
                              (q.ColumnType(i) == contest::SqliteStatement::ValueType::Null
                                   ? "NULL"
                                   : q.ColumnText(i)));
                if (q.ColumnName(i) == "sql_Points") points += std::stoll(q.ColumnText(i));
            }
        }
        return rows;
    }

    TempDir dir;
};

// Contest A started late: it heard the contacts from 02:30 on, and recovers
// the earlier ones with the switch. Contest B heard them all. The rows are
// the same in every column but sql_rowId, the one that depends on when a
// row was written; the points too, though each recovered VK3ABC, VK2DEF
// and VK1ZZ contact is older than a stored contact of the same station.
TEST(RecoveryE2E, HeardHalfAndRecoveredTheRestEqualsHeardAll) {
    const std::vector<std::string> early = {
        FixtureRecord("VK3ABC", "003100"), FixtureRecord("VK2DEF", "004500"),
        FixtureRecord("VK1ZZ", "010500"), FixtureRecord("VK4GHI", "014000"),
        FixtureRecord("ZL1AB", "020200")};
    const std::vector<std::string> late = {
        FixtureRecord("VK4STU", "023100"), FixtureRecord("VK3ABC", "031500"),
        FixtureRecord("VK2PQR", "034100"), FixtureRecord("VK2DEF", "041100"),
        FixtureRecord("VK1ZZ", "050100")};

    Contest a;
    a.Receive(late);
    {
        ChildProcess bridge(TARVEX_PROGRAM, {"--headless", "--recover=" + kFixture}, a.dir.path());
        ASSERT_TRUE(WaitFor([&] {
            return contest::Contains(a.File("stdout.txt"), "for this contest");
        })) << a.File("stderr.txt");
        EXPECT_EQ(bridge.Stop(), 0);
    }
    const std::string out = a.File("stdout.txt");
    EXPECT_TRUE(contest::Contains(
        out,
        "10 contacts in WSJT-X's log for this contest, 5 already logged, 5 recovered: VK3ABC 0031, "
        "VK2DEF 0045, VK1ZZ 0105, VK4GHI 0140, ZL1AB 0202.\n2 records cannot be used:\nline 8: "
        "VK5JKL: time_off '026175' is not a time (HHMMSS)\nline 9: 2024-06-15 02:17:00 VK7MNO "
        "0.4757 MHz JT9: 630 m is outside the band plan\n"))
        << out;
    EXPECT_EQ(CountLines(a.File("udp_log.txt")), late.size());
    const std::vector<std::string> calc = contest::SplitLines(a.File("calc_log.txt"));
    EXPECT_EQ(
        std::count_if(calc.begin(), calc.end(),
                      [](const std::string& l) { return contest::EndsWith(l, ",recovered"); }),
        5);

    Contest b;
    std::vector<std::string> all = early;
    all.insert(all.end(), late.begin(), late.end());
    b.Receive(all);

    long long pointsA = 0, pointsB = 0;
    const auto rowsA = a.Rows(pointsA), rowsB = b.Rows(pointsB);
    ASSERT_EQ(rowsA.size(), 10u);
    EXPECT_EQ(rowsA, rowsB);
    EXPECT_EQ(pointsA, pointsB);
    EXPECT_GT(pointsA, 0);
}

}  // namespace
