// Records parsed, and parsed and shown, per second: the bridge's own work
// for one WSJT-X datagram, without the disk and the database.
#include <benchmark/benchmark.h>

#include "adif_parser.h"
#include "bridge_form.h"
#include "fake_platform.h"
#include "fake_udp.h"
#include "wsjtx_datagram.h"
#include "wsjtx_message.h"

namespace {

const std::string kRecords[2] = {
    "<call:6>VK3ABC <gridsquare:6>QF22LC <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
    "<qso_date:8>20240427 <time_on:6>010203 <qso_date_off:8>20240427 <time_off:6>010245 "
    "<band:3>20m <freq:9>14.075234 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD "
    "<tx_pwr:2>50 <eor>",
    "<call:8>VK4DEF/P <gridsquare:4>QG62 <mode:3>FT4 <rst_sent:3>+02 <rst_rcvd:3>-05 "
    "<qso_date:8>20240427 <time_on:6>020304 <qso_date_off:8>20240427 <time_off:6>020355 "
    "<band:2>6m <freq:9>50.313000 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD "
    "<tx_pwr:2>50 <stx:3>001 <srx:3>012 <eor>",
};

void BM_ParseAdifRecord(benchmark::State& state) {
    tarvex::TQsoRecord qso;
    tarvex::TStationState station;
    std::size_t i = 0;
    for (auto _ : state) {
        tarvex::ParseAdifRecord(kRecords[i++ & 1], qso, station, 45000.5);
        benchmark::DoNotOptimize(qso);
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseAdifRecord);

// The same records as WSJT-X's main server sends them: a "Logged ADIF"
// message, told apart from the other datagrams and then parsed.
void BM_ClassifyAndParseLoggedAdif(benchmark::State& state) {
    const std::string messages[2] = {
        testing_support::WsjtxLoggedAdif(kRecords[0].substr(0, kRecords[0].size() - 6)),
        testing_support::WsjtxLoggedAdif(kRecords[1].substr(0, kRecords[1].size() - 6))};
    tarvex::TQsoRecord qso;
    tarvex::TStationState station;
    std::size_t i = 0;
    for (auto _ : state) {
        const tarvex::Datagram d = tarvex::ClassifyDatagram(messages[i++ & 1]);
        tarvex::ParseAdifRecord(d.text, qso, station, 45000.5);
        benchmark::DoNotOptimize(qso);
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClassifyAndParseLoggedAdif);

// A parsed contact shown by the window: every box, the history and the
// status block filled from its outcome.
void BM_ParseAndShowOutcome(benchmark::State& state) {
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    tarvex::TForm1 form(platform, udp);
    tarvex::TStationState station;
    std::size_t i = 0;
    for (auto _ : state) {
        tarvex::ContactOutcome outcome;
        outcome.record = kRecords[i++ & 1];
        tarvex::ParseContact(outcome, station, platform.local, platform.utc);
        outcome.kind = tarvex::ContactOutcome::Kind::Logged;
        form.ShowOutcome(outcome);
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseAndShowOutcome);

}  // namespace

BENCHMARK_MAIN();
