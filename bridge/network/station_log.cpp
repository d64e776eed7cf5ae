#include "station_log.h"

#include <cstdio>
#include <random>

namespace tarvex::network {

namespace {

void Run(contest::ContestConnection& conn, std::string_view sql) {
    contest::SqliteStatement statement = conn.Prepare(sql);
    statement.Step();
}

long long Changes(contest::ContestConnection& conn) {
    contest::SqliteStatement s = conn.Prepare("select changes()");
    s.Step();
    return std::stoll(s.ColumnText(0));
}

}  // namespace

std::string CreateStationTables(contest::ContestConnection& conn) {
    // published: 0 while this station's row waits in the outbox.
    Run(conn,
        "CREATE TABLE IF NOT EXISTS tarvexOrigin (rowId INTEGER PRIMARY KEY, station TEXT NOT "
        "NULL, "
        "originId TEXT NOT NULL, published INTEGER NOT NULL DEFAULT 0, UNIQUE (station, "
        "originId))");
    Run(conn,
        "CREATE INDEX IF NOT EXISTS tarvexOrigin_outbox ON tarvexOrigin (station, published, "
        "rowId)");
    Run(conn, "CREATE TABLE IF NOT EXISTS tarvexNetwork (name TEXT PRIMARY KEY, value TEXT)");
    {
        std::random_device random;
        char tag[9];
        std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
        contest::SqliteStatement s = conn.Prepare(
            "insert or ignore into tarvexNetwork (name, value) values ('fileTag', :tag)");
        s.BindText(":tag", tag);
        s.Step();
    }
    contest::SqliteStatement s =
        conn.Prepare("select value from tarvexNetwork where name = 'fileTag'");
    s.Step();
    return s.ColumnText(0);
}

long long ClaimUnsharedRows(contest::ContestConnection& conn, const std::string& station,
                            const std::string& fileTag) {
    contest::SqliteStatement s = conn.Prepare(
        "insert or ignore into tarvexOrigin (rowId, station, originId, published) "
        "select sql_rowId, :station, :tag || '-' || sql_rowId, 0 from contLog "
        "where sql_rowId not in (select rowId from tarvexOrigin) order by sql_rowId");
    s.BindText(":station", station);
    s.BindText(":tag", fileTag);
    s.Step();
    s.Finalize();
    return Changes(conn);
}

void NoteOwnRow(contest::ContestConnection& conn, const std::string& station,
                const std::string& fileTag, const std::string& rowId) {
    contest::SqliteStatement s = conn.Prepare(
        "insert into tarvexOrigin (rowId, station, originId, published) values (:id, :station, "
        ":origin, 0)");
    s.BindText(":id", rowId);
    s.BindText(":origin", fileTag + "-" + rowId);
    s.BindText(":station", station);
    s.Step();
}

std::vector<ContactMessage> ReadOutbox(contest::ContestConnection& conn, const std::string& station,
                                       const std::string& contestKey, std::size_t limit) {
    contest::SqliteStatement s = conn.Prepare(
        "select o.originId, c.* from tarvexOrigin o join contLog c on c.sql_rowId = o.rowId "
        "where o.station = :station and o.published = 0 order by o.rowId limit :limit");
    s.BindText(":station", station);
    s.BindText(":limit", std::to_string(limit));
    const std::vector<std::string_view>& carried = CarriedColumns();
    std::vector<int> columnOf;
    std::vector<ContactMessage> out;
    while (s.Step()) {
        if (columnOf.empty())
            for (std::string_view name : carried) columnOf.push_back(s.ColumnIndex(name));
        ContactMessage& m = out.emplace_back();
        m.station = station;
        m.originId = s.ColumnText(0);
        m.contest = contestKey;
        for (std::size_t i = 0; i < carried.size(); ++i)
            if (s.ColumnType(columnOf[i]) != contest::SqliteStatement::ValueType::Null)
                m.columns.emplace_back(std::string(carried[i]), s.ColumnText(columnOf[i]));
    }
    return out;
}

long long OutboxCount(contest::ContestConnection& conn, const std::string& station) {
    contest::SqliteStatement s = conn.Prepare(
        "select count(*) from tarvexOrigin where station = :station and published = 0");
    s.BindText(":station", station);
    s.Step();
    return std::stoll(s.ColumnText(0));
}

void MarkSent(contest::ContestConnection& conn, const std::vector<std::string>& originIds,
              const std::string& station) {
    contest::SqliteStatement s = conn.Prepare(
        "update tarvexOrigin set published = 1 where station = :station and originId = :id");
    for (const std::string& id : originIds) {
        s.Reset();
        s.BindText(":station", station);
        s.BindText(":id", id);
        s.Step();
    }
}

bool HoldsContact(contest::ContestConnection& conn, const ContactMessage& m) {
    contest::SqliteStatement s =
        conn.Prepare("select 1 from tarvexOrigin where station = :station and originId = :id");
    s.BindText(":station", m.station);
    s.BindText(":id", m.originId);
    return s.Step();
}

std::string WriteRemoteRow(contest::ContestConnection& conn, const ContactMessage& m) {
    // The column names come from the fixed list the message was checked
    // against, never from the message's text.
    std::string names, values;
    std::vector<std::pair<std::string, const std::string*>> bound;
    const std::vector<std::string_view>& carried = CarriedColumns();
    for (std::size_t i = 0; i < carried.size(); ++i)
        for (const auto& [name, value] : m.columns)
            if (name == carried[i]) {
                names += (names.empty() ? "" : ", ") + std::string(carried[i]);
                const std::string parameter = ":c" + std::to_string(i);
                values += (values.empty() ? "" : ", ") + parameter;
                bound.emplace_back(parameter, &value);
            }
    contest::SqliteStatement insert =
        conn.Prepare("insert into contLog (" + names + ") values (" + values + ")");
    for (const auto& [parameter, value] : bound) insert.BindText(parameter, *value);
    insert.Step();
    insert.Finalize();
    contest::SqliteStatement lastId = conn.Prepare("select last_insert_rowid()");
    lastId.Step();
    const std::string rowId = lastId.ColumnText(0);
    lastId.Finalize();
    contest::SqliteStatement origin = conn.Prepare(
        "insert into tarvexOrigin (rowId, station, originId, published) values (:row, :station, "
        ":id, 1)");
    origin.BindText(":row", rowId);
    origin.BindText(":station", m.station);
    origin.BindText(":id", m.originId);
    origin.Step();
    return rowId;
}

std::uint64_t StreamPosition(contest::ContestConnection& conn) {
    contest::SqliteStatement s =
        conn.Prepare("select value from tarvexNetwork where name = 'streamPosition'");
    if (!s.Step()) return 0;
    try {
        return std::stoull(s.ColumnText(0));
    } catch (const std::exception&) {
        return 0;  // read again from the start: every row is checked against its origin
    }
}

void SetStreamPosition(contest::ContestConnection& conn, std::uint64_t position) {
    contest::SqliteStatement s = conn.Prepare(
        "insert into tarvexNetwork (name, value) values ('streamPosition', :v) "
        "on conflict (name) do update set value = excluded.value");
    s.BindText(":v", std::to_string(position));
    s.Step();
}

std::vector<RowOrigin> ReadRowOrigins(contest::ContestConnection& conn) {
    std::vector<RowOrigin> out;
    contest::SqliteStatement s = conn.Prepare("select rowId, station from tarvexOrigin");
    while (s.Step()) out.push_back({s.ColumnText(0), s.ColumnText(1)});
    return out;
}

}  // namespace tarvex::network
