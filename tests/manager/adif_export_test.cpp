#include "adif_export.h"

#include <gtest/gtest.h>

#include "export_fixtures.h"
#include "temp_dir.h"
#include "text.h"

namespace morvel {
namespace {

using contest::LogRow;
using testing::Contact;
using testing::Rows;
using testing_support::ReadFile;
using testing_support::TempDir;
using Lines = std::vector<std::string>;

const Contact kTwentyMetres = {
    "VK3ABC", "14074", "FT8", "20 m", "14", "712/225", "2", "QF22lc", "2024-04-27 01:02:03",
    "-10",    "001",   "-12", "005"};
const Contact kTwoMetresPortable = {
    "VK3XYZ/P", "144174", "FT8", "2 m", "144", "85", "10", "QF33", "2024-04-27 02:03:04",
    "-03",      "002",    "-07", "012"};
const Contact kSeventyCm = {
    "VK1AB", "432100", "USB", "70 cm", "420", "", "5", "Q", "2024-04-27 03:00:00",
    "59",    "003",    "55",  "020"};
const Contact kTwentyThreeCm = {
    "VK2ZZ", "1296100", "CW",  "23 cm", "1240", "", "0", "", "2024-04-27 04:05:06",
    "599",   "004",     "599", "030"};

ReportFields StationFields(const char* callSign, const char* myCall) {
    ReportFields f;
    f.callSign = callSign;
    f.myCall = myCall;
    f.contest = "Spr/Sum/Win VHF-UHF";
    return f;
}

// HF with locator and distance, 2 m with a portable worked call and no "/"
// in the heading, 70 cm with a one-letter locator, 23 cm without locator.
TEST(AdifGolden, MixedBandsLog) {
    const std::vector<LogRow> log =
        Rows({kTwentyMetres, kTwoMetresPortable, kSeventyCm, kTwentyThreeCm});
    Lines lines;
    BuildAdifLines(log, StationFields("VK2XY", "VK2XY"), lines);
    const Lines expected = {
        "ADIF Export from:  Morvel",
        "",
        "CONTEST_ID:",
        "CONTEST: SPR/SUM/WIN VHF-UHF",
        "CALLSIGN: VK2XY",
        "",
        testing::CreatedBy(),
        "",
        "<CALL:6>VK3ABC <QSO_DATE:10>2024-04-27 <TIME_ON:6>010203 <FREQ:5>14074 <MODE:3>FT8 "
        "<RST_SENT:3>-10 <STX:3>001 <RST_RCVD:3>-12 <SRX:3>005 <BAND:3>20M <MY_CALL:5>VK2XY "
        "<GRID:6>QF22LC <DISTANCE:3>712  <EOR>",
        "<CALL:8>VK3XYZ/P <QSO_DATE:10>2024-04-27 <TIME_ON:6>020304 <FREQ:3>144 <MODE:3>FT8 "
        "<RST_SENT:3>-03 <STX:3>002 <RST_RCVD:3>-07 <SRX_STRING:4>012P <BAND:2>2M "
        "<MY_CALL:5>VK2XY <GRID:4>QF33 <DISTANCE:0>  <EOR>",
        "<CALL:5>VK1AB <QSO_DATE:10>2024-04-27 <TIME_ON:6>030000 <FREQ:3>420 <MODE:3>USB "
        "<RST_SENT:2>59 <STX:3>003 <RST_RCVD:2>55 <SRX:3>020 <BAND:4>70CM <MY_CALL:5>VK2XY  <EOR>",
        "<CALL:5>VK2ZZ <QSO_DATE:10>2024-04-27 <TIME_ON:6>040506 <FREQ:4>1240 <MODE:2>CW "
        "<RST_SENT:3>599 <STX:3>004 <RST_RCVD:3>599 <SRX:3>030 <BAND:4>23CM <MY_CALL:5>VK2XY  "
        "<EOR>",
        "",
    };
    EXPECT_EQ(lines, expected);
}

// A portable station: STX_STRING with "P" counted in its length, the slash
// kept in the header and MY_CALL, a hyphen in the file name.
TEST(AdifGolden, PortableStationSavedUnderHyphenatedName) {
    TempDir dir;
    Lines lines;
    const auto saved =
        ExportAdif(Rows({kTwentyMetres}), StationFields("vk2xy/p", "VK2XY/P"), dir.path(), lines);
    EXPECT_EQ(saved, dir.path() / "VK2XY-P.adi");
    EXPECT_EQ(ReadFile(saved),
              "ADIF Export from:  Morvel\r\n"
              "\r\n"
              "CONTEST_ID:\r\n"
              "CONTEST: SPR/SUM/WIN VHF-UHF\r\n"
              "CALLSIGN: VK2XY/P\r\n"
              "\r\n" +
                  testing::CreatedBy() +
                  "\r\n"
                  "\r\n"
                  "<CALL:6>VK3ABC <QSO_DATE:10>2024-04-27 <TIME_ON:6>010203 <FREQ:5>14074 "
                  "<MODE:3>FT8 <RST_SENT:3>-10 <STX_STRING:4>001P <RST_RCVD:3>-12 <SRX:3>005 "
                  "<BAND:3>20M <MY_CALL:7>VK2XY/P <GRID:6>QF22LC <DISTANCE:3>712  <EOR>\r\n"
                  "\r\n");
    EXPECT_TRUE(contest::StartsWith(ReadFile(dir.path() / "OpDetails.txt"), "MyCall:vk2xy/p\r\n"));
}

TEST(AdifRecord, FrequencyItemAroundTheVhfThreshold) {
    struct Case {
        const char* freq;
        const char* band;
        bool conv;
        const char* item;
    } cases[] = {
        {"29900", "28", true, "<FREQ:5>29900 "}, {"29950", "28", true, "<FREQ:2>28 "},
        {"144174", "144", true, "<FREQ:3>144 "}, {"144174", "144", false, "<FREQ:6>144174 "},
        {"222100", "222", true, "<FREQ:3>222 "}, {"10368100", "10000", true, "<FREQ:5>10000 "},
        {"7090", "7", false, "<FREQ:4>7090 "},
    };
    for (const auto& c : cases) {
        LogRow contact;
        contact.Freq = c.freq;
        contact.iBand = c.band;
        ReportFields f;
        f.convVhf = c.conv;
        EXPECT_TRUE(contest::Contains(AdifRecordLine(contact, 1, f), c.item))
            << c.freq << " " << AdifRecordLine(contact, 1, f);
    }
}

TEST(AdifRecord, ItemLengthCountsTheValueAsWritten) {
    EXPECT_EQ(AdifItem("<Call:", "VK3ABC"), "<Call:6>VK3ABC ");
    EXPECT_EQ(AdifItem("<DISTANCE:", ""), "<DISTANCE:0> ");
    EXPECT_EQ(AdifItem("<Grid:", "QF22lc3"), "<Grid:7>QF22lc3 ");
    EXPECT_EQ(AdifItem("<Call:", "VK3ABCDEFGHI"), "<Call:12>VK3ABCDEFGHI ");
}

// --- Bad input and files ------------------------------------------------------

TEST(AdifErrors, FailedRecordKeepsHeaderAndEarlierRecordsAndWritesNoFile) {
    Contact bad = kSeventyCm;
    bad.Freq = "432.1";
    TempDir dir;
    Lines lines;
    try {
        ExportAdif(Rows({kTwentyMetres, bad}), StationFields("VK2XY", "VK2XY"), dir.path(), lines);
        ADD_FAILURE() << "no error";
    } catch (const contest::ConversionError& e) {
        EXPECT_TRUE(contest::Contains(e.what(),
                                      "Contact 2 (VK1AB at 2024-04-27 03:00:00): "
                                      "frequency '432.1'"))
            << e.what();
    }
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_TRUE(contest::StartsWith(lines[8], "<CALL:6>VK3ABC ")) << lines[8];
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The band number and points are not read as numbers by this export.
TEST(AdifErrors, OnlyTheFrequencyMustBeAWholeNumber) {
    Contact odd = kTwentyMetres;
    odd.iBand = "x";
    odd.Points = "";
    Lines lines;
    BuildAdifLines(Rows({odd}), StationFields("VK2XY", "VK2XY"), lines);
    EXPECT_EQ(lines.size(), 10u);
}

TEST(AdifErrors, EmptyLogShowsOnlyTheHeader) {
    TempDir dir;
    Lines lines = {"previous export"};
    EXPECT_THROW(ExportAdif({}, StationFields("VK2XY", "VK2XY"), dir.path(), lines),
                 contest::ConversionError);
    EXPECT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.front(), "ADIF Export from:  Morvel");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(AdifExport, EmptyCallsignSavesOnlyTheOperatorDetails) {
    TempDir dir;
    Lines lines;
    EXPECT_TRUE(
        ExportAdif(Rows({kTwentyMetres}), StationFields("", ""), dir.path(), lines).empty());
    EXPECT_EQ(lines.size(), 10u);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"OpDetails.txt"});
}

TEST(AdifExport, UnwritableFolderIsReportedWithTheFileName) {
    TempDir dir;
    Lines lines;
    try {
        ExportAdif(Rows({kTwentyMetres}), StationFields("VK2XY", "VK2XY"), dir.path() / "gone",
                   lines);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(contest::Contains(e.what(), "VK2XY.adi")) << e.what();
    }
    EXPECT_EQ(lines.size(), 10u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace morvel
