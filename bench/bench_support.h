// What the database benchmarks share: a count of every disk sync this
// process makes, told apart by who asked for it (SQLite or the bridge's own
// code) and by what was synced (the contest file, its rollback journal, the
// folder, the pending journal), and contest files of a given size.
// Include it in one source file of a benchmark program only: it defines the
// process's fsync and fdatasync, which pass every call on to the C library.
#pragma once

#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "contest_fixture.h"

namespace bench_support {

// Who synced what; each counter is a number of fsync or fdatasync calls.
struct SyncCounts {
    long sqliteFile = 0;     // SQLite: the contest database
    long sqliteJournal = 0;  // SQLite: its rollback journal ("-journal")
    long sqliteFolder = 0;   // SQLite: the folder, after making the rollback journal
    long sqliteOther = 0;
    long bridgeJournal = 0;  // the bridge: the pending journal and its owner file
    long bridgeFolder = 0;   // the bridge: the folder (commits, journal files)
    long bridgeOther = 0;    // the bridge: any other file

    long Total() const {
        return sqliteFile + sqliteJournal + sqliteFolder + sqliteOther + bridgeJournal +
               bridgeFolder + bridgeOther;
    }
    SyncCounts operator-(const SyncCounts& o) const {
        return {sqliteFile - o.sqliteFile,       sqliteJournal - o.sqliteJournal,
                sqliteFolder - o.sqliteFolder,   sqliteOther - o.sqliteOther,
                bridgeJournal - o.bridgeJournal, bridgeFolder - o.bridgeFolder,
                bridgeOther - o.bridgeOther};
    }
};

namespace detail {

struct AtomicCounts {
    std::atomic<long> sqliteFile{0}, sqliteJournal{0}, sqliteFolder{0}, sqliteOther{0},
        bridgeJournal{0}, bridgeFolder{0}, bridgeOther{0};
};
inline AtomicCounts g_counts;

inline bool CalledFromSqlite(void* caller) {
    Dl_info info{};
    if (dladdr(caller, &info) == 0 || info.dli_fname == nullptr) return false;
    return std::string(info.dli_fname).find("libsqlite3") != std::string::npos;
}

inline void Count(int fd, void* caller) {
    struct stat st {};
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    char link[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(self.c_str(), link, sizeof link - 1);
    const std::string target = n > 0 ? std::string(link, static_cast<std::size_t>(n)) : "";
    const auto endsWith = [&](const std::string& tail) {
        return target.size() >= tail.size() &&
               target.compare(target.size() - tail.size(), tail.size(), tail) == 0;
    };
    AtomicCounts& c = g_counts;
    if (CalledFromSqlite(caller)) {
        if (folder)
            ++c.sqliteFolder;
        else if (endsWith("-journal"))
            ++c.sqliteJournal;
        else if (endsWith(".db3"))
            ++c.sqliteFile;
        else
            ++c.sqliteOther;
    } else if (folder) {
        ++c.bridgeFolder;
    } else if (target.find("Tarvex.pending") != std::string::npos) {
        ++c.bridgeJournal;
    } else {
        ++c.bridgeOther;
    }
}

template <class F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace detail

inline SyncCounts Syncs() {
    const detail::AtomicCounts& c = detail::g_counts;
    return {c.sqliteFile,    c.sqliteJournal, c.sqliteFolder, c.sqliteOther,
            c.bridgeJournal, c.bridgeFolder,  c.bridgeOther};
}

// A contest file with n contacts spread over `calls` callsigns "VK3A<k>",
// a few minutes apart in time order.
inline void MakeLog(const std::filesystem::path& file, int n, int calls) {
    testing_support::MakeContest(file, "Winter Sprint");
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into contLog (sql_zDTime, sql_callSign, sql_Freq, sql_iBand, "
                       "sql_WLctr, sql_Points) "
                       "values (?, ?, '14074', '    14', 'QF22LC', '1')",
                       -1, &st, nullptr);
    for (int i = 0; i < n; ++i) {
        char time[32];
        const int s = i * 7;  // some 4 days of contacts
        std::snprintf(time, sizeof time, "2024-04-%02d %02d:%02d:%02d", 20 + s / 86400,
                      s / 3600 % 24, s / 60 % 60, s % 60);
        const std::string call = "VK3A" + std::to_string(i % calls);
        sqlite3_bind_text(st, 1, time, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, call.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace bench_support

// Every sync goes through here on its way to the C library.
extern "C" int fsync(int fd) {
    static const auto real = bench_support::detail::Real<int (*)(int)>("fsync");
    bench_support::detail::Count(fd, __builtin_return_address(0));
    return real(fd);
}
extern "C" int fdatasync(int fd) {
    static const auto real = bench_support::detail::Real<int (*)(int)>("fdatasync");
    bench_support::detail::Count(fd, __builtin_return_address(0));
    return real(fd);
}
