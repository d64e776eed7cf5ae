// The contest database as the intake's worker uses it: opening and checking
// the file, and writing contacts that wait together in one transaction, each
// judged against the history of its call as the log holds it at that moment
// (the rows just written in the same transaction included).
// Works with: the contact pipeline (parse, judge, insert), the connection of
// contest_db.h with its access-slot wait and connect-run-disconnect pattern.
// Runs only on the intake's worker: nothing here waits on a window's thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "contact_outcome.h"
#include "contact_pipeline.h"
#include "contest_db.h"
#include "db_slot.h"
#include "platform.h"
#include "station_log.h"

namespace tarvex {

class LogStore {
public:
    explicit LogStore(contest::Platform& platform);

    // What a contest database that can be logged into holds at its opening.
    struct Opened {
        contest::TContestInfo contest;
        std::string entries;  // the log's entry count as text, empty for none
        long long total = 0;  // the points of every stored contact
    };
    // Checks the file (opens, reads as a contest database, takes a write),
    // makes the history index when it lacks it, and reads the contest row,
    // the count and the points total. Throws DatabaseError.
    Opened Open(const std::filesystem::path& database);
    bool IsOpen() const { return open_; }
    void Close();
    const std::filesystem::path& Database() const { return conn_.Database(); }

    // A contact to write, as it entered the bridge.
    struct Entry {
        ContactSource source;
        std::string record;
    };
    // Parses, judges and writes the entries in order inside one transaction,
    // committed once and made final on disk (the folder synced) before it
    // returns; station carries the parser's state from one to the next. A
    // row the database refuses for itself (a constraint, a trigger) makes
    // that contact NotLogged with the reason, and the others go on. Any
    // other fault rolls everything back, leaves station as it was, and
    // throws DatabaseError (WrongContestError for another contest's file):
    // the entries are to be tried again.
    std::vector<ContactOutcome> Write(const std::vector<Entry>& entries,
                                      const ContestContext& contest, TStationState& station);

    // The insert text of the last contact written, as "sqlwr.txt" keeps it.
    const std::string& LastInsertText() const { return lastInsert_; }

    // The stored contacts of a call, in time order.
    std::vector<contest::LogRow> History(const std::string& callSign);
    // The whole log in time order.
    std::vector<contest::LogRow> AllRows();
    // The log's entry count as text.
    std::string Entries();
    long long Total() const { return total_; }

    // Several computers (log_store_network.cpp). With a station name, Open
    // makes the tables of the station's log and every row written here gets
    // its origin in the same transaction: a crash between the row and its
    // sending leaves it in the outbox, never lost and never sent twice.
    void SetStation(std::string station) { station_ = std::move(station); }
    const std::string& Station() const { return station_; }
    std::string ContestKey() const { return network::ContestKey(contest_); }
    // Other stations' rows in stream order, each once, and the stream
    // position after them, in one transaction. A row the database refuses
    // for itself is NotLogged; other faults throw as Write does.
    std::vector<ContactOutcome> WriteRemote(const std::vector<network::ContactMessage>& messages,
                                            std::uint64_t position);
    std::vector<network::ContactMessage> Outbox(std::size_t limit);
    long long OutboxCount();
    void MarkSent(const std::vector<std::string>& originIds);
    std::uint64_t StreamPosition();

    // Disk syncs of the commits (the folder syncs), for the benchmark.
    std::uint64_t FolderSyncs() const { return folderSyncs_; }
    // Whether the folder sync after the last Write's commit went through;
    // until one does, the commit may not survive a power cut.
    bool LastWriteSynced() const { return synced_; }

private:
    contest::DbAccess access();
    void begin();  // slot wait, fresh connection
    // begin(), a write transaction, and the check that the file still holds
    // this contest.
    void beginWrite();

    contest::Platform& platform_;
    contest::ContestConnection conn_;
    bool slotOpen_ = true;
    bool open_ = false;
    contest::TContestInfo contest_;
    long long total_ = 0;
    std::string lastInsert_;
    std::uint64_t folderSyncs_ = 0;
    std::string station_;  // empty: this computer shares nothing
    std::string fileTag_;  // names this file in its rows' origins
    bool synced_ = true;
};

}  // namespace tarvex
