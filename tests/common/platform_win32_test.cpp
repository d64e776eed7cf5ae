// The Windows half of the platform seam, on Windows only: shell links read
// through the shell's interfaces, and the batch file run by cmd with its
// process polled.
#include <windows.h>
// after windows.h
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_platform.h"
#include "ini_file.h"
#include "platform.h"
#include "shortcuts.h"
#include "temp_dir.h"
#include "text_file.h"
#include "windows_text.h"

namespace contest {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

// Makes a shell link to the target, as an installer does.
void MakeShellLink(const std::filesystem::path& link, const std::filesystem::path& target) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // once per thread; again is harmless
    IShellLinkW* shellLink = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IShellLinkW, reinterpret_cast<void**>(&shellLink))));
    shellLink->SetPath(target.c_str());
    shellLink->SetWorkingDirectory(target.parent_path().c_str());
    IPersistFile* file = nullptr;
    ASSERT_TRUE(
        SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    EXPECT_TRUE(SUCCEEDED(file->Save(link.c_str(), TRUE)));
    file->Release();
    shellLink->Release();
}

TEST(ShellLinks, TargetsFolderIsFoundAndAMissingTargetGivesNothing) {
    TempDir dir;
    const std::filesystem::path program = dir.path() / u8"Pellix Programm \u00fc" / "pellix4.exe";
    std::filesystem::create_directories(program.parent_path());
    WriteTextFile(program, "program");
    const std::filesystem::path link = dir.path() / "Pellix4.lnk";
    MakeShellLink(link, program);

    EXPECT_EQ(ResolveShortcut(link), TextOfPath(program));
    testing_support::FakePlatform platform;
    platform.companionShortcut = link;
    EXPECT_EQ(FindCompanionFolder(platform), TextOfPath(program.parent_path()) + "\\");

    // Without its target the link leads nowhere, without asking anyone.
    std::filesystem::remove_all(program.parent_path());
    EXPECT_EQ(ResolveShortcut(link), "");
    EXPECT_EQ(ResolveShortcut(dir.path() / "missing.lnk"), "");
    WriteTextFile(dir.path() / "broken.lnk", "not a link");
    EXPECT_EQ(ResolveShortcut(dir.path() / "broken.lnk"), "");
}

// The batch file runs in its own folder, whatever characters that folder's
// name holds, and its exit status is learned by polling.
TEST(BatchFiles, RunInTheirFolderAndGiveTheirExitStatus) {
    TempDir dir;
    const std::filesystem::path folder = dir.path() / "100% & (more) ^ !x!";
    std::filesystem::create_directories(folder);
    WriteTextFile(folder / "updzip.bat", "echo ran> ran.txt\r\nexit /b 3\r\n");
    SystemPlatform platform;
    const Platform::ScriptJob job = platform.StartScript(folder / "updzip.bat");
    int status = -2;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!platform.PollScript(job, status) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(std::filesystem::exists(folder / "ran.txt"));
    int again = 0;
    EXPECT_TRUE(platform.PollScript(job, again));
    EXPECT_EQ(again, 3);
    // A script name that cmd would read as more than a name is refused.
    EXPECT_THROW(platform.StartScript(folder / "a&b.bat"), std::runtime_error);
}

// The settings files in the ANSI code page: a letter outside it never
// becomes "?". The programs' own file turns UTF-16, which the profile
// functions read whole; a file shared with another program refuses the
// letter, naming it. (The tests run with Wine set to code page 1252.)
TEST(SettingsLetters, OutsideTheCodePageNoneIsLost) {
    ASSERT_EQ(GetACP(), 1252u) << "the tests expect a Western-European code page";
    EXPECT_EQ(LettersOutsideSystemText("Z\xC3\xBCrich \xC3\x9C"), "");
    const std::string lodz =
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA \xC5\x81";
    EXPECT_EQ(LettersOutsideSystemText(lodz), "\"\xC5\x81\", \"\xC5\xBA\"");

    TempDir dir;
    const std::filesystem::path own = dir.path() / "Tarvex.ini";
    WriteTextFile(own, "[General]\r\nUDP_In=2333\r\n");
    const std::string path = "C:\\Contests\\" + lodz + "\\Pellix.db3";
    IniFile(own, IniFile::Letters::KeepEvery).WriteString("General", "Pellix_DB", path);
    EXPECT_EQ(IniFile(own).ReadString("General", "Pellix_DB", ""), path);
    wchar_t value[256] = L"";
    GetPrivateProfileStringW(L"General", L"Pellix_DB", L"", value, 256, own.c_str());
    EXPECT_EQ(std::wstring(value), Wide(path));
    GetPrivateProfileStringW(L"General", L"UDP_In", L"", value, 256, own.c_str());
    EXPECT_EQ(std::wstring(value), L"2333");

    const std::filesystem::path shared = dir.path() / "Pellix4.ini";
    WriteTextFile(shared, "[Config]\r\ndbPath=old\r\n");
    try {
        IniFile(shared).WriteString("Config", "dbPath", path);
        ADD_FAILURE() << "a letter outside the code page was written";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"\xC5\x81\", \"\xC5\xBA\""), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("code page 1252"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(shared), "[Config]\r\ndbPath=old\r\n");
    // A letter the code page holds goes in as its one byte.
    IniFile(shared).WriteString("Config", "dbPath", "Z\xC3\xBCrich");
    EXPECT_EQ(ReadFile(shared), "[Config]\r\ndbPath=Z\xFCrich\r\n");
}

}  // namespace
}  // namespace contest
