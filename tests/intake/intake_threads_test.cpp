// The intake as the shells run it, with its journal, worker and decode desk
// on threads of their own: contacts and WSJT-X's decodes from two sender
// threads at once, every contact a row, the colours it set taken back at
// its close; and a close while it is busy, after which the next start writes
// every contact received. Built also with the sanitizers (.ci/run).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "contest_fixture.h"
#include "intake.h"
#include "platform.h"
#include "temp_dir.h"
#include "wsjtx_datagram.h"
#include "wsjtx_decodes.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using testing_support::WsjtxDecodeDatagram;
using testing_support::WsjtxStatusDatagram;

std::string CallOf(int i) {
    return "VK3" + std::string(1, static_cast<char>('A' + i % 26)) +
           static_cast<char>('A' + i / 26 % 26) + static_cast<char>('A' + i / 676 % 26);
}

// A contact on 2 m as WSJT-X's ADIF broadcast sends it, a minute apart.
std::string Record(int i) {
    const std::string call = CallOf(i);
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d00", i / 60 % 24, i % 60);
    return "<call:" + std::to_string(call.size()) + ">" + call +
           " <gridsquare:4>QF22 <mode:3>FT8 <qso_date:8>20240427 <time_on:6>" + time +
           " <freq:10>144.175000 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD <eor>";
}

// What a window would be told, guarded: the events run on the intake's
// threads here.
struct Told {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ContactOutcome> outcomes;
    std::size_t lists = 0;
    bool opened = false;
    std::vector<std::string> faults;

    template <typename P>
    bool WaitFor(P done, std::chrono::seconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return done(); });
    }
};

// The sockets' send side: the last message sent for each call.
struct Sockets {
    std::mutex mutex;
    std::map<std::string, std::string> last;  // call -> bytes
    std::size_t sent = 0;
};

class IntakeThreads : public testing::Test {
protected:
    IntakeThreads() { testing_support::MakeContest(Database(), "Spring VHF"); }

    std::filesystem::path Database() const { return dir.path() / "Pellix.db3"; }

    std::unique_ptr<Intake> Started(bool threads = true) {
        auto intake = std::make_unique<Intake>(platform);
        IntakeEvents events;
        events.contact = [this](const ContactOutcome& o) { told.outcomes.push_back(o); };
        events.opened = [this](const LogStore::Opened&) { told.opened = true; };
        events.fault = [this](const std::string& text) { told.faults.push_back(text); };
        events.heard = [this](const std::vector<HeardRow>&) { ++told.lists; };
        intake->SetEvents(std::move(events), [this](std::function<void()> task) {
            {
                const std::lock_guard lock(told.mutex);
                task();
            }
            told.changed.notify_all();
        });
        intake->SetSockets({[this](const std::string&, std::uint16_t, std::string_view bytes) {
                                const std::lock_guard lock(sockets.mutex);
                                // The call is the second string of the message.
                                WsjtxReader in(bytes);
                                ReadWsjtxHeader(in);
                                const auto call = in.Utf8();
                                if (call) sockets.last[std::string(*call)] = std::string(bytes);
                                ++sockets.sent;
                            },
                            {}});
        if (threads) intake->StartThreads();
        intake->Open(Database(), dir.path(), ContestContext{TScoringBasis::sbVHF, "VK2XY"},
                     TStationState{"VK2XY", "QF56OD", ""});
        EXPECT_TRUE(told.WaitFor([&] { return told.opened; }, 60s));
        return intake;
    }

    std::size_t Rows() {
        LogStore store(platform);
        store.Open(Database());
        return store.AllRows().size();
    }

    testing_support::TempDir dir;
    contest::SystemPlatform platform;
    Told told;
    Sockets sockets;
};

TEST_F(IntakeThreads, ContactsAndDecodesFromTwoSendersAllLandAndTheColoursGoAtTheClose) {
    constexpr int kContacts = 150, kDecodes = 3000;
    std::unique_ptr<Intake> intake = Started();
    std::thread contacts([&] {
        for (int i = 0; i < kContacts; ++i) intake->Receive(Record(i), 50000, "127.0.0.1");
    });
    std::thread decodes([&] {
        intake->Receive(WsjtxStatusDatagram("WSJT-X", 144174000, "VK2XY", "QF56OD"), 50001,
                        "127.0.0.1");
        // The calls logged among them, so that a decode and a contact of
        // one call meet.
        for (int i = 0; i < kDecodes; ++i)
            intake->Receive(WsjtxDecodeDatagram("WSJT-X", "CQ " + CallOf(i) + " QF22"), 50001,
                            "127.0.0.1");
    });
    contacts.join();
    decodes.join();
    ASSERT_TRUE(told.WaitFor([&] { return told.outcomes.size() == kContacts; }, 120s))
        << told.outcomes.size() << " contacts told";
    for (const ContactOutcome& o : told.outcomes)
        EXPECT_EQ(o.kind, ContactOutcome::Kind::Logged) << o.record << ": " << o.reason;
    EXPECT_EQ(Rows(), static_cast<std::size_t>(kContacts));
    ASSERT_TRUE(told.WaitFor([&] { return told.lists > 0; }, 60s));

    intake->Stop();
    const std::lock_guard lock(sockets.mutex);
    EXPECT_GT(sockets.last.size(), static_cast<std::size_t>(kContacts));
    // Each call's last message takes its colour back.
    const HighlightColours none = ColoursOf(HighlightStyle::None);
    for (const auto& [call, bytes] : sockets.last)
        EXPECT_EQ(bytes, EncodeHighlightCallsign(
                             {"WSJT-X", call, none.background, none.foreground, false}, 2))
            << call;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / kHighlightsFileName));
    EXPECT_TRUE(told.faults.empty()) << told.faults.front();
}

TEST_F(IntakeThreads, AContactIsNotBehindAFloodOfDecodes) {
    std::unique_ptr<Intake> intake = Started();
    intake->Receive(WsjtxStatusDatagram("WSJT-X", 144174000, "VK2XY", "QF56OD"), 50001,
                    "127.0.0.1");
    for (int i = 0; i < 20000; ++i)
        intake->Receive(WsjtxDecodeDatagram("WSJT-X", "CQ " + CallOf(i) + " QF22"), 50001,
                        "127.0.0.1");
    intake->Receive(Record(1), 50000, "127.0.0.1");
    // Written however many decodes wait before it (no time is asserted: the
    // benchmark measures it).
    ASSERT_TRUE(told.WaitFor([&] { return told.outcomes.size() == 1; }, 120s));
    EXPECT_EQ(told.outcomes[0].kind, ContactOutcome::Kind::Logged);
}

TEST_F(IntakeThreads, ACloseWhileBusyLeavesNothingBehindAtTheNextStart) {
    constexpr int kContacts = 300;
    std::unique_ptr<Intake> intake = Started();
    std::atomic<bool> flooding = true;
    std::thread decodes([&] {
        intake->Receive(WsjtxStatusDatagram("WSJT-X", 144174000, "VK2XY", "QF56OD"), 50001,
                        "127.0.0.1");
        for (int i = 0; flooding; ++i)
            intake->Receive(WsjtxDecodeDatagram("WSJT-X", "CQ " + CallOf(i % 5000) + " QF22"),
                            50001, "127.0.0.1");
    });
    std::thread contacts([&] {
        for (int i = 0; i < kContacts; ++i) intake->Receive(Record(i), 50000, "127.0.0.1");
    });
    contacts.join();
    intake->Stop();  // the worker is still writing
    flooding = false;
    decodes.join();
    std::size_t told1 = 0;
    {
        const std::lock_guard lock(told.mutex);
        told1 = told.outcomes.size();
        told.outcomes.clear();
        told.opened = false;
    }
    intake.reset();

    // The next start writes what the close left in the journal.
    intake = Started(false);
    EXPECT_EQ(told1 + told.outcomes.size(), static_cast<std::size_t>(kContacts));
    EXPECT_EQ(Rows(), static_cast<std::size_t>(kContacts));
}

// What a run set, kept for the run after a crash: each line taken back as
// the clearing WSJT-X reads, in the schema of the instance; a line that does
// not read, or an id that would break a line, is left out.
TEST(HighlightsFile, WhatWasSetIsTakenBackAndNothingElse) {
    HighlightPlanner planner;
    std::vector<HighlightSend> out;
    const HighlightTarget six{"a", {"127.0.0.1", 50001}, "WSJT-X - IC7300", 3};
    const HighlightTarget bad{"b", {"::1", 50002}, "WSJT-X\nVK9XX", 2};
    planner.Set(six, "VK3AAA", HighlightStyle::Best, out);
    planner.Set(six, "VK4DDD", HighlightStyle::Dupe, out);
    planner.Set(bad, "VK1ABC", HighlightStyle::Points, out);
    const std::string text = HighlightsFileText(planner);
    const std::vector<HighlightSend> back =
        ClearingsOf(text + "127.0.0.1\tnot a port\t2\tWSJT-X\tVK5ZZZ\n");
    const HighlightColours none = ColoursOf(HighlightStyle::None);
    ASSERT_EQ(back.size(), 2u) << text;
    for (const HighlightSend& s : back) {
        EXPECT_EQ(s.to, six.peer);
        EXPECT_EQ(s.bytes, EncodeHighlightCallsign(
                               {six.id, s.call, none.background, none.foreground, false}, 3));
    }
    EXPECT_EQ(back[0].call, "VK3AAA");
    EXPECT_EQ(back[1].call, "VK4DDD");
}

}  // namespace
}  // namespace tarvex
