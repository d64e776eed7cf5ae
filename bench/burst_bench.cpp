// A burst of 20,000 contact records sent to the built bridge as fast as the
// sender can (WSJT-X replaying a log, or a test tool): how many the bridge
// received (its reception log is written on receipt, before processing),
// how many the system dropped, as the bridge reports them, and how long
// after the last datagram the rows of those received are in the contest
// database (read by a second connection, as the manager would), with the
// rows counted every half minute on the way.
// Usage: burst_bench [count] [seconds to wait for the rows, 600 by default]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "contest_fixture.h"
#include "temp_dir.h"
#include "udp_sender.h"

namespace {

std::size_t Lines(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

std::string Record(int i) {
    auto field = [](const std::string& tag, const std::string& v) {
        return "<" + tag + ":" + std::to_string(v.size()) + ">" + v + " ";
    };
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", i / 3600 % 24, i / 60 % 60, i % 60);
    return field("call", "VK3B" + std::to_string(i)) + field("gridsquare", "QF22LC") +
           field("mode", "FT8") + field("rst_sent", "-10") + field("rst_rcvd", "-12") +
           field("qso_date", "20240427") + field("time_on", time) +
           field("qso_date_off", "20240427") + field("time_off", time) + field("band", "20m") +
           field("freq", "14.075234") + field("station_callsign", "VK2XY") +
           field("my_gridsquare", "QF56OD") + field("tx_pwr", "100") + "<eor>";
}

// The rows of contLog as another program reads them; -1 while it cannot.
long long Rows(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    long long rows = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 50);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select count(*) from contLog", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace std::chrono;
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int waitSeconds = argc > 2 ? std::atoi(argv[2]) : 600;
    testing_support::TempDir dir;
    testing_support::MakeContest(dir.path() / "Pellix.db3", "Winter Sprint");
    const int port = 40000 + static_cast<int>(getpid() % 10000);
    std::ofstream(dir.path() / "Tarvex.ini") << "[General]\r\nUDP_In=" << port << "\r\n";
    testing_support::ChildProcess bridge(TARVEX_PROGRAM, {"--headless"}, dir.path());
    const auto out = [&] { return testing_support::ReadFile(dir.path() / "stdout.txt"); };
    if (!testing_support::WaitFor([&] { return out().find("Listening") != std::string::npos; })) {
        std::fprintf(stderr, "the bridge did not start\n");
        return 1;
    }
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i) records.push_back(Record(i));
    testing_support::UdpSender sender(port);
    const auto t0 = steady_clock::now();
    for (const std::string& r : records) sender.Send(r);
    const auto lastSent = steady_clock::now();
    const double sendMs = duration<double, std::milli>(lastSent - t0).count();

    // Received: lines of the reception log, once it stops growing.
    std::size_t received = 0, last = 0;
    for (auto still = steady_clock::now(); steady_clock::now() - still < seconds(2);) {
        std::this_thread::sleep_for(milliseconds(100));
        received = Lines(testing_support::ReadFile(dir.path() / "udp_log.txt"));
        if (received != last) still = steady_clock::now(), last = received;
        if (received == static_cast<std::size_t>(count)) break;
    }
    const double receiveMs = duration<double, std::milli>(steady_clock::now() - t0).count();
    std::this_thread::sleep_for(milliseconds(600));  // the clock tick prints the drops
    const std::string said = out();
    // The last count the bridge printed.
    const std::size_t at = said.rfind(" datagrams were dropped by the system");
    std::string dropped = "0";
    if (at != std::string::npos) {
        const std::size_t start = said.rfind('\n', at) + 1;  // 0 when it is the first line
        dropped = said.substr(start, at - start);
    }
    std::printf("records sent:          %d in %.0f ms (%.0f per second), %zu bytes each\n", count,
                sendMs, count / sendMs * 1000, records[0].size());
    std::printf("received and stored:   %zu (all on disk %.0f ms after the first was sent)\n",
                received, receiveMs);
    std::printf("dropped by the system: %s (as the bridge reports them)\n", dropped.c_str());

    // The rows: every contact received is to become one.
    const auto database = dir.path() / "Pellix.db3";
    long long rows = 0;
    auto nextReport = lastSent + seconds(30);
    while (true) {
        rows = Rows(database);
        if (rows >= static_cast<long long>(received)) break;
        const auto now = steady_clock::now();
        if (now - lastSent > seconds(waitSeconds)) break;
        if (now >= nextReport) {
            std::printf("  rows after %3.0f s:    %lld\n", duration<double>(now - lastSent).count(),
                        rows);
            std::fflush(stdout);
            nextReport += seconds(30);
        }
        std::this_thread::sleep_for(milliseconds(200));
    }
    const double rowsS = duration<double>(steady_clock::now() - lastSent).count();
    if (rows >= static_cast<long long>(received))
        std::printf(
            "in the database:       %lld rows %.1f s after the last datagram was sent "
            "(target: within 180 s), %.0f rows per second\n",
            rows, rowsS, rows / rowsS);
    else
        std::printf("in the database:       only %lld of %zu rows %.0f s after the last datagram\n",
                    rows, received, rowsS);
    bridge.Kill();
    return rows >= static_cast<long long>(received) ? 0 : 1;
}
