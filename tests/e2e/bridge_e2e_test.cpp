// The bridge as WSJT-X and the operator meet it: the built program started
// headless in a folder of its own, datagrams sent on loopback, the files it
// writes read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "child_process.h"
#include "contest_fixture.h"
#include "locator.h"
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

std::string Record(const std::string& call, const std::string& time,
                   const std::string& freq = "14.074512") {
    auto field = [](const std::string& tag, const std::string& v) {
        return "<" + tag + ":" + std::to_string(v.size()) + ">" + v + " ";
    };
    return field("call", call) + field("gridsquare", "QF22") + field("mode", "FT8") +
           field("rst_sent", "-10") + field("rst_rcvd", "-12") + field("qso_date", "20240427") +
           field("time_on", time) + field("qso_date_off", "20240427") + field("time_off", time) +
           field("band", "20m") + field("freq", freq) + field("station_callsign", "VK2XY") +
           field("my_gridsquare", "QF56OD") + field("tx_pwr", "50") + "<eor>";
}

std::size_t CountLines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The local ports of the UDP sockets the process holds, read from /proc.
std::set<int> UdpPortsOf(pid_t pid) {
    std::set<std::string> inodes;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& fd : std::filesystem::directory_iterator(fds)) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (contest::StartsWith(target, "socket:["))
            inodes.insert(target.substr(8, target.size() - 9));
    }
    std::set<int> ports;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            if (inodes.count(inode))
                ports.insert(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
        }
    }
    return ports;
}

class BridgeE2E : public ::testing::Test {
protected:
    // Each test process listens on a port of its own, set in the bridge's
    // settings file, so tests can run side by side.
    const int kPort = 20000 + static_cast<int>(getpid() % 20000);

    BridgeE2E() { Prepare("Winter Sprint"); }

    void Prepare(const std::string& contestName) {
        std::filesystem::remove(dir_.path() / "Pellix.db3");
        testing_support::MakeContest(dir_.path() / "Pellix.db3", contestName);
        std::ofstream(dir_.path() / "Tarvex.ini") << "[General]\r\nUDP_In=" << kPort << "\r\n";
    }

    void Start(const std::vector<std::string>& args = {"--headless"}) {
        std::filesystem::remove(dir_.path() / "stdout.txt");  // an earlier run's "Listening"
        bridge_ = std::make_unique<ChildProcess>(TARVEX_PROGRAM, args, dir_.path());
        ASSERT_TRUE(WaitFor([&] {
            return contest::Contains(ReadFile(dir_.path() / "stdout.txt"), "Listening");
        })) << ReadFile(dir_.path() / "stderr.txt");
    }
    std::string File(const char* name) const { return ReadFile(dir_.path() / name); }

    TempDir dir_;
    std::unique_ptr<ChildProcess> bridge_;
};

TEST_F(BridgeE2E, ContactReachesBothLogsOverIPv4AndIPv6) {
    Start();
    UdpSender(kPort).Send(Record("VK3AB", "010203"));
    UdpSender(kPort, true).Send(Record("ZL1XYZ", "020304", "7.0745"));
    ASSERT_TRUE(WaitFor([&] { return CountLines(File("calc_log.txt")) == 2; }))
        << File("stderr.txt");
    EXPECT_EQ(File("udp_log.txt"),
              Record("VK3AB", "010203") + "\r\n" + Record("ZL1XYZ", "020304", "7.0745") + "\r\n");
    tarvex::TStationState station;
    const std::string heading = tarvex::ComputeHeading("QF56OD", "QF22", station);
    const std::string distance = heading.substr(0, heading.find('/'));
    EXPECT_EQ(File("calc_log.txt"),
              "27/04/2024 01:02:03,VK3AB,14074, 20 m ,DIG,QF22,-10 ,-12 ," + heading + "," +
                  distance + ",\r\n" +
                  "27/04/2024 02:03:04,ZL1XYZ,7074, 40 m ,DIG,QF22,-10 ,-12 ," + heading + "," +
                  distance + ",\r\n");
    EXPECT_EQ(bridge_->Stop(), 0);
}

TEST_F(BridgeE2E, BadDatagramsAreReportedLoggedAndSurvived) {
    Start();
    UdpSender sender(kPort);
    const std::string binary("\x01\xff\x80<call:5>AB\0CD", 16);
    sender.Send(binary);
    sender.Send("<call:100>VK3AB <qso_date:8>20240427 <time_on:6>010203 <freq:6>14.074");
    sender.Send(std::string(8192, 'x'));
    sender.Send(Record("VK3AB", "010203"));
    ASSERT_TRUE(WaitFor([&] { return CountLines(File("udp_log.txt")) == 4; }))
        << File("stderr.txt");
    ASSERT_TRUE(WaitFor([&] { return CountLines(File("calc_log.txt")) == 1; }));
    const std::string udp = File("udp_log.txt");
    // Bytes above 127 arrive as "?", and the NUL stays in the logged text.
    EXPECT_EQ(udp.substr(0, 18),
              std::string("\x01??") + "<call:5>AB" + std::string(1, '\0') + "CD\r\n");
    // A contact not logged is printed with its reason, as the window lists
    // it; only the datagram of no kind at all is an error.
    ASSERT_TRUE(WaitFor([&] {
        return contest::Contains(File("stdout.txt"), "is shorter than its length of 100");
    })) << File("stdout.txt");
    const std::string printed = File("stdout.txt");
    EXPECT_TRUE(contest::Contains(
        printed, "call 'AB' is shorter than its length of 5: the record is cut short"))
        << printed;
    EXPECT_TRUE(contest::Contains(printed, "is shorter than its length of 100")) << printed;
    const std::string errors = File("stderr.txt");
    EXPECT_TRUE(contest::Contains(errors, "neither an ADIF record nor a WSJT-X message")) << errors;
    EXPECT_TRUE(bridge_->Running());
}

// The bridge holds no port but its listener's, so nothing reaches it that
// it drops unread; with the echo on, a program listening alone (without
// address reuse) at the port after it gets each datagram.
TEST_F(BridgeE2E, OnlyTheListeningPortIsHeldAndTheEchoReachesItsListener) {
    const int echoPort = kPort + 1;
    const int listener = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);  // not the bridge's
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(echoPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const timeval wait{10, 0};
    setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    for (const bool echo : {false, true}) {
        SCOPED_TRACE(echo ? "echo on" : "echo off");
        Start(echo ? std::vector<std::string>{"--headless", "/UDP_ECHO"}
                   : std::vector<std::string>{"--headless"});
        EXPECT_EQ(UdpPortsOf(bridge_->Pid()), std::set<int>{kPort}) << File("stdout.txt");
        if (echo) {
            const std::string record = Record("VK3AB", "010203");
            UdpSender(kPort).Send(record);
            char buffer[2048];
            const ssize_t n = recv(listener, buffer, sizeof buffer, 0);
            ASSERT_GT(n, 0) << "no echo";
            EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), record);
        }
        EXPECT_EQ(bridge_->Stop(), 0);
    }
    close(listener);
}

TEST_F(BridgeE2E, BurstOfTwoThousandRecordsLosesNone) {
    Start();
    UdpSender sender(kPort);
    constexpr int kCount = 2000;
    for (int i = 0; i < kCount; ++i) {
        char time[8];
        std::snprintf(time, sizeof time, "%02d%02d%02d", i / 3600 % 24, i / 60 % 60, i % 60);
        sender.Send(Record("VK3A" + std::to_string(i), time));
    }
    // Every datagram is received (the reception log is written on receipt)
    // long before the last is processed; processing takes some 30 ms each.
    ASSERT_TRUE(WaitFor([&] { return CountLines(File("udp_log.txt")) == kCount; }))
        << CountLines(File("udp_log.txt"));
    ASSERT_TRUE(WaitFor([&] { return CountLines(File("calc_log.txt")) == kCount; },
                        std::chrono::seconds(100)))
        << CountLines(File("calc_log.txt"));
    // Arrival order is kept.
    const auto lines = contest::SplitLines(File("calc_log.txt"));
    EXPECT_TRUE(contest::Contains(lines.front(), ",VK3A0,"));
    EXPECT_TRUE(contest::Contains(lines.back(), ",VK3A1999,"));
}

std::vector<std::vector<std::string>> Rows(const std::filesystem::path& db, const char* columns) {
    contest::SqliteDb conn(db);
    contest::SqliteStatement q(
        conn, std::string("select ") + columns + " from contLog order by sql_rowId");
    std::vector<std::vector<std::string>> rows;
    while (q.Step()) {
        auto& row = rows.emplace_back();
        for (int i = 0; i < q.ColumnCount(); ++i)
            row.push_back(q.ColumnType(i) == contest::SqliteStatement::ValueType::Null
                              ? "NULL"
                              : q.ColumnText(i));
    }
    return rows;
}

TEST_F(BridgeE2E, ContactsBecomeRowsWithTheirExactValues) {
    Start();
    UdpSender(kPort).Send(Record("VK4DEF/P", "010203", "144.174"));
    ASSERT_TRUE(WaitFor([&] { return CountLines(File("calc_log.txt")) == 1; }))
        << File("stderr.txt");
    const auto rows = Rows(
        dir_.path() / "Pellix.db3",
        "sql_zDTime, sql_Mode, sql_Band, sql_iBand, sql_Freq, sql_callSign, sql_homeSign, "
        "sql_rptSent, sql_nmbSent, sql_Points, sql_WLctr, sql_Name, sql_ALctr4, sql_Seq, sql_A");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"2024-04-27 01:02:03", "DIG", "  2 m ", "   144", "144174",
                                        "VK4DEF/P", "VK4DEF", "-10", "NULL", "NULL", "QF22", "qf22",
                                        "QF56", "1714179723", "NULL"}));
    const std::string sqlwr = File("sqlwr.txt");
    EXPECT_TRUE(contest::StartsWith(
        sqlwr,
        "Insert into contlog ( sql_zDTime,sql_Mode,sql_band,sql_iband,sql_freq,"
        "sql_callsign,sql_homesign,sql_rptSent,sql_rptRcvd,sql_WLctr,sql_Name,"))
        << sqlwr;
    EXPECT_TRUE(contest::Contains(
        sqlwr, " values ( :sql_zDtime,'DIG','  2 m ','   144','144174','VK4DEF/P',"));
    // What the window prints follows the rows: it may come a moment later.
    EXPECT_TRUE(WaitFor([&] { return contest::Contains(File("stdout.txt"), "Contest database "); }))
        << File("stdout.txt");
}

TEST_F(BridgeE2E, SecondContactInsideTheReworkPeriodIsWrittenWithZeroPoints) {
    Prepare("Remembrance Day");  // the RD rule: three-hour periods
    Start();
    UdpSender sender(kPort);
    sender.Send(Record("VK3AB", "043000"));
    sender.Send(Record("VK3AB", "053000"));  // same band, same period: 0
    sender.Send(Record("VK3AB", "073000"));  // next period: scores again
    ASSERT_TRUE(WaitFor([&] { return CountLines(File("calc_log.txt")) == 3; }))
        << File("stderr.txt") << File("stdout.txt");
    EXPECT_EQ(Rows(dir_.path() / "Pellix.db3", "sql_Points"),
              (std::vector<std::vector<std::string>>{{"1"}, {"0"}, {"1"}}));
    EXPECT_TRUE(WaitFor([&] {
        return contest::Contains(File("stdout.txt"), "QSO light red: VK3AB Re-work time fail");
    })) << File("stdout.txt");
    EXPECT_EQ(bridge_->Stop(), 0);
    EXPECT_EQ(File("Rejects.txt"), "");  // the last contact passed: its note is empty
}

TEST_F(BridgeE2E, CloseSavesSettingsAndTheRejectNote) {
    Prepare("Remembrance Day");
    Start();
    UdpSender sender(kPort);
    sender.Send(Record("VK3AB", "043000"));
    sender.Send(Record("VK3AB", "053000"));
    ASSERT_TRUE(WaitFor([&] { return CountLines(File("calc_log.txt")) == 2; }))
        << File("stderr.txt") << File("stdout.txt");
    EXPECT_EQ(bridge_->Stop(), 0);
    EXPECT_EQ(File("Rejects.txt"), "VK3AB Re-work time fail, \r\n");
    const std::string ini = File("Tarvex.ini");
    EXPECT_TRUE(contest::Contains(ini, "UDP_In=" + std::to_string(kPort))) << ini;
    EXPECT_TRUE(contest::Contains(ini, "My_Call=VK2XY")) << ini;
    EXPECT_TRUE(contest::Contains(ini, "Pellix_DB=")) << ini;
}

TEST_F(BridgeE2E, MissingDatabaseEndsWithTheDatabaseError) {
    std::filesystem::remove(dir_.path() / "Pellix.db3");
    bridge_ = std::make_unique<ChildProcess>(TARVEX_PROGRAM, std::vector<std::string>{"--headless"},
                                             dir_.path());
    EXPECT_EQ(bridge_->Wait(std::chrono::seconds(15)), 1);
    EXPECT_TRUE(contest::Contains(
        File("stderr.txt"),
        "Database error: The selected Pellix contest database must exist before you "
        "can utilise this software.  Terminating."))
        << File("stderr.txt");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Pellix.db3"));  // no empty database made
}

// A database that breaks under the running bridge: each fault reaches the
// user, the datagrams are in the reception log, and the bridge runs on
// (the contacts wait; the fault table in bridge_faults_e2e_test.cpp sees
// them written once the faults are gone).
TEST_F(BridgeE2E, DatabaseFaultsAreReportedAndTheBridgeGoesOn) {
    Start();
    // The start-up has checked the database before it breaks.
    ASSERT_TRUE(WaitFor([&] { return contest::Contains(File("stdout.txt"), "Contest database"); }));
    UdpSender sender(kPort);
    {
        contest::SqliteDb db(dir_.path() / "Pellix.db3");
        db.Execute("drop table contLog");
    }
    sender.Send(Record("VK3AB", "010203"));
    ASSERT_TRUE(WaitFor([&] { return contest::Contains(File("stderr.txt"), "no such table"); }))
        << File("stderr.txt");

    {
        contest::SqliteDb db(dir_.path() / "Pellix.db3");
        db.Execute("begin exclusive");  // held past the bridge's busy timeout
        sender.Send(Record("VK3AC", "010203"));
        ASSERT_TRUE(WaitFor([&] {
            return contest::Contains(File("stderr.txt"), "database is locked");
        })) << File("stderr.txt");
        db.Execute("rollback");
    }

    std::ofstream(dir_.path() / "Pellix.db3", std::ios::trunc) << std::string(4096, 'x');
    sender.Send(Record("VK3AD", "010203"));
    ASSERT_TRUE(WaitFor([&] { return contest::Contains(File("stderr.txt"), "not a database"); }))
        << File("stderr.txt");

    ASSERT_TRUE(WaitFor([&] { return CountLines(File("udp_log.txt")) == 3; }));
    EXPECT_TRUE(bridge_->Running());
}

}  // namespace
