// The one seam to the operating system: clocks, the 1 ms sleep, opening a
// folder, starting a script without waiting, where the start-menu
// shortcuts of the companion application and the bridge lie, and where
// WSJT-X keeps its own log; and, as plain functions, what differs between
// the systems in paths, files and texts.
// Works with: SystemPlatform (the real one) and the tests' fake platform;
// each system's half lives in platform_posix.cpp or platform_win32.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "date_time.h"

namespace contest {

class Platform {
public:
    // Names one script started by StartScript; only PollScript reads it.
    using ScriptJob = std::int64_t;

    virtual ~Platform() = default;

    virtual TDateTime LocalNow() = 0;
    virtual TDateTime UtcNow() = 0;
    virtual void SleepOneMs() = 0;
    virtual void OpenFolder(const std::filesystem::path& folder) = 0;
    // Starts the archive script (NativeScripts()) in the current folder and
    // returns at once: /bin/sh runs it on POSIX, "cmd /c" on Windows. Throws
    // when it cannot start.
    virtual ScriptJob StartScript(const std::filesystem::path& script) = 0;
    // Does not wait. True once the script has ended, with its exit status
    // (128 + the signal's number when a signal ended it, -1 when the outcome
    // could not be learned); asking again gives the same answer. Throws for
    // a job this platform did not start.
    virtual bool PollScript(ScriptJob job, int& exitStatus) = 0;
    virtual std::filesystem::path CompanionShortcut() = 0;
    virtual std::filesystem::path BridgeShortcut() = 0;
    // WSJT-X's log of every contact it logged, "wsjtx_log.adi" in its data
    // folder, whether or not it is there.
    virtual std::filesystem::path WsjtxLogFile() = 0;
    // The archiver to run: the given program when it is there (a path, or a
    // name found on the system's search path), otherwise, on Windows, the
    // 7z.exe of an installed 7-Zip; empty when there is none.
    virtual std::string FindArchiver(std::string_view program) = 0;
};

// The machine's own services.
class SystemPlatform : public Platform {
public:
    TDateTime LocalNow() override;
    TDateTime UtcNow() override;
    void SleepOneMs() override;
    void OpenFolder(const std::filesystem::path& folder) override;
    ScriptJob StartScript(const std::filesystem::path& script) override;
    bool PollScript(ScriptJob job, int& exitStatus) override;
    std::filesystem::path CompanionShortcut() override;
    std::filesystem::path BridgeShortcut() override;
    std::filesystem::path WsjtxLogFile() override;
    std::string FindArchiver(std::string_view program) override;

private:
    struct Script {
        long long process = 0;  // the process id (POSIX) or handle (Windows) while it runs
        bool finished = false;
        int exitStatus = 0;
    };
    std::map<ScriptJob, Script> scripts_;
    ScriptJob lastJob_ = 0;
};

// ---- Paths and texts ----
// Every text of the programs is UTF-8 (what the windows show, the database,
// the settings in memory); a path becomes a text, and a text a path, only
// through these two, never through std::string, whose encoding differs
// between the systems.
std::filesystem::path PathFromText(std::string_view utf8);
std::string TextOfPath(const std::filesystem::path& path);

// The program's arguments after its own name, as UTF-8 texts: argv on POSIX,
// the wide command line on Windows (whose argv holds the ANSI code page).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The system's path separator: '/' on POSIX, '\\' on Windows. Windows also
// takes '/', so both count as a separator there.
char PathSeparator();
bool IsPathSeparator(char c);

// Opens a file as std::fopen does, whatever characters its name holds.
std::FILE* OpenFile(const std::filesystem::path& file, const char* mode);

// Creates a new file (failing when one is there) holding the contents, and
// makes sure they reached the disk. Returns the reason of a failure, or the
// empty text.
std::string CreateFileOnDisk(const std::filesystem::path& file, std::string_view contents);

// Settings files shared with other programs of the system hold its 8-bit
// character set (UTF-8 on POSIX, the ANSI code page on Windows); these
// convert to and from the programs' UTF-8. A character the system's set
// lacks is written as '?'.
std::string SystemTextToUtf8(std::string_view text);
std::string Utf8ToSystemText(std::string_view text);
// The characters of a UTF-8 text that the system's 8-bit character set
// lacks, each once in the order met, each in double quotes and separated by
// ", " (for a message); empty when the set holds them all (always on POSIX).
std::string LettersOutsideSystemText(std::string_view utf8);
// That character set's name for messages: "UTF-8", or "code page 1252".
std::string SystemTextName();

// The archive script: a /bin/sh script on POSIX, a batch file for cmd on
// Windows, written in the character set its interpreter reads (the console's
// code page on Windows; throws when a character cannot be written in it).
enum class ScriptStyle { Shell, Batch };
ScriptStyle NativeScripts();
std::string ScriptText(std::string_view utf8);

// The target of a Windows shell link (.lnk), through the shell's own
// interfaces, without any window or search: empty when it cannot be read or
// the system has no shell links.
std::string ResolveShellLink(const std::filesystem::path& link);

// ---- The files the bridge's journal keeps in the contest folder ----
// Raw descriptors, -1 for none; a failure returns false or a negative number
// with errno set. None of these follows a symbolic link (on Windows, a
// reparse point) at the path. On POSIX others can delete, rename or replace
// a file while it is open: the caller sees it by IdentityOfFile against
// EntryAt. Windows refuses to delete or rename a file that these calls hold
// open (it would keep the name out of sight until closed, and be gone then).

// Makes a new file for reading and writing; fails (EEXIST) when anything is
// at the path, a link included.
int CreateNewFile(const std::filesystem::path& file);
// Opens a file that is there for reading and writing: ENOENT when nothing
// is there, ELOOP when the path is a link, EISDIR when it is a folder.
int OpenExistingFile(const std::filesystem::path& file);
// Exclusive and for as long as the descriptor is open; false when another
// holds it. The lock never keeps others from reading the file.
bool LockFileAlone(int fd);
long long FileSizeOf(int fd);
bool ResizeFile(int fd, long long size);
// Grows the file to size bytes of zeros with the disk space allocated, so
// that writing within them later needs no more room; never shrinks it.
bool ReserveFileSpace(int fd, long long size);
bool SyncFileData(int fd);
// Makes the folder's entries (a file made, renamed or deleted in it)
// survive the machine: fsync of the folder on POSIX, a flush of the folder's
// handle on Windows where the file system allows it. False when the folder
// is not there, is not a folder, or the sync fails.
bool SyncFolder(const std::filesystem::path& folder);
int WriteAt(int fd, const char* data, std::size_t size, long long offset);  // bytes written
long long ReadAt(int fd, char* data, std::size_t size, long long offset);   // bytes read
void CloseFileDescriptor(int fd);

// Which file an open descriptor or a path names: the device (volume) and the
// file's number on it.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of an open file and how many names it has (0 once deleted).
bool IdentityOfFile(int fd, FileIdentity& id, std::uint32_t& links);
// What stands at a path itself, a link not followed.
enum class EntryKind { Missing, File, Other, Unknown };  // Other: a link, a folder, a device
EntryKind EntryAt(const std::filesystem::path& path, FileIdentity& id);
// Renames a folder entry (a link is moved, never followed); without replace
// it fails (EEXIST) when the new name is taken.
bool RenameEntry(const std::filesystem::path& from, const std::filesystem::path& to, bool replace);
// Removes a file or a link (never what a link points to).
bool RemoveEntry(const std::filesystem::path& path);

}  // namespace contest
