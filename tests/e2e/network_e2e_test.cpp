// Bridges of one station, each started headless in a contest folder of its
// own with [Network] settings, sharing the contest through a real
// nats-server started by the test on loopback.
#include <gtest/gtest.h>

#include <nats/nats.h>

#include <fstream>
#include <memory>
#include <string>

#include "child_process.h"
#include "contact_message.h"
#include "contest_fixture.h"
#include "nats_server.h"
#include "station_logs.h"
#include "temp_dir.h"
#include "text.h"
#include "udp_sender.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::LogsConverge;
using testing_support::LogWithoutRowIds;
using testing_support::NatsServer;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::UdpSender;
using testing_support::WaitFor;

constexpr const char* kToken = "field-day-secret";

std::string Record(const std::string& call, const std::string& time) {
    auto field = [](const std::string& tag, const std::string& v) {
        return "<" + tag + ":" + std::to_string(v.size()) + ">" + v + " ";
    };
    return field("call", call) + field("gridsquare", "QF22") + field("mode", "FT8") +
           field("rst_sent", "-10") + field("rst_rcvd", "-12") + field("qso_date", "20240427") +
           field("time_on", time) + field("qso_date_off", "20240427") + field("time_off", time) +
           field("band", "20m") + field("freq", "14.074512") + field("station_callsign", "VK2XY") +
           field("my_gridsquare", "QF56OD") + "<eor>";
}

// One computer of the station: its folder, settings and headless bridge.
class Bridge {
public:
    Bridge(const std::filesystem::path& folder, const std::string& station, int port,
           const std::string& server, const std::string& token = kToken)
        : folder_(folder), port_(port) {
        std::filesystem::create_directories(folder_);
        testing_support::MakeContest(Database(), "Winter Sprint");
        std::ofstream(folder_ / "Tarvex.ini")
            << "[General]\r\nUDP_In=" << port << "\r\n[Network]\r\nServer=" << server
            << "\r\nStation=" << station << "\r\nToken=" << token << "\r\n";
        Start();
    }
    void Start() {
        std::filesystem::remove(folder_ / "stdout.txt");
        process_ = std::make_unique<ChildProcess>(TARVEX_PROGRAM,
                                                  std::vector<std::string>{"--headless"}, folder_);
        EXPECT_TRUE(WaitFor([&] { return contest::Contains(Output(), "open: "); }))
            << ReadFile(folder_ / "stderr.txt");
    }
    void Kill() { process_->Kill(); }
    void Log(const std::string& record) { UdpSender(port_).Send(record); }
    std::string Output() const { return ReadFile(folder_ / "stdout.txt"); }
    std::filesystem::path Database() const { return folder_ / "Pellix.db3"; }

private:
    std::filesystem::path folder_;
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

class NetworkE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (testing_support::NatsServerProgram().empty()) GTEST_SKIP() << "nats-server missing";
        server_ = std::make_unique<NatsServer>(dir_.path() / "server", kToken);
        for (const char* name : {"A", "B", "C"}) bridges_.push_back(Make(name));
    }
    std::unique_ptr<Bridge> Make(const std::string& name, const std::string& token = kToken) {
        return std::make_unique<Bridge>(dir_.path() / name, name, NextPort(), server_->Url(),
                                        token);
    }
    int NextPort() { return testing_support::FreeLoopbackPort(); }
    std::vector<std::filesystem::path> Databases() const {
        std::vector<std::filesystem::path> dbs;
        for (const auto& b : bridges_) dbs.push_back(b->Database());
        return dbs;
    }

    TempDir dir_;
    std::unique_ptr<NatsServer> server_;
    std::vector<std::unique_ptr<Bridge>> bridges_;
};

TEST_F(NetworkE2E, AContactAtOneBridgeIsARowAtTheOthersAndSaysWhereItCameFrom) {
    bridges_[0]->Log(Record("VK3AB", "010203"));
    bridges_[1]->Log(Record("VK4CD", "010300"));
    ASSERT_TRUE(LogsConverge(Databases(), 2));
    EXPECT_TRUE(WaitFor([&] {
        return contest::Contains(bridges_[2]->Output(), "VK3AB 2024-04-27 01:02:03 from station A");
    })) << bridges_[2]->Output();
    EXPECT_TRUE(contest::Contains(bridges_[2]->Output(), "Network: connected"));
    // The secret is never printed.
    for (const auto& b : bridges_) EXPECT_FALSE(contest::Contains(b->Output(), kToken));
}

TEST_F(NetworkE2E, ABridgeKilledRightAfterAContactSendsItWhenStartedAgain) {
    bridges_[0]->Log(Record("VK3AB", "010203"));
    // Killed as soon as its row is in its own file, whether or not it was sent.
    ASSERT_TRUE(
        WaitFor([&] { return LogWithoutRowIds(bridges_[0]->Database()).size() == 1; }, 15s));
    bridges_[0]->Kill();
    bridges_[0]->Start();
    ASSERT_TRUE(LogsConverge(Databases(), 1));
    bridges_[1]->Log(Record("VK4CD", "010300"));
    ASSERT_TRUE(LogsConverge(Databases(), 2));
}

TEST_F(NetworkE2E, TheServerKilledAndRestartedWhileContactsAreLogged) {
    bridges_[0]->Log(Record("VK3AB", "010203"));
    ASSERT_TRUE(LogsConverge(Databases(), 1));
    server_->Kill();
    bridges_[0]->Log(Record("VK3XX", "020000"));
    bridges_[1]->Log(Record("VK4YY", "020100"));
    bridges_[2]->Log(Record("VK5ZZ", "020200"));
    EXPECT_TRUE(WaitFor([&] {
        return contest::Contains(bridges_[1]->Output(), "Network: not connected");
    })) << bridges_[1]->Output();
    server_->Start();
    ASSERT_TRUE(LogsConverge(Databases(), 4, 30s));
}

TEST_F(NetworkE2E, AFourthComputerWithAnEmptyContestCatchesUp) {
    for (int i = 0; i < 12; ++i)
        bridges_[static_cast<std::size_t>(i % 3)]->Log(
            Record("VK" + std::to_string(2 + i % 7) + "Q" + std::string(1, char('A' + i)),
                   "03" + std::to_string(10 + i) + "00"));
    ASSERT_TRUE(LogsConverge(Databases(), 12));
    bridges_.push_back(Make("D"));
    ASSERT_TRUE(LogsConverge(Databases(), 12));
}

TEST_F(NetworkE2E, AWrongTokenIsToldPlainlyAndTheBridgeLogsOn) {
    auto x = Make("X", "a-wrong-one");
    x->Log(Record("VK3AB", "010203"));
    EXPECT_TRUE(WaitFor([&] {
        return contest::Contains(x->Output(), "refused this computer's Token");
    })) << x->Output();
    EXPECT_TRUE(WaitFor([&] { return LogWithoutRowIds(x->Database()).size() == 1; }));
    EXPECT_FALSE(contest::Contains(x->Output(), "a-wrong-one"));
    EXPECT_EQ(LogWithoutRowIds(bridges_[0]->Database()).size(), 0u);
}

TEST_F(NetworkE2E, AGarbledMessageIsRefusedWithItsReasonAndNeverWritten) {
    const std::string key = tarvex::network::ContestKey(contest::ContestInfoFromSetup(
        "Winter Sprint", "2024-04-27", "VK2XY", "SINGLE-OP", "MIXED", "QF56OD"));
    natsConnection* nc = nullptr;
    natsOptions* opts = nullptr;
    ASSERT_EQ(natsOptions_Create(&opts), NATS_OK);
    natsOptions_SetURL(opts, server_->Url().c_str());
    natsOptions_SetToken(opts, kToken);
    ASSERT_EQ(natsConnection_Connect(&nc, opts), NATS_OK);
    jsCtx* js = nullptr;
    ASSERT_EQ(natsConnection_JetStream(&js, nc, nullptr), NATS_OK);
    // The stream exists once a bridge has opened the contest.
    bridges_[0]->Log(Record("VK3AB", "010203"));
    ASSERT_TRUE(LogsConverge(Databases(), 1));
    const std::string subject = tarvex::network::SubjectPrefix(key) + "Z";
    const std::string garbled = "<contact:1>1<station:1>Z<orig";
    jsPubAck* ack = nullptr;
    ASSERT_EQ(js_Publish(&ack, js, subject.c_str(), garbled.data(),
                         static_cast<int>(garbled.size()), nullptr, nullptr),
              NATS_OK);
    jsPubAck_Destroy(ack);
    jsCtx_Destroy(js);
    natsConnection_Destroy(nc);
    natsOptions_Destroy(opts);
    for (const auto& b : bridges_)
        EXPECT_TRUE(WaitFor([&] {
            return contest::Contains(b->Output(),
                                     "Network: a message refused from " + subject + ": garbled");
        })) << b->Output();
    bridges_[1]->Log(Record("VK4CD", "010300"));
    ASSERT_TRUE(LogsConverge(Databases(), 2));
}

}  // namespace
