// What the manager's submission writers share: the reporting view's values
// they read, the reading of a contact's numbers, and the safe saving of a
// file that is written in full or not at all.
// Works with: cabrillo_export, adif_export and op_details; the contacts are
// the stored rows that ReadLogRows (common/contest_db.h) reads.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "date_time.h"
#include "log_row.h"

namespace morvel {

// The window's values at the moment of an export, by control.
struct ReportFields {
    std::string callSign;                // Edit1, the callsign box, as typed
    std::string myCall;                  // MyCall, the station callsign setting (ADIF STX)
    std::string name;                    // Edit3
    std::array<std::string, 4> address;  // Edit8, Edit9, Edit10, Edit11
    std::string email;                   // Edit12
    std::string operators;               // Edit13
    std::string grid;                    // Edit7
    std::string startDate;               // Edit6
    std::string category;                // ComboBox3
    std::string contest;                 // ComboBox4
    std::string mode;                    // ComboBox2
    std::string dbFile;                  // Edit5, the database file in use
    std::vector<std::string> soapbox;    // the lines of Memo3
    bool convVhf = true;                 // CheckBox1 "Conv VHF+"
    contest::TDateTime today = 0;        // the local date of the Cabrillo signature
};

// The fields with every text made one line (contest::SingleLine): a CR, LF
// or other control character typed or pasted into a box, or read from the
// settings, becomes a blank, so that each value fills exactly the one line
// of a file that carries it. The soapbox keeps its lines as they are; a
// writer makes each of them a line of its own.
ReportFields OneLineEach(ReportFields fields);

// Throws contest::ConversionError saying that there is nothing to export
// when the log has no contact.
void RequireContacts(const std::vector<contest::LogRow>& rows);

// A whole number of a contact, `number` its place in the log from 1; throws
// contest::ConversionError naming the contact and the value ("what" names
// the value, e.g. "band number").
std::int64_t ContactNumber(const contest::LogRow& row, int number, const std::string& value,
                           std::string_view what);

// The distance of a "distance/bearing" text as the exports write it: the
// whole number, or empty when there is none.
std::string DistanceText(std::string_view heading);

// The callsign as it stands in a file name: upper case, every "/" (and "\")
// made "-", so that the name never leaves the contest folder, and control
// characters made blanks (contest::SingleLine).
std::string FileNameCall(std::string_view callSign);

// Writes each line followed by CR LF; throws std::runtime_error as soon as
// the stream fails.
void WriteLines(std::ostream& out, const std::vector<std::string>& lines);

// Creates or replaces the file with what write() puts into the stream, as
// contest::WriteFileAtomically does: the file is replaced only when
// everything was written, an existing file stays as it was on any failure,
// and std::runtime_error names the file and the reason.
void SaveFileReplacing(const std::filesystem::path& file,
                       const std::function<void(std::ostream&)>& write);

// The common ending of an export after its lines are built: saves them as
// `file` (nothing when `file` is empty), then the operator details in
// `folder`. Returns `file`. A failure throws before the operator details
// are written.
std::filesystem::path SaveExport(const std::vector<std::string>& lines,
                                 const std::filesystem::path& file,
                                 const std::filesystem::path& folder, const ReportFields& fields);

}  // namespace morvel
