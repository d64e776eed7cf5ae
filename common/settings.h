// The settings of the bridge and the manager, kept in their own files
// "Tarvex.ini" and "Morvel.ini", and shared with the companion application
// through its "Pellix4.ini"; and how the bridge arrives at its database file.
// Works with: IniFile (ini_file.h) and the shortcut lookup (shortcuts.h).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ini_file.h"
#include "platform.h"

namespace contest {

// One program's settings in memory. Paths are texts; folders end in the
// platform's separator.
struct Settings {
    std::string WorkDir;          // the current folder at start-up; own files lie here
    std::string MyCall, MyGrid;   // station callsign and locator
    std::string DbPath;           // the contest database file, or a folder
    std::string ContestName;      // bridge: the contest; manager: carried through its file
    std::string CompanionFolder;  // the companion application's folder
    std::string DbFile;           // the database file in use
    int Left = -1, Top = -1, Width = -1, Height = -1;  // window; applied when >= 0
    std::string UdpIn = "2333";                        // bridge: the listening port's text
    bool HighlightWsjtx = true;  // bridge: colours the stations heard in WSJT-X
    std::string WsjtxLog;        // bridge: WSJT-X's log last chosen for recovery; empty: none
    // Manager: the operator's details and the contest's start date.
    std::string Name, Add1, Add2, Add3, Add4, Email, ContDate;
    // Bridge: each of its keys in "Tarvex.ini" as this bridge last read or
    // wrote it (inFile: none when the file had no such key) and its own
    // value then. A save writes only what changed here since, so that a
    // newer hand-off from the manager stands.
    struct SeenKey {
        std::optional<std::string> inFile;
        std::string ours;
    };
    std::map<std::string, SeenKey> BridgeKeysSeen;
};

inline constexpr const char* kBridgeIni = "Tarvex.ini";
inline constexpr const char* kManagerIni = "Morvel.ini";
inline constexpr const char* kCompanionIni = "Pellix4.ini";
inline constexpr const char* kDatabaseName = "Pellix.db3";

// Where the windows open when their settings hold no place: the bridge's
// at the top left of the screen, the manager's beside the bridge's.
inline constexpr int kBridgeDefaultLeft = 0, kBridgeDefaultTop = 0, kBridgeWindowWidth = 625;

// Every backslash doubled, and every pair of backslashes made one, as the
// companion keeps its paths.
std::string DoubleBackslashes(std::string_view s);
std::string UndoubleBackslashes(std::string_view s);

// The text without one trailing separator.
std::string WithoutTrailingSeparator(std::string_view path);

// Bridge: copies the companion's file from CompanionFolder into WorkDir and
// reads the copy into MyCall, MyGrid, DbPath, ContestName and (when given)
// CompanionFolder. False, and nothing changed, when the companion's file
// does not exist. A failed copy is ignored: the older copy is read.
bool ImportCompanionSettings(Settings& s);

// Bridge: reads "Tarvex.ini" in WorkDir. The contest keys fill only values
// still empty; the window and the port are always read. Every key's value
// in the file is kept in BridgeKeysSeen.
void LoadBridgeSettings(Settings& s);

// Bridge: removes a trailing separator from DbPath, reads "Tarvex.ini"
// again and writes each key whose value here differs from the file's,
// unless another program changed that key in the file since this bridge
// last read or wrote it: that newer value stands. Returns those keys with
// the values that stand (now seen).
std::vector<IniEntry> SaveBridgeSettings(Settings& s);

// Bridge: the contest the manager handed over in "Tarvex.ini" since this
// bridge last read or wrote the file, when it leads to a database other
// than DbFile: the contest's name as the manager wrote it, or that
// database's path when it wrote none. None otherwise.
std::optional<std::string> HandedOverContest(const Settings& s);

// A command-line switch: "/NAME" or "--name" at the start of the parameter,
// without regard to case, followed by "=" or nothing. Returns the length of
// that switch text (where a "=" would stand), or 0 when the parameter is not
// the switch. A path such as /home/op/debug/ is therefore no "/DEBUG".
std::size_t SwitchLength(std::string_view parameter, std::string_view name);

// Bridge start-up: the first parameter "/DBFOLDER=<path>" or
// "--dbfolder=<path>" (the switch found without regard to case, only at the
// start of a parameter) replaces DbPath with the path, blanks and control
// characters removed at both ends, at most 255 characters; a path naming an
// existing folder without its final separator gets one, so that it means
// that folder. A switch without "=" gives an empty DbPath, that is the
// database in the working folder.
void ApplyDbFolderSwitch(Settings& s, const std::vector<std::string>& parameters);

// Bridge start-up: a DbPath naming the database with a trailing separator
// loses it; DbFile := the folder of DbPath + "Pellix.db3", or WorkDir +
// "Pellix.db3" when DbPath is empty.
void ResolveDbFile(Settings& s);

// Manager: reads "Morvel.ini" in WorkDir. MyCall, MyGrid, DbPath,
// ContestName and CompanionFolder are filled only when still empty.
void LoadManagerSettings(Settings& s);

// Manager: writes "Morvel.ini". An empty MyCall (MyGrid) first takes the
// callsign (locator) field's text.
void SaveManagerSettings(Settings& s, std::string_view callsignField,
                         std::string_view locatorField);

// Manager: writes the contest into the companion's file through the working
// copy in WorkDir, which is then copied back. False, and nothing written,
// when the companion's file does not exist. contestField is written as it
// stands.
bool ExportCompanionSettings(const Settings& s, std::string_view contestField);

// Manager: the bridge's "Tarvex.ini": in the folder of the bridge's
// shortcut, or in the manager's own WorkDir when there is no shortcut (the
// two programs then share one working folder).
std::string BridgeSettingsFile(const Settings& s, Platform& platform);

// Manager: writes the contest into the bridge's "Tarvex.ini"
// (BridgeSettingsFile), making the file when it is not there yet, so that
// the bridge started next logs into this contest: "Pellix_DB" names the
// database, besides the keys the companion keeps. Returns the file written.
std::string UpdateBridgeSettings(const Settings& s, Platform& platform,
                                 std::string_view contestField);

// The database file that a bridge settings file leads to ("Pellix_DB", as
// the bridge resolves it at start-up), or empty when it names none.
std::string BridgeDatabaseFile(const std::string& bridgeSettingsFile);

}  // namespace contest
