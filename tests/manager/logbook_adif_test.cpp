// The logbook ADIF: ADIF's own names for modes, bands and contests, the text
// of a record, and the refusals that keep a file a logbook program can read.
#include "logbook_adif.h"

#include <gtest/gtest.h>

#include <sstream>

#include "export_fixtures.h"
#include "failing_buffer.h"
#include "temp_dir.h"
#include "text.h"
#include "text_file.h"
#include "version.h"

namespace morvel {
namespace {

namespace fs = std::filesystem;
using testing::Contact;
using testing::Rows;

// Every mode WSJT-X or the log writes, with ADIF's MODE and SUBMODE: FT4,
// FST4 and Q65 are MFSK submodes in ADIF; a wrong parent makes logbooks and
// confirmation services refuse or mismatch the contact.
TEST(LogbookAdifMode, AdifModeAndSubmodeOfEachName) {
    struct Case {
        const char* name;
        std::optional<AdifMode> adif;
    };
    const Case cases[] = {
        {"FT8", AdifMode{"FT8", ""}},
        {"FT4", AdifMode{"MFSK", "FT4"}},
        {"ft4", AdifMode{"MFSK", "FT4"}},
        {"Q65", AdifMode{"MFSK", "Q65"}},
        {"FST4", AdifMode{"MFSK", "FST4"}},
        {"MSK144", AdifMode{"MSK144", ""}},
        {"JT65", AdifMode{"JT65", ""}},
        {"JT9", AdifMode{"JT9", ""}},
        {"CW", AdifMode{"CW", ""}},
        {"SSB", AdifMode{"SSB", ""}},
        {"USB", AdifMode{"SSB", "USB"}},
        {" FM ", AdifMode{"FM", ""}},
        {"DIG", std::nullopt},  // the log's family name: not an ADIF mode
        {"", std::nullopt},
        {"FT8X", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AdifModeOf(c.name), c.adif) << "'" << c.name << "'";
}

// ADIF's band edges, not the band plan's: 3400 MHz is ADIF's 9cm where the
// log says "13 cm", 475 kHz is 630m; 480 kHz, 7400 kHz and 1200 MHz lie in
// no ADIF band. Both edges of a band belong to it.
TEST(LogbookAdifBand, AdifBandOfEachFrequency) {
    struct Case {
        std::int64_t kHz;
        const char* band;
    };
    const Case cases[] = {
        {475, "630m"},        {502, "560m"},     {480, ""},
        {1840, "160m"},       {3573, "80m"},     {7074, "40m"},
        {7300, "40m"},        {7301, ""},        {7400, ""},
        {10136, "30m"},       {14074, "20m"},    {18100, "17m"},
        {21074, "15m"},       {24915, "12m"},    {24991, ""},
        {28074, "10m"},       {29700, "10m"},    {50313, "6m"},
        {54000, "6m"},        {54001, "5m"},     {70154, "4m"},
        {144174, "2m"},       {222100, "1.25m"}, {432174, "70cm"},
        {1200000, ""},        {1296200, "23cm"}, {2304000, "13cm"},
        {3400100, "9cm"},     {5760100, "6cm"},  {10368100, "3cm"},
        {24048100, "1.25cm"}, {47088100, "6mm"}, {47300000, ""},
        {76032100, "4mm"},
    };
    for (const Case& c : cases) EXPECT_EQ(AdifBandOf(c.kHz), c.band) << c.kHz << " kHz";
}

TEST(LogbookAdifFrequency, WholeKilohertzAsMegahertz) {
    EXPECT_EQ(MegahertzText(432174), "432.174");
    EXPECT_EQ(MegahertzText(14074), "14.074");
    EXPECT_EQ(MegahertzText(144000), "144.000");
    EXPECT_EQ(MegahertzText(475), "0.475");
    EXPECT_EQ(MegahertzText(10368100), "10368.100");
}

TEST(LogbookAdifContest, OnlyContestsAdifNames) {
    EXPECT_EQ(AdifContestIdOf("John Moyle Field Day"), "WIA-JMMFD");
    EXPECT_EQ(AdifContestIdOf(" remembrance day "), "WIA-REMEMBRANCE");
    EXPECT_EQ(AdifContestIdOf("Spr/Sum/Win VHF-UHF"), "WIA-VHF/UHF FD");
    EXPECT_EQ(AdifContestIdOf("Anzac Day"), "");
    EXPECT_EQ(AdifContestIdOf("My club's VHF night"), "");
}

class LogbookAdif : public ::testing::Test {
protected:
    LogbookAdif() {
        fields.callSign = "vk2xy/p";
        fields.grid = "QF56OD";
        fields.contest = "Remembrance Day";
    }

    std::string Text(const std::vector<contest::LogRow>& rows) {
        std::ostringstream out;
        WriteLogbookAdif(out, rows, fields);
        return out.str();
    }

    ReportFields fields;
};

// The header closed by <EOH>, then the record: every item as ADIF spells it,
// the length of each value, the WSJT-X mode kept with the contact in place
// of the log's "DIG".
TEST_F(LogbookAdif, HeaderAndRecordText) {
    std::vector<contest::LogRow> rows =
        Rows({{"VK3ABC/P", "7047", "DIG", "40 m", "7", "712/245", "1", "QF22lb",
               "2024-06-15 01:02:03", "-10", "001", "-12", "005"}});
    rows[0].pcMode = "FT4";
    const std::string version = contest::GetVersionText();
    EXPECT_EQ(Text(rows),
              "Logbook ADIF written by Morvel: 1 contact\r\n"
              "<ADIF_VER:5>3.1.4 <PROGRAMID:6>Morvel <PROGRAMVERSION:" +
                  std::to_string(version.size()) + ">" + version +
                  " <EOH>\r\n"
                  "<CALL:8>VK3ABC/P <QSO_DATE:8>20240615 <TIME_ON:6>010203 <FREQ:5>7.047 "
                  "<BAND:3>40m <MODE:4>MFSK <SUBMODE:3>FT4 <RST_SENT:3>-10 <RST_RCVD:3>-12 "
                  "<STX_STRING:3>001 <SRX_STRING:3>005 <GRIDSQUARE:6>QF22lb "
                  "<MY_GRIDSQUARE:6>QF56OD <DISTANCE:3>712 <STATION_CALLSIGN:7>VK2XY/P "
                  "<CONTEST_ID:15>WIA-REMEMBRANCE <EOR>\r\n");
}

// What a contact does not have is left out, never written empty or wrong:
// no locator, no distance, a frequency outside every ADIF band, a locator
// ADIF cannot read, a contest ADIF does not name. A mode the log keeps as
// an ADIF mode (SSB, CW) needs no WSJT-X mode.
TEST_F(LogbookAdif, WhatIsUnknownIsLeftOut) {
    fields.contest = "Anzac Day";
    std::vector<contest::LogRow> rows =
        Rows({{"VK4DEF", "24991", "SSB", "", "24", "", "0", "", "2024-06-15 02:00:00", "59", "",
               "57", ""},
              {"VK5GHI", "144174", "CW", "2 m", "144", "x", "2", "QF2", "2024-06-15 02:01:00",
               "599", "", "579", ""}});
    rows[1].ALctr = "";  // the locator box stands in
    const std::vector<std::string> lines = contest::SplitLines(Text(rows));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2],
              "<CALL:6>VK4DEF <QSO_DATE:8>20240615 <TIME_ON:6>020000 <FREQ:6>24.991 <MODE:3>SSB "
              "<RST_SENT:2>59 <RST_RCVD:2>57 <MY_GRIDSQUARE:6>QF56OD "
              "<STATION_CALLSIGN:7>VK2XY/P <EOR>");
    EXPECT_EQ(lines[3],
              "<CALL:6>VK5GHI <QSO_DATE:8>20240615 <TIME_ON:6>020100 <FREQ:7>144.174 <BAND:2>2m "
              "<MODE:2>CW <RST_SENT:3>599 <RST_RCVD:3>579 <MY_GRIDSQUARE:6>QF56OD "
              "<STATION_CALLSIGN:7>VK2XY/P <EOR>");
}

// Each refusal names what is wrong and the stream receives nothing: a
// logbook must not take half a log or a record a reader would refuse.
TEST_F(LogbookAdif, RefusalsNameTheContactAndWriteNothing) {
    const Contact ft8{
        "VK3ABC", "14074", "DIG", "20 m", "14", "712/245", "1", "QF22", "2024-06-15 01:02:03",
        "-10",    "001",   "-12", "005"};
    struct Case {
        const char* what;
        std::function<void(std::vector<contest::LogRow>&, ReportFields&)> spoil;
        const char* said;
    };
    const Case cases[] = {
        {"DIG without the WSJT-X mode", [](auto&, auto&) {},
         "Contact 2 (VK3ABC at 2024-06-15 01:02:03): the mode 'DIG' has no ADIF name"},
        {"a non-ASCII letter in a call",
         [](auto& rows, auto&) {
             rows[1].pcMode = "FT8";
             rows[1].callSign = "VK3ÄBC";
         },
         "the CALL value 'VK3ÄBC' holds a character outside ASCII"},
        {"a non-ASCII letter in the callsign box",
         [](auto& rows, auto& f) {
             rows[1].pcMode = "FT8";
             f.callSign = "VK2ØXY";
         },
         "the STATION_CALLSIGN value 'VK2ØXY' holds a character outside ASCII"},
        {"an empty callsign box",
         [](auto& rows, auto& f) {
             rows[1].pcMode = "FT8";
             f.callSign = " ";
         },
         "The callsign box is empty"},
        {"a frequency that is no number",
         [](auto& rows, auto&) {
             rows[1].pcMode = "FT8";
             rows[1].Freq = "14.074";
         },
         "frequency '14.074' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        std::vector<contest::LogRow> rows = Rows({ft8, ft8});
        rows[0].pcMode = "FT8";
        ReportFields f = fields;
        c.spoil(rows, f);
        std::ostringstream out;
        try {
            WriteLogbookAdif(out, rows, f);
            ADD_FAILURE() << c.what << ": written";
        } catch (const contest::ConversionError& e) {
            EXPECT_TRUE(contest::Contains(e.what(), c.said)) << c.what << ": " << e.what();
        }
        EXPECT_EQ(out.str(), "") << c.what;
    }
    std::ostringstream out;
    EXPECT_THROW(WriteLogbookAdif(out, {}, fields), contest::ConversionError);
}

TEST_F(LogbookAdif, AStreamThatFailsHalfWayThrows) {
    std::vector<contest::LogRow> rows = Rows({{"VK3ABC", "14074", "DIG", "20 m", "14", "", "1", "",
                                               "2024-06-15 01:02:03", "-10", "", "-12", ""}});
    rows[0].pcMode = "FT8";
    testing_support::FailingBuffer buffer(60);
    std::ostream out(&buffer);
    EXPECT_THROW(WriteLogbookAdif(out, rows, fields), std::runtime_error);
}

// The saved file: named after the callsign with "/" made "-", beside the
// contest's other files, replacing an older one, its lines in the display
// box; a refused export leaves the older file and the box as they were.
TEST_F(LogbookAdif, ExportSavesTheFileAndShowsIt) {
    testing_support::TempDir dir;
    std::vector<contest::LogRow> rows = Rows({{"VK3ABC", "50313", "DIG", "6 m", "50", "", "1", "",
                                               "2024-06-15 01:02:03", "-10", "", "-12", ""}});
    rows[0].pcMode = "Q65";
    contest::WriteTextFile(dir.path() / "VK2XY-P_logbook.adi", "older\r\n");
    std::vector<std::string> lines{"shown before"};

    const fs::path file = ExportLogbookAdif(rows, fields, dir.path(), lines);
    EXPECT_EQ(file, dir.path() / "VK2XY-P_logbook.adi");
    const std::string text = contest::ReadTextFile(file);
    EXPECT_EQ(text, Text(rows));
    EXPECT_TRUE(contest::Contains(text, "<MODE:4>MFSK <SUBMODE:3>Q65 ")) << text;
    EXPECT_EQ(lines, contest::SplitLines(text));

    rows[0].pcMode = "";
    std::vector<std::string> shown{"shown before"};
    EXPECT_THROW(ExportLogbookAdif(rows, fields, dir.path(), shown), contest::ConversionError);
    EXPECT_EQ(contest::ReadTextFile(file), text);
    EXPECT_EQ(shown, std::vector<std::string>{"shown before"});
}

}  // namespace
}  // namespace morvel
