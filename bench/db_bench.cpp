// One contact's database work as the bridge does it (history of the
// callsign, insert, entry count, each with its own connect and disconnect;
// the slot wait left out), beside the same statements on one open
// connection through the plain SQLite interface, for logs of 100, 10,000
// and 100,000 rows. Then the cost of keeping the contact in the pending
// store from its receipt until its row is in: time and disk syncs per
// contact, with the store and without it. (The window thread's longest
// event under another program's lock is in intake_road_bench.)
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "contest_db.h"
#include "contest_fixture.h"
#include "fake_platform.h"
#include "log_writer.h"
#include "pending_store.h"
#include "temp_dir.h"

namespace {

using testing_support::TempDir;

// A contest file with n contacts spread over 500 callsigns.
std::filesystem::path MakeLog(const TempDir& dir, int n) {
    const auto file = dir.path() / "Pellix.db3";
    bench_support::MakeLog(file, n, 500);
    return file;
}

tarvex::TQsoRecord Contact() {
    tarvex::TQsoRecord q;
    q.Mode = "DIG";
    q.Band = "20 m";
    q.iBand = "14";
    q.Freq = "14074";
    q.callSign = q.homeSign = "VK3A42";
    q.WLctr = "QF22LC";
    q.Points = "1";
    return q;
}

// The bridge's way: every operation waits, connects, runs and disconnects;
// the insert makes sure, in its transaction, that the file is still the
// contest's.
void BridgeContactWork(const contest::DbAccess& access, const contest::TContestInfo& contest) {
    const contest::ContactKey key{"VK3A42", "14074", "14", "QF22LC", "2024-04-28 00:00:00"};
    const std::vector<contest::LogRow> history = contest::ReadHistoryRows(access, "VK3A42");
    bool duplicate = false;
    for (const contest::LogRow& row : history)
        duplicate = duplicate || contest::SameContact(row, key);
    benchmark::DoNotOptimize(duplicate);
    tarvex::TQsoRecord q = Contact();
    tarvex::ContactInsert insert = tarvex::BuildContactInsert(q);
    insert.values.emplace_back(tarvex::kContactTimeParameter, "2024-04-28 00:00:00");
    contest::InsertLogRow(access, insert.boundText, insert.values, contest);
    benchmark::DoNotOptimize(contest::CountLogEntries(access));
}

// The same three statements prepared once on one open connection.
struct PlainSqlite {
    sqlite3* db = nullptr;
    sqlite3_stmt *history = nullptr, *count = nullptr, *insert = nullptr;
    tarvex::ContactInsert ins;

    explicit PlainSqlite(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &db);
        sqlite3_prepare_v2(db, std::string(contest::kHistorySql).c_str(), -1, &history, nullptr);
        sqlite3_prepare_v2(db, std::string(contest::kCountLogEntriesSql).c_str(), -1, &count,
                           nullptr);
        tarvex::TQsoRecord q = Contact();
        ins = tarvex::BuildContactInsert(q);
        sqlite3_prepare_v2(db, ins.boundText.c_str(), -1, &insert, nullptr);
    }
    ~PlainSqlite() {
        sqlite3_finalize(history);
        sqlite3_finalize(count);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    void Run() {
        sqlite3_bind_text(history, 1, "VK3A42", -1, SQLITE_STATIC);
        while (sqlite3_step(history) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(history); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(history, c));
        sqlite3_reset(history);
        sqlite3_bind_text(insert,
                          sqlite3_bind_parameter_index(insert, tarvex::kContactTimeParameter),
                          "2024-04-28 00:00:00", -1, SQLITE_STATIC);
        for (const auto& [name, value] : ins.values)
            sqlite3_bind_text(insert, sqlite3_bind_parameter_index(insert, name.c_str()),
                              value.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        while (sqlite3_step(count) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
        sqlite3_reset(count);
    }
};

void BM_ContactDatabaseWork(benchmark::State& state) {
    TempDir dir;
    const auto file = MakeLog(dir, static_cast<int>(state.range(0)));
    testing_support::FakePlatform platform;
    const bool slotOpen = true;
    contest::ContestConnection conn(file);
    const contest::DbAccess access{conn, platform, slotOpen};
    PlainSqlite plain(file);
    const contest::TContestInfo contest = contest::ReadContestRow(access);
    using Clock = std::chrono::steady_clock;
    Clock::duration bridge{}, direct{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        BridgeContactWork(access, contest);
        const auto t1 = Clock::now();
        plain.Run();
        direct += Clock::now() - t1;
        bridge += t1 - t0;
    }
    const double n = static_cast<double>(state.iterations());
    const double bridgeMs = std::chrono::duration<double, std::milli>(bridge).count() / n;
    const double directMs = std::chrono::duration<double, std::milli>(direct).count() / n;
    state.counters["bridge_ms"] = bridgeMs;
    state.counters["plain_ms"] = directMs;
    state.counters["ratio"] = bridgeMs / directMs;
}

BENCHMARK(BM_ContactDatabaseWork)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A contact from its receipt to its row, alternately without the pending
// store (the database work alone) and with it (the receipt synced to the
// journal first, finished after the row is in), on a log of 1,000 rows.
// Each receipt is taken alone, as a contact that arrives by itself is: the
// dearest case, since receipts that arrive together share one sync.
void BM_PendingStoreCost(benchmark::State& state) {
    TempDir dir;
    const auto file = MakeLog(dir, 1000);
    testing_support::FakePlatform platform;
    const bool slotOpen = true;
    contest::ContestConnection conn(file);
    const contest::DbAccess access{conn, platform, slotOpen};
    const contest::TContestInfo contest = contest::ReadContestRow(access);
    tarvex::PendingStore store;
    store.Open(dir.path() / tarvex::kPendingFileName);
    const std::string datagram(330, 'x');  // the size of a WSJT-X record

    using Clock = std::chrono::steady_clock;
    Clock::duration without{}, with{};
    long syncsWithout = 0, syncsWith = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        long s0 = bench_support::Syncs().Total();
        BridgeContactWork(access, contest);
        without += Clock::now() - t0;
        syncsWithout += bench_support::Syncs().Total() - s0;

        t0 = Clock::now();
        s0 = bench_support::Syncs().Total();
        const auto receipt = store.Take({datagram}, 0);
        BridgeContactWork(access, contest);
        store.Finish(receipt[0].id);
        with += Clock::now() - t0;
        syncsWith += bench_support::Syncs().Total() - s0;
    }
    const double n = static_cast<double>(state.iterations());
    const double withoutMs = std::chrono::duration<double, std::milli>(without).count() / n;
    const double withMs = std::chrono::duration<double, std::milli>(with).count() / n;
    state.counters["without_ms"] = withoutMs;
    state.counters["with_ms"] = withMs;
    state.counters["extra_ms"] = withMs - withoutMs;
    state.counters["syncs_without"] = static_cast<double>(syncsWithout) / n;
    state.counters["syncs_with"] = static_cast<double>(syncsWith) / n;
}

BENCHMARK(BM_PendingStoreCost)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
