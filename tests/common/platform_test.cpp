// What differs between the systems, seen through the libraries: folder and
// file names beyond ASCII, and the separators a path text may hold.
#include "platform.h"

#include <gtest/gtest.h>

#include <cerrno>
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

// The journal's file calls: a file is made only where nothing stands, a
// link at the path is never followed (its target keeps its bytes), and the
// identity of an open file tells whether the path still names it.
TEST(JournalFiles, NewFilesAreExclusiveAndLinksAreNeverFollowed) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "journal";
    const int fd = CreateNewFile(file);
    ASSERT_GE(fd, 0);
    EXPECT_LT(CreateNewFile(file), 0);
    EXPECT_EQ(errno, EEXIST);
    ASSERT_TRUE(ReserveFileSpace(fd, 4096));
    EXPECT_EQ(FileSizeOf(fd), 4096);
    EXPECT_TRUE(ReserveFileSpace(fd, 100));  // never shrinks it
    EXPECT_EQ(FileSizeOf(fd), 4096);
    EXPECT_EQ(WriteAt(fd, "abc", 3, 10), 3);
    EXPECT_TRUE(SyncFileData(fd));
    char back[5] = {};
    EXPECT_EQ(ReadAt(fd, back, 5, 9), 5);
    EXPECT_EQ(std::string(back, 5), std::string("\0abc\0", 5));

    FileIdentity open, atPath;
    std::uint32_t links = 0;
    ASSERT_TRUE(IdentityOfFile(fd, open, links));
    EXPECT_EQ(links, 1u);
    EXPECT_EQ(EntryAt(file, atPath), EntryKind::File);
    EXPECT_EQ(atPath, open);
    EXPECT_EQ(EntryAt(dir.path() / "none", atPath), EntryKind::Missing);
    EXPECT_EQ(EntryAt(dir.path(), atPath), EntryKind::Other);

    // Renamed away without replacing what is there, then over it.
    CloseFileDescriptor(fd);
    const std::filesystem::path other = dir.path() / "other";
    AppendLine(other, "kept");
    EXPECT_FALSE(RenameEntry(file, other, false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(RenameEntry(file, other, true));
    EXPECT_EQ(EntryAt(other, atPath), EntryKind::File);
    EXPECT_EQ(atPath, open);
    EXPECT_EQ(EntryAt(file, atPath), EntryKind::Missing);

    const std::filesystem::path victim = dir.path() / "victim";
    const std::filesystem::path link = dir.path() / "link";
    AppendLine(victim, "the victim's own");
    std::error_code ec;
    std::filesystem::create_symlink(victim, link, ec);
    if (ec) GTEST_SKIP() << "no links here: " << ec.message();
    EXPECT_LT(CreateNewFile(link), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_LT(OpenExistingFile(link), 0);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(EntryAt(link, atPath), EntryKind::Other);
    EXPECT_TRUE(RemoveEntry(link));
    EXPECT_EQ(EntryAt(link, atPath), EntryKind::Missing);
    EXPECT_EQ(ReadTextFile(victim), "the victim's own\r\n");
}

// A folder's entries are synced; a folder that is not there, or a file
// named as a folder, is a failure the caller hears of.
TEST(JournalFiles, SyncFolderSyncsAFolderAndRefusesWhatIsNone) {
    TempDir dir;
    EXPECT_TRUE(SyncFolder(dir.path()));
    EXPECT_FALSE(SyncFolder(dir.path() / "missing"));
    AppendLine(dir.path() / "file", "x");
    EXPECT_FALSE(SyncFolder(dir.path() / "file"));
}

}  // namespace
}  // namespace contest
