// Rebuild time of the manager's active log view for logs of 1,000, 10,000
// and 100,000 contacts: the whole log read from the database, formatted and
// put into the view, as each change of the entry count does.
#include <benchmark/benchmark.h>

#include <cstdio>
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
    conn.Execute(std::string(contest::kCreateContestTableSql) + ";" +
                 std::string(contest::kCreateLogTableSql) + ";");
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
