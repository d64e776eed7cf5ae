// The log store's part in sharing the contest between the station's
// computers: other stations' rows written as they stand, and this
// station's outbox.
#include <charconv>

#include "log_store.h"
#include "text.h"

namespace tarvex {

namespace {

void Run(contest::ContestConnection& conn, std::string_view sql) {
    contest::SqliteStatement statement = conn.Prepare(sql);
    statement.Step();
}

// The outcome shows the contact as its origin stored it.
void FillFromMessage(ContactOutcome& o, const network::ContactMessage& m) {
    o.source = ContactSource::Remote;
    o.fromStation = m.station;
    TQsoRecord& q = o.qso;
    q.callSign = contest::Trim(m.Value("sql_callSign"));
    q.Band = m.Value("sql_Band");
    q.iBand = m.Value("sql_iBand");
    q.Mode = m.Value("sql_Mode");
    q.Freq = m.Value("sql_Freq");
    q.WLctr = m.Value("sql_WLctr");
    q.Points = m.Value("sql_Points");
    const std::string points = contest::Trim(q.Points);
    int value = 0;
    const auto [end, ec] = std::from_chars(points.data(), points.data() + points.size(), value);
    q.ContactPoints = ec == std::errc() && end == points.data() + points.size() ? value : 0;
    const std::string time = contest::Trim(m.Value("sql_zDTime"));
    if (time.size() >= 16) {
        o.parsed = true;
        o.timeText = time;
    }
}

}  // namespace

std::vector<ContactOutcome> LogStore::WriteRemote(
    const std::vector<network::ContactMessage>& messages, std::uint64_t position) {
    std::vector<ContactOutcome> outcomes;
    long long total = total_;
    try {
        beginWrite();
        for (const network::ContactMessage& m : messages) {
            // Our own rows come back from the stream, and a stream read anew
            // repeats others: what this file holds is passed over in silence.
            if (network::HoldsContact(conn_, m)) continue;
            ContactOutcome& o = outcomes.emplace_back();
            FillFromMessage(o, m);
            Run(conn_, "savepoint contact");
            try {
                o.entry = network::WriteRemoteRow(conn_, m);
                Run(conn_, "release contact");
            } catch (const contest::DatabaseError& e) {
                if (!e.refusesTheRow()) throw;
                Run(conn_, "rollback to contact");
                Run(conn_, "release contact");
                o.kind = ContactOutcome::Kind::NotLogged;
                o.reason = std::string("the database refused it: ") + e.what();
                continue;
            }
            o.kind = ContactOutcome::Kind::Logged;
            total += o.qso.ContactPoints;
            o.contestTotal = total;
        }
        if (position > 0) network::SetStreamPosition(conn_, position);
        Run(conn_, "commit");
    } catch (...) {
        conn_.Disconnect();
        throw;
    }
    conn_.Disconnect();
    contest::SyncFolder(conn_.Database().parent_path());
    ++folderSyncs_;
    total_ = total;
    return outcomes;
}

std::vector<network::ContactMessage> LogStore::Outbox(std::size_t limit) {
    contest::DbAccess a = access();
    contest::WaitForDbSlot(a.platform, a.slotOpen);
    try {
        auto out = network::ReadOutbox(conn_, station_, ContestKey(), limit);
        conn_.Disconnect();
        return out;
    } catch (...) {
        conn_.Disconnect();
        throw;
    }
}

long long LogStore::OutboxCount() {
    try {
        const long long n = network::OutboxCount(conn_, station_);
        conn_.Disconnect();
        return n;
    } catch (...) {
        conn_.Disconnect();
        throw;
    }
}

void LogStore::MarkSent(const std::vector<std::string>& originIds) {
    try {
        begin();
        Run(conn_, "begin immediate");
        network::MarkSent(conn_, originIds, station_);
        Run(conn_, "commit");
    } catch (...) {
        conn_.Disconnect();
        throw;
    }
    conn_.Disconnect();
}

std::uint64_t LogStore::StreamPosition() {
    try {
        const std::uint64_t p = network::StreamPosition(conn_);
        conn_.Disconnect();
        return p;
    } catch (...) {
        conn_.Disconnect();
        throw;
    }
}

}  // namespace tarvex
