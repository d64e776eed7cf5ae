// The tables of our own that a contest file holds once its computer shares
// the contest with others: where each contLog row came from (this computer
// or another station, and its row id there), whether this computer's own
// rows have reached the stream (the outbox), and how far the stream has been
// read into this file. contLog keeps the companion's columns; these tables
// stand beside it. Every function runs on a connection inside the caller's
// transaction, so a row and its origin are committed together.
// Works with: the intake's log store (its worker and its transactions) and
// the contact message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contact_message.h"
#include "contest_db.h"

namespace tarvex::network {

// Makes the tables when the file lacks them, and returns the file's tag:
// eight hex digits drawn once per file, so that a row's id at its origin
// (tag and row id) names it even when a computer that died is replaced by
// another of the same station name.
std::string CreateStationTables(contest::ContestConnection& conn);

// Every contLog row without an origin becomes this station's own, to be
// sent: rows logged before the network was set, or by the companion on this
// computer. Returns how many.
long long ClaimUnsharedRows(contest::ContestConnection& conn, const std::string& station,
                            const std::string& fileTag);

// The row just written here is this station's own, not yet sent.
void NoteOwnRow(contest::ContestConnection& conn, const std::string& station,
                const std::string& fileTag, const std::string& rowId);

// This station's rows not yet on the stream, oldest first, as messages.
std::vector<ContactMessage> ReadOutbox(contest::ContestConnection& conn, const std::string& station,
                                       const std::string& contestKey, std::size_t limit);
long long OutboxCount(contest::ContestConnection& conn, const std::string& station);
// The stream has them (its acknowledgement came).
void MarkSent(contest::ContestConnection& conn, const std::vector<std::string>& originIds,
              const std::string& station);

// Whether the contact of another station is in this file already.
bool HoldsContact(contest::ContestConnection& conn, const ContactMessage& message);
// Writes another station's row as it stands, with its origin; returns the
// new row id here. A row the database refuses for itself throws
// DatabaseError with refusesTheRow().
std::string WriteRemoteRow(contest::ContestConnection& conn, const ContactMessage& message);

// The stream position read into this file (0: nothing read yet).
std::uint64_t StreamPosition(contest::ContestConnection& conn);
void SetStreamPosition(contest::ContestConnection& conn, std::uint64_t position);

// The station of each row that has an origin (the manager's Stn column).
struct RowOrigin {
    std::string rowId;
    std::string station;
};
std::vector<RowOrigin> ReadRowOrigins(contest::ContestConnection& conn);

}  // namespace tarvex::network
