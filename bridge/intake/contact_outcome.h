// What became of one contact on its road through the bridge: logged,
// received again, not logged (a reason about the contact) or waiting (a
// cause about the database or the disk), with everything the window shows
// of it. The intake makes outcomes; the window only shows them.
// Works with: TQsoRecord (the contact as parsed and scored) and the stored
// rows of its call (the history box).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log_row.h"
#include "qso_record.h"

namespace tarvex {

// Where a contact entered the bridge.
enum class ContactSource {
    Received,   // a datagram on the listening port, journaled
    Recovered,  // WSJT-X's own log file
    Typed,      // the operator's record box
    Remote,     // another computer of the station, through the stream (fromStation)
};

struct ContactOutcome {
    enum class Kind {
        Logged,         // its row is in contLog (points may be 0: see reworkOf)
        AlreadyLogged,  // the same contact is stored already: received twice, logged once
        NotLogged,      // the contact itself cannot be logged: reason says why
    };
    Kind kind = Kind::NotLogged;
    ContactSource source = ContactSource::Received;
    std::string record;  // the record as the record box shows it

    bool parsed = false;   // the record read as a contact; qso holds it
    TQsoRecord qso;        // as parsed, scored and written
    std::string timeText;  // the contact's time, "yyyy-mm-dd hh:nn:ss"; empty unless parsed

    // The stored contacts of the call before this one, when they were read.
    bool historyRead = false;
    std::vector<contest::LogRow> history;

    bool scored = false;     // a rule scored it: its points count in the total
    std::string reworkOf;    // "hh:nn" of the stored contact the re-work rule repeats
    std::string zeroReason;  // why a scored contact earned 0 points, when not a re-work

    std::string reason;   // NotLogged: why, in a few words
    std::string message;  // NotLogged: the line of the list of contacts not logged
    std::string note;     // a doubt about a logged contact (a locator that is none)

    std::string entry;           // Logged: the log's entry number after the write
    long long contestTotal = 0;  // Logged: the contest's points after it
    std::string calcLine;        // the line added to "calc_log.txt"; empty for none

    TStationState station;  // the station values the parser keeps, after this record

    std::string fromStation;  // Remote: the computer that logged it
};

}  // namespace tarvex
