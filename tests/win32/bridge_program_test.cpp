// The bridge program on Windows: a datagram is journaled on the receiving
// side before the window's thread runs anything, and a close in a burst
// keeps what was received.
#include "bridge_program.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "contest_fixture.h"
#include "fake_platform.h"
#include "shell_checks.h"
#include "sqlite_db.h"
#include "temp_dir.h"

namespace contest::win32 {
namespace {

// The program in a contest folder, listening on its own port, headless.
class BridgeProgramTest : public ::testing::Test {
protected:
    BridgeProgramTest() {
        std::filesystem::create_directories(contest);
        testing_support::MakeContest(contest / "Pellix.db3", "Winter Sprint");
        std::ofstream(dir.path() / "Tarvex.ini", std::ios::binary)
            << "[General]\r\nUDP_In=" << port << "\r\n";
    }
    std::unique_ptr<BridgeProgram> Start() {
        auto program = std::make_unique<BridgeProgram>(
            platform, std::vector<std::string>{"/DBFOLDER=" + dir.str() + "contest\\"}, true);
        program->Show();
        program->window().ProcessPending();  // the start-up: the database, the listener
        return program;
    }
    // Lines of a file in the contest folder holding the text.
    int Lines(const char* file, const std::string& text) {
        int n = 0;
        std::istringstream in(testing_support::ReadFile(contest / file));
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
    static std::string Record(int i) {
        const std::string call = "VK3A" + std::string(1, static_cast<char>('A' + i / 26)) +
                                 std::string(1, static_cast<char>('A' + i % 26));
        char time[8];
        std::snprintf(time, sizeof time, "01%02d%02d", i / 60, i % 60);
        return "<call:" + std::to_string(call.size()) + ">" + call +
               " <gridsquare:6>QF22LC <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
               "<qso_date:8>20240427 <time_on:6>" +
               time + " <qso_date_off:8>20240427 <time_off:6>" + time +
               " <freq:9>14.075234 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD <eor>";
    }
    int Rows() {
        contest::SqliteDb db(contest / "Pellix.db3");
        contest::SqliteStatement q(db, "select count(*) from contLog");
        q.Step();
        return std::stoi(q.ColumnText(0));
    }

    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    std::filesystem::path contest = dir.path() / "contest";
    std::uint16_t port = static_cast<std::uint16_t>(TestPort() + 5);
    testing_support::FakePlatform platform;
};

// Each datagram is in the reception log and the journal, and its row in the
// database, while the window's thread runs nothing at all: the receiver
// hands it to the intake, whose threads journal and write it.
TEST_F(BridgeProgramTest, DatagramsAreJournaledWithoutTheWindowsThread) {
    const auto program = Start();
    Sender wsjtx;
    for (int i = 0; i < 20; ++i) wsjtx.Send(port, Record(i));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((Lines("udp_log.txt", "<eor>") < 20 || Lines("Tarvex.pending", "<eor>") < 20) &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Lines("udp_log.txt", "<eor>"), 20);
    EXPECT_EQ(Lines("Tarvex.pending", "<eor>"), 20);
    while (Rows() < 20 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Rows(), 20);  // the window's thread has not run once
    // What the window shows of them arrives once its thread runs.
    ASSERT_TRUE(PumpUntil(program->window(), [&] { return program->form().Edit35.text() == "20"; }))
        << program->form().Edit35.text();
}

// Closing while a burst arrives: the receiver stops before the receipt
// writer and both before the window and the form go; every datagram in the
// reception log is in the journal for the next start.
TEST_F(BridgeProgramTest, ClosingInABurstKeepsWhatWasReceived) {
    auto program = Start();
    Sender wsjtx;
    std::atomic<int> sent{0};
    std::thread burst([&] {
        for (int i = 0; i < 400; ++i, ++sent) wsjtx.Send(port, Record(i));
    });
    while (sent < 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    program.reset();
    burst.join();
    const int logged = Lines("udp_log.txt", "<eor>");
    EXPECT_GT(logged, 0);
    EXPECT_EQ(Lines("Tarvex.pending", "<eor>"), logged);
}

}  // namespace
}  // namespace contest::win32
