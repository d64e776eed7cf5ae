#include "submission_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "failing_buffer.h"
#include "fake_platform.h"
#include "sqlite_db.h"
#include "system_env.h"
#include "temp_dir.h"
#include "text.h"

namespace contest {
namespace {

using testing_support::CurrentDir;
using testing_support::FakePlatform;
using testing_support::kSep;
using testing_support::ReadFile;
using testing_support::TempDir;

void Touch(const std::filesystem::path& file, const std::string& text = "x") {
    std::ofstream(file, std::ios::binary) << text;
}

// A contest database with n contacts.
void MakeDatabase(const std::filesystem::path& file, int contacts) {
    SqliteDb db(file, OpenMode::CreateIfMissing);
    db.Execute("CREATE TABLE contLog (id INTEGER PRIMARY KEY AUTOINCREMENT, sql_Call TEXT)");
    for (int i = 0; i < contacts; ++i)
        db.Execute("INSERT INTO contLog (sql_Call) VALUES ('VK" + std::to_string(i) + "ABC')");
}

std::vector<std::string> Calls(const std::filesystem::path& file) {
    SqliteDb db(file, OpenMode::Existing);
    SqliteStatement q(db, "SELECT sql_Call FROM contLog ORDER BY id");
    std::vector<std::string> calls;
    while (q.Step()) calls.push_back(q.ColumnText(0));
    return calls;
}

// Waits (without a time being asserted) until the archiver has ended.
ArchiverOutcome WaitForArchiver(Platform& platform, const SubmissionArchive& run) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (auto outcome = PollSubmissionArchive(platform, run)) return *outcome;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the script did not end";
    return {};
}

// PATH set for the scripts this test starts, restored afterwards.
class PathScope : public testing_support::EnvScope {
public:
    explicit PathScope(const std::string& path) : EnvScope("PATH", path) {}
};

std::vector<std::string> SplitNul(const std::string& s) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : s) {
        if (c == '\0') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

bool SevenZipOnPath() {
    return std::system("command -v 7z >/dev/null 2>&1") == 0;
}

// ---- names ----

struct NameCase {
    ArchiveProgram program;
    std::string callsign, contest, expected;
};

TEST(ArchivePathTest, BuildsTheNameFromTheCallPartAndTheContestPart) {
    const std::vector<NameCase> cases = {
        // A portable call loses "/P"; blanks, "/" and "-" leave the contest name.
        {ArchiveProgram::Manager, "VK2ABC/P", "Spr/Sum/Win VHF-UHF",
         "/c/VK2ABC~SprSumWinVHFUHF~Morvel.zip"},
        {ArchiveProgram::Bridge, "vk3xyz", "John Moyle Field Day",
         "/c/vk3xyz~JohnMoyleFieldDay~Tarvex.zip"},
        // Quote and percent dropped, ampersand kept.
        {ArchiveProgram::Bridge, "VK\"2%AB&C", "R&D \"50%\"", "/c/VK2AB&C~R&D50~Tarvex.zip"},
        // Every character a Windows name cannot hold, and line breaks, dropped.
        {ArchiveProgram::Manager, "A\\B:C*D?E<F>G|H\nI\rJ\tK", "X\nY",
         "/c/ABCDEFGHIJK~XY~Morvel.zip"},
        // Only the first "/" counts; an empty box gives an empty call part.
        {ArchiveProgram::Manager, "VK2ABC/P/M", "", "/c/VK2ABC~~Morvel.zip"},
        {ArchiveProgram::Bridge, "", "RD", "/c/~RD~Tarvex.zip"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArchivePath(ArchiveProfileOf(c.program), "/c/", c.callsign, c.contest),
                  c.expected)
            << c.callsign << " / " << c.contest;
}

// ---- list and script text ----

TEST(ArchiveFilesTest, ListAndScriptOfBothPrograms) {
    struct Golden {
        ArchiveProgram program;
        std::string cabrillo, list, script;
    };
    const std::vector<Golden> goldens = {
        {ArchiveProgram::Bridge, "VK2ABC_LogToSubmit.TXT",
         "*.ADI\r\n*.LOG\r\n*.TXT\r\n*.DB*\r\nVK2ABC_LogToSubmit.TXT\r\n",
         "rm -f 'Tarvex_Data.zip'\n"
         "cd -- '/data/Field Day/' || exit 2\n"
         "'7z' a -ssc- '/data/Field Day/VK2ABC~FieldDay~Tarvex.zip' '@/home/op/zipfiles.txt'\n"
         "\n"},
        {ArchiveProgram::Manager, "", "*.txt\r\n*.log\r\n*.adi*\r\npellix.*\r\n",
         "rm -f 'Morvel_Data.zip'\n"
         "cd -- '/data/Field Day/' || exit 2\n"
         "'7z' a -ssc- '/data/Field Day/VK2ABC~FieldDay~Morvel.zip' '@/home/op/zipfiles.txt'\n"
         "\n"},
    };
    for (const auto& g : goldens) {
        const ArchiveProfile& profile = ArchiveProfileOf(g.program);
        std::ostringstream list, script;
        WriteArchiveList(list, profile, "", g.cabrillo);
        EXPECT_EQ(list.str(), g.list);
        WriteArchiveScript(script, profile, "/data/Field Day/",
                           ArchivePath(profile, "/data/Field Day/", "VK2ABC/P", "Field Day"),
                           "/home/op/zipfiles.txt");
        EXPECT_EQ(script.str(), g.script);
    }
    // For a batch file, which runs the archiver outside the contest folder.
    std::ostringstream batchList;
    WriteArchiveList(batchList, kManagerArchive, "C:\\Field Day\\", "", "Statistics.png");
    EXPECT_EQ(batchList.str(),
              "C:\\Field Day\\*.txt\r\nC:\\Field Day\\*.log\r\nC:\\Field Day\\*.adi*\r\n"
              "C:\\Field Day\\pellix.*\r\nC:\\Field Day\\Statistics.png\r\n");
}

TEST(ArchiveFilesTest, QuotesEveryPathAsOneShellWord) {
    EXPECT_EQ(ShellQuote("a b"), "'a b'");
    EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
    EXPECT_EQ(ShellQuote("$(x)`y`;&\n\"%"), "'$(x)`y`;&\n\"%'");
    // An archive named like a switch or a list file stays a path.
    std::ostringstream script;
    WriteArchiveScript(script, kBridgeArchive, "", "-sdel~X~Tarvex.zip", "zipfiles.txt");
    EXPECT_EQ(script.str(),
              "rm -f 'Tarvex_Data.zip'\n'7z' a -ssc- './-sdel~X~Tarvex.zip' '@zipfiles.txt'\n\n");
}

// The batch file cmd runs: every path one quoted argument, "%" doubled so
// that cmd expands nothing, and no text that could end the quotes.
TEST(ArchiveFilesTest, BatchFileQuotesEveryPathForCmd) {
    std::ostringstream batch;
    WriteArchiveBatch(batch, kManagerArchive, "C:\\Op Work\\7z.exe",
                      "D:\\100% & more\\VK2ABC~R&D~Morvel.zip", "C:\\Op Work\\zipfiles.txt");
    EXPECT_EQ(batch.str(),
              "del Morvel_Data.zip \r\n"
              "\"C:\\Op Work\\7z.exe\" a \"D:\\100%% & more\\VK2ABC~R&D~Morvel.zip\" "
              "\"@C:\\Op Work\\zipfiles.txt\"\r\n"
              "\r\n");
    EXPECT_EQ(BatchQuote("%PATH% ^ | < > ( ) !x!"), "\"%%PATH%% ^ | < > ( ) !x!\"");
    for (const char* bad : {"a\" & calc", "a\r\ncalc", "a\ncalc"})
        EXPECT_THROW(BatchQuote(bad), std::runtime_error) << bad;
    // An archive named like a switch or a list file stays a path.
    std::ostringstream relative;
    WriteArchiveBatch(relative, kBridgeArchive, "7z.exe", "@X~Tarvex.zip", "zipfiles.txt");
    EXPECT_EQ(
        relative.str(),
        "del Tarvex_Data.zip \r\n\"7z.exe\" a \".\\@X~Tarvex.zip\" \"@zipfiles.txt\"\r\n\r\n");
}

TEST(ArchiveFilesTest, AStreamThatFailsHalfWayIsAnError) {
    testing_support::FailingBuffer listBuffer(20), scriptBuffer(20);
    std::ostream list(&listBuffer), script(&scriptBuffer);
    EXPECT_THROW(WriteArchiveList(list, kManagerArchive, "", "VK2ABC-P_LogToSubmit.log"),
                 std::runtime_error);
    EXPECT_THROW(
        WriteArchiveScript(script, kManagerArchive, "/data/", "/data/a.zip", "/w/zipfiles.txt"),
        std::runtime_error);
}

// ---- MakeSubmissionArchive with a fake platform ----

class SubmissionArchiveTest : public ::testing::Test {
protected:
    TempDir contestDir, workDir;
    FakePlatform platform;
    std::string folder = contestDir.str();
    std::string dbPath = folder + "Pellix.db3";

    std::vector<std::string> ListLines() {
        return SplitLines(ReadFile(workDir.path() / "zipfiles.txt"));
    }
    // A file of the contest folder as the list names it: from the folder the
    // shell script runs the archiver in, with the folder for a batch file.
    std::string Listed(const std::string& name) const {
        return (NativeScripts() == ScriptStyle::Batch ? folder : std::string()) + name;
    }
};

TEST_F(SubmissionArchiveTest, FourLinesBeforeTheCabrilloExportAndFiveAfter) {
    MakeSubmissionArchive(ArchiveProgram::Bridge, dbPath, workDir.str(), "VK2ABC/P", "RD",
                          platform);
    EXPECT_EQ(ListLines().size(), 4u);

    // The export's name differs in case from the program's; the list names
    // the file as it stands on disk, found under the call without "/P".
    Touch(contestDir.path() / "vk2abc_logtosubmit.txt");
    Touch(contestDir.path() / "VK2ABC-P_LogToSubmit.log");
    MakeSubmissionArchive(ArchiveProgram::Bridge, dbPath, workDir.str(), "VK2ABC/P", "RD",
                          platform);
    const auto lines = ListLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], Listed("vk2abc_logtosubmit.txt"));

    // The manager looks for "_LogToSubmit.log" under the short call: its
    // hyphenated export is not line 5 (the "*.log" pattern takes it).
    MakeSubmissionArchive(ArchiveProgram::Manager, dbPath, workDir.str(), "VK2ABC/P", "RD",
                          platform);
    EXPECT_EQ(ListLines().size(), 4u);
    Touch(contestDir.path() / "VK2ABC_LogToSubmit.log");
    Touch(contestDir.path() / "VK2ABC_LogToSubmit.LOG");
    MakeSubmissionArchive(ArchiveProgram::Manager, dbPath, workDir.str(), "VK2ABC/P", "RD",
                          platform);
    ASSERT_EQ(ListLines().size(), 5u);
    EXPECT_EQ(ListLines()[4], Listed("VK2ABC_LogToSubmit.log"));  // the exact spelling first
    EXPECT_EQ(platform.startedScripts.size(), 4u);
}

// The statistics picture, which no pattern takes, is named after the
// Cabrillo file when it is there, in either program's list.
TEST_F(SubmissionArchiveTest, TheStatisticsPictureIsTakenWhenPresent) {
    Touch(contestDir.path() / "statistics.PNG");
    MakeSubmissionArchive(ArchiveProgram::Bridge, dbPath, workDir.str(), "VK2ABC", "RD", platform);
    auto lines = ListLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], Listed("statistics.PNG"));
    Touch(contestDir.path() / "VK2ABC_LogToSubmit.log");
    MakeSubmissionArchive(ArchiveProgram::Manager, dbPath, workDir.str(), "VK2ABC", "RD", platform);
    lines = ListLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], Listed("VK2ABC_LogToSubmit.log"));
    EXPECT_EQ(lines[5], Listed("statistics.PNG"));
}

TEST_F(SubmissionArchiveTest, StartsTheScriptInTheWorkingFolderAndReportsTheOutcome) {
    const SubmissionArchive run = MakeSubmissionArchive(ArchiveProgram::Manager, dbPath,
                                                        workDir.str(), "VK2ABC", "RD", platform);
    ASSERT_EQ(platform.startedScripts.size(), 1u);
    EXPECT_EQ(platform.startedScripts[0], workDir.path() / ArchiveScriptName());
    EXPECT_EQ(run.archivePath, folder + "VK2ABC~RD~Morvel.zip");
    EXPECT_FALSE(run.backupMade);  // no database: no backup, but the script still runs
    EXPECT_FALSE(std::filesystem::exists(contestDir.path() / "Pellix.dbk"));
    const std::string script = ReadFile(workDir.path() / ArchiveScriptName());
    const std::string list = "@" + workDir.str() + "zipfiles.txt";
    if (NativeScripts() == ScriptStyle::Batch) {
        EXPECT_EQ(script.find("\r\n\r\n"), script.size() - 4);  // CR LF after each line
        EXPECT_NE(script.find(BatchQuote(list)), std::string::npos);
    } else {
        EXPECT_EQ(script.find('\r'), std::string::npos);
        EXPECT_NE(script.find(ShellQuote(list)), std::string::npos);
    }

    EXPECT_FALSE(PollSubmissionArchive(platform, run).has_value());
    platform.scriptsFinished = true;
    platform.scriptExitStatus = 2;
    const auto outcome = PollSubmissionArchive(platform, run);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->failed);
    EXPECT_EQ(outcome->exitStatus, 2);
}

TEST_F(SubmissionArchiveTest, AnUnwritableWorkingFolderIsAnErrorAndStartsNothing) {
    Touch(workDir.path() / "plain-file");
    const std::string notAFolder = (workDir.path() / "plain-file").string() + "/";
    try {
        MakeSubmissionArchive(ArchiveProgram::Bridge, dbPath, notAFolder, "VK2ABC", "RD", platform);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("zipfiles.txt"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(platform.startedScripts.empty());
}

TEST(ArchiveOutcomeTest, SaysWhetherTheArchiverFailed) {
    const auto ok = DescribeArchiverExit(0, "/c/a.zip");
    EXPECT_FALSE(ok.failed);
    EXPECT_EQ(ok.message, "The archiver finished: /c/a.zip");
    for (int status : {1, 2, 127, 137, -1}) {
        const auto bad = DescribeArchiverExit(status, "/c/a.zip");
        EXPECT_TRUE(bad.failed) << status;
        EXPECT_NE(bad.message.find("archiver"), std::string::npos);
    }
    EXPECT_NE(DescribeArchiverExit(127, "/c/a.zip").message.find("7z was not found"),
              std::string::npos);
}

// ---- the backup ----

TEST(DatabaseBackupTest, CopiesCommittedRowsWhileAnotherConnectionWrites) {
    TempDir dir;
    const auto db = dir.path() / "Pellix.db3", backup = dir.path() / "Pellix.dbk";
    MakeDatabase(db, 300);
    Touch(backup, "an old backup that is not a database");

    SqliteDb writer(db, OpenMode::Existing);
    writer.Execute("BEGIN IMMEDIATE");
    writer.Execute("INSERT INTO contLog (sql_Call) VALUES ('UNCOMMITTED')");
    ASSERT_TRUE(BackupDatabase(db, backup));
    writer.Execute("COMMIT");

    const auto copied = Calls(backup);
    ASSERT_EQ(copied.size(), 300u);
    EXPECT_EQ(copied.front(), "VK0ABC");
    EXPECT_EQ(copied.back(), "VK299ABC");
    SqliteDb check(backup, OpenMode::Existing);
    SqliteStatement q(check, "PRAGMA integrity_check");
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.ColumnText(0), "ok");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Pellix.dbk.part"));
}

TEST(DatabaseBackupTest, AFailedCopyKeepsTheOldBackup) {
    TempDir dir;
    const auto db = dir.path() / "Pellix.db3", backup = dir.path() / "Pellix.dbk";
    Touch(db, "this is not a database file, and is long enough to be read as one page.....");
    Touch(backup, "old");
    EXPECT_FALSE(BackupDatabase(db, backup));
    EXPECT_EQ(ReadFile(backup), "old");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Pellix.dbk.part"));
    EXPECT_FALSE(BackupDatabase(dir.path() / "missing.db3", dir.path() / "missing.dbk"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.dbk"));
}

// ---- the script run by /bin/sh ----

// A fake 7z earlier on PATH records its arguments and ends with a chosen
// status; the script runs in its own current folder.
class ScriptRunTest : public ::testing::Test {
protected:
    TempDir root;
    std::filesystem::path bin = root.path() / "bin", run = root.path() / "run",
                          args = root.path() / "args";
    SystemPlatform platform;

    void SetUp() override {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(run);
    }
    void FakeArchiver(int exitStatus) {
        Touch(bin / "7z", "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + args.string() + "'\nexit " +
                              std::to_string(exitStatus) + "\n");
        std::filesystem::permissions(bin / "7z", std::filesystem::perms::owner_all);
    }
    // Files that an injected "touch injN" would have made, anywhere below.
    std::set<std::string> Injected() {
        std::set<std::string> found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root.path())) {
            const std::string name = e.path().filename().string();
            if (StartsWith(name, "inj") && name.size() <= 5) found.insert(e.path().string());
        }
        return found;
    }
};

TEST_F(ScriptRunTest, RunsNothingButTheArchiverWhateverTheNamesHold) {
    SKIP_ON_WINDOWS("a /bin/sh script; the batch file's run has its own test");
    FakeArchiver(0);
    // A contest folder, callsign and contest name full of shell syntax.
    const std::string folder =
        (root.path() / "con test ' $(touch inj1) ; & `touch inj2` \"% \n touch inj3").string() +
        "/";
    std::filesystem::create_directories(folder);
    const std::string callsign =
        "VK2'$(touch inj4)`touch inj5`;touch inj6&touch inj7\ntouch inj8\"%";
    const std::string contest = "Field Day';touch inj9;'$(touch inj10)\n`touch inj11`&&touch inj12";
    Touch(run / "Tarvex_Data.zip");

    SubmissionArchive job;
    {
        PathScope path(bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
        CurrentDir cwd(run);
        job = MakeSubmissionArchive(ArchiveProgram::Bridge, folder + "Pellix.db3", root.str(),
                                    callsign, contest, platform);
        const auto outcome = WaitForArchiver(platform, job);
        EXPECT_FALSE(outcome.failed) << outcome.message;
    }
    EXPECT_TRUE(Injected().empty());
    EXPECT_FALSE(std::filesystem::exists(run / "Tarvex_Data.zip"));  // the first line ran
    const std::vector<std::string> expected = {
        "a", "-ssc-",
        folder +
            "VK2'$(touch inj4)`touch inj5`;touch inj6&touch inj7touch inj8~"
            "FieldDay';touchinj9;'$(touchinj10)`touchinj11`&&touchinj12~Tarvex.zip",
        "@" + root.str() + "zipfiles.txt"};
    EXPECT_EQ(SplitNul(ReadFile(args)), expected);
    EXPECT_EQ(job.archivePath, expected[2]);
}

TEST_F(ScriptRunTest, AMissingOrFailingArchiverIsReported) {
    SKIP_ON_WINDOWS("a /bin/sh script; the batch file's run has its own test");
    CurrentDir cwd(run);
    {
        // Nothing on PATH: no 7z, and the manager says so plainly while it
        // writes the ZIP itself.
        PathScope path(bin.string());
        Touch(root.path() / "udp_log.txt");
        const auto job = MakeSubmissionArchive(ArchiveProgram::Manager, root.str() + "Pellix.db3",
                                               root.str(), "VK2ABC", "RD", platform);
        const auto outcome = WaitForArchiver(platform, job);
        EXPECT_FALSE(outcome.failed) << outcome.message;
        EXPECT_NE(outcome.message.find("7z was not found"), std::string::npos) << outcome.message;
        EXPECT_NE(outcome.message.find("p7zip-full"), std::string::npos) << outcome.message;
        EXPECT_NE(outcome.message.find("Morvel wrote the ZIP archive itself"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(job.archivePath));
        EXPECT_FALSE(std::filesystem::exists(root.path() / "updzip.sh"));
    }
    FakeArchiver(2);
    PathScope path(bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    const auto job = MakeSubmissionArchive(ArchiveProgram::Manager, root.str() + "Pellix.db3",
                                           root.str(), "VK2ABC", "RD", platform);
    const auto outcome = WaitForArchiver(platform, job);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.exitStatus, 2);
    int status = 0;
    EXPECT_THROW(platform.PollScript(job.job + 100, status), std::runtime_error);
}

// ---- the real archiver ----

std::set<std::string> ArchiveEntries(const std::string& archive) {
    std::set<std::string> entries;
    const std::string command = "7z l -slt " + ShellQuote(archive);
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return entries;
    char line[4096];
    bool listing = false;
    while (std::fgets(line, sizeof line, p)) {
        const std::string l = TrimRight(line);
        if (l == "----------") listing = true;  // entries follow the archive's own block
        if (listing && StartsWith(l, "Path = ")) entries.insert(l.substr(7));
    }
    pclose(p);
    return entries;
}

TEST(RealArchiverTest, BuildsTheArchiveOfTheContestFolder) {
    if (!SevenZipOnPath()) GTEST_SKIP() << "7z is not on PATH";
    TempDir root;
    const std::filesystem::path contest = root.path() / "Field Day 2024",
                                work = root.path() / "work";
    std::filesystem::create_directories(contest / "old");
    std::filesystem::create_directories(work);
    MakeDatabase(contest / "Pellix.db3", 3);
    for (const char* name : {"udp_log.txt", "calc_log.TXT", "sqlwr.Txt", "VK2ABC.adi",
                             "VK2ABC-P_LogToSubmit.log", "vk2abc_logtosubmit.TXT", "Notes.LOG",
                             "Pellix.old", "photo.jpg", "old/inside.txt", "Statistics.png"})
        Touch(contest / name);
    const std::string folder = contest.string() + "/";

    CurrentDir cwd(work);
    SystemPlatform platform;
    struct Run {
        ArchiveProgram program;
        std::set<std::string> expected;
    };
    const std::vector<Run> runs = {
        {ArchiveProgram::Bridge,
         {"VK2ABC.adi", "VK2ABC-P_LogToSubmit.log", "Notes.LOG", "udp_log.txt", "calc_log.TXT",
          "sqlwr.Txt", "vk2abc_logtosubmit.TXT", "Pellix.db3", "Pellix.dbk", "Statistics.png"}},
        {ArchiveProgram::Manager,
         {"VK2ABC.adi", "VK2ABC-P_LogToSubmit.log", "Notes.LOG", "udp_log.txt", "calc_log.TXT",
          "sqlwr.Txt", "vk2abc_logtosubmit.TXT", "Pellix.db3", "Pellix.dbk", "Pellix.old",
          "Statistics.png"}},
    };
    for (const auto& r : runs) {
        const auto job = MakeSubmissionArchive(r.program, folder + "Pellix.db3", work.string(),
                                               "VK2ABC/P", "Field Day", platform);
        const auto outcome = WaitForArchiver(platform, job);
        EXPECT_FALSE(outcome.failed) << outcome.message;
        EXPECT_EQ(ArchiveEntries(job.archivePath), r.expected) << job.archivePath;
        EXPECT_EQ(Calls(contest / "Pellix.dbk").size(), 3u);
    }
}

// The archiver reads "*" and "?" in a name as wildcards and a list line
// ends at a line break: a contest folder named with them, beside a folder
// they would match, gives exactly its own files.
TEST(RealArchiverTest, TakesTheContestFolderWhateverItsName) {
    if (!SevenZipOnPath()) GTEST_SKIP() << "7z is not on PATH";
    for (const char* name : {"*", "s?bling", "sib*", "[s]ibling", "line\nbreak", "-dash 'q' $x"}) {
        SCOPED_TRACE(name);
        TempDir root;
        const std::filesystem::path contest = root.path() / name, sibling = root.path() / "sibling",
                                    work = root.path() / "work";
        for (const auto& folder : {contest, sibling, work})
            std::filesystem::create_directories(folder);
        MakeDatabase(contest / "Pellix.db3", 2);
        for (const char* file : {"udp_log.txt", "VK2ABC.adi", "VK2ABC_LogToSubmit.log"})
            Touch(contest / file);
        MakeDatabase(sibling / "Pellix.db3", 1);
        for (const char* file : {"theirs.txt", "theirs.adi", "theirs.log"}) Touch(sibling / file);

        CurrentDir cwd(work);
        SystemPlatform platform;
        const auto job =
            MakeSubmissionArchive(ArchiveProgram::Manager, (contest / "Pellix.db3").string(),
                                  work.string(), "VK2ABC", "RD", platform);
        const auto outcome = WaitForArchiver(platform, job);
        EXPECT_FALSE(outcome.failed) << outcome.message;
        EXPECT_EQ(job.archivePath, (contest / "VK2ABC~RD~Morvel.zip").string());
        EXPECT_EQ(ArchiveEntries(job.archivePath),
                  (std::set<std::string>{"udp_log.txt", "VK2ABC.adi", "VK2ABC_LogToSubmit.log",
                                         "Pellix.db3", "Pellix.dbk"}));
        EXPECT_FALSE(std::filesystem::exists(sibling / "VK2ABC~RD~Morvel.zip"));
    }
}

// ---- the programs' own ZIP, without an archiver ----

// The names of a ZIP's entries from its central directory, each checked
// against its stored bytes: the data at its local header is the file's.
std::map<std::string, std::string> StoredEntries(const std::string& zip) {
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(zip[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(zip[at + 1])) << 8;
    };
    const auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    std::map<std::string, std::string> entries;
    const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos) return entries;
    std::size_t at = u32(end + 16);
    for (unsigned i = 0; i < u16(end + 10); ++i) {
        if (zip.compare(at, 4, "PK\x01\x02") != 0) break;
        const unsigned nameLength = u16(at + 28), size = u32(at + 24);
        const std::string name = zip.substr(at + 46, nameLength);
        const std::size_t local = u32(at + 42);
        const std::size_t data = local + 30 + u16(local + 26) + u16(local + 28);
        entries[name] = zip.substr(data, size);
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    }
    return entries;
}

// Without 7-Zip the program writes the ZIP itself (on Windows as on
// Linux): the files the archiver would take, the same for both programs'
// patterns, each whole; the message names what was used.
TEST(OwnZipTest, TakesTheArchiversFilesWhenNoArchiverIsFound) {
    TempDir root;
    const std::filesystem::path contest = root.path() / "Field Day 2024",
                                work = root.path() / "work";
    std::filesystem::create_directories(contest / "old");
    std::filesystem::create_directories(work);
    MakeDatabase(contest / "Pellix.db3", 3);
    for (const char* name : {"udp_log.txt", "calc_log.TXT", "sqlwr.Txt", "VK2ABC.adi",
                             "VK2ABC-P_LogToSubmit.log", "vk2abc_logtosubmit.TXT", "Notes.LOG",
                             "Pellix.old", "photo.jpg", "old/inside.txt", "Statistics.png"})
        Touch(contest / name, std::string("contents of ") + name);
    Touch(work / "Tarvex_Data.zip");
    const std::string folder = TextOfPath(contest) + kSep;

    CurrentDir cwd(work);
    FakePlatform platform;
    platform.archiverFound = "";
    const struct {
        ArchiveProgram program;
        std::set<std::string> expected;
        std::string who;
    } runs[] = {
        {ArchiveProgram::Bridge,
         {"VK2ABC.adi", "VK2ABC-P_LogToSubmit.log", "Notes.LOG", "udp_log.txt", "calc_log.TXT",
          "sqlwr.Txt", "vk2abc_logtosubmit.TXT", "Pellix.db3", "Pellix.dbk", "Statistics.png"},
         "Tarvex"},
        {ArchiveProgram::Manager,
         {"VK2ABC.adi", "VK2ABC-P_LogToSubmit.log", "Notes.LOG", "udp_log.txt", "calc_log.TXT",
          "sqlwr.Txt", "vk2abc_logtosubmit.TXT", "Pellix.db3", "Pellix.dbk", "Pellix.old",
          "Statistics.png"},
         "Morvel"},
    };
    for (const auto& r : runs) {
        const auto job = MakeSubmissionArchive(r.program, folder + "Pellix.db3", TextOfPath(work),
                                               "VK2ABC/P", "Field Day", platform);
        const auto outcome = WaitForArchiver(platform, job);
        EXPECT_FALSE(outcome.failed) << outcome.message;
        EXPECT_NE(outcome.message.find(r.who + " wrote the ZIP archive itself"), std::string::npos)
            << outcome.message;
        EXPECT_NE(outcome.message.find(NativeScripts() == ScriptStyle::Batch ? "7-Zip" : "7z"),
                  std::string::npos);
        EXPECT_TRUE(platform.startedScripts.empty());
        const auto entries = StoredEntries(ReadFile(PathFromText(job.archivePath)));
        std::set<std::string> names;
        for (const auto& [name, bytes] : entries) {
            names.insert(name);
            EXPECT_EQ(bytes, ReadFile(contest / PathFromText(name))) << name;
        }
        EXPECT_EQ(names, r.expected);
    }
    EXPECT_FALSE(std::filesystem::exists(work / "Tarvex_Data.zip"));
#ifndef _WIN32
    // An independent reader agrees.
    if (SevenZipOnPath()) {
        const std::string archive = folder + "VK2ABC~FieldDay~Morvel.zip";
        EXPECT_EQ(std::system(("7z t " + ShellQuote(archive) + " >/dev/null").c_str()), 0);
        EXPECT_EQ(ArchiveEntries(archive), runs[1].expected);
    }
#endif
}

TEST(OwnZipTest, PatternsMatchAsTheArchiverDoes) {
    const struct {
        const char *pattern, *name;
        bool matches;
    } cases[] = {
        {"*.TXT", "udp_log.txt", true},
        {"*.DB*", "Pellix.db3", true},
        {"*.DB*", "Pellix.dbk", true},
        {"*.adi*", "VK2ABC.adif", true},
        {"pellix.*", "Pellix.old", true},
        {"*.LOG", "notes.log.bak", false},
        {"*.TXT", "txt", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace contest
