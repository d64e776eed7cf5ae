// The text logs under a disk that refuses part of a write: whole lines stay,
// nothing of a torn one does, so the next line never glues onto half a line.
#include "text_file.h"

#include <gtest/gtest.h>

#include "file_size_limit.h"
#include "temp_dir.h"

namespace contest {
namespace {

using testing_support::ReadFile;

TEST(TextFile, RefusedAppendLeavesWholeLinesOnly) {
    if (!testing_support::FileSizeLimit::kWorks) GTEST_SKIP() << "no file size limit here";
    testing_support::TempDir dir;
    const auto log = dir.path() / "udp_log.txt";
    AppendLine(log, "first");  // 7 bytes with CR LF
    struct Case {
        std::vector<std::string_view> lines;
        std::size_t room;      // bytes the disk still takes
        std::string expected;  // the file afterwards
    } cases[] = {
        {{"second"}, 3, "first\r\n"},                         // a torn line is taken back
        {{"two", "three"}, 5, "first\r\ntwo\r\n"},            // the whole first line stays
        {{"two", "three"}, 8, "first\r\ntwo\r\n"},            // "thr" is not left behind
        {{"two", "three"}, 12, "first\r\ntwo\r\nthree\r\n"},  // room enough
    };
    for (const auto& c : cases) {
        WriteTextFile(log, "first\r\n");
        bool failed = false;
        {
            testing_support::FileSizeLimit full(7 + c.room);
            try {
                AppendLines(log, c.lines);
            } catch (const std::runtime_error& e) {
                failed = true;
                EXPECT_NE(std::string(e.what()).find(log.string()), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(ReadFile(log), c.expected) << c.room;
        EXPECT_EQ(failed, c.expected.size() < 7 + 5 + 7) << c.room;
    }
    AppendLine(log, "next");
    EXPECT_EQ(ReadFile(log), "first\r\ntwo\r\nthree\r\nnext\r\n");
}

TEST(TextFile, RefusedFirstLineLeavesNoFile) {
    if (!testing_support::FileSizeLimit::kWorks) GTEST_SKIP() << "no file size limit here";
    testing_support::TempDir dir;
    const auto log = dir.path() / "calc_log.txt";
    {
        testing_support::FileSizeLimit full(2);
        EXPECT_THROW(AppendLine(log, "a line"), std::runtime_error);
    }
    EXPECT_FALSE(std::filesystem::exists(log));
}

// A replaced file is the new text or the old one, never an empty one.
TEST(TextFile, RefusedReplacementKeepsTheOldFile) {
    if (!testing_support::FileSizeLimit::kWorks) GTEST_SKIP() << "no file size limit here";
    testing_support::TempDir dir;
    const auto file = dir.path() / "sqlwr.txt";
    WriteTextFile(file, "Insert into contlog ( old )\r\n");
    {
        testing_support::FileSizeLimit full(10);
        EXPECT_THROW(WriteFileAtomically(file, "Insert into contlog ( new, longer )\r\n",
                                         Durability::Unsynced),
                     std::runtime_error);
    }
    EXPECT_EQ(ReadFile(file), "Insert into contlog ( old )\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace contest
