// The bridge's status file: written whole and read back, written again only
// with news or after a few seconds, taken by no archive, and the manager's
// line about it, down to the second at which a silent bridge counts as gone.
#include "bridge_status.h"

#include <gtest/gtest.h>

#include <fstream>

#include "submission_archive.h"
#include "temp_dir.h"
#include "text.h"
#include "text_file.h"

namespace contest {
namespace {

using Outcome = BridgeStatus::Outcome;
using testing_support::ReadFile;

constexpr double kSecond = 1.0 / 86400;
const TDateTime kAt = EncodeDate(2026, 12, 16) + EncodeTime(0, 13, 20);

BridgeStatus Running() {
    BridgeStatus s;
    s.port = 2333;
    s.last = BridgeStatus::Contact{"00:13", "VK3DDD", "6 m", Outcome::Logged};
    s.writtenUtc = kAt;
    return s;
}

// A wildcard pattern of the archive lists ("*" only), without regard to case.
bool Matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*')
        for (std::size_t skip = 0; skip <= name.size(); ++skip)
            if (Matches(pattern.substr(1), name.substr(skip))) return true;
    return !name.empty() && UpperCase(pattern.substr(0, 1)) == UpperCase(name.substr(0, 1)) &&
           Matches(pattern.substr(1), name.substr(1));
}

TEST(BridgeStatus, WrittenWholeReadBackAndTakenByNoArchive) {
    testing_support::TempDir dir;
    BridgeStatus s = Running();
    s.last->callSign = "VK3\r\nDDD";  // a line break cannot add a line of its own
    s.waiting = 3;
    WriteBridgeStatus(dir.path(), s);
    const std::string text = ReadFile(dir.path() / kBridgeStatusName);
    EXPECT_EQ(text,
              "[Bridge]\r\nState=running\r\nPort=2333\r\nLastTime=00:13\r\nLastCall=VK3  DDD\r\n"
              "LastBand=6 m\r\nLastOutcome=logged\r\nWaiting=3\r\n"
              "WrittenUtc=2026-12-16 00:13:20\r\n");
    s.last->callSign = "VK3  DDD";
    EXPECT_EQ(ReadBridgeStatus(dir.path()), s);

    // Each state and outcome reads back as written.
    for (const Outcome o : {Outcome::Rework, Outcome::AlreadyLogged, Outcome::NotLogged}) {
        BridgeStatus other = Running();
        other.port.reset();
        other.last->outcome = o;
        other.stopped = true;
        WriteBridgeStatus(dir.path(), other);
        EXPECT_EQ(ReadBridgeStatus(dir.path()), other) << OutcomeText(o);
    }
    BridgeStatus none = Running();
    none.last.reset();
    WriteBridgeStatus(dir.path(), none);
    EXPECT_EQ(ReadBridgeStatus(dir.path()), none);

    // No file, or one without a written time: no status.
    EXPECT_FALSE(ReadBridgeStatus(dir.path() / "elsewhere"));
    WriteTextFile(dir.path() / kBridgeStatusName, "[Bridge]\r\nPort=2333\r\n");
    EXPECT_FALSE(ReadBridgeStatus(dir.path()));

    // Neither program's archive takes it, nor its temporary file.
    for (const ArchiveProfile* profile : {&kBridgeArchive, &kManagerArchive})
        for (std::string_view pattern : profile->patterns)
            for (const std::string& name :
                 {std::string(kBridgeStatusName), std::string(kBridgeStatusName) + ".tmp12-1"})
                EXPECT_FALSE(Matches(pattern, name)) << pattern << " takes " << name;
    EXPECT_TRUE(Matches("*.DB*", "pellix.db3"));  // the matcher itself
}

TEST(BridgeStatus, RefreshWritesNewsAtOnceAndTheSameAfterAFewSeconds) {
    testing_support::TempDir dir;
    EXPECT_TRUE(RefreshBridgeStatus(dir.path(), Running()));  // no file yet
    const struct {
        const char* what;
        int seconds;  // after the last write
        bool news;
        bool writes;
    } cases[] = {
        {"nothing new a second later", 1, false, false},
        {"nothing new just before the refresh", kBridgeStatusRefreshSeconds - 1, false, false},
        {"nothing new, refresh due", kBridgeStatusRefreshSeconds, false, true},
        {"news at once", 1, true, true},
        {"a clock set back", -30, false, true},
    };
    TDateTime last = kAt;
    int waiting = 0;
    for (const auto& c : cases) {
        BridgeStatus s = Running();
        if (c.news) ++waiting;
        s.waiting = waiting;
        s.writtenUtc = last + c.seconds * kSecond;
        EXPECT_EQ(RefreshBridgeStatus(dir.path(), s), c.writes) << c.what;
        if (c.writes) last = s.writtenUtc;
        EXPECT_EQ(FormatIsoDateTime(ReadBridgeStatus(dir.path())->writtenUtc),
                  FormatIsoDateTime(last))
            << c.what;
        EXPECT_EQ(ReadBridgeStatus(dir.path())->waiting, waiting) << c.what;
    }
}

TEST(BridgeStatusLine, WhatTheManagerShows) {
    BridgeStatus stopped = Running();
    stopped.stopped = true;
    BridgeStatus noContact = Running();
    noContact.last.reset();
    BridgeStatus rework = Running();
    rework.last->outcome = Outcome::Rework;
    BridgeStatus deaf = Running();
    deaf.port.reset();
    deaf.waiting = 2;
    deaf.last->time.clear();
    deaf.last->callSign = "VK9ZZ";
    deaf.last->band.clear();
    deaf.last->outcome = Outcome::NotLogged;
    BridgeStatus waiting = Running();
    waiting.waiting = 1;
    const struct {
        const char* what;
        std::optional<BridgeStatus> status;
        double secondsLater;
        const char* line;
        bool warning;
    } cases[] = {
        {"logged", Running(), 0,
         "Bridge: listening on 2333 - last 00:13 VK3DDD 6 m logged - 0 waiting", false},
        {"still fresh at 12 s", Running(), kBridgeStatusStaleSeconds,
         "Bridge: listening on 2333 - last 00:13 VK3DDD 6 m logged - 0 waiting", false},
        {"silent for 13 s", Running(), kBridgeStatusStaleSeconds + 1,
         "Bridge: not running since 00:13", true},
        {"said it stopped", stopped, 0, "Bridge: not running since 00:13", true},
        {"silent since yesterday", Running(), 86400, "Bridge: not running since 2026-12-16 00:13",
         true},
        {"never ran here", std::nullopt, 0, "Bridge: not running", true},
        {"no contact yet", noContact, 0, "Bridge: listening on 2333 - 0 waiting", false},
        {"a re-work", rework, 0,
         "Bridge: listening on 2333 - last 00:13 VK3DDD 6 m re-work - 0 waiting", false},
        {"not listening, contacts waiting", deaf, 0,
         "Bridge: not listening - last VK9ZZ not logged - 2 waiting", true},
        {"waiting while listening", waiting, 0,
         "Bridge: listening on 2333 - last 00:13 VK3DDD 6 m logged - 1 waiting", true},
    };
    for (const auto& c : cases) {
        const BridgeLine line = BridgeStatusLine(c.status, kAt + c.secondsLater * kSecond);
        EXPECT_EQ(line.text, c.line) << c.what;
        EXPECT_EQ(line.warning, c.warning) << c.what;
    }
}

// A bridge that offers its status at every tick of its 250 ms clock and is
// killed at any moment, and a manager that reads the file every second from
// any phase: the manager never takes the running bridge for ended, and says
// "not running" within 15 s of the kill, whatever the phases.
TEST(BridgeStatusLine, AKilledBridgeReadsAsEndedWithin15Seconds) {
    constexpr int kBridgeTickMs = 250, kManagerTickMs = 1000;
    for (int deathMs = 30'000; deathMs < 32'000; deathMs += 130) {  // every phase of a refresh
        for (int readPhaseMs : {0, 370, 740}) {
            testing_support::TempDir dir;
            // Clock times at whole milliseconds from kAt plus a part of a
            // second, so that the written time is cut to the whole second.
            auto at = [](int ms) { return kAt + (ms + 600) / 1000.0 * kSecond; };
            int nextBridge = 0, nextRead = readPhaseMs, endedAtMs = -1;
            while (endedAtMs < 0 && nextRead < deathMs + 30'000) {
                if (nextBridge < deathMs && nextBridge <= nextRead) {
                    BridgeStatus s = Running();
                    s.writtenUtc = at(nextBridge);
                    RefreshBridgeStatus(dir.path(), s);
                    nextBridge += kBridgeTickMs;
                    continue;
                }
                const BridgeLine line =
                    BridgeStatusLine(ReadBridgeStatus(dir.path()), at(nextRead));
                const bool ended = line.text.rfind("Bridge: not running", 0) == 0;
                if (nextRead < deathMs)
                    ASSERT_FALSE(ended) << "a running bridge read as ended at " << nextRead
                                        << " ms (killed at " << deathMs << " ms)";
                else if (ended)
                    endedAtMs = nextRead;
                nextRead += kManagerTickMs;
            }
            ASSERT_GE(endedAtMs, 0) << "never read as ended (killed at " << deathMs << " ms)";
            EXPECT_LE(endedAtMs - deathMs, 15'000)
                << "killed at " << deathMs << " ms, read from phase " << readPhaseMs;
        }
    }
}

}  // namespace
}  // namespace contest
