#include "submission_archive.h"

#include <sqlite3.h>

#include <sstream>
#include <stdexcept>
#include <system_error>

#include "settings.h"
#include "sqlite_db.h"
#include "text.h"
#include "text_file.h"

namespace contest {

namespace {

bool DroppedFromName(char c) {
    static constexpr std::string_view kDropped = "\\:*?\"<>|%";
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f ||
           kDropped.find(c) != std::string_view::npos;
}

void CheckStream(const std::ostream& out, const char* what) {
    if (!out) throw std::runtime_error(std::string("I/O error writing ") + what);
}

}  // namespace

const ArchiveProfile& ArchiveProfileOf(ArchiveProgram program) {
    return program == ArchiveProgram::Bridge ? kBridgeArchive : kManagerArchive;
}

std::string CallPart(std::string_view callsignBox) {
    return std::string(callsignBox.substr(0, callsignBox.find('/')));
}

std::string ContestPart(std::string_view contestField) {
    std::string r;
    for (char c : contestField)
        if (c != ' ' && c != '/' && c != '-') r += c;
    return r;
}

std::string ArchiveNamePart(std::string_view part) {
    std::string r;
    for (char c : part)
        if (!DroppedFromName(c)) r += c;
    return r;
}

std::string ArchivePath(const ArchiveProfile& profile, std::string_view contestFolder,
                        std::string_view callsignBox, std::string_view contestField) {
    return std::string(contestFolder) + ArchiveNamePart(CallPart(callsignBox)) + "~" +
           ArchiveNamePart(ContestPart(contestField)) + std::string(profile.archiveSuffix);
}

std::string FindCabrilloFile(const ArchiveProfile& profile, std::string_view contestFolder,
                             std::string_view callPart) {
    return FindContestFile(contestFolder,
                           std::string(callPart) + std::string(profile.cabrilloSuffix));
}

std::string FindContestFile(std::string_view contestFolder, std::string_view fileName) {
    const std::string wanted(fileName);
    if (wanted.find_first_of("\r\n") != std::string::npos) return {};
    const std::string wantedLower = LowerCase(wanted);
    const std::filesystem::path folder =
        contestFolder.empty() ? std::filesystem::path(".") : PathFromText(contestFolder);
    std::string found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = TextOfPath(it->path().filename());
        if (name == wanted) return name;
        // Several spellings: the same one on every run.
        if (LowerCase(name) == wantedLower && (found.empty() || name < found)) found = name;
    }
    return found;
}

std::string ShellQuote(std::string_view text) {
    std::string r = "'";
    for (char c : text) {
        if (c == '\'')
            r += "'\\''";
        else
            r += c;
    }
    return r + "'";
}

void WriteArchiveList(std::ostream& out, const ArchiveProfile& profile, std::string_view folder,
                      std::string_view cabrilloFile, std::string_view pictureFile) {
    for (std::string_view pattern : profile.patterns) out << folder << pattern << "\r\n";
    if (!cabrilloFile.empty()) out << folder << cabrilloFile << "\r\n";
    if (!pictureFile.empty()) out << folder << pictureFile << "\r\n";
    CheckStream(out, kArchiveListName);
}

void WriteArchiveListFile(const std::filesystem::path& file, const ArchiveProfile& profile,
                          std::string_view folder, std::string_view cabrilloFile,
                          std::string_view pictureFile) {
    std::ostringstream text;
    WriteArchiveList(text, profile, folder, cabrilloFile, pictureFile);
    WriteTextFile(file, text.str());
}

void WriteArchiveScript(std::ostream& out, const ArchiveProfile& profile,
                        std::string_view contestFolder, std::string_view archivePath,
                        std::string_view listFile) {
    // A relative archive path that begins like a switch or a list file is
    // made to read as a path.
    std::string archive(archivePath);
    if (!archive.empty() && (archive[0] == '-' || archive[0] == '@')) archive = "./" + archive;
    out << "rm -f " << ShellQuote(profile.dataArchive) << "\n";
    // The archiver runs in the contest folder, so that its name never meets
    // the archiver's wildcard matching; when the folder is gone, nothing
    // else is archived in its place.
    if (!contestFolder.empty()) out << "cd -- " << ShellQuote(contestFolder) << " || exit 2\n";
    // -ssc- matches names without regard to case, as the patterns expect.
    out << ShellQuote(profile.archiver) << " a -ssc- " << ShellQuote(archive) << " "
        << ShellQuote("@" + std::string(listFile)) << "\n";
    out << "\n";
    CheckStream(out, kArchiveScriptName);
}

std::string BatchQuote(std::string_view text) {
    if (text.find_first_of("\"\r\n") != std::string_view::npos)
        throw std::runtime_error("\"" + std::string(text) +
                                 "\" cannot be written into the batch file");
    std::string r = "\"";
    for (char c : text) {
        if (c == '%') r += '%';
        r += c;
    }
    return r + "\"";
}

void WriteArchiveBatch(std::ostream& out, const ArchiveProfile& profile, std::string_view archiver,
                       std::string_view archivePath, std::string_view listFile) {
    std::string archive(archivePath);
    if (!archive.empty() && (archive[0] == '-' || archive[0] == '@')) archive = ".\\" + archive;
    out << "del " << profile.dataArchive << " \r\n";
    out << BatchQuote(archiver) << " a " << BatchQuote(archive) << " "
        << BatchQuote("@" + std::string(listFile)) << "\r\n";
    out << "\r\n";
    CheckStream(out, kArchiveBatchName);
}

const char* ArchiveScriptName() {
    return NativeScripts() == ScriptStyle::Batch ? kArchiveBatchName : kArchiveScriptName;
}

void WriteArchiveScriptFile(const std::filesystem::path& file, const ArchiveProfile& profile,
                            std::string_view contestFolder, std::string_view archivePath,
                            std::string_view listFile, std::string_view workDir) {
    std::ostringstream text;
    if (NativeScripts() == ScriptStyle::Batch) {
        const std::string archiver =
            (profile.batchArchiverInWorkDir ? std::string(workDir) : std::string()) + "7z.exe";
        WriteArchiveBatch(text, profile, LocateArchiver(archiver), archivePath, listFile);
    } else {
        WriteArchiveScript(text, profile, contestFolder, archivePath, listFile);
    }
    WriteTextFile(file, ScriptText(text.str()));
}

bool BackupDatabase(const std::filesystem::path& database, const std::filesystem::path& backup) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(database, ec)) return false;
    // The copy is built beside the backup and takes its name only when whole.
    std::filesystem::path partial = backup;
    partial += ".part";
    std::filesystem::remove(partial, ec);
    bool done = false;
    try {
        SqliteDb source(database, OpenMode::Existing);
        SqliteDb target(partial, OpenMode::CreateIfMissing);
        sqlite3_backup* copy =
            sqlite3_backup_init(target.Handle(), "main", source.Handle(), "main");
        if (copy) {
            // One step copies every page under one read lock; a lock held by
            // a writer is waited for through the source's busy timeout.
            const int rc = sqlite3_backup_step(copy, -1);
            done = sqlite3_backup_finish(copy) == SQLITE_OK && rc == SQLITE_DONE;
        }
    } catch (const std::exception&) {
        done = false;
    }
    if (done) {
        std::filesystem::rename(partial, backup, ec);
        done = !ec;
    }
    if (!done) std::filesystem::remove(partial, ec);
    return done;
}

SubmissionArchive MakeSubmissionArchive(ArchiveProgram program, std::string_view dbPath,
                                        std::string_view workDir, std::string_view callsignBox,
                                        std::string_view contestField, Platform& platform) {
    const ArchiveProfile& profile = ArchiveProfileOf(program);
    const std::string contestFolder = PathPart(dbPath);
    const std::string work = workDir.empty() ? std::string() : WithTrailingSeparator(workDir);

    SubmissionArchive run;
    run.backupMade = BackupDatabase(PathFromText(contestFolder + kDatabaseName),
                                    PathFromText(contestFolder + kDatabaseBackupName));

    // The shell script runs the archiver in the contest folder, and the list
    // names its files from there; a batch file runs it where it starts, and
    // the list names the folder (a Windows name holds no wildcard or line
    // break).
    const std::string listFile = work + kArchiveListName;
    WriteArchiveListFile(PathFromText(listFile), profile,
                         NativeScripts() == ScriptStyle::Batch ? contestFolder : std::string(),
                         FindCabrilloFile(profile, contestFolder, CallPart(callsignBox)),
                         FindContestFile(contestFolder, kStatisticsPictureName));

    // Every path the script names is absolute: the shell script changes
    // folder before it names them.
    const auto absolute = [](const std::string& path) {
        return path.empty()
                   ? path
                   : TextOfPath(std::filesystem::absolute(PathFromText(path)).lexically_normal());
    };
    run.archivePath = ArchivePath(profile, contestFolder, callsignBox, contestField);
    const std::filesystem::path script = PathFromText(work + ArchiveScriptName());
    WriteArchiveScriptFile(script, profile, absolute(contestFolder.empty() ? "." : contestFolder),
                           absolute(run.archivePath), absolute(listFile), absolute(work));

    run.job = platform.StartScript(script);
    return run;
}

ArchiverOutcome DescribeArchiverExit(int exitStatus, std::string_view archivePath) {
    ArchiverOutcome r;
    r.exitStatus = exitStatus;
    r.failed = exitStatus != 0;
    const std::string status = " (exit status " + std::to_string(exitStatus) + ").";
    const std::string archive(archivePath);
    if (exitStatus == 0)
        r.message = "The archiver finished: " + archive;
    else if (exitStatus == 1)
        r.message = "The archiver finished with warnings; some files may be missing from " +
                    archive + status;
    else if (exitStatus == 127)
        r.message = "The archiver failed: 7z was not found" + status;
    else if (exitStatus < 0)
        r.message = "The archiver ended; whether it built " + archive + " is not known.";
    else
        r.message = "The archiver failed to build " + archive + status;
    return r;
}

std::optional<ArchiverOutcome> PollSubmissionArchive(Platform& platform,
                                                     const SubmissionArchive& run) {
    int exitStatus = 0;
    if (!platform.PollScript(run.job, exitStatus)) return std::nullopt;
    return DescribeArchiverExit(exitStatus, run.archivePath);
}

const SubmissionArchive& ArchiveRunner::Start(ArchiveProgram program, std::string_view dbPath,
                                              std::string_view workDir,
                                              std::string_view callsignBox,
                                              std::string_view contestField, Platform& platform) {
    if (run_)
        throw std::runtime_error("The archiver is still building " + run_->archivePath +
                                 "; press again when it has finished.");
    run_ = MakeSubmissionArchive(program, dbPath, workDir, callsignBox, contestField, platform);
    return *run_;
}

std::optional<ArchiverOutcome> ArchiveRunner::Poll(Platform& platform) {
    if (!run_) return std::nullopt;
    std::optional<ArchiverOutcome> outcome = PollSubmissionArchive(platform, *run_);
    if (outcome) run_.reset();
    return outcome;
}

}  // namespace contest
