// How long listing the contacts to recover takes: WSJT-X's log of a busy
// year cut into records and read, the contest weekend's contacts matched
// against a contest log that holds most of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "date_time.h"
#include "log_recovery.h"

namespace {

std::string Field(const char* tag, const std::string& value) {
    return "<" + std::string(tag) + ":" + std::to_string(value.size()) + ">" + value + " ";
}

struct Log {
    std::string file;
    std::vector<contest::LogRow> stored;
};

// `records` contacts two minutes apart on 20 m and 6 m, the last 2,000 of
// them the contest's, of which all but every tenth are in the contest log.
Log MakeLog(int records) {
    Log log;
    log.file = "WSJT-X ADIF Export<eoh>\n";
    const contest::TDateTime first = contest::EncodeDate(2024, 6, 15) - records / 720.0;
    for (int i = 0; i < records; ++i) {
        const contest::TDateTime t = first + i / 720.0;
        const std::string iso = contest::FormatIsoDateTime(t);
        const std::string date = iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
        const std::string time = iso.substr(11, 2) + iso.substr(14, 2) + iso.substr(17, 2);
        char call[16];
        std::snprintf(call, sizeof call, "VK%dA%c%c", i % 9 + 1, 'A' + i % 26, 'A' + i / 26 % 26);
        const bool six = i % 3 == 0;
        log.file +=
            Field("call", call) + Field("gridsquare", "QF22") + Field("mode", "FT8") +
            Field("rst_sent", "-10") + Field("rst_rcvd", "-12") + Field("qso_date", date) +
            Field("time_on", time) + Field("qso_date_off", date) + Field("time_off", time) +
            Field("band", six ? "6m" : "20m") + Field("freq", six ? "50.313450" : "14.075123") +
            Field("station_callsign", "VK2XY") + Field("my_gridsquare", "QF56OD") + "<eor>\n";
        if (i >= records - 2000 && i % 10 != 0) {
            contest::LogRow row;
            row.callSign = call;
            row.iBand = six ? "50" : "14";
            row.timeText = iso;
            log.stored.push_back(row);
        }
    }
    return log;
}

void BM_PlanRecovery(benchmark::State& state) {
    const Log log = MakeLog(static_cast<int>(state.range(0)));
    const tarvex::RecoveryRange range = tarvex::ParseRecoveryRange("2024-06-12", "2024-06-15");
    std::size_t missing = 0;
    for (auto _ : state) {
        const tarvex::RecoveryPlan plan = tarvex::PlanRecovery(log.file, range, log.stored);
        missing = plan.missing.size();
        benchmark::DoNotOptimize(missing);
    }
    state.counters["missing"] = static_cast<double>(missing);
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlanRecovery)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
