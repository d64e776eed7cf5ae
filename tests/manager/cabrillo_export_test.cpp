#include "cabrillo_export.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "export_fixtures.h"
#include "temp_dir.h"
#include "text.h"
#include "text_file.h"

namespace morvel {
namespace {

using contest::LogRow;
using testing::Contact;
using testing::Row;
using testing::Rows;
using testing_support::ReadFile;
using testing_support::TempDir;
using Lines = std::vector<std::string>;

std::string Joined(const Lines& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

// A filled reporting view.
ReportFields JaneFields() {
    ReportFields f;
    f.callSign = "VK2XY";
    f.myCall = "VK2XY";
    f.contest = "John Moyle Field Day";
    f.grid = "QF56od";
    f.name = "Jane Citizen";
    f.address = {"1 Long St", "Sydney 2000 NSW", "", ""};
    f.email = "jane@example.org";
    f.soapbox = {"Good fun", ""};
    f.today = contest::EncodeDate(2024, 5, 7);
    return f;
}

// --- Golden logs ----------------------------------------------------------

// 20 m FT8 only: DIGI, no CATEGORY-BAND line, five-digit kHz and "DG" in the
// columns, also for "DIG" as the bridge stores FT8; a worked call of ten
// characters or more widens its column by a blank, a short one is padded; a
// one-letter locator and an empty one give no grid column.
TEST(CabrilloGolden, TwentyMetreFt8Log) {
    const std::vector<LogRow> log = Rows({
        {"VK3ABC", "14074", "FT8", "20 m", "14", "712/225", "2", "QF22", "2024-04-27 01:02:03",
         "-10", "001", "-12", "005"},
        {"VK4DEFGHIJKL", "14075", "DIG", "20 m", "14", "", "0", "", "2024-04-27 23:59:00", "+02",
         "002", "-05", "017"},
        {"VK2/G4XYZ/", "14075", "DIG", "20 m", "14", "", "0", "", "2024-04-28 00:00:00", "57",
         "004", "59", "005"},
        {"K1A", "14076", "FT8", "20 m", "14", "15000/31", "3", "F", "2024-04-28 00:00:59", "-01",
         "003", "+00", "120"},
    });
    Lines lines;
    BuildCabrilloLines(log, JaneFields(), lines);
    const Lines expected = {
        "START-OF-LOG: 3.0",
        "",
        "LOCATION:",
        "CONTEST: JOHN MOYLE FIELD DAY",
        "CATEGORY-OPERATOR: SINGLE-OP",
        "CATEGORY-STATION: FIXED",
        "CATEGORY-POWER: LOW",
        "CATEGORY-TRANSMITTER: ONE ",
        "CATEGORY-OVERLAY: ",
        "CATEGORY-ASSISTED: ",
        "CATEGORY-MODE: DIGI",
        "",
        "CALLSIGN: VK2XY",
        "CLAIMED-SCORE: 5",
        "GRID-LOCATOR: QF56od",
        "",
        "NAME: Jane Citizen",
        "ADDRESS: 1 Long St",
        "ADDRESS: Sydney 2000 NSW",
        "ADDRESS: ",
        "ADDRESS: ",
        "EMAIL: jane@example.org",
        testing::CreatedBy(),
        "SOAPBOX: Good fun",
        "SOAPBOX: ",
        "",
        "X-DECLARATION: By submitting this log, I/we declare that",
        "X-DECLARATION: the station was operated in accordance with",
        "X-DECLARATION: the rules and spirit of the contest. I/We agree ",
        "X-DECLARATION: to accept Contest Managers decision as final.",
        "X-Signature:Signed:\t\t_____Jane Citizen____07/05/24",
        "",
        "X-COMMENT: right-most columns are other station grid and distance in KM for VHF+ QSOs",
        "",
        "QSO: 14074   DG   2024-04-27  0102  VK2XY   -10  001  VK3ABC    -12  005  QF22   712",
        "QSO: 14075   DG   2024-04-27  2359  VK2XY   +02  002  VK4DEFGHIJKL -05  017  ",
        "QSO: 14075   DG   2024-04-28  0000  VK2XY   57  004  VK2/G4XYZ/ 59  005  ",
        "QSO: 14076   DG   2024-04-28  0000  VK2XY   -01  003  K1A       +00  120  ",
        "",
        "END-OF-LOG:",
    };
    EXPECT_EQ(lines, expected);
}

// 40 m SSB and LSB with 2 m FM: CATEGORY-BAND, MIXED, "2M" token, "PH";
// a callsign typed in lower case is upper case in the CALLSIGN line but as
// typed in the QSO lines; six soapbox lines give four; an empty name.
TEST(CabrilloGolden, FortyMetreSsbWithTwoMetreFm) {
    const std::vector<LogRow> log = Rows({
        {"VK3XYZ", "7090", "SSB", "40 m", "7", "", "1", "", "2024-01-20 02:15:00", "59", "001",
         "57", "010"},
        {"VK3XYZ", "144150", "FM", "2 m", "144", "120/45", "10", "QF22", "2024-01-20 03:30:30",
         "59", "002", "55", "011"},
        {"VK1AB", "7100", "LSB", "40 m", "7", "", "1", "", "2024-01-20 04:00:00", "59", "003", "59",
         "004"},
    });
    ReportFields f;
    f.callSign = "vk2xy";
    f.contest = "Remembrance Day";
    f.grid = "QF56";
    f.soapbox = {"one", "two", "three", "four", "five", "six"};
    f.today = contest::EncodeDate(2025, 12, 31);
    Lines lines;
    BuildCabrilloLines(log, f, lines);
    const Lines expected = {
        "START-OF-LOG: 3.0",
        "",
        "LOCATION:",
        "CONTEST: REMEMBRANCE DAY",
        "CATEGORY-OPERATOR: SINGLE-OP",
        "CATEGORY-STATION: FIXED",
        "CATEGORY-POWER: LOW",
        "CATEGORY-BAND: ALL ",
        "CATEGORY-TRANSMITTER: ONE ",
        "CATEGORY-OVERLAY: ",
        "CATEGORY-ASSISTED: ",
        "CATEGORY-MODE: MIXED",
        "",
        "CALLSIGN: VK2XY",
        "CLAIMED-SCORE: 12",
        "GRID-LOCATOR: QF56",
        "",
        "NAME: ",
        "ADDRESS: ",
        "ADDRESS: ",
        "ADDRESS: ",
        "ADDRESS: ",
        "EMAIL: ",
        testing::CreatedBy(),
        "SOAPBOX: one",
        "SOAPBOX: two",
        "SOAPBOX: three",
        "SOAPBOX: four",
        "",
        "X-DECLARATION: By submitting this log, I/we declare that",
        "X-DECLARATION: the station was operated in accordance with",
        "X-DECLARATION: the rules and spirit of the contest. I/We agree ",
        "X-DECLARATION: to accept Contest Managers decision as final.",
        "X-Signature:Signed:\t\t_________31/12/25",
        "",
        "X-COMMENT: right-most columns are other station grid and distance in KM for VHF+ QSOs",
        "",
        "QSO: 7090    PH   2024-01-20  0215  vk2xy   59  001  VK3XYZ    57  010  ",
        "QSO: 2M      FM   2024-01-20  0330  vk2xy   59  002  VK3XYZ    55  011  QF22   120",
        "QSO: 7100    PH   2024-01-20  0400  vk2xy   59  003  VK1AB     59  004  ",
        "",
        "END-OF-LOG:",
    };
    EXPECT_EQ(lines, expected);
}

// --- Header rules -----------------------------------------------------------

TEST(CabrilloHeader, ModeCategoryFromTheKindsWorked) {
    struct Case {
        std::vector<std::string> modes;
        const char* category;
    } cases[] = {
        {{"CW", "FT8"}, "MIXED"},
        {{"SSB", "FM"}, "MIXED"},
        {{"USB", "LSB"}, "SSB"},
        {{"CW", "cw"}, "CW"},
        {{"RTTY"}, "RTTY"},
        {{"FM"}, "FM"},
        {{"FSK441"}, "DIGI"},
        {{"Q65"}, "DIGI"},
        {{"JT65"}, "DIGI"},
        {{"AM"}, ""},
        {{"DV"}, ""},
        {{"MSK144"}, ""},
        {{""}, ""},
        {{"AM", "PSK31"}, "DIGI"},
    };
    for (const auto& c : cases) {
        std::vector<LogRow> contacts;
        for (const auto& m : c.modes) {
            LogRow& lc = contacts.emplace_back();
            lc.Mode = m;
            lc.iBand = "14";
            lc.Points = "1";
        }
        EXPECT_EQ(ModeCategory(CountCabrilloHeader(contacts)), c.category)
            << ::testing::PrintToString(c.modes);
    }
}

TEST(CabrilloHeader, BandCountsScoreAndStationCategory) {
    struct Case {
        const char* callSign;
        std::vector<std::pair<const char*, const char*>> bandsAndPoints;
        bool bandLine;
        const char* station;
        const char* callLine;
        const char* score;
    } cases[] = {
        {"VK2XY/P", {{"30", "2"}, {"50", "0"}}, true, "PORTABLE", "VK2XY-P", "2"},
        {"vk2xy/p", {{"144", "3"}, {"432", "4"}}, false, "FIXED", "VK2XY-P", "7"},
        {"VK2XY/P/MM", {{"1", "0"}, {"28", "0"}}, false, "PORTABLE", "VK2XY-P-MM", "0"},
        {"", {{"7", "-1"}, {"222", "5"}}, true, "FIXED", "", "4"},
    };
    for (const auto& c : cases) {
        std::vector<LogRow> log;
        for (const auto& [band, points] : c.bandsAndPoints)
            log.push_back(Row({"VK3ABC", "14074", "FT8", "", band, "", points, "",
                               "2024-04-27 01:02:03", "", "", "", ""}));
        ReportFields f;
        f.callSign = c.callSign;
        Lines lines;
        BuildCabrilloLines(log, f, lines);
        const std::string text = Joined(lines);
        EXPECT_EQ(contest::Contains(text, "\r\nCATEGORY-BAND: ALL \r\n"), c.bandLine) << c.callSign;
        EXPECT_TRUE(
            contest::Contains(text, std::string("\r\nCATEGORY-STATION: ") + c.station + "\r\n"))
            << c.callSign;
        EXPECT_TRUE(contest::Contains(text, std::string("\r\nCALLSIGN: ") + c.callLine + "\r\n"))
            << c.callSign;
        EXPECT_TRUE(contest::Contains(text, std::string("\r\nCLAIMED-SCORE: ") + c.score + "\r\n"))
            << c.callSign;
        // A soapbox box without lines gives no SOAPBOX line at all.
        EXPECT_FALSE(contest::Contains(text, "SOAPBOX")) << c.callSign;
    }
}

// --- QSO line columns ---------------------------------------------------------

TEST(CabrilloQso, ModeMapping) {
    struct Case {
        const char* logged;
        const char* mapped;
    } cases[] = {
        {"SSB", "PH"},    {"USB", "PH"},        {"LSB", "PH"},   {"DV", "PH"},  {"FT8", "DG"},
        {"FT4", "DG"},    {"ft8", "DG"},        {"PSK31", "DG"}, {"Q65", "DG"}, {"JT65", "DG"},
        {"MSK144", "DG"}, {"RTTY", "RY"},       {"CW", "CW"},    {"cw", "cw"},  {"FM", "FM"},
        {"AM", "AM"},     {"FSK441", "FSK441"}, {"DIG", "DG"},   {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CabrilloMode(c.logged), c.mapped) << c.logged;
}

// The frequency column for every VHF+ token row, 222 MHz (no row), the
// 29900 kHz threshold and an unticked "Conv VHF+".
TEST(CabrilloQso, FrequencyColumn) {
    struct Case {
        const char* freq;
        const char* band;
        bool conv;
        const char* column;
    } cases[] = {
        {"14074", "14", true, "14074   "},       {"7090", "7", true, "7090    "},
        {"29900", "28", true, "29900   "},       {"29950", "28", true, "28      "},
        {"50313", "50", true, "6M      "},       {"70200", "70", true, "4M      "},
        {"144174", "144", true, "2M      "},     {"222100", "222", true, "222     "},
        {"432100", "420", true, "432     "},     {"1296200", "1240", true, "1.2G    "},
        {"2403000", "2400", true, "2.4G    "},   {"3400100", "3400", true, "3.4G    "},
        {"5760100", "5700", true, "5.7G    "},   {"10368100", "10000", true, "10G     "},
        {"24048100", "24048", true, "24G     "}, {"47088100", "47000", true, "47G     "},
        {"76032000", "76000", true, "75G     "}, {"122250000", "122250", true, "122G    "},
        {"144174", "144", false, "144174  "},    {"122250000", "122250", false, "122250000 "},
    };
    for (const auto& c : cases) {
        LogRow contact;
        contact.Freq = c.freq;
        contact.iBand = c.band;
        ReportFields f;
        f.convVhf = c.conv;
        const std::string line = CabrilloQsoLine(contact, 1, f);
        EXPECT_EQ(line.substr(0, 5 + std::strlen(c.column)), std::string("QSO: ") + c.column)
            << c.freq;
    }
}

TEST(CabrilloQso, ModeAndWorkedCallAreFilledToTheirWidthsOrKeepABlank) {
    LogRow c;
    c.Freq = "14074";
    c.iBand = "14";
    c.Mode = "FSK441";
    c.callSign = "K1";
    c.timeText = "2024-04-27 01:02:03";
    ReportFields f;
    f.callSign = "VK2XY/P";
    EXPECT_EQ(CabrilloQsoLine(c, 1, f),
              "QSO: 14074   FSK441 "
              "2024-04-27  0102  "
              "VK2XY/P   "
              "  "  // empty report sent
              "  "  // empty number sent
              "K1        "
              "  "    // empty report received
              "  ");  // empty number received
}

// A comma or quote stays in its value; a line break, which a Cabrillo line
// cannot hold, is a blank: every value stays in its own column.
TEST(CabrilloQso, ValuesStayWholeAndLineBreaksBecomeBlanks) {
    const LogRow c =
        testing::Row({"VK4,\"Q\"", "144174", "DIG", "2 m", "144", "85/10", "4", "QF22\nLC",
                      "2024-04-27 01:02:03", "5\r\n9", "00,1", "59", "59,042"});
    ReportFields f;
    f.callSign = "VK2XY";
    EXPECT_EQ(CabrilloQsoLine(c, 1, f),
              "QSO: 2M      DG   2024-04-27  0102  VK2XY   5  9  00,1  VK4,\"Q\"   59  59,042  "
              "QF22 LC   85");
}

TEST(CabrilloQso, DistanceComesFromBeforeTheFirstSlash) {
    LogRow c;
    c.Freq = "144174";
    c.iBand = "144";
    c.Mode = "FT8";
    c.callSign = "VK3ABC";
    c.WLctr = "QF22lc";
    c.timeText = "2024-04-27 01:02:03";
    ReportFields f;
    f.callSign = "VK2XY";
    const std::string base = std::string("QSO: 2M      DG   2024-04-27  0102  VK2XY   ") +
                             "    "  // empty report and number sent
                             "VK3ABC    "
                             "    "  // empty report and number received
                             "QF22lc   ";
    for (auto [heading, distance] :
         {std::pair{"712/225", "712"}, {" 85 /10/x", "85"}, {"85", ""}}) {
        c.Heading = heading;
        EXPECT_EQ(CabrilloQsoLine(c, 1, f), base + distance) << heading;
    }
}

// --- Bad input ------------------------------------------------------------------

TEST(CabrilloErrors, FailedHeaderCountsLeaveTheDisplayAsItWas) {
    struct Case {
        std::vector<LogRow> log;
        const char* message;
    } cases[] = {
        {{}, "The log holds no contacts"},
        {Rows({{"VK3ABC", "14074", "FT8", "20 m", "14", "", "2", "", "2024-04-27 01:02:03", "", "",
                "", ""},
               {"VK4DEF", "14074", "FT8", "20 m", "14x", "", "2", "", "2024-04-27 01:05:00", "", "",
                "", ""}}),
         "Contact 2 (VK4DEF at 2024-04-27 01:05:00): band number '14x'"},
        {Rows({{"VK3ABC", "14074", "FT8", "20 m", "14", "", "", "", "2024-04-27 01:02:03", "", "",
                "", ""}}),
         "Contact 1 (VK3ABC at 2024-04-27 01:02:03): points ''"},
        // A stored row whose values are all empty is a bad contact of a log
        // that has contacts, not an empty log.
        {{Row({"VK3ABC", "14074", "FT8", "20 m", "14", "", "2", "", "2024-04-27 01:02:03", "", "",
               "", ""}),
          LogRow{}},
         "Contact 2 ( at ): band number ''"},
    };
    for (const auto& c : cases) {
        Lines lines = {"previous export"};
        try {
            BuildCabrilloLines(c.log, JaneFields(), lines);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const contest::ConversionError& e) {
            EXPECT_TRUE(contest::Contains(e.what(), c.message)) << e.what();
        }
        EXPECT_EQ(lines, Lines{"previous export"});
    }
}

TEST(CabrilloErrors, FailedQsoLineKeepsTheLinesBuiltBeforeIt) {
    const std::vector<LogRow> log = Rows({{"VK3ABC", "14074", "FT8", "20 m", "14", "", "2", "",
                                           "2024-04-27 01:02:03", "", "", "", ""},
                                          {"VK4DEF", "14.075", "FT8", "20 m", "14", "", "2", "",
                                           "2024-04-27 01:05:00", "", "", "", ""}});
    Lines lines;
    EXPECT_THROW(BuildCabrilloLines(log, JaneFields(), lines), contest::ConversionError);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "START-OF-LOG: 3.0");
    EXPECT_TRUE(contest::StartsWith(lines.back(), "QSO: 14074 ")) << lines.back();
}

// --- The export and its files -------------------------------------------------

const std::vector<LogRow> kOneContact =
    Rows({{"VK3ABC", "14074", "FT8", "20 m", "14", "712/225", "2", "QF22", "2024-04-27 01:02:03",
           "-10", "001", "-12", "005"}});

TEST(CabrilloExport, SavesTheDisplayedLinesAndTheOperatorDetails) {
    TempDir dir;
    ReportFields f = JaneFields();
    f.callSign = "vk2xy/p";
    contest::WriteTextFile(dir.path() / "VK2XY-P_LogToSubmit.log", "an older log");
    Lines lines;
    const auto saved = ExportCabrillo(kOneContact, f, dir.path(), lines);
    EXPECT_EQ(saved, dir.path() / "VK2XY-P_LogToSubmit.log");
    EXPECT_EQ(ReadFile(saved), Joined(lines));
    EXPECT_TRUE(contest::Contains(ReadFile(saved), "\r\nCALLSIGN: VK2XY-P\r\n"));
    EXPECT_TRUE(contest::StartsWith(ReadFile(dir.path() / "OpDetails.txt"), "MyCall:vk2xy/p\r\n"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "VK2XY-P_LogToSubmit.log.tmp"));
}

TEST(CabrilloExport, EmptyCallsignShowsTheLogButSavesOnlyTheOperatorDetails) {
    TempDir dir;
    ReportFields f = JaneFields();
    f.callSign = "";
    Lines lines;
    EXPECT_TRUE(ExportCabrillo(kOneContact, f, dir.path(), lines).empty());
    EXPECT_EQ(lines.back(), "END-OF-LOG:");
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"OpDetails.txt"});
}

TEST(CabrilloExport, BadLogWritesNoFileAtAll) {
    TempDir dir;
    Lines lines;
    EXPECT_THROW(ExportCabrillo({}, JaneFields(), dir.path(), lines), contest::ConversionError);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CabrilloExport, UnwritableFolderStopsBeforeTheOperatorDetails) {
    TempDir dir;
    Lines lines;
    const auto missing = dir.path() / "no such folder";
    try {
        ExportCabrillo(kOneContact, JaneFields(), missing, lines);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(contest::Contains(e.what(), "VK2XY_LogToSubmit.log")) << e.what();
    }
    EXPECT_EQ(lines.back(), "END-OF-LOG:");  // the display keeps the whole text
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A name that cannot be replaced (a folder stands there) fails without
// leaving a temporary file or writing the operator details.
TEST(CabrilloExport, FileThatCannotBeReplacedLeavesNothingBehind) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "VK2XY_LogToSubmit.log");
    std::filesystem::create_directory(dir.path() / "VK2XY_LogToSubmit.log" / "inside");
    Lines lines;
    EXPECT_THROW(ExportCabrillo(kOneContact, JaneFields(), dir.path(), lines), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "VK2XY_LogToSubmit.log.tmp"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "OpDetails.txt"));
}

}  // namespace
}  // namespace morvel
