// The threaded intake under WSJT-X's decodes, as the shells run it (journal,
// worker and decode desk on their own threads, the events on a window
// thread of their own):
//   BM_ContactAfterDecodes: ms from a contact handed to the intake until its
//     row is committed, sent after 1,000 / 20,000 decodes of distinct calls.
//   BM_ContactAmongPeriods: the median (and p90) send-to-row of contacts
//     logged as four instances' decodes land (50 each a period, all at once),
//     and of the same contacts on an idle bridge; the ratio.
//   BM_BurstAgainstMinimal: 20,000 contacts in one burst until the last row
//     is committed, beside a minimal program that writes the same rows with
//     prepared statements in transactions of 500; the ratio.
//   BM_MemoryAfterFloods: the process's resident size (VmRSS) of a fresh
//     intake, after Decodes from 20,000 ids that never sent a Status, and
//     after a 48-hour contest's worth of decodes (200,000 decodes of 20,000
//     calls over four instances); growth in MB.
// Figures only; nothing is asserted.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "contest_fixture.h"
#include "intake.h"
#include "log_writer.h"
#include "platform.h"
#include "temp_dir.h"
#include "wsjtx_datagram.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing_support::TempDir;
using testing_support::WsjtxDecodeDatagram;
using testing_support::WsjtxStatusDatagram;

std::string CallOf(int i) {
    std::string call = "VK" + std::to_string(1 + i % 8);
    for (int k = 0, v = i / 8; k < 4; ++k, v /= 26) call += static_cast<char>('A' + v % 26);
    return call;
}

// Contact n: a call of its own, a second of its own, on 2 m.
std::string Record(int n) {
    const std::string call = "VK9" + std::to_string(n);
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", n / 3600 % 24, n / 60 % 60, n % 60);
    return "<call:" + std::to_string(call.size()) + ">" + call +
           " <gridsquare:4>QF22 <mode:3>FT8 <qso_date:8>20240427 <time_on:6>" + time +
           " <freq:10>144.175000 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD <eor>";
}

double RssMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// An intake as the shells run it; the window thread only counts.
struct Bridge {
    TempDir dir;
    contest::SystemPlatform platform;
    tarvex::Intake intake{platform};
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t outcomes = 0;
    Clock::time_point lastAt;
    bool opened = false;
    std::deque<std::function<void()>> tasks;
    bool ending = false;
    std::thread window;

    Bridge() {
        testing_support::MakeContest(dir.path() / "Pellix.db3", "Spring VHF");
        window = std::thread([this] {
            std::unique_lock lock(mutex);
            for (;;) {
                changed.wait(lock, [this] { return ending || !tasks.empty(); });
                if (tasks.empty()) return;
                auto task = std::move(tasks.front());
                tasks.pop_front();
                lock.unlock();
                task();
                lock.lock();
                changed.notify_all();
            }
        });
        tarvex::IntakeEvents events;
        events.contact = [this](const tarvex::ContactOutcome&) {
            const std::lock_guard lock(mutex);
            ++outcomes;
            lastAt = Clock::now();
        };
        events.opened = [this](const tarvex::LogStore::Opened&) {
            const std::lock_guard lock(mutex);
            opened = true;
        };
        intake.SetEvents(std::move(events), [this](std::function<void()> task) {
            {
                const std::lock_guard lock(mutex);
                tasks.push_back(std::move(task));
            }
            changed.notify_all();
        });
        intake.SetSockets({[](const std::string&, std::uint16_t, std::string_view) {}, {}});
        intake.StartThreads();
        intake.Open(dir.path() / "Pellix.db3", dir.path(),
                    tarvex::ContestContext{tarvex::TScoringBasis::sbVHF, "VK2XY"},
                    tarvex::TStationState{"VK2XY", "QF56OD", ""});
        WaitUntil([this] { return opened; });
    }
    ~Bridge() {
        intake.Stop();
        {
            const std::lock_guard lock(mutex);
            ending = true;
        }
        changed.notify_all();
        window.join();
    }
    template <typename P>
    void WaitUntil(P done) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 600s, [&] { return done(); });
    }
    void Status(const std::string& id, std::uint16_t port, std::uint64_t dial) {
        intake.Receive(WsjtxStatusDatagram(id, dial, "VK2XY", "QF56OD"), port, "127.0.0.1");
    }
    // ms from the hand-over until the window hears the contact was written.
    double SendToRow(const std::string& record) {
        std::size_t before = 0;
        {
            const std::lock_guard lock(mutex);
            before = outcomes;
        }
        const auto t0 = Clock::now();
        intake.Receive(record, 50000, "127.0.0.1");
        WaitUntil([&] { return outcomes > before; });
        return std::chrono::duration<double, std::milli>(lastAt - t0).count();
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double P90(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() * 9 / 10];
}

void BM_ContactAfterDecodes(benchmark::State& state) {
    const int decodes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Bridge bridge;
        bridge.Status("WSJT-X", 50001, 144174000);
        for (int i = 0; i < decodes; ++i)
            bridge.intake.Receive(WsjtxDecodeDatagram("WSJT-X", "CQ " + CallOf(i) + " QF22"), 50001,
                                  "127.0.0.1");
        state.counters["ms_to_row"] = bridge.SendToRow(Record(1));
    }
}
BENCHMARK(BM_ContactAfterDecodes)
    ->Arg(1000)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ContactAmongPeriods(benchmark::State& state) {
    constexpr int kPeriods = 40, kPerInstance = 50;
    const std::uint64_t dials[] = {50313000, 144174000, 432174000, 1296174000};
    for (auto _ : state) {
        std::vector<double> idle, busy;
        {
            Bridge bridge;
            for (int p = 0; p < kPeriods; ++p) {
                idle.push_back(bridge.SendToRow(Record(p)));
                std::this_thread::sleep_for(20ms);
            }
        }
        {
            Bridge bridge;
            for (int k = 0; k < 4; ++k)
                bridge.Status("WSJT-X - R" + std::to_string(k),
                              static_cast<std::uint16_t>(50001 + k), dials[k]);
            for (int p = 0; p < kPeriods; ++p) {
                // The period's decodes of all four land, then the contact.
                for (int k = 0; k < 4; ++k)
                    for (int d = 0; d < kPerInstance; ++d)
                        bridge.intake.Receive(
                            WsjtxDecodeDatagram("WSJT-X - R" + std::to_string(k),
                                                "CQ " + CallOf(p * 37 + d + k * 1000) + " QF22"),
                            static_cast<std::uint16_t>(50001 + k), "127.0.0.1");
                busy.push_back(bridge.SendToRow(Record(p)));
                std::this_thread::sleep_for(20ms);
            }
        }
        state.counters["idle_median_ms"] = Median(idle);
        state.counters["idle_p90_ms"] = P90(idle);
        state.counters["busy_median_ms"] = Median(busy);
        state.counters["busy_p90_ms"] = P90(busy);
        state.counters["busy_per_idle"] = Median(busy) / Median(idle);
    }
}
BENCHMARK(BM_ContactAmongPeriods)->Iterations(1)->Unit(benchmark::kMillisecond);

// The minimal program: the same rows, prepared once, 500 to a transaction.
double MinimalWrite(const std::filesystem::path& file, int n) {
    testing_support::MakeContest(file, "Spring VHF");
    const auto t0 = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    tarvex::TQsoRecord q;
    q.Mode = "FT8";
    q.Band = "2 m";
    q.iBand = "144";
    q.Freq = "144175";
    q.WLctr = "QF22";
    q.ALctr = "QF56OD";
    q.Points = "1";
    q.callSign = q.homeSign = "VK9";
    tarvex::ContactInsert ins = tarvex::BuildContactInsert(q);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, ins.boundText.c_str(), -1, &insert, nullptr);
    for (int i = 0; i < n; ++i) {
        if (i % 500 == 0) sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        const std::string call = "VK9" + std::to_string(i);
        char time[32];
        std::snprintf(time, sizeof time, "2024-04-27 %02d:%02d:%02d", i / 3600 % 24, i / 60 % 60,
                      i % 60);
        for (const auto& [name, value] : ins.values)
            sqlite3_bind_text(insert, sqlite3_bind_parameter_index(insert, name.c_str()),
                              name == ":v6" || name == ":v7" ? call.c_str() : value.c_str(), -1,
                              SQLITE_TRANSIENT);
        sqlite3_bind_text(insert,
                          sqlite3_bind_parameter_index(insert, tarvex::kContactTimeParameter), time,
                          -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        if (i % 500 == 499 || i + 1 == n) sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_BurstAgainstMinimal(benchmark::State& state) {
    constexpr int kBurst = 20000;
    for (auto _ : state) {
        double bridgeSeconds = 0;
        {
            Bridge bridge;
            const auto t0 = Clock::now();
            for (int i = 0; i < kBurst; ++i) bridge.intake.Receive(Record(i), 50000, "127.0.0.1");
            bridge.WaitUntil([&] { return bridge.outcomes >= kBurst; });
            bridgeSeconds = std::chrono::duration<double>(bridge.lastAt - t0).count();
        }
        TempDir dir;
        const double minimal = MinimalWrite(dir.path() / "Pellix.db3", kBurst);
        state.counters["bridge_s"] = bridgeSeconds;
        state.counters["minimal_s"] = minimal;
        state.counters["bridge_per_minimal"] = bridgeSeconds / minimal;
    }
}
BENCHMARK(BM_BurstAgainstMinimal)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MemoryAfterFloods(benchmark::State& state) {
    for (auto _ : state) {
        Bridge bridge;
        std::this_thread::sleep_for(200ms);
        const double fresh = RssMb();
        // Decodes from 20,000 ids that never sent a Status.
        for (int i = 0; i < 20000; ++i)
            bridge.intake.Receive(
                WsjtxDecodeDatagram("WSJT-X - " + std::to_string(i), "CQ VK3AAA QF22"),
                static_cast<std::uint16_t>(20000 + i % 40000), "127.0.0.1");
        bridge.SendToRow(Record(1));  // after them all
        std::this_thread::sleep_for(1500ms);
        const double unknown = RssMb();
        // 200,000 decodes of 20,000 calls over four instances.
        for (int k = 0; k < 4; ++k)
            bridge.Status("WSJT-X - R" + std::to_string(k), static_cast<std::uint16_t>(50001 + k),
                          144174000);
        for (int i = 0; i < 200000; ++i) {
            const int k = i % 4;
            bridge.intake.Receive(WsjtxDecodeDatagram("WSJT-X - R" + std::to_string(k),
                                                      "CQ " + CallOf(i * 7 % 20000) + " QF22"),
                                  static_cast<std::uint16_t>(50001 + k), "127.0.0.1");
            // A period's decodes of the four at a time, as WSJT-X sends
            // them (200 every 15 s in the contest; here a few ms apart).
            if (i % 200 == 199) std::this_thread::sleep_for(5ms);
        }
        bridge.SendToRow(Record(2));
        std::this_thread::sleep_for(1500ms);
        const double contest = RssMb();
        state.counters["fresh_MB"] = fresh;
        state.counters["after_unknown_ids_MB"] = unknown;
        state.counters["after_200k_decodes_MB"] = contest;
        state.counters["growth_unknown_MB"] = unknown - fresh;
        state.counters["growth_200k_MB"] = contest - fresh;
    }
}
BENCHMARK(BM_MemoryAfterFloods)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
