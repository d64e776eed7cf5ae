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

// The archive script: a /bin/sh script on POSIX, a batch file for cmd on
// Windows, written in the character set its interpreter reads (the console's
// code page on Windows; throws when a character cannot be written in it).
enum class ScriptStyle { Shell, Batch };
ScriptStyle NativeScripts();
std::string ScriptText(std::string_view utf8);

// The archiver to write into the script: the given program when it is there
// (a path, or a name found on the system's search path), otherwise, on
// Windows, the 7z.exe of an installed 7-Zip; else the given text as it is.
std::string LocateArchiver(std::string_view program);

// The target of a Windows shell link (.lnk), through the shell's own
// interfaces, without any window or search: empty when it cannot be read or
// the system has no shell links.
std::string ResolveShellLink(const std::filesystem::path& link);

// ---- A locked file written by appending (the bridge's journal) ----
// Raw descriptors, -1 for none; a failure returns false or a negative
// number with errno set.
int OpenAppendFile(const std::filesystem::path& file);  // read and append, made when missing
bool LockFileAlone(int fd);                             // exclusive; false when another holds it
long long FileSizeOf(int fd);
bool ResizeFile(int fd, long long size);
bool SyncFileData(int fd);
// Makes a new or renamed entry of the folder survive the machine (POSIX;
// Windows keeps folder entries itself).
void SyncFolder(const std::filesystem::path& folder);
int WriteSome(int fd, const char* data, std::size_t size);  // at the end; bytes written
long long ReadAt(int fd, char* data, std::size_t size, long long offset);
void CloseFileDescriptor(int fd);

}  // namespace contest
