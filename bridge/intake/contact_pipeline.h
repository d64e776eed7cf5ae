// The pipeline of one contact as functions of the record, the contest and
// the stored history: parse the record, judge it against the contacts of
// its call already in the log (same contact, re-work rule, points), and
// build the insert. Nothing here touches a file, a database or a window.
// Works with: the ADIF parser, the band plan, the contest rules and the
// re-work walk; the log store feeds it the history and writes its insert.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contact_outcome.h"
#include "date_time.h"
#include "log_row.h"
#include "log_writer.h"
#include "qso_record.h"

namespace tarvex {

// What the pipeline needs of the running contest.
struct ContestContext {
    TScoringBasis basis = TScoringBasis::sbNone;
    std::string stationCall;  // the contest's own callsign, as the window shows it
};

// Reads the record into outcome.qso (outcome.parsed) and the station state;
// a record that is no contact of the band plan leaves outcome NotLogged
// with its reason and message and returns false.
bool ParseContact(ContactOutcome& outcome, TStationState& station, contest::TDateTime localNow,
                  contest::TDateTime utcNow);

// The history of the contact's call as the rules read it: the rows whose
// time reads (a row without one cannot be judged and is passed over).
std::vector<contest::LogRow> JudgeableRows(const std::vector<contest::LogRow>& history);

// Judges a parsed contact against the stored contacts of its call: the same
// contact stored already makes it AlreadyLogged; otherwise it is scored by
// the contest's rule (with the station values the parser keeps), its
// re-work checked, and it is to be written (Logged,
// until the write says otherwise). A scoring rule that cannot read a value
// makes it NotLogged.
void JudgeContact(ContactOutcome& outcome, const ContestContext& contest,
                  const TStationState& station, const std::vector<contest::LogRow>& history);

// The insert that writes the judged contact (pads its band as the row has it).
ContactInsert InsertOf(ContactOutcome& outcome);

// A contact that could not be written for itself (the database refused the
// row): NotLogged with the database's reason.
void RefuseContact(ContactOutcome& outcome, const std::string& databaseReason);

}  // namespace tarvex
