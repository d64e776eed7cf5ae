// Rebuild time of the manager's active log view for logs of 1,000, 10,000
// and 100,000 contacts: the whole log read from the database, formatted and
// put into the view, as opening a contest does; the work of one new
// contact in a long log; and how long "Open contest" holds the window.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "contest_db.h"
#include "fake_platform.h"
#include "log_view.h"
#include "manager_form.h"
#include "sqlite_db.h"
#include "temp_dir.h"

namespace {

// A contest database with n contacts, half on HF and half on VHF.
void MakeLog(const std::filesystem::path& db, int n) {
    contest::SqliteDb conn(db, contest::OpenMode::CreateIfMissing);
    // The contest row first, so that the log's entry count is the second
    // value of sqlite_sequence, as in every contest file.
    conn.Execute(std::string(contest::kCreateContestTableSql) + ";" +
                 std::string(contest::kCreateLogTableSql) + ";" +
                 "insert into Contest (cont_Pellixver, cont_Contest) values ('Morvel', 'Bench');");
    conn.Execute("begin;");
    contest::SqliteStatement insert(
        conn,
        "insert into contLog (sql_zDTime, sql_Mode, sql_Freq, sql_callSign, sql_homeSign, "
        "sql_rptSent, sql_nmbSent, sql_rptRcvd, sql_nmbRcvd, sql_Points, sql_WLctr, sql_ALctr, "
        "sql_Heading, sql_Band, sql_iBand) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < n; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2024-06-%02d %02d:%02d:%02d", 15 + i / 86400,
                      i / 3600 % 24, i / 60 % 60, i % 60);
        const bool vhf = i % 2 == 1;
        const std::string call = "VK" + std::to_string(i % 9 + 1) + "A" + std::to_string(i);
        const std::string values[] = {time,
                                      "DIG",
                                      vhf ? "144174" : "14074",
                                      call,
                                      call,
                                      "-10",
                                      std::to_string(i + 1),
                                      "-12",
                                      "005",
                                      "2",
                                      "QF22LC",
                                      "QF56OD",
                                      "712/45",
                                      vhf ? "2 m" : "20 m",
                                      vhf ? "144" : "14"};
        for (int k = 0; k < 15; ++k) insert.BindText(k + 1, values[k]);
        insert.Step();
        insert.Reset();
    }
    insert.Finalize();
    conn.Execute("commit;");
}

void BM_RefreshLogView(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    testing_support::TempDir dir;
    const auto db = dir.path() / "Pellix.db3";
    MakeLog(db, n);
    testing_support::FakePlatform platform;
    morvel::TForm1 form(platform);
    form.Config.DbFile = db.string();
    form.Edit5.set(db.string());
    form.ZConn.SetDatabase(db);
    for (auto _ : state) {
        form.RefreshLogView();
        benchmark::DoNotOptimize(form.Memo5.lines().data());
    }
    if (form.Memo5.lines().size() != static_cast<std::size_t>(n))
        state.SkipWithError("the view does not hold every contact");
    state.counters["contacts"] = n;
}
BENCHMARK(BM_RefreshLogView)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One contact more in a log of n: the clock tick that notices it and brings
// the view up to date. The reads run at once here, as the reader's thread
// would run them, so the figure is all the work that one contact costs.
void BM_OneNewRow(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    testing_support::TempDir dir;
    const auto db = dir.path() / "Pellix.db3";
    MakeLog(db, n);
    testing_support::FakePlatform platform;
    morvel::TForm1 form(platform);
    form.Edit5.set(db.string());
    form.Timer1.fire();  // the whole log, once
    contest::SqliteDb conn(db, contest::OpenMode::Existing);
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        char time[32];
        std::snprintf(time, sizeof time, "2024-07-01 %02d:%02d:%02d", added / 3600 % 24,
                      added / 60 % 60, added % 60);
        conn.Execute(std::string("insert into contLog (sql_zDTime, sql_Mode, sql_Freq, "
                                 "sql_callSign, sql_Points, sql_Heading) values ('") +
                     time + "', 'DIG', '144174', 'VK3NEW" + std::to_string(added) +
                     "', '2', '712/45');");
        ++added;
        state.ResumeTiming();
        form.Timer1.fire();
    }
    if (form.Memo5.lines().size() != static_cast<std::size_t>(n + added))
        state.SkipWithError("the view does not hold every contact");
    state.counters["contacts"] = n;
}
BENCHMARK(BM_OneNewRow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// "Open contest" on a log of n contacts: the time is what the click holds
// the window's thread. Where the log is read on a reader's thread, the
// counters add how long the view takes to show the log (view_ms) and the
// window's share of that (window_ms), with the outcomes posted to a queue
// that this loop runs as the window's event loop would.
// The fake platform without its count of sleeps: the reader's thread
// sleeps too.
struct QuietPlatform : testing_support::FakePlatform {
    void SleepOneMs() override {}
};

void BM_OpenContest(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd(dir.path());
    const auto folder = dir.path() / "Contests" / "Big";
    std::filesystem::create_directories(folder);
    MakeLog(folder / "Pellix.db3", n);
    QuietPlatform platform;
    morvel::TForm1 form(platform);
#if __has_include("log_reader.h")
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;
    form.Post = [&](std::function<void()> task) {
        {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        }
        posted.notify_one();
    };
    form.StartLogReader();
    double viewMs = 0, windowMs = 0;
#endif
    form.FormActivate();
    for (auto _ : state) {
        state.PauseTiming();
        form.Memo5.setLines({});
        form.DirectoryListBox1.select(folder.string());
        state.ResumeTiming();
        form.Button3.click();
#if __has_include("log_reader.h")
        state.PauseTiming();
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        while (form.Memo5.lines().size() != static_cast<std::size_t>(n)) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                posted.wait(lock, [&] { return !tasks.empty(); });
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            const auto run = Clock::now();
            task();
            windowMs += std::chrono::duration<double, std::milli>(Clock::now() - run).count();
        }
        viewMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.ResumeTiming();
#endif
    }
    if (form.Memo5.lines().size() != static_cast<std::size_t>(n))
        state.SkipWithError("the view does not hold every contact");
#if __has_include("log_reader.h")
    form.StopLogReader();
    state.counters["view_ms"] = benchmark::Counter(viewMs, benchmark::Counter::kAvgIterations);
    state.counters["window_ms"] = benchmark::Counter(windowMs, benchmark::Counter::kAvgIterations);
#endif
    state.counters["contacts"] = n;
}
BENCHMARK(BM_OpenContest)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The formatting and the re-work marks alone, without the database: each
// station worked five times a minute apart, every other time for no points,
// so that half the contacts walk their station's earlier ones.
void BM_BuildLogView(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<contest::LogRow> rows;
    for (int i = 0; i < n; ++i) {
        const int station = i / 5, time = station * 300 + i % 5 * 60;  // seconds
        char text[32];
        std::snprintf(text, sizeof text, "2024-06-%02d %02d:%02d:%02d", 1 + time / 86400 % 28,
                      time / 3600 % 24, time / 60 % 60, time % 60);
        const std::string call = "VK3A" + std::to_string(station);
        rows.push_back({call, call, "144174", "DIG", "2 m", "144", "712/45", i % 2 ? "0" : "2",
                        "QF22LC", "QF56OD", text, "-10", std::to_string(i + 1), "-12", "005", "",
                        ""});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(morvel::BuildLogView(rows, tarvex::TScoringBasis::sbVHF).points);
    state.counters["contacts"] = n;
}
BENCHMARK(BM_BuildLogView)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
