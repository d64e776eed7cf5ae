// Computers of one station sharing a contest through a real nats-server on
// loopback, each an intake and a link in this process as in the bridge:
// (1) how long from a contact handed to one computer's intake until another
// reports its row written (median and p90 of 200, one at a time); (2)
// 20,000 contacts handed to three computers at once (a third each): how
// long until all three logs hold all of them and are identical; (3) a
// fourth computer started with an empty contest: how long until it holds
// the whole 20,000.
// Usage: network_bench [contacts, 20000 by default]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "nats_server.h"
#include "sqlite_db.h"
#include "station_computer.h"
#include "station_logs.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::Computer;

constexpr const char* kToken = "bench-secret";

std::string Record(int i) {
    auto field = [](const std::string& tag, const std::string& v) {
        return "<" + tag + ":" + std::to_string(v.size()) + ">" + v + " ";
    };
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", i / 3600 % 24, i / 60 % 60, i % 60);
    return field("call", "VK3B" + std::to_string(i)) + field("gridsquare", "QF22LC") +
           field("mode", "FT8") + field("rst_sent", "-10") + field("rst_rcvd", "-12") +
           field("qso_date", "20240427") + field("time_on", time) + field("band", "2m") +
           field("freq", "144.174") + field("station_callsign", "VK2XY") +
           field("my_gridsquare", "QF56OD") + "<eor>";
}

long long Rows(const std::filesystem::path& db) {
    contest::SqliteDb conn(db);
    contest::SqliteStatement q(conn, "select count(*) from contLog");
    q.Step();
    return std::stoll(q.ColumnText(0));
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Seconds until every file holds n rows; -1 after the limit.
double SecondsUntilRows(const std::vector<std::filesystem::path>& dbs, long long n,
                        Clock::time_point start, int limitSeconds) {
    while (Clock::now() - start < std::chrono::seconds(limitSeconds)) {
        bool all = true;
        for (const auto& db : dbs) all = all && Rows(db) >= n;
        if (all) return Ms(Clock::now() - start) / 1000;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int contacts = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (testing_support::NatsServerProgram().empty()) {
        std::puts("nats-server is not installed");
        return 1;
    }
    testing_support::TempDir dir;
    testing_support::NatsServer server(dir.path() / "server", kToken);
    const std::vector<std::string> servers{server.Url()};
    auto make = [&](const std::string& name) {
        return std::make_unique<Computer>(dir.path() / name, name, servers, kToken);
    };

    {  // (1) one contact at a time
        testing_support::TempDir pair;
        Computer a(pair.path() / "A", "A", servers, kToken, "Latency Sprint");
        Computer b(pair.path() / "B", "B", servers, kToken, "Latency Sprint");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::vector<double> ms;
        for (int i = 0; i < 200; ++i) {
            const std::size_t before = b.Arrivals().size();
            const Clock::time_point sent = Clock::now();
            a.Log(Record(i));
            while (b.Arrivals().size() == before)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            ms.push_back(Ms(b.Arrivals().back() - sent));
        }
        std::sort(ms.begin(), ms.end());
        std::printf("contact at A to row at B: median %.1f ms, p90 %.1f ms, max %.1f ms (200)\n",
                    ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
    }

    auto a = make("A"), b = make("B"), c = make("C");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Computer* three[] = {a.get(), b.get(), c.get()};
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < contacts; ++i) three[i % 3]->Log(Record(i));
    const double handed = Ms(Clock::now() - start) / 1000;
    const double rows =
        SecondsUntilRows({a->Database(), b->Database(), c->Database()}, contacts, start, 300);
    const bool same = testing_support::LogWithoutRowIds(a->Database()) ==
                          testing_support::LogWithoutRowIds(b->Database()) &&
                      testing_support::LogWithoutRowIds(b->Database()) ==
                          testing_support::LogWithoutRowIds(c->Database());
    std::printf(
        "%d contacts over three computers (handed on in %.1f s): all logs full after "
        "%.1f s, identical: %s\n",
        contacts, handed, rows, same ? "yes" : "NO");

    const Clock::time_point joined = Clock::now();
    auto d = make("D");
    const double caught = SecondsUntilRows({d->Database()}, contacts, joined, 300);
    std::printf(
        "a fourth computer with an empty contest holds all %d after %.1f s, identical: %s\n",
        contacts, caught,
        testing_support::LogWithoutRowIds(d->Database()) ==
                testing_support::LogWithoutRowIds(a->Database())
            ? "yes"
            : "NO");
    return 0;
}
