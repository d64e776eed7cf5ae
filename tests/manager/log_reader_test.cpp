// The manager's log view as the log reader feeds it: new rows appended to
// the view as the whole log would show them, another program's lock told in
// one line and caught up after, and a fault of the file told once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "contest_db.h"
#include "fake_platform.h"
#include "log_reader.h"
#include "log_view.h"
#include "manager_form.h"
#include "sqlite_db.h"
#include "temp_dir.h"

namespace morvel {
namespace {

namespace fs = std::filesystem;
using contest::LogRow;

// A 2 m contact: each station worked several times a minute apart, every
// other one for no points, so that a VHF contest marks re-works among them.
LogRow VhfRow(int i) {
    const int station = i / 3, seconds = i * 60;
    char time[32];
    std::snprintf(time, sizeof time, "2024-06-15 %02d:%02d:00", seconds / 3600, seconds / 60 % 60);
    const std::string call = "VK3A" + std::string(1, static_cast<char>('A' + station % 26));
    LogRow r;
    r.homeSign = r.callSign = call;
    r.Freq = "144174";
    r.Mode = "DIG";
    r.Band = "2 m";
    r.iBand = "144";
    r.Heading = "712/45";
    r.Points = i % 2 ? "0" : "2";
    r.WLctr = "QF22LC";
    r.timeText = time;
    r.nmbSent = std::to_string(i + 1);
    return r;
}

// Whatever the place where the view was read last, the lines added after it
// are those the whole log shows, marks, counts and a stop included.
TEST(ExtendLogView, AddedRowsShowAsInTheWholeLog) {
    const tarvex::ContestRule vhf(tarvex::TScoringBasis::sbVHF);
    std::vector<LogRow> rows;
    for (int i = 0; i < 24; ++i) rows.push_back(VhfRow(i));
    const LogView whole = BuildLogView(rows, vhf);
    ASSERT_EQ(whole.contacts, 24);
    ASSERT_NE(std::count_if(whole.lines.begin(), whole.lines.end(),
                            [](const std::string& l) { return l.ends_with(kNoPointsMark); }),
              0);  // the log holds re-works

    std::vector<LogRow> stopped = rows;
    stopped[17].Freq = "144174.5";  // not whole: the view stops there
    for (const auto& [what, log] :
         {std::pair{"whole", rows}, std::pair{"stopping at contact 18", stopped}}) {
        const LogView all = BuildLogView(log, vhf);
        for (int shown = 0; shown <= 24; ++shown) {
            SCOPED_TRACE(std::string(what) + ", " + std::to_string(shown) + " rows shown");
            const std::vector<LogRow> before(log.begin(), log.begin() + shown);
            const std::vector<LogRow> after(log.begin() + shown, log.end());
            const LogView first = BuildLogView(before, vhf);
            if (!first.error.empty()) continue;  // a view that stops is read whole again
            const LogView added = ExtendLogView(before, after, vhf);
            std::vector<std::string> lines = first.lines;
            lines.insert(lines.end(), added.lines.begin(), added.lines.end());
            EXPECT_EQ(lines, all.lines);
            EXPECT_EQ(first.contacts + added.contacts, all.contacts);
            EXPECT_EQ(first.points + added.points, all.points);
            EXPECT_EQ(added.error, all.error);
        }
    }
}

void Execute(const fs::path& db, const std::string& sql) {
    contest::SqliteDb conn(db);
    conn.Execute(sql);
}

std::string ContactInsert(const std::string& call, const std::string& points,
                          const std::string& time) {
    return "insert into contLog (sql_zDTime, sql_Mode, sql_Freq, sql_Band, sql_iBand, "
           "sql_callSign, sql_Points, sql_Heading) values ('" +
           time + "','DIG','144174','2 m','144','" + call + "','" + points + "','712/45');";
}

// A contest in a VHF contest's file, its log shown by the manager.
class LogViewReads : public ::testing::Test {
protected:
    LogViewReads() {
        contest::SqliteDb conn(db, contest::OpenMode::CreateIfMissing);
        conn.Execute(std::string(contest::kCreateContestTableSql) + ";" +
                     std::string(contest::kCreateLogTableSql) + ";" +
                     "insert into Contest (cont_Contest) values ('Winter VHF Sprint');");
        for (int i = 0; i < 8; ++i)
            conn.Execute(ContactInsert("VK3A" + std::to_string(i % 3), i % 2 ? "0" : "2",
                                       "2024-06-15 01:0" + std::to_string(i) + ":00"));
        form.setErrorSink([this](const std::string& e) { errors.push_back(e); });
        platform.utc = contest::EncodeDate(2024, 6, 15) + contest::EncodeTime(5, 12, 0);
        form.Edit5.set(db.string());
        form.Timer1.fire();
    }

    // The view as reading the whole log again gives it.
    std::vector<std::string> WholeView() {
        TForm1 fresh(platform);
        fresh.Edit5.set(db.string());
        fresh.RefreshLogView();
        return fresh.Memo5.lines();
    }

    testing_support::TempDir dir;
    const fs::path db = dir.path() / "Pellix.db3";
    testing_support::FakePlatform platform;
    TForm1 form{platform};
    std::vector<std::string> errors;
};

TEST_F(LogViewReads, NewRowsAreAppendedAsTheWholeLogShowsThem) {
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(form.Memo5.lines().size(), 8u);
    const int rewrites = form.Memo5.rewrites();

    // A re-work of a station in the view, and a new station.
    Execute(db, ContactInsert("VK3A1", "0", "2024-06-15 01:30:00") +
                    ContactInsert("VK3ZZ", "2", "2024-06-15 01:31:00"));
    form.Timer1.fire();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.Memo5.rewrites(), rewrites) << "appended, not drawn again whole";
    EXPECT_EQ(form.Memo5.lines(), WholeView());
    EXPECT_TRUE(form.Memo5.lines()[8].ends_with(kNoPointsMark)) << form.Memo5.lines()[8];
    EXPECT_EQ(form.Edit35.text(), "10");
    EXPECT_EQ(form.Edit14.text(), "10");
    EXPECT_EQ(form.Edit15.text(), "10");

    // A row stored later but earlier in time goes to its place: the view is
    // read whole.
    Execute(db, ContactInsert("VK3LATE", "2", "2024-06-15 00:59:00"));
    form.Timer1.fire();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_GT(form.Memo5.rewrites(), rewrites);
    EXPECT_EQ(form.Memo5.lines(), WholeView());
    EXPECT_NE(form.Memo5.lines().front().find("VK3LATE"), std::string::npos);
    EXPECT_EQ(form.Edit14.text(), "11");
    EXPECT_EQ(form.Edit15.text(), "12");
}

// Another program holds a write lock on the file for 30 s, with a contact
// of its own written inside it: the view says so in one line, no box, and
// once the lock ends it holds every contact, that one included.
TEST_F(LogViewReads, AnotherProgramsLockPausesTheViewInOneLineAndItCatchesUpAfter) {
    ASSERT_EQ(form.Memo5.lines().size(), 8u);
    std::promise<void> locked;
    std::atomic<bool> ending{false};
    std::thread other([&] {
        contest::SqliteDb conn(db);
        conn.Execute("begin exclusive;");
        conn.Execute(ContactInsert("VK3LOCK", "2", "2024-06-15 02:00:00"));
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::seconds(30));
        ending = true;  // a tick from now on may find the lock gone
        conn.Execute("commit;");
    });
    locked.get_future().wait();

    const std::string line =
        "Log view paused: the database is locked by another program since 05:12";
    int lockedTicks = 0;
    for (;;) {
        form.Timer1.fire();  // a read waits for the lock no longer than the reader's timeout
        platform.utc += 1.0 / 86400;
        if (ending) break;
        ++lockedTicks;
        ASSERT_TRUE(errors.empty()) << errors.front();
        ASSERT_EQ(form.PauseLine.caption(), line);
        ASSERT_EQ(form.Memo5.lines().size(), 8u);
    }
    other.join();
    EXPECT_GE(lockedTicks, 10);

    form.Timer1.fire();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.PauseLine.caption(), "");
    ASSERT_EQ(form.Memo5.lines().size(), 9u);
    EXPECT_NE(form.Memo5.lines().back().find("VK3LOCK"), std::string::npos);
    EXPECT_EQ(form.Edit35.text(), "9");
    EXPECT_EQ(form.Memo5.lines(), WholeView());
}

// A fault that needs the operator's hand is told in one box naming the
// file, not at every tick; another fault is told in its own.
TEST_F(LogViewReads, AFaultOfTheFileIsToldOncePerCauseNamingTheFile) {
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The table gone while its entry count grows.
    Execute(db,
            "alter table contLog rename to contLogGone;"
            "update sqlite_sequence set seq = seq + 1 where name = 'contLogGone';");
    for (int i = 0; i < 3; ++i) form.Timer1.fire();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(db.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("contlog"), std::string::npos) << errors[0];
    EXPECT_EQ(form.PauseLine.caption(), "");

    Execute(db, "alter table contLogGone rename to contLog;" +
                    ContactInsert("VK3BAD", "2.5", "2024-06-15 03:00:00"));
    for (int i = 0; i < 3; ++i) form.Timer1.fire();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("VK3BAD"), std::string::npos) << errors[1];
    EXPECT_EQ(form.Memo5.lines().size(), 8u);
}

}  // namespace
}  // namespace morvel
