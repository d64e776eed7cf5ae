// Finding, in WSJT-X's log file, the contacts of a time range that the
// contest log lacks.
#include "log_recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "date_time.h"
#include "temp_dir.h"
#include "text.h"

namespace tarvex {
namespace {

using contest::EncodeDate;
using contest::EncodeTime;
using contest::TDateTime;

const TDateTime kDay = EncodeDate(2024, 6, 15);

TDateTime At(int hour, int minute, int second = 0) {
    return kDay + EncodeTime(hour, minute, second);
}

std::string Fixture() {
    return testing_support::ReadFile(std::string(TEST_FIXTURES) + "/wsjtx_log.adi");
}

TEST(SplitAdifFile, RecordsAfterTheHeaderWithTheirLines) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> records;
        std::vector<int> lines;
    } cases[] = {
        {"WSJT-X's header",
         "WSJT-X ADIF Export<eoh>\n<call:5>VK3AB <eor>\n<call:5>VK4CD <EOR>\r\n",
         {"<call:5>VK3AB <eor>", "<call:5>VK4CD <EOR>"},
         {2, 3}},
        {"no header", "<call:5>VK3AB <Eor>", {"<call:5>VK3AB <Eor>"}, {1}},
        {"a header of fields",
         "<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<EOH>\n\n<call:5>VK3AB <eor>",
         {"<call:5>VK3AB <eor>"},
         {5}},
        {"a length running over an <eor> ends its record there, not the next one",
         "<comment:11>x <eor> <eoh> <call:5>VK3AB <eor>",
         {"<comment:11>x <eor>", "<call:5>VK3AB <eor>"},
         {1, 1}},
        {"a call length swallowing the next record",
         "<call:99>VK3AB <mode:2>CW <eor>\n<call:5>VK4CD <mode:2>CW <eor>\n"
         "<call:5>VK5EF <mode:2>CW <comment:40>" +
             std::string(40, 'x') + " <eor>\n",
         {"<call:99>VK3AB <mode:2>CW <eor>", "<call:5>VK4CD <mode:2>CW <eor>",
          "<call:5>VK5EF <mode:2>CW <comment:40>" + std::string(40, 'x') + " <eor>"},
         {1, 2, 3}},
        {"a last record without <eor>",
         "<call:5>VK3AB <eor>\n<call:5>VK5EF <mode:3>FT8\n",
         {"<call:5>VK3AB <eor>", "<call:5>VK5EF <mode:3>FT8"},
         {1, 2}},
        {"a value past the end",
         "<call:5>VK3AB <eor>\n<call:20>VK5",
         {"<call:5>VK3AB <eor>", "<call:20>VK5"},
         {1, 2}},
        {"a length that is no number", "<call:x>VK3AB <eor>", {"<call:x>VK3AB <eor>"}, {1}},
        {"nothing but ends", "WSJT-X ADIF Export<eoh>\n<eor>\n \n", {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> records;
        std::vector<int> lines;
        for (const AdifFileRecord& r : SplitAdifFile(c.text)) {
            records.push_back(r.text);
            lines.push_back(r.line);
        }
        EXPECT_EQ(records, c.records) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(RecoveryRange, ReadFromTheBoxes) {
    const RecoveryRange r = ParseRecoveryRange("2024-06-15", "2024-06-15");
    EXPECT_EQ(r.from, kDay);
    EXPECT_EQ(contest::FormatIsoDateTime(r.to), "2024-06-15 23:59:59");
    EXPECT_EQ(ParseRecoveryRange("2024-06-15 04:12", "2024-06-15T05:00:30").from, At(4, 12));
    EXPECT_EQ(ParseRecoveryRange("2024-06-15 04:12", "2024-06-15T05:00:30").to, At(5, 0, 30));
    for (const auto& [from, to] : std::vector<std::pair<const char*, const char*>>{
             {"15/06/2024", "2024-06-16"}, {"2024-06-15", ""}, {"2024-06-15 25:00", "2024-06-16"}})
        EXPECT_THROW(ParseRecoveryRange(from, to), contest::ConversionError) << from << " " << to;
    try {
        ParseRecoveryRange("2024-06-16", "2024-06-15 10:00");
        FAIL() << "no error";
    } catch (const contest::ConversionError& e) {
        EXPECT_STREQ(e.what(), "The range ends (2024-06-15 10:00) before it starts (2024-06-16)");
    }
}

TEST(RecoveryRange, DefaultIsFromTheContestsDateToNow) {
    const TDateTime now = At(7, 30) + 1;
    EXPECT_EQ(DefaultRecoveryRange("2024-06-15", now).from, kDay);
    EXPECT_EQ(DefaultRecoveryRange("2024-06-15", now).to, now);
    // No date, one that does not read, or one still to come: today.
    for (const char* date : {"", "15 June", "2024-06-20"})
        EXPECT_EQ(DefaultRecoveryRange(date, now).from, kDay + 1) << date;
    EXPECT_EQ(RangeEndText(now), "2024-06-16 07:30");
}

contest::LogRow Stored(const std::string& call, const std::string& iBand, const std::string& time) {
    contest::LogRow row;
    row.callSign = call;
    row.iBand = iBand;
    row.timeText = time;
    return row;
}

// The fixture is a real WSJT-X log of one morning: a contact of the evening
// before, contacts already in the log, one logged a few seconds off, one
// on another band, one whose time is none, one on 630 m, one logged out of
// time order.
TEST(PlanRecovery, ListsTheMissingContactsInTimeOrder) {
    const std::vector<contest::LogRow> stored = {
        Stored("VK2DEF", "144", "2024-06-15 00:45:00"),
        Stored("VK4GHI", "50", "2024-06-15 01:40:45"),  // within a minute
        Stored("vk3abc", "144", "2024-06-15 03:15:00"),
        Stored("VK1ZZ", "420", "2024-06-15 05:03:00"),   // two minutes off: another contact
        Stored("VK2PQR", "144", "2024-06-15 03:41:00"),  // another band
    };
    const RecoveryPlan plan =
        PlanRecovery(Fixture(), ParseRecoveryRange("2024-06-15", "2024-06-16 00:00"), stored);
    EXPECT_EQ(plan.contacts, 10u);
    EXPECT_EQ(plan.alreadyLogged, 3u);
    EXPECT_EQ(plan.repeated, 0u);
    EXPECT_EQ(plan.outsideRange, 1u);
    std::vector<std::string> labels;
    for (const RecoveryItem& item : plan.missing) labels.push_back(item.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"VK3ABC 0031", "VK1ZZ 0105", "ZL1AB 0202", "VK4STU 0231",
                                        "VK2PQR 0341", "VK2DEF 0411", "VK1ZZ 0501"}));
    ASSERT_EQ(plan.missing.size(), 7u);
    EXPECT_EQ(plan.missing[3].name, "2024-06-15 02:31:00 VK4STU 144.1745 MHz 2 m FT8");
    EXPECT_TRUE(contest::StartsWith(plan.missing[3].record, "<call:6>VK4STU "));
    EXPECT_TRUE(contest::EndsWith(plan.missing[3].record, "<name:3>Stu <eor>"));
    EXPECT_EQ(plan.unusable,
              (std::vector<std::string>{
                  "line 8: VK5JKL: time_off '026175' is not a time (HHMMSS)",
                  "line 9: 2024-06-15 02:17:00 VK7MNO 0.4757 MHz JT9: 630 m is outside the band "
                  "plan"}));

    // Once all are stored, nothing is missing.
    std::vector<contest::LogRow> all = stored;
    for (const RecoveryItem& item : plan.missing)
        all.push_back(Stored(item.callSign, item.iBand, contest::FormatIsoDateTime(item.time)));
    const RecoveryPlan again =
        PlanRecovery(Fixture(), ParseRecoveryRange("2024-06-15", "2024-06-16 00:00"), all);
    EXPECT_TRUE(again.missing.empty());
    EXPECT_EQ(again.alreadyLogged, 10u);
}

TEST(PlanRecovery, RangeRepeatsAndUnusableRecordsOutsideIt) {
    const std::string record =
        "<call:5>VK3AB <qso_date:8>20240615 <time_on:6>041200 <freq:6>14.074 <eor>\n";
    const std::string text = "WSJT-X ADIF Export<eoh>\n" + record + record +
                             // a time that is none, on a day outside the range: not named
                             "<call:5>VK3CD <qso_date:8>20240610 <time_on:6>041299 <eor>\n"
                             // no date that reads: named, it may belong to the range
                             "<call:5>VK3EF <qso_date:8>2024061 <time_on:6>041200 <eor>\n";
    const RecoveryPlan plan =
        PlanRecovery(text, ParseRecoveryRange("2024-06-15", "2024-06-15"), {});
    EXPECT_EQ(plan.contacts, 2u);
    EXPECT_EQ(plan.repeated, 1u);
    EXPECT_EQ(plan.missing.size(), 1u);
    EXPECT_EQ(plan.outsideRange, 1u);
    EXPECT_EQ(
        plan.unusable,
        (std::vector<std::string>{"line 5: VK3EF: qso_date '2024061' is not a date (YYYYMMDD)"}));
    // The range ends are included, to the second.
    EXPECT_EQ(PlanRecovery(text, ParseRecoveryRange("2024-06-15 04:12", "2024-06-15 04:12"), {})
                  .missing.size(),
              1u);
    EXPECT_EQ(PlanRecovery(text, ParseRecoveryRange("2024-06-15 04:12:01", "2024-06-15"), {})
                  .missing.size(),
              0u);
}

TEST(RecoverySummary, SaysWhatWasDone) {
    RecoveryPlan plan;
    plan.contacts = 12;
    plan.alreadyLogged = 9;
    EXPECT_EQ(RecoverySummary(plan, {{"VK3ABC 0412", "VK4XY 0530", "ZL1AB 0601"}, {}}),
              "12 contacts in WSJT-X's log for this contest, 9 already logged, 3 recovered: "
              "VK3ABC 0412, VK4XY 0530, ZL1AB 0601.");
    plan.alreadyLogged = 12;
    plan.unusable = {"line 8: VK5JKL: time_off '026175' is not a time (HHMMSS)"};
    EXPECT_EQ(RecoverySummary(plan, {}),
              "12 contacts in WSJT-X's log for this contest, 12 already logged, nothing to "
              "recover.\n1 record cannot be used:\nline 8: VK5JKL: time_off '026175' is not a "
              "time (HHMMSS)");
    plan.alreadyLogged = 10;
    plan.repeated = 1;
    plan.unusable.clear();
    EXPECT_EQ(RecoverySummary(plan, {{}, {"VK3ABC 0412 (database is locked)"}}),
              "12 contacts in WSJT-X's log for this contest, 10 already logged, 1 repeated in the "
              "file, 0 recovered; 1 not recovered: VK3ABC 0412 (database is locked).");
}

}  // namespace
}  // namespace tarvex
