// A contact's whole road through the threaded intake, as the shells run it
// (the journal writer and the worker on threads of their own, events posted
// to a window thread), measured side by side in one run:
// * send-to-row: from the datagram handed to the intake until the window
//   hears that its row is committed, on an empty log and on one of 50,000
//   rows (5,000 calls), contacts alternating between the two;
// * disk syncs per contact, every one counted on its way to the C library
//   and told apart by who asked (SQLite, the bridge) and what was synced,
//   for a lone contact and in a burst of 1,000;
// * the window thread's longest event at 50,000 rows while another program
//   holds a reader's lock or an exclusive lock on the contest file: every
//   task the intake posts to the window and every timer tick, timed.
// Usage: intake_road_bench [--benchmark_filter=...]
// With INTAKE_BENCH_PRAGMA set (e.g. "synchronous=normal"), every SQLite
// connection of this process runs that pragma when it opens: a way to weigh
// a setting of the bridge's connection before changing the bridge.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "bridge_form.h"
#include "fake_udp.h"
#include "intake.h"
#include "platform.h"
#include "temp_dir.h"
#include "wsjtx_datagram.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::TempDir;
namespace fs = std::filesystem;

constexpr int kBigLog = 50000;
constexpr int kBigLogCalls = 5000;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The 50,000-row contest file, made once and copied where needed.
const fs::path& BigLog() {
    static TempDir dir;
    static const fs::path file = [] {
        const fs::path f = dir.path() / "Pellix.db3";
        bench_support::MakeLog(f, kBigLog, kBigLogCalls);
        return f;
    }();
    return file;
}

// A folder with a contest file of 0 or 50,000 rows.
fs::path ContestIn(const TempDir& dir, int rows) {
    const fs::path file = dir.path() / "Pellix.db3";
    if (rows == 0)
        testing_support::MakeContest(file, "Winter Sprint");
    else
        fs::copy_file(BigLog(), file);
    return file;
}

// Contact n as WSJT-X's main server sends it: a call that the 50,000-row
// log holds ten times already, a time of its own.
std::string Datagram(int n) {
    auto field = [](const std::string& tag, const std::string& v) {
        return "<" + tag + ":" + std::to_string(v.size()) + ">" + v + " ";
    };
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", n / 3600 % 24, n / 60 % 60, n % 60);
    const std::string record =
        field("call", "VK3A" + std::to_string(n * 7 % kBigLogCalls)) +
        field("gridsquare", "QF22LC") + field("mode", "FT8") + field("rst_sent", "-10") +
        field("rst_rcvd", "-12") + field("qso_date", "20240427") + field("time_on", time) +
        field("qso_date_off", "20240427") + field("time_off", time) + field("band", "20m") +
        field("freq", "14.075234") + field("station_callsign", "VK2XY") +
        field("my_gridsquare", "QF56OD") + field("tx_pwr", "100");
    return testing_support::WsjtxLoggedAdif(record);
}

// The window's thread: runs what is posted to it, in order.
class WindowThread {
public:
    void Post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }
    // Runs posted tasks until done() or the deadline; each task is handed to
    // run (which may time it). True when done() held.
    bool RunUntil(const std::function<bool()>& done, Clock::time_point deadline,
                  const std::function<void(std::function<void()>&)>& run = {}) {
        while (!done()) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                if (!wake_.wait_until(lock, deadline, [&] { return !tasks_.empty(); }))
                    return done();
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            if (run)
                run(task);
            else
                task();
        }
        return true;
    }
    // Runs what is posted before the deadline or until nothing comes for the
    // time given.
    void RunFor(Clock::duration d) {
        RunUntil([] { return false; }, Clock::now() + d);
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
};

// An intake as the shells run it, on a contest of `rows` rows.
struct ThreadedIntake {
    TempDir dir;
    contest::SystemPlatform platform;
    tarvex::Intake intake{platform};
    WindowThread window;
    std::vector<tarvex::ContactOutcome> outcomes;
    std::vector<Clock::time_point> shownAt;  // when the window heard of each
    bool opened = false;
    std::vector<std::string> faults;

    explicit ThreadedIntake(int rows) {
        const fs::path file = ContestIn(dir, rows);
        tarvex::IntakeEvents events;
        events.contact = [this](const tarvex::ContactOutcome& o) {
            shownAt.push_back(Clock::now());
            outcomes.push_back(o);
        };
        events.opened = [this](const tarvex::LogStore::Opened&) { opened = true; };
        events.fault = [this](const std::string& text) { faults.push_back(text); };
        intake.SetEvents(std::move(events),
                         [this](std::function<void()> task) { window.Post(std::move(task)); });
        intake.StartThreads();
        intake.Open(file, dir.path(), tarvex::ContestContext{{}, "VK2XY"},
                    tarvex::TStationState{"VK2XY", "QF56OD", ""});
        if (!window.RunUntil([&] { return opened; }, Clock::now() + std::chrono::seconds(60)))
            throw std::runtime_error("the contest did not open: " +
                                     (faults.empty() ? std::string("no word") : faults.front()));
    }
    ~ThreadedIntake() { intake.Stop(); }

    // Hands the datagram over and waits until the window hears of it.
    Clock::duration SendOne(const std::string& datagram) {
        const std::size_t before = outcomes.size();
        const auto t0 = Clock::now();
        intake.Receive(datagram, 50000);
        if (!window.RunUntil([&] { return outcomes.size() > before; },
                             Clock::now() + std::chrono::seconds(30)))
            throw std::runtime_error("no outcome within 30 s");
        return shownAt.back() - t0;
    }
    std::size_t NotLogged() const {
        return static_cast<std::size_t>(
            std::count_if(outcomes.begin(), outcomes.end(), [](const tarvex::ContactOutcome& o) {
                return o.kind != tarvex::ContactOutcome::Kind::Logged;
            }));
    }
};

struct Spread {
    double median = 0, mean = 0, p90 = 0, max = 0;
};
Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    Spread s;
    s.median = v[v.size() / 2];
    s.mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    s.p90 = v[v.size() * 9 / 10];
    s.max = v.back();
    return s;
}

// ---- 1. Send-to-row, empty log against 50,000 rows ----

void BM_SendToRow(benchmark::State& state) {
    const int contacts = static_cast<int>(state.range(0));
    BigLog();
    ThreadedIntake empty(0), big(kBigLog);
    std::vector<double> emptyMs, bigMs;
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i, ++n) {  // warm both up
            empty.SendOne(Datagram(n));
            big.SendOne(Datagram(n));
        }
        for (int i = 0; i < contacts; ++i, ++n) {
            // Alternately first, so that neither gains from the other's turn.
            if (i % 2 == 0) {
                emptyMs.push_back(Ms(empty.SendOne(Datagram(n))));
                bigMs.push_back(Ms(big.SendOne(Datagram(n))));
            } else {
                bigMs.push_back(Ms(big.SendOne(Datagram(n))));
                emptyMs.push_back(Ms(empty.SendOne(Datagram(n))));
            }
        }
    }
    const Spread e = SpreadOf(emptyMs), b = SpreadOf(bigMs);
    std::printf(
        "send-to-row, %d contacts each, ms      median   mean    p90     max\n"
        "  empty log                          %7.2f %7.2f %7.2f %7.2f\n"
        "  %d rows (%d calls)           %7.2f %7.2f %7.2f %7.2f\n"
        "  50k/empty: median %.2fx, mean %.2fx (target at most 1.2x); not logged: %zu + %zu\n",
        contacts, e.median, e.mean, e.p90, e.max, kBigLog, kBigLogCalls, b.median, b.mean, b.p90,
        b.max, b.median / e.median, b.mean / e.mean, empty.NotLogged(), big.NotLogged());
    state.counters["empty_median_ms"] = e.median;
    state.counters["50k_median_ms"] = b.median;
    state.counters["ratio_median"] = b.median / e.median;
    state.counters["ratio_mean"] = b.mean / e.mean;
}
BENCHMARK(BM_SendToRow)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- 2. Disk syncs per contact ----

void PrintSyncs(const char* what, const bench_support::SyncCounts& s, double per,
                std::uint64_t journalSyncs) {
    std::printf(
        "%s: %.2f syncs per contact\n"
        "  SQLite: contest file %.2f, rollback journal %.2f, folder %.2f, other %.2f\n"
        "  bridge: pending journal %.2f (its own count: %.2f), folder %.2f, other %.2f\n",
        what, s.Total() / per, s.sqliteFile / per, s.sqliteJournal / per, s.sqliteFolder / per,
        s.sqliteOther / per, s.bridgeJournal / per, static_cast<double>(journalSyncs) / per,
        s.bridgeFolder / per, s.bridgeOther / per);
}

void BM_SyncsLoneContact(benchmark::State& state) {
    const int contacts = static_cast<int>(state.range(0));
    ThreadedIntake in(0);
    int n = 100000;
    in.SendOne(Datagram(n++));  // the first commit of the run is not a lone contact's
    in.window.RunFor(std::chrono::milliseconds(200));
    bench_support::SyncCounts total{};
    std::uint64_t journal = 0;
    for (auto _ : state) {
        for (int i = 0; i < contacts; ++i) {
            const auto s0 = bench_support::Syncs();
            const std::uint64_t j0 = in.intake.JournalSyncs();
            in.SendOne(Datagram(n++));
            // Whatever follows the contact's event (marks, logs) counts too.
            in.window.RunFor(std::chrono::milliseconds(200));
            const auto d = bench_support::Syncs() - s0;
            total = {total.sqliteFile + d.sqliteFile,       total.sqliteJournal + d.sqliteJournal,
                     total.sqliteFolder + d.sqliteFolder,   total.sqliteOther + d.sqliteOther,
                     total.bridgeJournal + d.bridgeJournal, total.bridgeFolder + d.bridgeFolder,
                     total.bridgeOther + d.bridgeOther};
            journal += in.intake.JournalSyncs() - j0;
        }
    }
    PrintSyncs("lone contact (target at most 5)", total, contacts, journal);
    std::printf("  not logged: %zu\n", in.NotLogged());
    state.counters["syncs_per_contact"] = static_cast<double>(total.Total()) / contacts;
}
BENCHMARK(BM_SyncsLoneContact)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SyncsBurst(benchmark::State& state) {
    const int contacts = static_cast<int>(state.range(0));
    ThreadedIntake in(0);
    std::vector<std::string> datagrams;
    for (int i = 0; i < contacts; ++i) datagrams.push_back(Datagram(200000 + i));
    double ms = 0;
    bench_support::SyncCounts d{};
    std::uint64_t journal = 0;
    for (auto _ : state) {
        const auto s0 = bench_support::Syncs();
        const std::uint64_t j0 = in.intake.JournalSyncs();
        const auto t0 = Clock::now();
        // As the receiver thread hands them over: back to back.
        std::thread receiver([&] {
            for (const std::string& datagram : datagrams) in.intake.Receive(datagram, 50000);
        });
        in.window.RunUntil([&] { return in.outcomes.size() >= datagrams.size(); },
                           Clock::now() + std::chrono::minutes(5));
        receiver.join();
        ms = Ms(Clock::now() - t0);
        in.window.RunFor(std::chrono::milliseconds(300));
        d = bench_support::Syncs() - s0;
        journal = in.intake.JournalSyncs() - j0;
    }
    char what[128];
    std::snprintf(what, sizeof what,
                  "burst of %d contacts (target at most 1.5), all shown in %.0f ms", contacts, ms);
    PrintSyncs(what, d, contacts, journal);
    std::printf("  outcomes: %zu, not logged: %zu\n", in.outcomes.size(), in.NotLogged());
    state.counters["syncs_per_contact"] = static_cast<double>(d.Total()) / contacts;
}
BENCHMARK(BM_SyncsBurst)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- 4. The window thread's longest event under another program's lock ----

// Another program (this one, started again) that holds the contest file
// locked until it is told to let go.
class LockHolder {
public:
    LockHolder(const fs::path& file, const std::string& kind) : ready_(file.string() + ".held") {
        const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() +
                                    "' --hold-lock " + kind + " '" + file.string() + "'";
        pipe_ = popen(command.c_str(), "w");
        for (int i = 0; i < 5000 && !fs::exists(ready_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!fs::exists(ready_)) throw std::runtime_error("the lock holder did not start");
    }
    ~LockHolder() { Release(); }
    void Release() {
        if (pipe_ != nullptr) pclose(pipe_);  // its input ends: it rolls back and ends
        pipe_ = nullptr;
    }

private:
    fs::path ready_;
    FILE* pipe_ = nullptr;
};

int HoldLock(const std::string& kind, const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return 1;
    if (kind == "reader") {
        // A reader's lock: a read transaction left open.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        if (sqlite3_exec(db, "SELECT count(*) FROM contLog", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            return 1;
    } else if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return 1;
    }
    std::FILE* ready = std::fopen((file + ".held").c_str(), "w");
    std::fclose(ready);
    while (std::getchar() != EOF) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

void BM_WindowLongestEvent(benchmark::State& state) {
    const std::string kind = state.range(0) == 0 ? "reader" : "exclusive";
    const int contacts = 40;
    BigLog();
    TempDir dir;
    ContestIn(dir, kBigLog);
    testing_support::CurrentDir cwd{dir.path()};
    contest::SystemPlatform platform;
    testing_support::FakeUdp udp;
    WindowThread window;
    std::vector<std::string> faults;
    {
        tarvex::TForm1 form(platform, udp);
        form.setErrorSink([&](const std::string& text) { faults.push_back(text); });
        form.Post = [&](std::function<void()> task) { window.Post(std::move(task)); };
        form.StartIntakeThreads();
        form.FormCreate({});
        const auto a0 = Clock::now();
        form.FormActivate();
        const double activateMs = Ms(Clock::now() - a0);
        if (!window.RunUntil([&] { return !form.Edit35.text().empty(); },
                             Clock::now() + std::chrono::seconds(60)))
            throw std::runtime_error("the contest did not open");

        std::map<std::string, double> longest;  // by kind of event
        std::map<std::string, int> count;
        double total = 0;
        const auto timed = [&](const std::string& what, const std::function<void()>& event) {
            const auto t0 = Clock::now();
            event();
            const double ms = Ms(Clock::now() - t0);
            longest[what] = std::max(longest[what], ms);
            ++count[what];
            total += ms;
        };
        std::vector<contest::Timer*> timers{&form.Timer1, &form.Timer2, &form.Timer3, &form.Timer4,
                                            &form.Timer5};
        std::vector<Clock::time_point> due(timers.size(), Clock::now());
        std::size_t mostWaiting = 0;
        // The window's loop: posted tasks and timer ticks until done().
        const auto loop = [&](const std::function<bool()>& done, Clock::duration limit) {
            const auto end = Clock::now() + limit;
            while (!done() && Clock::now() < end) {
                auto next = end;
                for (std::size_t i = 0; i < timers.size(); ++i) {
                    if (!timers[i]->enabled()) continue;
                    if (Clock::now() >= due[i]) {
                        timed(timers[i]->name() + " tick", [&] { timers[i]->fire(); });
                        due[i] = Clock::now() + std::chrono::milliseconds(timers[i]->interval());
                    }
                    next = std::min(next, due[i]);
                }
                window.RunUntil([&] { return done() || Clock::now() >= next; }, next,
                                [&](std::function<void()>& task) { timed("posted task", task); });
                mostWaiting = std::max(mostWaiting, form.Waiting());
            }
            return done();
        };

        auto holder = std::make_unique<LockHolder>(dir.path() / "Pellix.db3", kind);
        // Contacts arrive from the receiver thread, one every 100 ms.
        std::thread receiver([&] {
            for (int i = 0; i < contacts; ++i) {
                form.Receive(Datagram(300000 + i), 50000);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        loop([] { return false; }, std::chrono::milliseconds(contacts * 100 + 1000));
        receiver.join();
        const std::size_t waitingAtRelease = form.Waiting();
        const double lockedLongest =
            std::max_element(longest.begin(), longest.end(), [](auto& a, auto& b) {
                return a.second < b.second;
            })->second;
        holder->Release();
        const std::string end = std::to_string(kBigLog + contacts);  // the entry number
        const bool written =
            loop([&] { return form.Edit35.text() == end; }, std::chrono::seconds(30));
        form.intake.Stop();

        int events = 0;
        for (auto& [what, n] : count) events += n;
        std::printf("window thread at %d rows, another program holding a%s lock for %.1f s:\n",
                    kBigLog, kind == "reader" ? " reader's" : "n exclusive", contacts * 0.1 + 1);
        for (auto& [what, ms] : longest)
            std::printf("  %-16s longest %6.2f ms over %d events\n", what.c_str(), ms, count[what]);
        std::printf(
            "  longest while locked %.2f ms, mean event %.3f ms (target at most 50 ms)\n"
            "  contacts waiting at the release: %zu (most: %zu); all %d written after it: %s "
            "(entries %s); FormActivate %.2f ms; boxes: %zu\n",
            lockedLongest, total / events, waitingAtRelease, mostWaiting, contacts,
            written ? "yes" : "no", form.Edit35.text().c_str(), activateMs, faults.size());
        double overall = 0;
        for (auto& [what, ms] : longest) overall = std::max(overall, ms);
        state.counters["longest_event_ms"] = overall;
        state.counters["waiting_at_release"] = static_cast<double>(waitingAtRelease);
    }
    for (auto _ : state) {
    }
}
BENCHMARK(BM_WindowLongestEvent)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->ArgName("exclusive")
    ->Unit(benchmark::kMillisecond);

// The pragma of INTAKE_BENCH_PRAGMA, run on each connection as it opens.
int RunPragma(sqlite3* db, char**, const sqlite3_api_routines*) {
    const std::string sql = std::string("PRAGMA ") + std::getenv("INTAKE_BENCH_PRAGMA");
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--hold-lock") return HoldLock(argv[2], argv[3]);
    if (const char* pragma = std::getenv("INTAKE_BENCH_PRAGMA"); pragma != nullptr) {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&RunPragma));
        std::printf("every connection of the bridge runs: PRAGMA %s\n", pragma);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // To check the count against strace's (bench/README.md).
    std::printf("disk syncs of this process in all, as counted: %ld\n",
                bench_support::Syncs().Total());
    return 0;
}
