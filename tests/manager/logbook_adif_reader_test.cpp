// The logbook ADIF read back by an independent ADIF reader (tcadif, from the
// npm registry, run by Node.js), which checks each field against ADIF's data
// types and enumerations: the file must read without an error, and every
// field must carry the value the contact was logged with, no more fields and
// no fewer. scripts/setup installs the reader into build/adif-reader.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "export_fixtures.h"
#include "logbook_adif.h"
#include "temp_dir.h"
#include "text.h"
#include "version.h"

namespace morvel {
namespace {

namespace fs = std::filesystem;
using Fields = std::map<std::string, std::string>;

// The reader's output: "H" or the record's number, each with its fields.
struct ReadBack {
    int status = -1;
    std::string output;
    std::map<std::string, Fields> blocks;
};

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ReadBack ReadWithTcadif(const fs::path& file) {
    ReadBack r;
    const std::string command = Quoted(NODE_PROGRAM) + " " + Quoted(ADIF_READER_SCRIPT) + " " +
                                Quoted(ADIF_READER_DIR) + " " + Quoted(file.string()) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const std::string& line : contest::SplitLines(r.output)) {
        const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        r.blocks[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
    }
    return r;
}

void SkipWithoutReader() {
    if (std::string(NODE_PROGRAM).empty())
        GTEST_SKIP() << "Node.js is not installed, so the ADIF reader cannot run: scripts/setup "
                        "installs it.";
    if (!fs::exists(fs::path(ADIF_READER_DIR) / "node_modules" / "tcadif" / "package.json"))
        GTEST_SKIP() << "The ADIF reader tcadif is not installed in " << ADIF_READER_DIR
                     << ": scripts/setup installs it from the npm registry.";
}

// One contact of each mode, on bands whose ADIF names differ from the
// band plan's (70 cm, 23 cm, the band plan's "13 cm" at 3.4 GHz that ADIF
// calls 9cm), with and without locator, distance, exchange and contest.
TEST(LogbookAdifReader, AnIndependentReaderReadsEveryFieldAsLogged) {
    SkipWithoutReader();
    if (::testing::Test::IsSkipped()) return;

    struct Logged {
        testing::Contact contact;
        std::string pcMode;
        Fields read;  // what the reader must give, and nothing else
    };
    // The reader gives the letters of callsigns, locators, bands and modes
    // in upper case: ADIF reads them without regard to case.
    const Fields station{
        {"STATION_CALLSIGN", "VK2XY/P"}, {"CONTEST_ID", "WIA-JMMFD"}, {"MY_GRIDSQUARE", "QF56OD"}};
    const std::vector<Logged> logged = {
        {{"VK3ABC", "14074", "DIG", "20 m", "14", "712/245", "1", "QF22lb", "2024-06-15 01:02:03",
          "-10", "001", "-12", "005"},
         "FT8",
         {{"CALL", "VK3ABC"},
          {"QSO_DATE", "20240615"},
          {"TIME_ON", "010203"},
          {"FREQ", "14.074"},
          {"BAND", "20M"},
          {"MODE", "FT8"},
          {"RST_SENT", "-10"},
          {"RST_RCVD", "-12"},
          {"STX_STRING", "001"},
          {"SRX_STRING", "005"},
          {"GRIDSQUARE", "QF22LB"},
          {"DISTANCE", "712"}}},
        {{"ZL1XYZ/P", "7047", "DIG", "40 m", "7", "2210/110", "1", "RF72", "2024-06-15 01:10:00",
          "+05", "002", "-03", "017"},
         "FT4",
         {{"CALL", "ZL1XYZ/P"},
          {"QSO_DATE", "20240615"},
          {"TIME_ON", "011000"},
          {"FREQ", "7.047"},
          {"BAND", "40M"},
          {"MODE", "MFSK"},
          {"SUBMODE", "FT4"},
          {"RST_SENT", "+05"},
          {"RST_RCVD", "-03"},
          {"STX_STRING", "002"},
          {"SRX_STRING", "017"},
          {"GRIDSQUARE", "RF72"},
          {"DISTANCE", "2210"}}},
        {{"VK4DEF", "50313", "DIG", "6 m", "50", "", "2", "", "2024-06-15 23:59:59", "-20", "003",
          "-21", "004"},
         "Q65",
         {{"CALL", "VK4DEF"},
          {"QSO_DATE", "20240615"},
          {"TIME_ON", "235959"},
          {"FREQ", "50.313"},
          {"BAND", "6M"},
          {"MODE", "MFSK"},
          {"SUBMODE", "Q65"},
          {"RST_SENT", "-20"},
          {"RST_RCVD", "-21"},
          {"STX_STRING", "003"},
          {"SRX_STRING", "004"}}},
        {{"VK5GHI", "144174", "DIG", "2 m", "144", "640/270", "3", "PF95", "2024-06-16 00:00:00",
          "+00", "004", "+02", "001"},
         "MSK144",
         {{"CALL", "VK5GHI"},
          {"QSO_DATE", "20240616"},
          {"TIME_ON", "000000"},
          {"FREQ", "144.174"},
          {"BAND", "2M"},
          {"MODE", "MSK144"},
          {"RST_SENT", "+00"},
          {"RST_RCVD", "+02"},
          {"STX_STRING", "004"},
          {"SRX_STRING", "001"},
          {"GRIDSQUARE", "PF95"},
          {"DISTANCE", "640"}}},
        {{"VK1JKL", "432174", "DIG", "70 cm", "420", "250/200", "4", "QF44", "2024-06-16 00:10:00",
          "-15", "005", "-18", "002"},
         "JT65",
         {{"CALL", "VK1JKL"},
          {"QSO_DATE", "20240616"},
          {"TIME_ON", "001000"},
          {"FREQ", "432.174"},
          {"BAND", "70CM"},
          {"MODE", "JT65"},
          {"RST_SENT", "-15"},
          {"RST_RCVD", "-18"},
          {"STX_STRING", "005"},
          {"SRX_STRING", "002"},
          {"GRIDSQUARE", "QF44"},
          {"DISTANCE", "250"}}},
        {{"VK2MNO", "1296200", "CW", "23 cm", "1240", "", "5", "", "2024-06-16 00:20:00", "599",
          "006", "579", "003"},
         "",  // logged before the WSJT-X mode was kept: the log's own CW
         {{"CALL", "VK2MNO"},
          {"QSO_DATE", "20240616"},
          {"TIME_ON", "002000"},
          {"FREQ", "1296.200"},
          {"BAND", "23CM"},
          {"MODE", "CW"},
          {"RST_SENT", "599"},
          {"RST_RCVD", "579"},
          {"STX_STRING", "006"},
          {"SRX_STRING", "003"}}},
        {{"VK3PQR", "3400100", "SSB", "13 cm", "3400", "", "6", "QF22", "2024-06-16 00:30:00", "59",
          "007", "55", "009"},
         "SSB",
         {{"CALL", "VK3PQR"},
          {"QSO_DATE", "20240616"},
          {"TIME_ON", "003000"},
          {"FREQ", "3400.100"},
          {"BAND", "9CM"},
          {"MODE", "SSB"},
          {"RST_SENT", "59"},
          {"RST_RCVD", "55"},
          {"STX_STRING", "007"},
          {"SRX_STRING", "009"},
          {"GRIDSQUARE", "QF22"}}},
    };

    std::vector<contest::LogRow> rows;
    for (const Logged& l : logged) {
        rows.push_back(testing::Row(l.contact));
        rows.back().pcMode = l.pcMode;
    }
    ReportFields fields;
    fields.callSign = "vk2xy/p";
    fields.grid = "QF56OD";
    fields.contest = "John Moyle Field Day";
    testing_support::TempDir dir;
    std::vector<std::string> lines;
    const fs::path file = ExportLogbookAdif(rows, fields, dir.path(), lines);

    const ReadBack back = ReadWithTcadif(file);
    ASSERT_EQ(back.status, 0) << "the reader refused the file: " << back.output;
    ASSERT_EQ(back.blocks.size(), logged.size() + 1) << back.output;
    EXPECT_EQ(back.blocks.at("H"), (Fields{{"ADIF_VER", "3.1.4"},
                                           {"PROGRAMID", "Morvel"},
                                           {"PROGRAMVERSION", contest::GetVersionText()}}));
    for (std::size_t i = 0; i < logged.size(); ++i) {
        Fields expected = logged[i].read;
        expected.insert(station.begin(), station.end());
        EXPECT_EQ(back.blocks.at(std::to_string(i + 1)), expected)
            << "contact " << i + 1 << " (" << logged[i].contact.callSign << ")";
    }
}

// The reader is strict enough to catch what this file must never hold: a
// record it refuses makes the test above fail rather than pass unseen.
TEST(LogbookAdifReader, TheReaderRefusesAFileOutsideAdif) {
    SkipWithoutReader();
    if (::testing::Test::IsSkipped()) return;
    testing_support::TempDir dir;
    const fs::path file = dir.path() / "bad.adi";
    FILE* f = std::fopen(file.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(
        "x <EOH>\r\n<CALL:6>VK3ABC <QSO_DATE:8>20240615 <TIME_ON:6>010203 "
        "<BAND:3>40m <MODE:3>DIG <EOR>\r\n",
        f);
    std::fclose(f);
    const ReadBack back = ReadWithTcadif(file);
    EXPECT_NE(back.status, 0) << back.output;
    EXPECT_TRUE(contest::Contains(back.output, "MODE")) << back.output;
}

}  // namespace
}  // namespace morvel
