#include "sqlite_db.h"

#include <sqlite3.h>

#include <stdexcept>
#include <utility>

#include "platform.h"
#include "text.h"

namespace contest {

void CheckSqlite(sqlite3* db, int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    throw DatabaseError(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc),
                        db ? sqlite3_extended_errcode(db) : rc);
}

bool DatabaseError::refusesTheRow() const {
    switch (code_ & 0xff) {
        case SQLITE_CONSTRAINT:
        case SQLITE_TOOBIG:
        case SQLITE_MISMATCH:
            return true;
        default:
            return false;
    }
}

// ---- SqliteDb ----

SqliteDb::SqliteDb(const std::filesystem::path& file, OpenMode mode, int busyTimeoutMs) {
    Open(file, mode, busyTimeoutMs);
}

SqliteDb::~SqliteDb() {
    Close();
}

SqliteDb::SqliteDb(SqliteDb&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
    if (this != &other) {
        Close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

void SqliteDb::Open(const std::filesystem::path& file, OpenMode mode, int busyTimeoutMs) {
    Close();
    if (file.empty()) throw DatabaseError("No database file is set");
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::CreateIfMissing) flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    // SQLite takes the file name, as every text, in UTF-8.
    const std::string name = TextOfPath(file);
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw DatabaseError(message + ": " + name, code);
    }
    db_ = db;
    CheckSqlite(db_, sqlite3_busy_timeout(db_, busyTimeoutMs));
}

void SqliteDb::Close() {
    // close_v2 defers the close until statements still alive are finalized.
    if (db_) sqlite3_close_v2(std::exchange(db_, nullptr));
}

void SqliteDb::Execute(std::string_view sql) {
    if (!db_) throw DatabaseError("The database is not open");
    CheckSqlite(db_, sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, nullptr));
}

// ---- SqliteStatement ----

SqliteStatement::SqliteStatement(SqliteDb& db, std::string_view sql) : db_(db.Handle()) {
    if (!db_) throw DatabaseError("The database is not open");
    const char* tail = nullptr;
    CheckSqlite(db_,
                sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail));
    const std::string_view rest(tail, sql.data() + sql.size() - tail);
    for (char c : rest)
        if (c != ';' && static_cast<unsigned char>(c) > ' ') {
            Finalize();
            throw std::runtime_error("Only one statement can be run at a time: " +
                                     std::string(sql));
        }
}

SqliteStatement::~SqliteStatement() {
    Finalize();
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        Finalize();
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

void SqliteStatement::BindText(int index, std::string_view value) {
    if (!stmt_) throw std::runtime_error("The statement is not prepared");
    CheckSqlite(db_, sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                       SQLITE_TRANSIENT));
}

void SqliteStatement::BindText(std::string_view name, std::string_view value) {
    std::string key(name);
    if (key.empty() || (key[0] != ':' && key[0] != '@' && key[0] != '$')) key = ":" + key;
    const int index = stmt_ ? sqlite3_bind_parameter_index(stmt_, key.c_str()) : 0;
    if (index == 0) throw std::runtime_error("Parameter " + key + " not found");
    BindText(index, value);
}

bool SqliteStatement::Step() {
    if (!stmt_) return false;
    const int rc = sqlite3_step(stmt_);
    CheckSqlite(db_, rc);
    return rc == SQLITE_ROW;
}

void SqliteStatement::Reset() {
    if (stmt_) CheckSqlite(db_, sqlite3_reset(stmt_));
}

void SqliteStatement::Finalize() {
    if (stmt_) sqlite3_finalize(std::exchange(stmt_, nullptr));
}

int SqliteStatement::ColumnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

std::string SqliteStatement::ColumnName(int index) const {
    const char* name = stmt_ ? sqlite3_column_name(stmt_, index) : nullptr;
    return name ? name : "";
}

int SqliteStatement::ColumnIndex(std::string_view name) const {
    const std::string wanted = LowerCase(name);
    for (int i = 0; i < ColumnCount(); ++i)
        if (LowerCase(ColumnName(i)) == wanted) return i;
    // A column the table lacks is the file's fault, not the row's.
    throw DatabaseError("Field '" + std::string(name) + "' not found");
}

SqliteStatement::ValueType SqliteStatement::ColumnType(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER:
            return ValueType::Integer;
        case SQLITE_FLOAT:
            return ValueType::Float;
        case SQLITE_TEXT:
            return ValueType::Text;
        case SQLITE_BLOB:
            return ValueType::Blob;
        default:
            return ValueType::Null;
    }
}

double SqliteStatement::ColumnDouble(int index) const {
    return sqlite3_column_double(stmt_, index);
}

std::string SqliteStatement::ColumnText(int index) const {
    const auto* text = sqlite3_column_text(stmt_, index);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

std::string SqliteStatement::ColumnText(std::string_view name) const {
    return ColumnText(ColumnIndex(name));
}

}  // namespace contest
