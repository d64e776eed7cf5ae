// A small owning wrapper over SQLite's C interface: one connection, the
// statements prepared on it, and one error check that throws with SQLite's
// own message. Works with: contest_db.h, which runs the contest statements.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace contest {

// How long a statement waits for a lock that another program holds before
// it fails with "database is locked".
inline constexpr int kBusyTimeoutMs = 5000;

// A failure of the database engine or of the file under it (locked, read
// only, full, missing, not a database). Its text is SQLite's message; a
// failure to open also names the file.
class DatabaseError : public std::runtime_error {
public:
    // code: SQLite's extended result code; SQLITE_ERROR (1) when none applies.
    explicit DatabaseError(const std::string& text, int code = 1)
        : std::runtime_error(text), code_(code) {}
    int code() const { return code_; }
    // A refusal of one row by the database's own rules (a constraint, a
    // trigger, a value it cannot take): another row may pass. Every other
    // fault (busy, locked, read only, full, missing, not a database, a table
    // or column missing) is the file's, and passes once the file is right.
    bool refusesTheRow() const;

private:
    int code_;
};

// Throws DatabaseError with SQLite's message for the connection when rc is
// neither SQLITE_OK, SQLITE_ROW nor SQLITE_DONE.
void CheckSqlite(sqlite3* db, int rc);

enum class OpenMode {
    Existing,         // read and write; a missing file is an error
    CreateIfMissing,  // read and write; a missing file is created empty
};

class SqliteDb {
public:
    SqliteDb() = default;
    explicit SqliteDb(const std::filesystem::path& file, OpenMode mode = OpenMode::Existing,
                      int busyTimeoutMs = kBusyTimeoutMs);
    ~SqliteDb();
    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Closes a connection already open first. Throws with SQLite's message
    // and the file name when the file cannot be opened.
    void Open(const std::filesystem::path& file, OpenMode mode = OpenMode::Existing,
              int busyTimeoutMs = kBusyTimeoutMs);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    // Runs statement text that may hold several statements; nothing is read.
    void Execute(std::string_view sql);

    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// One prepared statement. Text is bound as text; a NULL column reads as the
// empty text. Names of columns are matched without regard to case.
class SqliteStatement {
public:
    enum class ValueType { Integer, Float, Text, Blob, Null };

    // Prepares exactly one statement; a trailing ";" and blanks are allowed.
    SqliteStatement(SqliteDb& db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Index from 1. A name may be given with or without its ':' prefix;
    // an unknown name throws.
    void BindText(int index, std::string_view value);
    void BindText(std::string_view name, std::string_view value);

    // True when a row is ready to read; false when the statement is done.
    bool Step();
    void Reset();
    void Finalize();

    int ColumnCount() const;
    std::string ColumnName(int index) const;       // index from 0
    int ColumnIndex(std::string_view name) const;  // throws when absent
    ValueType ColumnType(int index) const;
    double ColumnDouble(int index) const;
    std::string ColumnText(int index) const;
    std::string ColumnText(std::string_view name) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace contest
