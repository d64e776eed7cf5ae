#include "op_details.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

#include "adif_export.h"
#include "cabrillo_export.h"
#include "export_fixtures.h"
#include "failing_buffer.h"
#include "system_env.h"
#include "temp_dir.h"
#include "text.h"
#include "text_file.h"

namespace morvel {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

std::string Written(const ReportFields& f) {
    std::ostringstream out;
    WriteOperatorDetails(out, f);
    return out.str();
}

TEST(OpDetails, EmptyFieldsStillGiveAllSeventeenLines) {
    EXPECT_EQ(Written(ReportFields{}),
              "MyCall:\r\n"
              "\r\n"
              "Name:\r\n"
              "Add1:\r\n"
              "Add2:\r\n"
              "Add3:\r\n"
              "Add4:\r\n"
              "Email:\r\n"
              "OpNames:\r\n"
              "\r\n"
              "GridLocn:\r\n"
              "StartDate:\r\n"
              "Categ:\r\n"
              "Contest:\r\n"
              "Mode:\r\n"
              "\r\n"
              "DatabaseName:\r\n");
}

// Values as typed: no case change, no trimming, the slash of a portable call.
TEST(OpDetails, FilledFieldsFollowTheirKeysAsTyped) {
    ReportFields f;
    f.callSign = "vk2xy/P";
    f.name = "Jane Citizen";
    f.address = {"1 Long St", "Sydney 2000 NSW", "c/o Club", " PO Box 5 "};
    f.email = "jane@example.org";
    f.operators = "VK2XY, VK2ABC";
    f.grid = "QF56od";
    f.startDate = "2024-04-27";
    f.category = "All Band/All Mode";
    f.contest = "John Moyle Field Day";
    f.mode = "Digital";
    f.dbFile = "/home/jane/Contests/JMFD/Pellix.db3";
    f.myCall = "not written";
    f.soapbox = {"not written"};
    EXPECT_EQ(Written(f),
              "MyCall:vk2xy/P\r\n"
              "\r\n"
              "Name:Jane Citizen\r\n"
              "Add1:1 Long St\r\n"
              "Add2:Sydney 2000 NSW\r\n"
              "Add3:c/o Club\r\n"
              "Add4: PO Box 5 \r\n"
              "Email:jane@example.org\r\n"
              "OpNames:VK2XY, VK2ABC\r\n"
              "\r\n"
              "GridLocn:QF56od\r\n"
              "StartDate:2024-04-27\r\n"
              "Categ:All Band/All Mode\r\n"
              "Contest:John Moyle Field Day\r\n"
              "Mode:Digital\r\n"
              "\r\n"
              "DatabaseName:/home/jane/Contests/JMFD/Pellix.db3\r\n");
}

// The second export replaces the file with the values of its own moment.
TEST(OpDetails, EachExportReplacesTheFile) {
    TempDir dir;
    const std::vector<contest::LogRow> log =
        testing::Rows({{"VK3ABC", "14074", "FT8", "20 m", "14", "", "2", "", "2024-04-27 01:02:03",
                        "", "", "", ""}});
    ReportFields f;
    f.callSign = "VK2XY";
    f.name = "First Name";
    std::vector<std::string> lines;
    ExportCabrillo(log, f, dir.path(), lines);
    EXPECT_TRUE(contest::Contains(ReadFile(dir.path() / "OpDetails.txt"), "Name:First Name\r\n"));
    f.name = "Second";
    ExportAdif(log, f, dir.path(), lines);
    EXPECT_EQ(ReadFile(dir.path() / "OpDetails.txt"), Written(f));
}

// --- Streams and files that fail --------------------------------------------------

TEST(WriterFailures, StreamFailingHalfWayIsAnError) {
    ReportFields f;
    f.name = "Jane Citizen";
    for (std::size_t limit : {0u, 1u, 20u, 60u}) {
        testing_support::FailingBuffer buf(limit);
        std::ostream out(&buf);
        EXPECT_THROW(WriteOperatorDetails(out, f), std::runtime_error) << limit;
        EXPECT_EQ(buf.written().size(), limit);
    }
    std::vector<std::string> lines(1000, std::string(80, 'x'));
    testing_support::FailingBuffer buf(50000);
    std::ostream out(&buf);
    EXPECT_THROW(WriteLines(out, lines), std::runtime_error);
}

// A write that fails part-way leaves the older file as it was and no
// temporary file beside it.
TEST(WriterFailures, HalfWrittenFileNeverReplacesTheOldOne) {
    TempDir dir;
    const auto file = dir.path() / "OpDetails.txt";
    contest::WriteTextFile(file, "the older details");
    try {
        SaveFileReplacing(file, [](std::ostream& out) {
            out << "MyCall:VK2XY\r\n";
            out.setstate(std::ios::badbit);  // the disk fills up here
            out << "Name:Jane\r\n";
        });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(contest::Contains(e.what(), file.string())) << e.what();
    }
    EXPECT_EQ(ReadFile(file), "the older details");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "OpDetails.txt.tmp"));
}

TEST(WriterFailures, MissingFolderIsAnErrorNamingTheFile) {
    TempDir dir;
    try {
        SaveOperatorDetails(dir.path() / "missing", ReportFields{});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(contest::Contains(e.what(), "OpDetails.txt")) << e.what();
        // The system's own reason follows; its words are the system's.
        if (!testing_support::kWindows) {
            EXPECT_TRUE(contest::Contains(e.what(), "No such file or directory")) << e.what();
        }
    }
}

TEST(WriterFailures, SavedFileNameNeverLeavesTheFolder) {
    EXPECT_EQ(FileNameCall("vk2xy/p"), "VK2XY-P");
    EXPECT_EQ(FileNameCall("../..\\x"), "..-..-X");
    EXPECT_EQ(CabrilloFilePath("/c/", "../VK2XY").filename(), "..-VK2XY_LogToSubmit.log");
    EXPECT_EQ(AdifFilePath("/c/", "a\\b/c"), std::filesystem::path("/c/A-B-C.adi"));
}

}  // namespace
}  // namespace morvel
