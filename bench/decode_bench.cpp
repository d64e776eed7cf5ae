// The cost of one WSJT-X decode in the bridge: the datagram read, the line's
// station found, judged against its stored contacts under the VHF rule, the
// heard list and the highlights brought up to date. The history is a map
// of 0 or 50,000 stored rows, as the owner's index would serve it; the two
// figures should match.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "date_time.h"
#include "decode_monitor.h"
#include "decoded_text.h"
#include "wsjtx_datagram.h"

namespace {

using contest::LogRow;
using contest::TDateTime;

const TDateTime kNow = contest::EncodeDate(2024, 4, 27) + contest::EncodeTime(5, 30, 0);
constexpr int kStations = 50;  // one busy 15-second cycle of one instance

std::string CallOf(int i) {
    std::string call = "VK" + std::to_string(1 + i % 8);
    call += static_cast<char>('A' + (i / 8) % 26);
    call += static_cast<char>('A' + (i / 208) % 26);
    call += static_cast<char>('A' + (i / 5408) % 26);
    return call;
}

std::string GridOf(int i) {
    std::string grid = "QF";
    grid += static_cast<char>('0' + i % 10);
    grid += static_cast<char>('0' + (i / 10) % 10);
    return grid;
}

// `rows` stored contacts over 5,000 calls, on 2 m, 6 m and 70 cm through
// the day; every station of the cycle is among them.
std::map<std::string, std::vector<LogRow>> History(int rows) {
    std::map<std::string, std::vector<LogRow>> history;
    const char* bands[] = {"144", "50", "420"};
    for (int r = 0; r < rows; ++r) {
        const int station = r % 5000;
        LogRow row;
        row.callSign = row.homeSign = CallOf(station);
        row.iBand = bands[r % 3];
        row.timeText = contest::FormatIsoDateTime(kNow - (r % 300) * contest::EncodeTime(0, 1, 0));
        row.Points = "100";
        row.WLctr = GridOf(station);
        history[row.callSign].push_back(std::move(row));
    }
    return history;
}

std::vector<std::string> Cycle() {
    std::vector<std::string> decodes;
    for (int i = 0; i < kStations; ++i) {
        const std::string call = CallOf(i * 97);
        const std::string text = i % 3 == 0   ? "CQ " + call + " " + GridOf(i)
                                 : i % 3 == 1 ? "VK2XY " + call + " " + GridOf(i)
                                              : "VK4ZZ " + call + " R-1" + std::to_string(i % 10);
        decodes.push_back(testing_support::WsjtxDecodeDatagram("WSJT-X", text));
    }
    return decodes;
}

void BM_Decode(benchmark::State& state) {
    const auto history = History(static_cast<int>(state.range(0)));
    tarvex::DecodeMonitor monitor;
    tarvex::DecodeContest contest;
    contest.basis = tarvex::TScoringBasis::sbVHF;
    contest.stationBox = "VK2XY";
    contest.history = [&history](std::string_view call) {
        const auto it = history.find(std::string(call));
        return it == history.end() ? std::vector<LogRow>{} : it->second;
    };
    monitor.SetContest(std::move(contest), kNow);
    const tarvex::WsjtxPeer peer{"127.0.0.1", 50001};
    monitor.Take(testing_support::WsjtxStatusDatagram("WSJT-X", 144174000, "VK2XY", "QF56OD"), peer,
                 kNow);
    const std::vector<std::string> decodes = Cycle();
    std::size_t i = 0, sends = 0;
    for (auto _ : state) {
        const tarvex::DecodeUpdate u = monitor.Take(decodes[i++ % decodes.size()], peer, kNow);
        sends += u.send.size();
        benchmark::DoNotOptimize(u);
    }
    state.counters["us/decode"] = benchmark::Counter(
        static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["heard"] = static_cast<double>(monitor.Rows().size());
    state.counters["highlights"] = static_cast<double>(monitor.HighlightsSet());
    state.counters["stored"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(50000);

// One decode at a heard list of 50 or 3,000 stations (the cap): a station
// heard again (range 1 = 0), or a new call that pushes the oldest out
// (range 1 = 1). The figures should match across the list sizes.
void BM_DecodeAtListSize(benchmark::State& state) {
    const int listed = static_cast<int>(state.range(0));
    const bool fresh = state.range(1) == 1;
    tarvex::DecodeMonitor monitor;
    tarvex::DecodeContest contest;
    contest.basis = tarvex::TScoringBasis::sbVHF;
    contest.stationBox = "VK2XY";
    monitor.SetContest(std::move(contest), kNow);
    const tarvex::WsjtxPeer peer{"127.0.0.1", 50001};
    monitor.Take(testing_support::WsjtxStatusDatagram("WSJT-X", 144174000, "VK2XY", "QF56OD"), peer,
                 kNow);
    const auto decode = [](int i) {
        return testing_support::WsjtxDecodeDatagram("WSJT-X", "CQ " + CallOf(i) + " " + GridOf(i));
    };
    for (int i = 0; i < listed; ++i) monitor.Take(decode(i), peer, kNow);
    std::vector<std::string> next;
    for (int i = 0; i < 4096; ++i) next.push_back(decode(fresh ? listed + i : i % listed));
    std::size_t i = 0;
    for (auto _ : state) {
        if (fresh && i > 0 && i % next.size() == 0) {
            state.PauseTiming();
            for (std::size_t k = 0; k < next.size(); ++k)
                next[k] = decode(listed + static_cast<int>(i + k));
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(monitor.Take(next[i++ % next.size()], peer, kNow));
    }
    state.counters["us/decode"] = benchmark::Counter(
        static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["heard"] = static_cast<double>(monitor.Rows().size());
}
BENCHMARK(BM_DecodeAtListSize)->Args({50, 0})->Args({3000, 0})->Args({3000, 1});

// The decoded line alone: which station it names.
void BM_StationOfMessage(benchmark::State& state) {
    const std::string lines[] = {"CQ TEST VK3AAA QF22", "VK1ABC VK4DDD R-12",
                                 "<VK1ABC> VK4DDD/P RR73", "TNX BOB 73 GL"};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(tarvex::StationOfMessage(lines[i++ & 3]));
}
BENCHMARK(BM_StationOfMessage);

// The window's list, built and sorted from a full cycle.
void BM_Rows(benchmark::State& state) {
    tarvex::DecodeMonitor monitor;
    const tarvex::WsjtxPeer peer{"127.0.0.1", 50001};
    tarvex::DecodeContest contest;
    contest.basis = tarvex::TScoringBasis::sbVHF;
    monitor.SetContest(std::move(contest), kNow);
    monitor.Take(testing_support::WsjtxStatusDatagram("WSJT-X", 144174000, "VK2XY", "QF56OD"), peer,
                 kNow);
    for (const std::string& d : Cycle()) monitor.Take(d, peer, kNow);
    for (auto _ : state) benchmark::DoNotOptimize(monitor.Rows());
    state.counters["heard"] = static_cast<double>(monitor.Rows().size());
}
BENCHMARK(BM_Rows);

}  // namespace

BENCHMARK_MAIN();
