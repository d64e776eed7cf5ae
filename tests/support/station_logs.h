// The logs of the station's computers compared: every contLog row as text
// without its row id (each file numbers its own rows), sorted, and a wait
// until all files hold the same log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sqlite_db.h"

namespace testing_support {

inline std::vector<std::string> LogWithoutRowIds(const std::filesystem::path& db) {
    contest::SqliteDb conn(db);
    contest::SqliteStatement q(conn, "select * from contLog");
    std::vector<std::string> rows;
    while (q.Step()) {
        std::string row;
        for (int i = 0; i < q.ColumnCount(); ++i) {
            if (q.ColumnName(i) == "sql_rowId") continue;
            row += q.ColumnType(i) == contest::SqliteStatement::ValueType::Null ? "NULL"
                                                                                : q.ColumnText(i);
            row += '|';
        }
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Waits until every file holds `rows` rows and all hold the same log.
inline ::testing::AssertionResult LogsConverge(
    const std::vector<std::filesystem::path>& dbs, std::size_t rows,
    std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::vector<std::vector<std::string>> logs;
    while (true) {
        logs.clear();
        for (const auto& db : dbs) logs.push_back(LogWithoutRowIds(db));
        bool same = true;
        for (const auto& log : logs) same = same && log.size() == rows && log == logs.front();
        if (same) return ::testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() > end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto failure = ::testing::AssertionFailure() << "the logs differ; rows:";
    for (const auto& log : logs) failure << " " << log.size();
    return failure;
}

}  // namespace testing_support
