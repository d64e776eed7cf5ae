// Computers of one station sharing the contest through a real nats-server:
// each has its own folder, contest file, intake and link, as each bridge has.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "contact_message.h"
#include "contest_fixture.h"
#include "fake_platform.h"
#include "intake.h"
#include "nats_server.h"
#include "sqlite_db.h"
#include "station_computer.h"
#include "station_link.h"
#include "station_logs.h"
#include "temp_dir.h"
#include "text.h"

namespace tarvex::network {
namespace {

using namespace std::chrono_literals;
using testing_support::NatsServer;
using testing_support::TempDir;

constexpr const char* kToken = "s3cret-of-the-station";

std::string Record(const std::string& call, const std::string& hhmmss,
                   const std::string& band = "2m", const std::string& freq = "144.174000") {
    return "<call:" + std::to_string(call.size()) + ">" + call +
           " <gridsquare:6>QF22LC <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
           "<qso_date:8>20240427 <time_on:6>" +
           hhmmss + " <band:" + std::to_string(band.size()) + ">" + band +
           " <freq:" + std::to_string(freq.size()) + ">" + freq +
           " <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD <eor>";
}

using testing_support::LogWithoutRowIds;
constexpr auto LogOf = LogWithoutRowIds;

using testing_support::Computer;

::testing::AssertionResult Converged(const std::vector<std::filesystem::path>& dbs,
                                     std::size_t rows, std::chrono::seconds limit = 20s) {
    return testing_support::LogsConverge(dbs, rows, limit);
}

class StationNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        if (testing_support::NatsServerProgram().empty()) GTEST_SKIP() << "nats-server missing";
        server_ = std::make_unique<NatsServer>(dir_.path() / "server", kToken);
    }
    std::unique_ptr<Computer> Make(const std::string& name, std::string token = kToken,
                                   std::string contestName = "Winter Sprint") {
        return std::make_unique<Computer>(
            dir_.path() / name, name, std::vector<std::string>{server_->Url()}, token, contestName);
    }

    TempDir dir_;
    std::unique_ptr<NatsServer> server_;
};

TEST_F(StationNetwork, AContactAtOneIsARowAtTheOthersOnceEach) {
    auto a = Make("A"), b = Make("B"), c = Make("C");
    a->Log(Record("VK3AB", "010203"));
    b->Log(Record("VK4CD", "010300", "6m", "50.313000"));
    c->Log(Record("VK5EF", "010400"));
    ASSERT_TRUE(Converged({a->Database(), b->Database(), c->Database()}, 3));
    // A's contact arrived at B as A's, through the intake's report, which
    // follows the row's commit.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (b->Remote().size() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    const auto remote = b->Remote();
    ASSERT_EQ(remote.size(), 2u);
    EXPECT_EQ(remote[0].kind, ContactOutcome::Kind::Logged);
    EXPECT_TRUE(remote[0].fromStation == "A" || remote[0].fromStation == "C");
    EXPECT_EQ(b->State().outbox, 0);
    EXPECT_TRUE(b->State().connected);
    EXPECT_EQ(b->State().lastHeard.count("A"), 1u);
}

// The points of each stored contact, by call and time.
std::map<std::string, std::string> PointsOf(const std::filesystem::path& db) {
    contest::SqliteDb conn(db);
    contest::SqliteStatement q(conn, "select sql_callSign, sql_zDTime, sql_Points from contLog");
    std::map<std::string, std::string> points;
    while (q.Step()) points[q.ColumnText(0) + " " + q.ColumnText(1)] = q.ColumnText(2);
    return points;
}

TEST_F(StationNetwork, AStationWorkedAtAnotherComputerIsAReworkHere) {
    // The VHF rule: a call scores once in two hours, on any band.
    auto a = Make("A", kToken, "Spring VHF"), b = Make("B", kToken, "Spring VHF");
    a->Log(Record("VK3AB", "010203"));
    ASSERT_TRUE(Converged({a->Database(), b->Database()}, 1))
        << b->State().refused << " / " << a->State().problem << " / " << a->State().outbox;
    b->Log(Record("VK3AB", "013000", "6m", "50.313000"));
    ASSERT_TRUE(Converged({a->Database(), b->Database()}, 2));
    const auto points = PointsOf(b->Database());
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NE(contest::Trim(points.at("VK3AB 2024-04-27 01:02:03")), "0");
    EXPECT_EQ(contest::Trim(points.at("VK3AB 2024-04-27 01:30:00")), "0");
}

TEST_F(StationNetwork, TheServerKilledAndRestartedLosesAndDoublesNothing) {
    auto a = Make("A"), b = Make("B"), c = Make("C");
    a->Log(Record("VK3AB", "010203"));
    ASSERT_TRUE(Converged({a->Database(), b->Database(), c->Database()}, 1));
    server_->Kill();
    // Logged while the server is away: kept in each outbox.
    a->Log(Record("VK3XX", "020000"));
    b->Log(Record("VK4YY", "020100"));
    c->Log(Record("VK5ZZ", "020200"));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(LogOf(b->Database()).size(), 2u);
    EXPECT_FALSE(a->State().connected);
    EXPECT_EQ(a->State().outbox, 1);  // the operator sees what waits to be sent
    server_->Start();
    ASSERT_TRUE(Converged({a->Database(), b->Database(), c->Database()}, 4, 30s));
}

TEST_F(StationNetwork, ABridgeStoppedAtOnceAfterAContactSendsItAtItsNextStart) {
    auto a = Make("A"), b = Make("B"), c = Make("C");
    server_->Kill();  // the row is written, the sending cannot happen
    a->Log(Record("VK3AB", "010203"));
    std::this_thread::sleep_for(500ms);
    a.reset();  // the outbox is in the contest file: nothing else is kept
    server_->Start();
    a = Make("A");
    ASSERT_TRUE(Converged({a->Database(), b->Database(), c->Database()}, 1, 30s));
}

TEST_F(StationNetwork, AComputerJoiningLateCatchesUpOnTheWholeContest) {
    auto a = Make("A"), b = Make("B"), c = Make("C");
    for (int i = 0; i < 30; ++i)
        (i % 3 == 0   ? a
         : i % 3 == 1 ? b
                      : c)
            ->Log(Record("VK" + std::to_string(2 + i % 7) + "T" +
                             std::string(1, char('A' + i / 26)) +
                             std::string(1, char('A' + i % 26)),
                         "01" + std::to_string(10 + i) + "00"));
    ASSERT_TRUE(Converged({a->Database(), b->Database(), c->Database()}, 30));
    auto d = Make("D");
    ASSERT_TRUE(Converged({a->Database(), b->Database(), c->Database(), d->Database()}, 30));
    // Its own contact reaches the others too, and every row is written once.
    d->Log(Record("VK7DD", "030000"));
    ASSERT_TRUE(Converged({a->Database(), b->Database(), c->Database(), d->Database()}, 31));
}

TEST_F(StationNetwork, AWrongTokenIsRefusedAndTheContactIsLoggedHereAlone) {
    auto a = Make("A");
    auto x = Make("X", "not-the-token");
    x->Log(Record("VK3AB", "010203"));
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (x->State().problem.find("Token") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    const LinkState state = x->State();
    EXPECT_FALSE(state.connected);
    EXPECT_NE(state.problem.find("refused this computer's Token"), std::string::npos)
        << state.problem;
    EXPECT_EQ(state.problem.find("not-the-token"), std::string::npos);  // the secret is never shown
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(LogOf(x->Database()).size(), 1u);
    EXPECT_EQ(LogOf(a->Database()).size(), 0u);
}

TEST(StationCluster, AClusterOfThreeLosingOneServerGoesOnWithEveryContact) {
    if (testing_support::NatsServerProgram().empty()) GTEST_SKIP() << "nats-server missing";
    TempDir dir;
    testing_support::NatsCluster cluster(dir.path() / "cluster", kToken);
    // Each computer names the servers in its own order, as a station's
    // computers near different servers would.
    std::vector<std::string> urls = cluster.Urls();
    auto a = std::make_unique<Computer>(dir.path() / "A", "A", urls, kToken);
    std::rotate(urls.begin(), urls.begin() + 1, urls.end());
    auto b = std::make_unique<Computer>(dir.path() / "B", "B", urls, kToken);
    std::rotate(urls.begin(), urls.begin() + 1, urls.end());
    auto c = std::make_unique<Computer>(dir.path() / "C", "C", urls, kToken);
    a->Log(Record("VK3AB", "010203"));
    b->Log(Record("VK4CD", "010300"));
    // The cluster forms first: the stream is made once it has.
    ASSERT_TRUE(Converged({a->Database(), b->Database(), c->Database()}, 2, 90s));
    {  // The contest's stream is kept on all three.
        natsConnection* nc = nullptr;
        natsOptions* opts = nullptr;
        ASSERT_EQ(natsOptions_Create(&opts), NATS_OK);
        natsOptions_SetURL(opts, cluster.Urls()[1].c_str());
        natsOptions_SetToken(opts, kToken);
        ASSERT_EQ(natsConnection_Connect(&nc, opts), NATS_OK);
        jsCtx* js = nullptr;
        ASSERT_EQ(natsConnection_JetStream(&js, nc, nullptr), NATS_OK);
        jsStreamInfo* info = nullptr;
        contest::ContestConnection conn(a->Database());
        testing_support::FakePlatform platform;
        const bool slotOpen = true;
        const std::string stream =
            StreamName(ContestKey(contest::ReadContestRow({conn, platform, slotOpen})));
        ASSERT_EQ(js_GetStreamInfo(&info, js, stream.c_str(), nullptr, nullptr), NATS_OK);
        EXPECT_EQ(info->Config->Replicas, 3);
        jsStreamInfo_Destroy(info);
        jsCtx_Destroy(js);
        natsConnection_Destroy(nc);
        natsOptions_Destroy(opts);
    }
    cluster.Server(0).Kill();  // A's first server, holding a third of the stream
    a->Log(Record("VK3XX", "020000"));
    b->Log(Record("VK4YY", "020100"));
    c->Log(Record("VK5ZZ", "020200"));
    ASSERT_TRUE(Converged({a->Database(), b->Database(), c->Database()}, 5, 40s));
    // A computer joining now reads the whole contest from the two left.
    auto d = std::make_unique<Computer>(dir.path() / "D", "D", cluster.Urls(), kToken);
    ASSERT_TRUE(Converged({a->Database(), d->Database()}, 5, 40s));
}

// Publishes raw bytes onto the contest's stream, as a faulty or foreign
// program on the station's network might.
void PublishRaw(const std::string& url, const std::string& subject, const std::string& data) {
    natsConnection* nc = nullptr;
    natsOptions* opts = nullptr;
    ASSERT_EQ(natsOptions_Create(&opts), NATS_OK);
    natsOptions_SetURL(opts, url.c_str());
    natsOptions_SetToken(opts, kToken);
    ASSERT_EQ(natsConnection_Connect(&nc, opts), NATS_OK);
    jsCtx* js = nullptr;
    ASSERT_EQ(natsConnection_JetStream(&js, nc, nullptr), NATS_OK);
    jsPubAck* ack = nullptr;
    EXPECT_EQ(js_Publish(&ack, js, subject.c_str(), data.data(), static_cast<int>(data.size()),
                         nullptr, nullptr),
              NATS_OK);
    jsPubAck_Destroy(ack);
    jsCtx_Destroy(js);
    natsConnection_Destroy(nc);
    natsOptions_Destroy(opts);
}

TEST_F(StationNetwork, MessagesThatAreNoContactOfThisContestAreRefusedWithAReason) {
    auto a = Make("A"), b = Make("B");
    a->Log(Record("VK3AB", "010203"));
    ASSERT_TRUE(Converged({a->Database(), b->Database()}, 1));
    const std::string key = ContestKey(contest::ContestInfoFromSetup(
        "Winter Sprint", "2024-04-27", "VK2XY", "SINGLE-OP", "MIXED", "QF56OD"));
    ContactMessage good;
    good.station = "C";
    good.originId = "0badc0de-1";
    good.contest = key;
    good.columns = {{"sql_callSign", "VK6GG"}, {"sql_zDTime", "2024-04-27 05:00:00"}};
    ContactMessage otherContest = good;
    otherContest.contest = "Summer Sprint|2024-01-01|VK2XY";
    ContactMessage otherName = good;
    otherName.station = "D";  // sent on C's subject
    ContactMessage noName = good;
    noName.station = "C C";
    const std::string subject = SubjectPrefix(key) + "C";
    PublishRaw(server_->Url(), subject, "<contact:1>1<station:1>C<call");
    PublishRaw(server_->Url(), subject, EncodeContactMessage(otherContest));
    PublishRaw(server_->Url(), subject, EncodeContactMessage(otherName));
    PublishRaw(server_->Url(), subject, EncodeContactMessage(noName));
    PublishRaw(server_->Url(), subject, std::string(kMaxMessageBytes + 1, 'x'));
    PublishRaw(server_->Url(), subject, EncodeContactMessage(good));
    ASSERT_TRUE(Converged({a->Database(), b->Database()}, 2));
    const auto end = std::chrono::steady_clock::now() + 5s;
    // The rows are committed before their outcomes reach the window: wait
    // for both, as for the refusals.
    while ((b->State().refusals < 5 || b->Remote().size() < 2) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(b->State().refusals, 5u);
    EXPECT_EQ(a->State().refusals, 5u);
    // The status shows the last, with its reason.
    EXPECT_EQ(b->State().refused, "from " + subject + ": too long (4097 bytes)");
    // The good one was written once, as C's.
    const auto remote = b->Remote();
    ASSERT_EQ(remote.size(), 2u);
    EXPECT_EQ(remote[1].fromStation, "C");
    EXPECT_EQ(remote[1].qso.callSign, "VK6GG");
}

}  // namespace
}  // namespace tarvex::network
