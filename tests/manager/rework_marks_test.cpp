// One meaning of re-work: the log view's "dupe" and the statistics'
// re-works are the contacts that the contest's re-work rule left without
// points, judged by each rule over one table of contacts, and the manager
// takes the rule from the contest's own name.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "contest_fixture.h"
#include "contest_stats.h"
#include "fake_platform.h"
#include "log_reworks.h"
#include "log_view.h"
#include "manager_form.h"
#include "sqlite_db.h"
#include "stats_fixture.h"
#include "temp_dir.h"
#include "text.h"

namespace morvel {
namespace {

using B = tarvex::TScoringBasis;
namespace fs = std::filesystem;

// The rules in the order of a case's expectations.
constexpr std::array<B, 5> kBases{B::sbVHF, B::sbJM, B::sbRD, B::sbAnzacDay, B::sbNone};

struct Contact {
    const char* what;
    const char* time;  // 2024-06-15
    const char* call;
    const char* freq;  // kHz
    const char* points;
    const char* locator;  // empty: no grid, and then no heading
    // Re-work under VHF (any band, 2 h), JM (same band, 2 h periods from
    // 01:00), RD (same band, 3 h periods), Anzac Day (same band, 24 h), none.
    std::array<bool, 5> rework;
};

// The log, in time order: two stations whose contacts interleave.
constexpr Contact kLog[] = {
    {"first contact", "01:10:00", "VK3AA", "144174", "100", "QF22", {0, 0, 0, 0, 0}},
    // Anzac Day scores no contact on 2 m: a 0 there is the rule's, never a re-work.
    {"same band, inside every period", "01:20:00", "VK3AA", "144174", "0", "QF22", {1, 1, 1, 0, 0}},
    {"cross band: only VHF's rule spans bands",
     "01:30:00",
     "VK3AA",
     "432100",
     "0",
     "QF22",
     {1, 0, 0, 0, 0}},
    {"HF in a VHF contest: its rule scores it not at all",
     "01:40:00",
     "VK3AA",
     "7074",
     "0",
     "QF22",
     {0, 0, 0, 0, 0}},
    {"no grid, first with that station", "01:50:00", "VK4BB", "144174", "0", "", {0, 0, 0, 0, 0}},
    // Without a grid the VHF rule gives no distance points, so its 0 is no
    // re-work; JM and RD give points without one, so theirs is.
    {"no grid, again inside the periods", "02:00:00", "VK4BB", "144174", "0", "", {0, 1, 1, 0, 0}},
    {"same band, 03:15: outside JM's first period, inside RD's, 1:55 after a 2 m contact",
     "03:15:00",
     "VK3AA",
     "144174",
     "0",
     "QF22",
     {1, 0, 1, 0, 0}},
    {"same band, 2:15 after the last: outside every period that scores 2 m",
     "05:30:00",
     "VK3AA",
     "144174",
     "0",
     "QF22",
     {0, 0, 0, 0, 0}},
    {"a re-work that kept its points",
     "05:40:00",
     "VK3AA",
     "144174",
     "150",
     "QF22",
     {0, 0, 0, 0, 0}},
    {"other band, outside every period",
     "08:00:00",
     "VK3AA",
     "50313",
     "0",
     "QF22",
     {0, 0, 0, 0, 0}},
    {"points left empty", "08:10:00", "VK3AA", "50313", "", "QF22", {0, 0, 0, 0, 0}},
    {"time that cannot be read", "", "VK3AA", "50313", "0", "QF22", {0, 0, 0, 0, 0}},
};

std::vector<contest::LogRow> Rows() {
    std::vector<contest::LogRow> rows;
    for (const Contact& c : kLog) {
        const std::string freq = c.freq;
        const std::string band = freq == "7074"     ? "40 m"
                                 : freq == "50313"  ? "6 m"
                                 : freq == "432100" ? "70 cm"
                                                    : "2 m";
        contest::LogRow row = testing_support::StatsRow(c.time, c.call, freq, band, c.points,
                                                        c.locator, *c.locator ? "500/225" : "");
        if (!*c.time) row.timeText.clear();
        row.iBand = band == "40 m" ? "7" : band == "6 m" ? "50" : band == "70 cm" ? "420" : "144";
        rows.push_back(row);
    }
    return rows;
}

int Reworks(std::size_t basis) {
    int n = 0;
    for (const Contact& c : kLog) n += c.rework[basis];
    return n;
}

TEST(ReworkMarks, EachRuleMarksTheSameContactsInTheLogViewAndTheStatistics) {
    const std::vector<contest::LogRow> rows = Rows();
    for (std::size_t b = 0; b < kBases.size(); ++b) {
        // The contest's own call, as the manager reads it from the contest row.
        const tarvex::ContestRule basis(kBases[b], "VK2XY");
        const std::vector<bool> marks = tarvex::ReworkRows(rows, basis);
        const LogView view = BuildLogView(rows, basis);
        const ContestStats stats = ComputeContestStats(rows, basis);
        ASSERT_EQ(view.lines.size(), rows.size()) << view.error;

        std::map<std::string, int> perBand;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Contact& c = kLog[i];
            EXPECT_EQ(marks[i], c.rework[b]) << c.what << ", rule " << b;
            EXPECT_EQ(contest::EndsWith(view.lines[i], " dupe"), c.rework[b])
                << c.what << ", rule " << b << ": " << view.lines[i];
            perBand[rows[i].Band] += c.rework[b];
        }
        EXPECT_EQ(stats.total.reworks, Reworks(b)) << "rule " << b;
        for (const BandStats& band : stats.bands)
            EXPECT_EQ(band.reworks, perBand[band.band]) << band.band << ", rule " << b;
    }
}

// The manager opens a contest whose name chooses the rule: the log view and
// the statistics window show the rule's re-works, the same in both.
TEST(ReworkMarks, TheContestsNameChoosesTheRuleInTheManager) {
    const struct {
        const char* name;
        std::size_t basis;  // index into kBases
    } contests[] = {
        {"Winter VHF Sprint", 0}, {"John Moyle Field Day", 1}, {"Remembrance Day", 2},
        {"Anzac Day", 3},         {"Club Night", 4},
    };
    for (const auto& c : contests) {
        testing_support::TempDir dir;
        testing_support::CurrentDir cwd{dir.path()};
        const fs::path folder = dir.path() / "Contest";
        fs::create_directories(folder);
        testing_support::MakeContest(folder / "Pellix.db3", c.name);
        std::vector<contest::LogRow> rows = Rows();
        rows.pop_back();  // the row without a time is stored without one below
        testing_support::StoreRows(folder / "Pellix.db3", rows);
        {
            contest::SqliteDb conn(folder / "Pellix.db3");
            conn.Execute(
                "update contLog set sql_iBand = case sql_Band when '40 m' then '7' "
                "when '6 m' then '50' when '70 cm' then '420' else '144' end;");
        }

        testing_support::FakePlatform platform;
        TForm1 form{platform};
        std::vector<std::string> errors;
        form.setErrorSink([&](const std::string& e) { errors.push_back(e); });
        form.FormActivate();
        form.DirectoryListBox1.select(folder.string());
        form.Button3.click();
        ASSERT_TRUE(errors.empty()) << errors.front();
        form.Button10.click();

        ASSERT_EQ(form.Memo5.lines().size(), rows.size()) << c.name;
        int dupes = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const bool dupe = contest::EndsWith(form.Memo5.lines()[i], " dupe");
            EXPECT_EQ(dupe, kLog[i].rework[c.basis]) << c.name << ": " << kLog[i].what;
            dupes += dupe;
        }
        EXPECT_EQ(dupes, Reworks(c.basis)) << c.name;
        EXPECT_EQ(form.Statistics.BandGrid.rows().back()[3], std::to_string(dupes)) << c.name;
    }
}

}  // namespace
}  // namespace morvel
