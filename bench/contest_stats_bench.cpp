// Time of the statistics window's figures over logs of 1,000, 10,000 and
// 100,000 contacts: rates, hour chart, band table and map positions from the
// rows that the log view has read; and the window's whole rebuild (figures,
// table, chart and map drawings) as each new contact brings it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "contest_stats.h"
#include "stats_form.h"

namespace {

// A VHF log at one contact every 20 s on four bands, each with a locator
// and a heading, a re-work every tenth contact.
std::vector<contest::LogRow> MakeRows(int n) {
    static const char* const bands[][2] = {
        {"50313", "6 m"}, {"144174", "2 m"}, {"432174", "70 cm"}, {"1296174", "23 cm"}};
    std::vector<contest::LogRow> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int s = i * 20;
        char time[32];
        std::snprintf(time, sizeof time, "2024-06-%02d %02d:%02d:%02d", 1 + s / 86400 % 28,
                      s / 3600 % 24, s / 60 % 60, s % 60);
        const auto& band = bands[i % 4];
        contest::LogRow row;
        row.callSign = "VK" + std::to_string(i % 9 + 1) + "A" + std::to_string(i);
        row.Freq = band[0];
        row.Band = band[1];
        row.Points = i % 10 == 0 ? "0" : std::to_string(1 + i % 4);
        row.WLctr = "QF22LC";
        row.ALctr = "QF56OD";
        row.Heading = std::to_string(10 + i * 7 % 1500) + "/" + std::to_string(i * 13 % 360);
        row.timeText = time;
        rows.push_back(std::move(row));
    }
    return rows;
}

void BM_ComputeContestStats(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<contest::LogRow> rows = MakeRows(n);
    for (auto _ : state) {
        const morvel::ContestStats stats =
            morvel::ComputeContestStats(rows, tarvex::TScoringBasis::sbVHF);
        benchmark::DoNotOptimize(stats.best60);
        if (stats.total.contacts != n) state.SkipWithError("not every contact counted");
    }
    state.counters["contacts"] = n;
}
BENCHMARK(BM_ComputeContestStats)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_StatsWindowRebuild(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<contest::LogRow> rows = MakeRows(n);
    morvel::TStatsForm form([] { return contest::UnixToDateTime(1718409600); });
    form.Open({}, tarvex::TScoringBasis::sbVHF, "/tmp/", "");
    for (auto _ : state) {
        form.Rebuild(rows, tarvex::TScoringBasis::sbVHF, "/tmp/", "VK2XY  Bench");
        benchmark::DoNotOptimize(form.ContactMap.drawing().shapes.data());
        if (form.stats().total.contacts != n) state.SkipWithError("not every contact counted");
        state.PauseTiming();
        form.Rebuild({}, tarvex::TScoringBasis::sbVHF, "/tmp/",
                     "");  // so that each rebuild draws anew
        state.ResumeTiming();
    }
    state.counters["contacts"] = n;
}
BENCHMARK(BM_StatsWindowRebuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
