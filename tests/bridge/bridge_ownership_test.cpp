// What the bridge shares with the manager and with its own worker has one
// owner each: the settings keys the manager hands over stand, no box edit
// deletes a file, and a contact received twice is one entry in every list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge_form.h"
#include "contest_fixture.h"
#include "fake_platform.h"
#include "fake_udp.h"
#include "ini_file.h"
#include "pending_store.h"
#include "temp_dir.h"
#include "text.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

const std::string kRecord =
    "<call:5>VK3AB <gridsquare:6>QF22LC <mode:3>FT8 <qso_date:8>20240427 <time_on:6>010203 "
    "<band:3>20m <freq:9>14.075234 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD <eor>";
// A record without a date: not logged.
const std::string kRefused = "<call:6>VK6WXY <time_on:6>045900 <freq:6>14.074 <eor>";

class BridgeOwnership : public ::testing::Test {
protected:
    BridgeOwnership() {
        testing_support::MakeContest(contestDir.path() / "Pellix.db3", "Winter Sprint");
        form.setErrorSink([this](const std::string& e) { errors.push_back(e); });
        form.Trace = [this](const std::string& line) { traced.push_back(line); };
    }
    void Start(const std::string& bridgeIni) {
        std::ofstream(work.path() / "Tarvex.ini", std::ios::binary) << bridgeIni;
        form.FormCreate({});
        form.FormActivate();
    }
    std::string ContestFile(const char* name) const { return ReadFile(contestDir.path() / name); }
    bool Traced(const std::string& part) const {
        for (const std::string& line : traced)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    testing_support::TempDir work, contestDir, autumnDir;
    testing_support::CurrentDir cwd{work.path()};
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    TForm1 form{platform, udp};
    std::vector<std::string> errors, traced;
};

// The manager hands over the next contest while the bridge runs: the
// bridge says so, and its close (after its own port change) leaves the
// manager's keys, its own change and the companion's lines all standing,
// so that the restarted bridge logs into the new contest.
TEST_F(BridgeOwnership, TheManagersHandOffStandsWhenTheBridgeCloses) {
    const std::string spring = (contestDir.path() / "Pellix.db3").string();
    const std::string autumn = (autumnDir.path() / "Pellix.db3").string();
    testing_support::MakeContest(autumn, "Autumn Sprint");
    Start("[General]\r\nPellix_DB=" + spring +
          "\r\nPellix_Contest=Winter Sprint\r\nUDP_In=2333\r\n");
    ASSERT_EQ(form.Settings.DbFile, spring);
    ASSERT_EQ(form.Edit2.text(), "Winter Sprint");

    contest::IniFile(work.path() / "Tarvex.ini")
        .WriteStrings({{"General", "Pellix_DB", autumn},
                       {"General", "Pellix_Contest", "Autumn Sprint"},
                       {"Config", "dbPath", autumn}});
    for (int i = 0; i < 8; ++i) form.Timer1Timer();
    const std::string told =
        "The manager has handed over \"Autumn Sprint\": restart the bridge to log into it";
    EXPECT_EQ(form.StatusWaiting.caption(), told);
    EXPECT_TRUE(Traced(told));

    form.Edit3.set("2400");  // the operator's own change
    form.FormResize(10, 20, 625, 480);
    form.FormClose();
    const contest::IniFile ini(work.path() / "Tarvex.ini");
    EXPECT_EQ(ini.ReadString("General", "Pellix_DB", ""), autumn);
    EXPECT_EQ(ini.ReadString("General", "Pellix_Contest", ""), "Autumn Sprint");
    EXPECT_EQ(ini.ReadString("Config", "dbPath", ""), autumn);
    EXPECT_EQ(ini.ReadString("General", "UDP_In", ""), "2400");
    EXPECT_EQ(ini.ReadString("General", "Height", ""), "480");
    EXPECT_EQ(contest::BridgeDatabaseFile((work.path() / "Tarvex.ini").string()), autumn);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// No edit of any box deletes or empties a file of the contest; the contest
// box is read-only once the contest is open, and a real change of contest
// keeps the old calculation log under a dated name.
TEST_F(BridgeOwnership, NoBoxEditDeletesAFile) {
    Start("[General]\r\nPellix_DB=" + (contestDir.path() / "Pellix.db3").string() + "\r\n");
    form.IdUDPServer1UDPRead(kRecord);
    form.IdUDPServer1UDPRead(kRefused);
    form.Timer1Timer();
    const char* files[] = {"calc_log.txt",  "udp_log.txt",    "Tarvex.notlogged",
                           "Tarvex.status", "Tarvex.pending", "Pellix.db3"};
    for (const char* f : files) ASSERT_TRUE(fs::exists(contestDir.path() / f)) << f;
    const std::string calcLog = ContestFile("calc_log.txt");
    const std::string points = form.Edit4.text();
    EXPECT_TRUE(form.Edit2.readOnly());

    for (const auto& [name, control] : form.controls()) {
        if (control->kind() != contest::Control::Kind::Box || name == "Edit7") continue;
        auto& box = static_cast<contest::Box&>(*control);
        const std::string was = box.text();
        for (const std::string& typed : {was + " ", std::string(" "), std::string(), was}) {
            box.set(typed);
            for (const char* f : files)
                EXPECT_TRUE(fs::exists(contestDir.path() / f))
                    << name << " '" << typed << "' " << f;
            EXPECT_TRUE(contest::StartsWith(ContestFile("calc_log.txt"), calcLog))
                << name << " '" << typed << "'";
        }
    }
    EXPECT_EQ(form.Edit4.text(), points);  // the contest did not change

    // A real change of contest: the old log is kept, dated, whole.
    form.Edit2.set("Summer VHF");
    EXPECT_FALSE(fs::exists(contestDir.path() / "calc_log.txt"));
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(contestDir.path()))
        if (contest::StartsWith(entry.path().filename().string(), "calc_log-"))
            kept.push_back(entry);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(contest::EndsWith(kept[0].filename().string(), ".old")) << kept[0];
    EXPECT_TRUE(contest::StartsWith(ReadFile(kept[0]), calcLog));
    EXPECT_EQ(form.Edit4.text(), "");
}

// WSJT-X's two servers send each contact twice: a refused one is one entry
// of the not-logged list and its file, and two copies journaled before a
// kill are one contact waiting, not two.
TEST_F(BridgeOwnership, AContactReceivedTwiceIsOneEntryInEveryList) {
    {
        PendingStore journal;
        journal.Open(contestDir.path() / kPendingFileName);
        journal.Take({kRecord, kRecord}, 1714180000000);
    }  // as a kill leaves it: both copies unfinished
    Start("[General]\r\nPellix_DB=" + (contestDir.path() / "Pellix.db3").string() + "\r\n");
    EXPECT_TRUE(Traced("1 contacts received before are not finished yet"));
    EXPECT_EQ(form.Edit35.text(), "1");
    EXPECT_EQ(form.intake.Journal().Unfinished(), 0u);

    form.IdUDPServer1UDPRead(kRefused);
    form.IdUDPServer1UDPRead(kRefused);
    ASSERT_EQ(form.Memo3.lines().size(), 1u);
    EXPECT_EQ(contest::SplitLines(ContestFile("Tarvex.notlogged")).size(), 1u);
    form.Button19Click();
    EXPECT_TRUE(form.Memo3.lines().empty());
    EXPECT_EQ(ContestFile("Tarvex.notlogged"), "");
}

// The close tells the truth: what the journal keeps is written at the next
// start; what memory alone holds is lost, and the close asks first.
TEST(ClosingText, SaysWhatIsKeptAndWhatIsLost) {
    IntakeState s;
    EXPECT_EQ(ClosingText(s), "");
    s.waiting = 3;
    s.journalFile = "/c/Spring/Tarvex.pending";
    EXPECT_EQ(ClosingText(s),
              "3 contacts are not yet in the database; the journal \"/c/Spring/Tarvex.pending\" "
              "keeps them and they are written at the next start");
    s.memoryOnly = 1;
    EXPECT_EQ(ClosingText(s),
              "2 contacts are not yet in the database; the journal \"/c/Spring/Tarvex.pending\" "
              "keeps them and they are written at the next start. 1 contacts were held in memory "
              "only (no journal could keep them) and are lost");
    s.memoryOnly = 3;
    EXPECT_EQ(ClosingText(s),
              "3 contacts were held in memory only (no journal could keep them) and are lost");
}

}  // namespace
}  // namespace tarvex
