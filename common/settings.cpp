#include "settings.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "ini_file.h"
#include "shortcuts.h"
#include "text.h"
#include "text_file.h"

namespace contest {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGeneral = "General";

fs::path FileIn(const std::string& folder, const char* name) {
    return PathFromText(folder + name);
}

bool FileExists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

// Copies a file over another; a failure (missing, locked or unreadable
// source, unwritable target) is only reported by the result.
bool CopyQuietly(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return false;
    try {
        WriteFileAtomically(to, bytes.str());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void FillWhenEmpty(std::string& value, const IniFile& ini, const char* key) {
    if (value.empty()) value = ini.ReadString(kGeneral, key, "");
}

// The contest's keys as the manager writes them into another program's file.
void AddContestPaths(std::vector<IniEntry>& entries, const std::string& dbPath, bool doubled) {
    if (dbPath.empty()) return;
    const std::string folder = PathPart(dbPath);
    const std::string db = doubled ? DoubleBackslashes(dbPath) : dbPath;
    const std::string cf = doubled ? DoubleBackslashes(folder) : folder;
    entries.push_back({"Config", "dbPath", db});
    entries.push_back({"Config", "cfPath", cf});
    entries.push_back({"Select", "cfPath", cf});
}

}  // namespace

std::string DoubleBackslashes(std::string_view s) {
    std::string out;
    for (const char c : s) {
        out += c;
        if (c == '\\') out += '\\';
    }
    return out;
}

std::string UndoubleBackslashes(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') ++i;
    }
    return out;
}

std::string WithoutTrailingSeparator(std::string_view path) {
    if (!path.empty() && IsPathSeparator(path.back())) path.remove_suffix(1);
    return std::string(path);
}

bool ImportCompanionSettings(Settings& s) {
    const fs::path source = FileIn(s.CompanionFolder, kCompanionIni);
    if (!FileExists(source)) return false;
    const fs::path copy = FileIn(s.WorkDir, kCompanionIni);
    CopyQuietly(source, copy);
    const IniFile ini(copy);
    s.MyCall = ini.ReadString("Global", "CallSign", "");
    s.MyGrid = ini.ReadString("Global", "My_Grid", "");
    s.DbPath = ini.ReadString("Config", "dbPath", "");
    if (!s.DbPath.empty()) {
        s.DbPath = UndoubleBackslashes(s.DbPath);
        if (!Contains(s.DbPath, ".db3")) s.DbPath = WithoutTrailingSeparator(s.DbPath);
    }
    s.ContestName = ini.ReadString(kGeneral, "Pellix_Contest", "");
    const std::string folder = ini.ReadString(kGeneral, "Pellix_Folder", "");
    if (!folder.empty()) s.CompanionFolder = folder;
    return true;
}

namespace {

// The keys both programs' own files begin with, in their order.
std::vector<IniEntry> WindowAndContestEntries(const Settings& s) {
    return {
        {kGeneral, "Left", std::to_string(s.Left)},
        {kGeneral, "Top", std::to_string(s.Top)},
        {kGeneral, "Width", std::to_string(s.Width)},
        {kGeneral, "Height", std::to_string(s.Height)},
        {kGeneral, "My_Call", s.MyCall},
        {kGeneral, "My_Grid", s.MyGrid},
        {kGeneral, "Pellix_DB", s.DbPath},
        {kGeneral, "Pellix_Contest", s.ContestName},
        {kGeneral, "Pellix_Folder", s.CompanionFolder},
    };
}

// The bridge's keys of "Tarvex.ini", in the order it writes them.
std::vector<IniEntry> BridgeEntries(const Settings& s) {
    std::vector<IniEntry> entries = WindowAndContestEntries(s);
    entries.push_back({kGeneral, "UDP_In", s.UdpIn});
    entries.push_back({kGeneral, "Highlight_WSJTX", s.HighlightWsjtx ? "1" : "0"});
    // Only once a log was chosen: a file without the key reads as none.
    if (!s.WsjtxLog.empty()) entries.push_back({kGeneral, "WSJTX_Log", s.WsjtxLog});
    return entries;
}

// A key's value in the file as a read gives it, or none without the key.
std::optional<std::string> ValueInFile(const IniFile& ini, const std::string& key) {
    constexpr std::string_view kAbsent = "\x1f";  // no trimmed value is this
    std::string value = ini.ReadString(kGeneral, key, kAbsent);
    if (value == kAbsent) return std::nullopt;
    return value;
}

void SeeBridgeKeys(Settings& s, const IniFile& ini) {
    s.BridgeKeysSeen.clear();
    for (const IniEntry& e : BridgeEntries(s))
        s.BridgeKeysSeen[e.key] = {ValueInFile(ini, e.key), e.value};
}

}  // namespace

void LoadBridgeSettings(Settings& s) {
    const IniFile ini(FileIn(s.WorkDir, kBridgeIni));
    s.Left = ini.ReadInteger(kGeneral, "Left", -1);
    s.Top = ini.ReadInteger(kGeneral, "Top", -1);
    s.Width = ini.ReadInteger(kGeneral, "Width", -1);
    s.Height = ini.ReadInteger(kGeneral, "Height", -1);
    FillWhenEmpty(s.MyCall, ini, "My_Call");
    FillWhenEmpty(s.MyGrid, ini, "My_Grid");
    if (s.DbPath.empty())
        s.DbPath = WithoutTrailingSeparator(ini.ReadString(kGeneral, "Pellix_DB", ""));
    FillWhenEmpty(s.ContestName, ini, "Pellix_Contest");
    FillWhenEmpty(s.CompanionFolder, ini, "Pellix_Folder");
    s.UdpIn = ini.ReadString(kGeneral, "UDP_In", "2333");
    s.HighlightWsjtx = ini.ReadInteger(kGeneral, "Highlight_WSJTX", 1) != 0;
    s.WsjtxLog = ini.ReadString(kGeneral, "WSJTX_Log", "");
    SeeBridgeKeys(s, ini);
}

std::vector<IniEntry> SaveBridgeSettings(Settings& s) {
    s.DbPath = WithoutTrailingSeparator(s.DbPath);
    IniFile ini(FileIn(s.WorkDir, kBridgeIni));
    std::vector<IniEntry> changed, theirs;
    for (IniEntry& e : BridgeEntries(s)) {
        const std::optional<std::string> inFile = ValueInFile(ini, e.key);
        const auto seen = s.BridgeKeysSeen.find(e.key);
        if (seen == s.BridgeKeysSeen.end()) {
            // Never read: the file is brought to what this bridge holds.
            if (inFile != Trim(e.value)) changed.push_back(std::move(e));
        } else if (seen->second.inFile != inFile) {
            // Written by another program since we looked: the newer value
            // stands, and ours counts as unchanged from now on.
            seen->second = {inFile, e.value};
            theirs.push_back({e.section, e.key, inFile.value_or("")});
        } else if ((seen->second.ours != e.value || !inFile) && inFile != Trim(e.value)) {
            changed.push_back(std::move(e));  // changed here since, or not in the file yet
        }
    }
    if (changed.empty()) return theirs;
    ini.WriteStrings(changed);
    for (const IniEntry& e : changed) s.BridgeKeysSeen[e.key] = {ValueInFile(ini, e.key), e.value};
    return theirs;
}

std::optional<std::string> HandedOverContest(const Settings& s) {
    const IniFile ini(FileIn(s.WorkDir, kBridgeIni));
    const std::optional<std::string> db = ValueInFile(ini, "Pellix_DB");
    const auto seen = s.BridgeKeysSeen.find("Pellix_DB");
    if (!db || db->empty() || (seen != s.BridgeKeysSeen.end() && seen->second.inFile == db))
        return std::nullopt;
    Settings handed;
    handed.WorkDir = s.WorkDir;
    handed.DbPath = WithoutTrailingSeparator(*db);
    ResolveDbFile(handed);
    if (PathFromText(handed.DbFile).lexically_normal() == PathFromText(s.DbFile).lexically_normal())
        return std::nullopt;
    const std::string name = ini.ReadString(kGeneral, "Pellix_Contest", "");
    return name.empty() ? handed.DbFile : name;
}

std::size_t SwitchLength(std::string_view parameter, std::string_view name) {
    const std::string u = UpperCase(parameter), n = UpperCase(name);
    for (const std::string& form : {"/" + n, "--" + n})
        if (StartsWith(u, form) && (u.size() == form.size() || u[form.size()] == '='))
            return form.size();
    return 0;
}

void ApplyDbFolderSwitch(Settings& s, const std::vector<std::string>& parameters) {
    for (const std::string& p : parameters) {
        const std::size_t nameEnd = SwitchLength(p, "DBFOLDER");
        if (nameEnd == 0) continue;  // a path that merely holds the text is no switch
        // Without "=" the switch names no path; its own text would name the
        // root folder.
        const std::string_view value =
            nameEnd < p.size() ? std::string_view(p).substr(nameEnd + 1) : std::string_view();
        s.DbPath = Trim(value.substr(0, 255));
        // A folder that exists is that folder, with or without its final
        // separator: the operator means the contest folder they name.
        if (!s.DbPath.empty() && IsFolder(s.DbPath)) s.DbPath = WithTrailingSeparator(s.DbPath);
        return;
    }
}

void ResolveDbFile(Settings& s) {
    for (std::size_t at = s.DbPath.find(".db3"); at != std::string::npos;
         at = s.DbPath.find(".db3", at + 1))
        if (at + 4 < s.DbPath.size() && IsPathSeparator(s.DbPath[at + 4])) {
            s.DbPath = WithoutTrailingSeparator(s.DbPath);
            break;
        }
    s.DbFile = (s.DbPath.empty() ? s.WorkDir : PathPart(s.DbPath)) + kDatabaseName;
}

void LoadManagerSettings(Settings& s) {
    const IniFile ini(FileIn(s.WorkDir, kManagerIni));
    s.Left = ini.ReadInteger(kGeneral, "Left", -1);
    s.Top = ini.ReadInteger(kGeneral, "Top", -1);
    s.Height = ini.ReadInteger(kGeneral, "Height", -1);
    s.Width = ini.ReadInteger(kGeneral, "Width", -1);
    FillWhenEmpty(s.MyCall, ini, "My_Call");
    FillWhenEmpty(s.MyGrid, ini, "My_Grid");
    FillWhenEmpty(s.DbPath, ini, "Pellix_DB");
    FillWhenEmpty(s.ContestName, ini, "Pellix_Contest");
    FillWhenEmpty(s.CompanionFolder, ini, "Pellix_Folder");
    s.Name = ini.ReadString(kGeneral, "Name", "");
    s.Add1 = ini.ReadString(kGeneral, "Add1", "");
    s.Add2 = ini.ReadString(kGeneral, "Add2", "");
    s.Add3 = ini.ReadString(kGeneral, "Add3", "");
    s.Add4 = ini.ReadString(kGeneral, "Add4", "");
    s.Email = ini.ReadString(kGeneral, "Email", "");
    s.ContDate = ini.ReadString(kGeneral, "ContDate", "");
}

void SaveManagerSettings(Settings& s, std::string_view callsignField,
                         std::string_view locatorField) {
    if (s.MyCall.empty()) s.MyCall = callsignField;
    if (s.MyGrid.empty()) s.MyGrid = locatorField;
    std::vector<IniEntry> entries = WindowAndContestEntries(s);
    entries.insert(entries.end(), {
                                      {kGeneral, "Name", s.Name},
                                      {kGeneral, "Add1", s.Add1},
                                      {kGeneral, "Add2", s.Add2},
                                      {kGeneral, "Add3", s.Add3},
                                      {kGeneral, "Add4", s.Add4},
                                      {kGeneral, "Email", s.Email},
                                      {kGeneral, "ContDate", s.ContDate},
                                  });
    IniFile(FileIn(s.WorkDir, kManagerIni)).WriteStrings(entries);
}

bool ExportCompanionSettings(const Settings& s, std::string_view contestField) {
    const fs::path original = FileIn(s.CompanionFolder, kCompanionIni);
    if (!FileExists(original)) return false;
    const fs::path copy = FileIn(s.WorkDir, kCompanionIni);
    std::vector<IniEntry> entries{{"Global", "CallSign", s.MyCall},
                                  {"Global", "My_Grid", s.MyGrid}};
    AddContestPaths(entries, s.DbPath, true);
    entries.push_back({kGeneral, "Pellix_Contest", std::string(contestField)});
    entries.push_back({kGeneral, "Pellix_Folder", s.CompanionFolder});
    // Only these keys go into the companion's file as it stands now: a copy
    // carried back over it would undo whatever the companion wrote since.
    try {
        IniFile(original).WriteStrings(entries);
    } catch (const std::exception&) {
        // Locked: the working copy holds the contest all the same.
        CopyQuietly(original, copy);
        IniFile(copy).WriteStrings(entries);
        return true;
    }
    if (!CopyQuietly(original, copy)) IniFile(copy).WriteStrings(entries);
    return true;
}

std::string BridgeSettingsFile(const Settings& s, Platform& platform) {
    const std::string folder = FindBridgeFolder(platform);
    return (folder.empty() ? s.WorkDir : folder) + kBridgeIni;
}

std::string UpdateBridgeSettings(const Settings& s, Platform& platform,
                                 std::string_view contestField) {
    const std::string file = BridgeSettingsFile(s, platform);
    std::vector<IniEntry> entries{{kGeneral, "My_Call", s.MyCall}, {kGeneral, "My_Grid", s.MyGrid}};
    if (!s.DbPath.empty()) entries.push_back({kGeneral, "Pellix_DB", s.DbPath});
    AddContestPaths(entries, s.DbPath, false);
    entries.push_back({kGeneral, "Pellix_Contest", std::string(contestField)});
    entries.push_back({kGeneral, "Pellix_Folder", s.CompanionFolder});
    IniFile(fs::path(file)).WriteStrings(entries);
    return file;
}

std::string BridgeDatabaseFile(const std::string& bridgeSettingsFile) {
    Settings s;
    s.DbPath = WithoutTrailingSeparator(
        IniFile(fs::path(bridgeSettingsFile)).ReadString(kGeneral, "Pellix_DB", ""));
    if (s.DbPath.empty()) return {};
    ResolveDbFile(s);
    return s.DbFile;
}

}  // namespace contest
