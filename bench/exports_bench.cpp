// Time of the manager's two exports from the stored rows to the saved files
// (lines built, log file and operator details written) for logs of 10,000
// and 100,000 contacts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "adif_export.h"
#include "cabrillo_export.h"
#include "temp_dir.h"

namespace {

// A log of n stored contacts, mixing HF and VHF+, portable calls, and
// contacts with and without locators.
std::vector<contest::LogRow> MakeLog(int n) {
    struct Band {
        const char *freq, *mode, *band, *iBand;
    };
    const Band bands[] = {
        {"14074", "FT8", "20 m", "14"},     {"7090", "SSB", "40 m", "7"},
        {"144174", "FT8", "2 m", "144"},    {"432100", "USB", "70 cm", "420"},
        {"1296100", "CW", "23 cm", "1240"}, {"50313", "FT4", "6 m", "50"},
    };
    std::vector<contest::LogRow> log;
    log.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Band& b = bands[i % 6];
        const std::string call = "VK" + std::to_string(1 + i % 9) + "A" +
                                 std::string(1, static_cast<char>('A' + i % 26)) +
                                 (i % 7 == 0 ? "/P" : "");
        const std::string locator = i % 5 == 0 ? "" : "QF22LC";
        const std::string heading = i % 5 == 0 ? "" : std::to_string(100 + i % 900) + "/45";
        char time[32];
        std::snprintf(time, sizeof time, "2024-04-%02d %02d:%02d:%02d", 27 + i / 86400,
                      i / 3600 % 24, i / 60 % 60, i % 60);
        const std::string serial = std::to_string(i + 1);
        log.push_back({"VK2XY/P", call, b.freq, b.mode, b.band, b.iBand, heading, "2", locator,
                       "QF56OD", time, "-10", serial, "-12", serial, "", ""});
    }
    return log;
}

morvel::ReportFields Fields() {
    morvel::ReportFields f;
    f.callSign = "VK2XY/P";
    f.myCall = "VK2XY/P";
    f.contest = "John Moyle Field Day";
    f.name = "Jane Citizen";
    f.grid = "QF56OD";
    f.today = 45500;
    return f;
}

void BM_ExportCabrillo(benchmark::State& state) {
    const std::vector<contest::LogRow> log = MakeLog(static_cast<int>(state.range(0)));
    const morvel::ReportFields fields = Fields();
    testing_support::TempDir dir;
    std::vector<std::string> lines;
    for (auto _ : state) {
        benchmark::DoNotOptimize(morvel::ExportCabrillo(log, fields, dir.path(), lines));
    }
    state.counters["contacts/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportCabrillo)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ExportAdif(benchmark::State& state) {
    const std::vector<contest::LogRow> log = MakeLog(static_cast<int>(state.range(0)));
    const morvel::ReportFields fields = Fields();
    testing_support::TempDir dir;
    std::vector<std::string> lines;
    for (auto _ : state) {
        benchmark::DoNotOptimize(morvel::ExportAdif(log, fields, dir.path(), lines));
    }
    state.counters["contacts/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportAdif)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
