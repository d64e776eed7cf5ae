// The submission archive of both programs ("Finalise data to ZIP"): a
// consistent backup of the contest database, the archiver's list file, a
// two-command script that runs 7z on it (a shell script on POSIX, a batch
// file on Windows), started without waiting.
// Works with: Platform (starts and polls the script) and SqliteDb (backup).
#pragma once

#include <array>
#include <filesystem>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform.h"

namespace contest {

enum class ArchiveProgram { Bridge, Manager };

// Where the two programs differ.
struct ArchiveProfile {
    std::array<std::string_view, 4> patterns;  // list lines 1 to 4, after the contest folder
    std::string_view cabrilloSuffix;           // the call part + this is the Cabrillo file
    std::string_view dataArchive;              // removed first, in the script's current folder
    std::string_view archiveSuffix;            // ends the archive's name
    std::string_view archiver;                 // the archiver, looked up on PATH by the shell
    bool batchArchiverInWorkDir;               // a batch names the 7z.exe of the working folder
};

inline constexpr ArchiveProfile kBridgeArchive{{"*.ADI", "*.LOG", "*.TXT", "*.DB*"},
                                               "_LogToSubmit.TXT",
                                               "Tarvex_Data.zip",
                                               "~Tarvex.zip",
                                               "7z",
                                               false};
inline constexpr ArchiveProfile kManagerArchive{{"*.txt", "*.log", "*.adi*", "pellix.*"},
                                                "_LogToSubmit.log",
                                                "Morvel_Data.zip",
                                                "~Morvel.zip",
                                                "7z",
                                                true};

const ArchiveProfile& ArchiveProfileOf(ArchiveProgram program);

inline constexpr const char* kArchiveListName = "zipfiles.txt";
inline constexpr const char* kArchiveScriptName = "updzip.sh";
inline constexpr const char* kArchiveBatchName = "updzip.bat";
inline constexpr const char* kDatabaseBackupName = "Pellix.dbk";
// The manager's picture of the contest's statistics, in the contest folder;
// the archive takes it when it is there.
inline constexpr const char* kStatisticsPictureName = "Statistics.png";

// The callsign box's text up to, not including, its first "/"; case kept.
std::string CallPart(std::string_view callsignBox);

// The contest-name field's text without its blanks, "/" and "-".
std::string ContestPart(std::string_view contestField);

// A part as it goes into the archive's name: without the characters that
// cannot stand in a Windows file name (\ : * ? " < > | and the control
// characters) and without "%".
std::string ArchiveNamePart(std::string_view part);

// Contest folder + call part + "~" + contest part + the program's suffix,
// both parts cleaned by ArchiveNamePart.
std::string ArchivePath(const ArchiveProfile& profile, std::string_view contestFolder,
                        std::string_view callsignBox, std::string_view contestField);

// The name, as it stands on disk, of the file in the contest folder whose
// name equals call part + the Cabrillo suffix without regard to case (the
// exact spelling preferred); empty when there is none or when the name could
// not stand on one line of the list.
std::string FindCabrilloFile(const ArchiveProfile& profile, std::string_view contestFolder,
                             std::string_view callPart);
// The same for any name: the file of the contest folder whose name equals
// it without regard to case.
std::string FindContestFile(std::string_view contestFolder, std::string_view name);

// The text as one word for /bin/sh: in single quotes, each quote inside
// written as '\''. Nothing in it is expanded.
std::string ShellQuote(std::string_view text);

// Writes the list: folder + each pattern, then folder + cabrilloFile and
// folder + pictureFile, each when not empty; lines end in CR LF. The folder
// is where the archiver finds the contest's files: empty for the shell
// script, which runs it in the contest folder, so that the folder's name
// never reaches the list, where the archiver would read "*" and "?" in it
// as wildcards (taking other folders' files) and a line break would cut
// it; the contest folder for a batch file. Throws when the stream fails.
void WriteArchiveList(std::ostream& out, const ArchiveProfile& profile, std::string_view folder,
                      std::string_view cabrilloFile, std::string_view pictureFile = {});
void WriteArchiveListFile(const std::filesystem::path& file, const ArchiveProfile& profile,
                          std::string_view folder, std::string_view cabrilloFile,
                          std::string_view pictureFile = {});

// Writes the script (LF line ends): removal of the program's data archive,
// then a change into the contest folder (ending the script with status 2
// when that fails; none when the folder is empty), then the archiver with
// the add command, case-blind name matching, the archive and "@" + the list
// file, each path a quoted word; then an empty line. The archiver takes the
// archive's and the list file's names as they stand, wildcards and line
// breaks included. Throws when the stream fails.
void WriteArchiveScript(std::ostream& out, const ArchiveProfile& profile,
                        std::string_view contestFolder, std::string_view archivePath,
                        std::string_view listFile);

// The text as one argument of a batch file's command: in double quotes, each
// "%" doubled so that nothing in it is expanded. Throws for a text that no
// quoting makes one plain argument (a double quote or a line break in it).
std::string BatchQuote(std::string_view text);

// Writes the batch file (CR LF line ends): "del " + the program's data
// archive + " ", then the archiver in quotes, the add command, the archive
// and "@" + the list file, each in quotes; then an empty line. Throws,
// naming the path, for a path that BatchQuote refuses.
void WriteArchiveBatch(std::ostream& out, const ArchiveProfile& profile, std::string_view archiver,
                       std::string_view archivePath, std::string_view listFile);

// The archiver that the script of this system names: the profile's "7z" on
// POSIX; on Windows "7z.exe" (in workDir when the profile says so), else an
// installed 7-Zip's. Empty when the platform finds none.
std::string FindArchiverFor(const ArchiveProfile& profile, std::string_view workDir,
                            Platform& platform);

// The script of this system (platform.h NativeScripts) as a file, in the
// characters its interpreter reads: a shell script, or a batch file that runs
// the archiver found (FindArchiverFor; the batch file changes no folder:
// contestFolder is the shell script's).
void WriteArchiveScriptFile(const std::filesystem::path& file, const ArchiveProfile& profile,
                            std::string_view contestFolder, std::string_view archivePath,
                            std::string_view listFile, std::string_view archiver);

// The files of the contest folder that the list names, as the archiver
// matches them: each pattern without regard to case (in the folder only,
// "*" and "?" as wildcards), then the Cabrillo file and the picture; each
// file once, in that order, the archive's own name never.
std::vector<std::string> ArchiveFileNames(const ArchiveProfile& profile,
                                          std::string_view contestFolder,
                                          std::string_view cabrilloFile,
                                          std::string_view pictureFile,
                                          std::string_view archiveName);
// "*" and "?" against a name, without regard to ASCII case.
bool MatchesPattern(std::string_view pattern, std::string_view name);
// "updzip.sh" or "updzip.bat", after the kind of script of this system.
const char* ArchiveScriptName();

// Copies the database into the backup through SQLite's online backup, so
// the copy is consistent while another program writes; the old backup is
// replaced only by a complete copy. False, and nothing changed, when the
// database is missing or the copy fails.
bool BackupDatabase(const std::filesystem::path& database, const std::filesystem::path& backup);

// One start of the archiver.
struct SubmissionArchive {
    Platform::ScriptJob job = 0;
    std::string archivePath;  // the archive the script builds
    bool backupMade = false;  // false: no database, or its copy failed
    // Without an archiver the program writes the ZIP itself, on a thread of
    // its own: this gives the error text, empty when the archive is whole.
    std::shared_future<std::string> ownZip;
    std::string program;  // "Tarvex" or "Morvel", for the outcome's words
};

// Backs up the database of the contest folder (the path part of dbPath),
// writes the list and the script (ArchiveScriptName) into workDir and starts
// the script; the script names the folder, the archive and the list as
// absolute paths. When the platform finds no archiver (FindArchiverFor), the
// list's files go into the archive through WriteZipArchive instead, stored
// without compression. Throws
// an input/output error naming the file when the list or the script cannot
// be written; the script is then not started.
SubmissionArchive MakeSubmissionArchive(ArchiveProgram program, std::string_view dbPath,
                                        std::string_view workDir, std::string_view callsignBox,
                                        std::string_view contestField, Platform& platform);

// How the archiver ended, in the words the window shows.
struct ArchiverOutcome {
    int exitStatus = 0;
    bool failed = false;
    std::string message;
};

ArchiverOutcome DescribeArchiverExit(int exitStatus, std::string_view archivePath);
// How the program's own ZIP writer ended (error: empty when it succeeded).
ArchiverOutcome DescribeOwnZip(std::string_view error, std::string_view archivePath,
                               std::string_view program);

// Does not wait: empty while the archiver runs, then its outcome.
std::optional<ArchiverOutcome> PollSubmissionArchive(Platform& platform,
                                                     const SubmissionArchive& run);

// The archiver as a window runs it: one run at a time, watched by a clock
// tick without waiting for it.
class ArchiveRunner {
public:
    // Starts a run; throws while an earlier one is still building, since two
    // archivers writing one archive at once would spoil it.
    const SubmissionArchive& Start(ArchiveProgram program, std::string_view dbPath,
                                   std::string_view workDir, std::string_view callsignBox,
                                   std::string_view contestField, Platform& platform);
    // The outcome of the run once it has ended, given once; nothing while it
    // runs or when none was started.
    std::optional<ArchiverOutcome> Poll(Platform& platform);
    bool Running() const { return run_.has_value(); }

private:
    std::optional<SubmissionArchive> run_;
};

}  // namespace contest
