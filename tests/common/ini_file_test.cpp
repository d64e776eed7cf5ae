#include "ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "system_env.h"
#include "temp_dir.h"

namespace {

using contest::FindIniValue;
using contest::IniFile;
using contest::SetIniValue;
using testing_support::ReadFile;
using testing_support::TempDir;

void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// A file as another program (or a hand) may have left it: a key before any
// section, comments, a garbage line, duplicate keys, LF and CR LF mixed, a
// section that appears twice and a last line without a line end.
const std::string kForeign =
    "\xEF\xBB\xBF; written by hand\r\n"
    "stray=before any section\r\n"
    "[Global]\r\n"
    "CallSign = VK3ABC \r\n"
    "callsign=second\n"
    "garbage line without equals\r\n"
    "# other=comment\r\n"
    "My_Grid=QF22\r\n"
    "\r\n"
    "; about Config\r\n"
    "[ config ]\n"
    "dbPath=C:\\\\Contests\\\\Pellix.db3\n"
    "\n"
    "[Global]\r\n"
    "Late=in a second Global\r\n"
    "[Tail]\r\n"
    "x=1";

struct ReadCase {
    const char* name;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST(IniRead, FindsKeysAsWindowsProfilesDo) {
    const ReadCase cases[] = {
        {"first of duplicate keys, blanks trimmed", "Global", "CallSign", "VK3ABC"},
        {"section and key without regard to case", "GLOBAL", "my_grid", "QF22"},
        {"section name with blanks inside brackets", "Config", "DBPATH",
         "C:\\\\Contests\\\\Pellix.db3"},
        {"key of a later duplicate section is not seen", "Global", "Late", std::nullopt},
        {"key before any section belongs to none", "Global", "stray", std::nullopt},
        {"comment line is no key", "Global", "# other", std::nullopt},
        {"last line without line end", "Tail", "x", "1"},
        {"missing section", "Select", "cfPath", std::nullopt},
        {"missing key", "Config", "cfPath", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindIniValue(kForeign, c.section, c.key), c.expected) << c.name;
}

struct WriteCase {
    const char* name;
    std::string before, section, key, value, after;
};

TEST(IniWrite, ChangesOnlyTheKeyItWrites) {
    const WriteCase cases[] = {
        {"replaces the first duplicate, keeps its LF and the file's spelling of the key",
         "[S]\r\nKey=old\nkey=dup\r\n", "s", "KEY", "new", "[S]\r\nKey=new\nkey=dup\r\n"},
        {"adds a key after the section's last key line, before blank lines and comments",
         "[A]\r\na=1\r\njunk\r\n\r\n; next\r\n[B]\r\nb=2\r\n", "A", "n", "v",
         "[A]\r\na=1\r\nn=v\r\njunk\r\n\r\n; next\r\n[B]\r\nb=2\r\n"},
        {"adds a key right after the header of a section without keys", "[A]\n\n[B]\n", "A", "n",
         "v", "[A]\nn=v\r\n\n[B]\n"},
        {"adds a key after a last line that has no line end", "[A]\r\na=1", "A", "n", "v",
         "[A]\r\na=1\r\nn=v\r\n"},
        {"adds a missing section at the end", "[A]\na=1\n", "B", "k", "v",
         "[A]\na=1\n[B]\r\nk=v\r\n"},
        {"ends an unterminated last line before a new section", "[A]\na=1", "B", "k", "v",
         "[A]\na=1\r\n[B]\r\nk=v\r\n"},
        {"empty text gets section and key", "", "B", "k", "v", "[B]\r\nk=v\r\n"},
        {"backslashes are literal", "[C]\r\ndbPath=x\r\n", "C", "dbPath", "C:\\\\Contests\\\\",
         "[C]\r\ndbPath=C:\\\\Contests\\\\\r\n"},
        {"a line break in a value cannot add a key", "[A]\r\n", "A", "k", "v\r\nEvil=1",
         "[A]\r\nk=v  Evil=1\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetIniValue(c.before, c.section, c.key, c.value), c.after) << c.name;
}

TEST(IniFileTest, ForeignFileKeepsEveryOtherByteThroughWrites) {
    TempDir dir;
    const auto path = dir.path() / "Pellix4.ini";
    WriteBytes(path, kForeign);
    IniFile ini(path);
    ini.WriteString("global", "callsign", "VK3XYZ");
    ini.WriteString("Config", "cfPath", "C:\\\\Contests\\\\");
    ini.WriteString("Select", "cfPath", "C:\\\\Contests\\\\");

    std::string expected = kForeign;
    expected.replace(expected.find("CallSign = VK3ABC "), 18, "CallSign=VK3XYZ");
    expected.replace(expected.find("Pellix.db3\n") + 11, 0, "cfPath=C:\\\\Contests\\\\\r\n");
    expected += "\r\n[Select]\r\ncfPath=C:\\\\Contests\\\\\r\n";
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(ini.ReadString("GLOBAL", "CALLSIGN", "-"), "VK3XYZ");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(IniFileTest, MissingFileReadsDefaultsAndFirstWriteCreatesIt) {
    TempDir dir;
    IniFile ini(dir.path() / "Tarvex.ini");
    EXPECT_EQ(ini.ReadString("General", "My_Call", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("General", "Left", -1), -1);
    EXPECT_FALSE(std::filesystem::exists(ini.Path()));

    ini.WriteInteger("General", "Left", 120);
    ini.WriteString("General", "My_Call", "VK3ABC");
    EXPECT_EQ(ReadFile(ini.Path()), "[General]\r\nLeft=120\r\nMy_Call=VK3ABC\r\n");
    EXPECT_EQ(ini.ReadInteger("General", "Left", -1), 120);
}

TEST(IniFileTest, IntegerThatIsNotAWholeNumberGivesTheDefault) {
    TempDir dir;
    const auto path = dir.path() / "a.ini";
    WriteBytes(path,
               "[W]\r\na=-25\r\nb= 42 \r\nc=12px\r\nd=\r\ne=99999999999\r\nf=1.5\r\ng=+7\r\n");
    IniFile ini(path);
    const std::pair<const char*, int> cases[] = {{"a", -25}, {"b", 42}, {"c", -1}, {"d", -1},
                                                 {"e", -1},  {"f", -1}, {"g", 7},  {"h", -1}};
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(ini.ReadInteger("W", key, -1), expected) << key;
}

TEST(IniFileTest, WriteKeepsTheFilesLinkAndRefusesAnUnwritableFolder) {
    SKIP_ON_WINDOWS("symbolic links need a privilege there and Wine has none");
    TempDir dir;
    const auto real = dir.path() / "real.ini";
    const auto link = dir.path() / "link.ini";
    WriteBytes(real, "[A]\r\na=1\r\n");
    std::filesystem::create_symlink(real, link);
    IniFile(link).WriteString("A", "a", "2");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "[A]\r\na=2\r\n");

    IniFile missingFolder(dir.path() / "no such folder" / "x.ini");
    EXPECT_THROW(missingFolder.WriteString("A", "a", "1"), std::runtime_error);
}

}  // namespace

namespace {

// Each character of an ASCII-only or UTF-8 text as UTF-16 LE bytes, as the
// Windows editor saves "Unicode" (the text's non-ASCII letters given as units).
std::string Utf16Le(std::u16string_view units) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

// A file in UTF-16 with its mark (the form the Windows profile functions
// read whole) is read as UTF-8 text, a letter beyond the first plane
// included, and stays UTF-16 when a key is written; a UTF-8 file with its
// mark stays UTF-8.
TEST(IniFileTest, UnicodeFilesAreReadAndKeepTheirEncoding) {
    TempDir dir;
    const auto file = dir.path() / "Tarvex.ini";
    // "[General]\r\nPellix_DB=C:\Łódź 😀\r\n"
    WriteBytes(file, Utf16Le(u"[General]\r\nPellix_DB=C:\\\u0141\u00f3d\u017a \U0001F600\r\n"));
    IniFile ini(file, IniFile::Letters::KeepEvery);
    const std::string path =
        "C:\\\xC5\x81\xC3\xB3"
        "d\xC5\xBA \xF0\x9F\x98\x80";
    EXPECT_EQ(ini.ReadString("General", "Pellix_DB", ""), path);
    ini.WriteString("General", "UDP_In", "2444");
    EXPECT_EQ(
        ReadFile(file),
        Utf16Le(u"[General]\r\nPellix_DB=C:\\\u0141\u00f3d\u017a \U0001F600\r\nUDP_In=2444\r\n"));

    WriteBytes(file, "\xEF\xBB\xBF[General]\r\nName=J\xC3\xB8rn\r\n");
    EXPECT_EQ(IniFile(file).ReadString("General", "Name", ""), "J\xC3\xB8rn");
    IniFile(file).WriteString("General", "Name", "\xC5\x81ukasz");
    EXPECT_EQ(ReadFile(file), "\xEF\xBB\xBF[General]\r\nName=\xC5\x81ukasz\r\n");
}

TEST(IniEncoding, TextSurvivesEachEncoding) {
    const std::string text =
        "[G]\r\nK=Z\xC3\xBCrich \xC5\x81\xC3\xB3"
        "d\xC5\xBA \xF0\x9F\x98\x80\r\n";
    for (const auto encoding : {contest::IniEncoding::Utf16Bom, contest::IniEncoding::Utf8Bom}) {
        const std::string bytes = contest::IniTextToBytes(text, encoding);
        EXPECT_EQ(contest::IniEncodingOf(bytes), encoding);
        EXPECT_EQ(contest::IniBytesToText(bytes), text);
    }
}

}  // namespace
