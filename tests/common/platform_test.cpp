// What differs between the systems, seen through the libraries: folder and
// file names beyond ASCII, and the separators a path text may hold.
#include "platform.h"

#include <gtest/gtest.h>

#include <set>

#include "ini_file.h"
#include "settings.h"
#include "sqlite_db.h"
#include "system_env.h"
#include "temp_dir.h"
#include "text.h"
#include "text_file.h"

namespace contest {
namespace {

using testing_support::TempDir;

// A folder name in three scripts; every text the programs hold is UTF-8.
const std::string kFolder =
    "Fr\xC3\xBChling \xD0\x9A\xD0\xBE\xD0\xBD\xD0\xBA\xD1\x83\xD1\x80\xD1\x81";

std::set<std::string> NamesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(TextOfPath(e.path().filename()));
    return names;
}

// A contest folder named beyond ASCII: the file names on disk are the text
// the programs hold, and the database stores and gives back UTF-8 text.
TEST(NonAsciiNames, FilesIniAndDatabaseLandUnderTheTextsName) {
    TempDir dir;
    const std::string folderText = dir.str() + kFolder + PathSeparator();
    const std::filesystem::path folder = PathFromText(folderText);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{kFolder});
    EXPECT_EQ(TextOfPath(folder), folderText);

    AppendLine(PathFromText(folderText + "udp_log.txt"), "one");
    WriteFileAtomically(PathFromText(folderText + "Tarvex.ini"), "[General]\r\n");
    IniFile(PathFromText(folderText + "Tarvex.ini")).WriteString("General", "UDP_In", "2444");
    EXPECT_EQ(IniFile(PathFromText(folderText + "Tarvex.ini")).ReadString("General", "UDP_In", ""),
              "2444");

    const std::string call = "VK2\xC3\x9C";  // a letter beyond ASCII, as UTF-8
    {
        SqliteDb db(PathFromText(folderText + "Pellix.db3"), OpenMode::CreateIfMissing);
        db.Execute("create table t (v text)");
        SqliteStatement insert(db, "insert into t values (:v)");
        insert.BindText(":v", call);
        insert.Step();
    }
    EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"Pellix.db3", "Tarvex.ini", "udp_log.txt"}));
    SqliteDb db(PathFromText(folderText + "Pellix.db3"), OpenMode::Existing);
    SqliteStatement read(db, "select v, length(v), hex(v) from t");
    ASSERT_TRUE(read.Step());
    EXPECT_EQ(read.ColumnText(0), call);
    EXPECT_EQ(read.ColumnText(1), "4");  // four characters: stored as UTF-8, not bytes
    EXPECT_EQ(read.ColumnText(2), "564B32C39C");
}

// The system's separators: "/" everywhere, and "\" too on Windows, which
// takes both; the same rule in every routine that looks for one.
TEST(Separators, EveryRoutineTakesTheSystemsSeparators) {
    EXPECT_EQ(PathPart("/home/op/Pellix.db3"), "/home/op/");
    EXPECT_EQ(WithTrailingSeparator("/home/op/"), "/home/op/");
    EXPECT_EQ(WithoutTrailingSeparator("/home/op/"), "/home/op");
    Settings s;
    s.DbPath = "/home/op/Pellix.db3/";
    ResolveDbFile(s);
    EXPECT_EQ(s.DbFile, "/home/op/Pellix.db3");
    const bool both = testing_support::kWindows;
    EXPECT_EQ(PathPart("C:\\Logs/Spring\\Pellix.db3"), both ? "C:\\Logs/Spring\\" : "C:\\Logs/");
    EXPECT_EQ(WithTrailingSeparator("C:\\Logs\\"), both ? "C:\\Logs\\" : "C:\\Logs\\/");
    EXPECT_EQ(WithoutTrailingSeparator("C:\\Logs\\"), both ? "C:\\Logs" : "C:\\Logs\\");
    s.DbPath = "C:\\Logs\\Pellix.db3\\";
    ResolveDbFile(s);
    EXPECT_EQ(s.DbFile, both ? "C:\\Logs\\Pellix.db3" : "Pellix.db3");
}

}  // namespace
}  // namespace contest
