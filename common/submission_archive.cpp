#include "submission_archive.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "settings.h"
#include "sqlite_db.h"
#include "text.h"
#include "text_file.h"
#include "zip_writer.h"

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

std::string FindArchiverFor(const ArchiveProfile& profile, std::string_view workDir,
                            Platform& platform) {
    if (NativeScripts() != ScriptStyle::Batch) return platform.FindArchiver(profile.archiver);
    return platform.FindArchiver(
        (profile.batchArchiverInWorkDir ? std::string(workDir) : std::string()) + "7z.exe");
}

void WriteArchiveScriptFile(const std::filesystem::path& file, const ArchiveProfile& profile,
                            std::string_view contestFolder, std::string_view archivePath,
                            std::string_view listFile, std::string_view archiver) {
    std::ostringstream text;
    if (NativeScripts() == ScriptStyle::Batch)
        WriteArchiveBatch(text, profile, archiver, archivePath, listFile);
    else
        WriteArchiveScript(text, profile, contestFolder, archivePath, listFile);
    WriteTextFile(file, ScriptText(text.str()));
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    // Iterative "*" matching: back to the last star on a mismatch.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    const auto same = [](char a, char b) {
        return LowerCase(std::string(1, a)) == LowerCase(std::string(1, b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> ArchiveFileNames(const ArchiveProfile& profile,
                                          std::string_view contestFolder,
                                          std::string_view cabrilloFile,
                                          std::string_view pictureFile,
                                          std::string_view archiveName) {
    std::vector<std::string> inFolder;
    const std::filesystem::path folder =
        contestFolder.empty() ? std::filesystem::path(".") : PathFromText(contestFolder);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file(ec)) inFolder.push_back(TextOfPath(it->path().filename()));
    std::sort(inFolder.begin(), inFolder.end());
    std::vector<std::string> names;
    const auto take = [&](const std::string& name) {
        if (LowerCase(name) == LowerCase(archiveName)) return;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (const std::string_view pattern : profile.patterns)
        for (const std::string& name : inFolder)
            if (MatchesPattern(pattern, name)) take(name);
    for (const std::string_view extra : {cabrilloFile, pictureFile})
        if (!extra.empty() && std::find(inFolder.begin(), inFolder.end(), extra) != inFolder.end())
            take(std::string(extra));
    return names;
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

    run.archivePath = ArchivePath(profile, contestFolder, callsignBox, contestField);
    run.program = program == ArchiveProgram::Bridge ? "Tarvex" : "Morvel";
    const std::string archiver = FindArchiverFor(profile, work, platform);
    if (archiver.empty()) {
        // No archiver: the same files go into a ZIP the program writes itself,
        // off the window's thread.
        std::error_code ignored;
        std::filesystem::remove(PathFromText(work + std::string(profile.dataArchive)), ignored);
        const std::string archive = run.archivePath;
        std::vector<ZipEntry> entries;
        for (const std::string& name :
             ArchiveFileNames(profile, contestFolder,
                              FindCabrilloFile(profile, contestFolder, CallPart(callsignBox)),
                              FindContestFile(contestFolder, kStatisticsPictureName),
                              TextOfPath(PathFromText(archive).filename())))
            entries.push_back({name, PathFromText(contestFolder + name)});
        run.ownZip = std::async(std::launch::async, [archive, entries] {
                         try {
                             WriteZipArchive(PathFromText(archive), entries);
                             return std::string();
                         } catch (const std::exception& e) {
                             return std::string(e.what());
                         }
                     }).share();
        return run;
    }

    // Every path the script names is absolute: the shell script changes
    // folder before it names them.
    const auto absolute = [](const std::string& path) {
        return path.empty()
                   ? path
                   : TextOfPath(std::filesystem::absolute(PathFromText(path)).lexically_normal());
    };
    const std::filesystem::path script = PathFromText(work + ArchiveScriptName());
    WriteArchiveScriptFile(script, profile, absolute(contestFolder.empty() ? "." : contestFolder),
                           absolute(run.archivePath), absolute(listFile), archiver);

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
        r.message = "The archiver failed: 7z was not found (Debian's package p7zip-full)" + status;
    else if (exitStatus < 0)
        r.message = "The archiver ended; whether it built " + archive + " is not known.";
    else
        r.message = "The archiver failed to build " + archive + status;
    return r;
}

ArchiverOutcome DescribeOwnZip(std::string_view error, std::string_view archivePath,
                               std::string_view program) {
    ArchiverOutcome r;
    r.failed = !error.empty();
    r.exitStatus = r.failed ? 2 : 0;
    const std::string noArchiver =
        NativeScripts() == ScriptStyle::Batch
            ? "7-Zip (7z.exe) was not found"
            : "7z was not found (install Debian's package p7zip-full for compressed archives)";
    r.message =
        r.failed
            ? noArchiver + ", and " + std::string(program) +
                  " could not write the ZIP archive itself: " + std::string(error)
            : noArchiver + ": " + std::string(program) +
                  " wrote the ZIP archive itself, without compression: " + std::string(archivePath);
    return r;
}

std::optional<ArchiverOutcome> PollSubmissionArchive(Platform& platform,
                                                     const SubmissionArchive& run) {
    if (run.ownZip.valid()) {
        if (run.ownZip.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return std::nullopt;
        return DescribeOwnZip(run.ownZip.get(), run.archivePath, run.program);
    }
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
