// What the manager's submission writers share: the reporting view's values
// they read, the contacts of the manager's log text, and the safe saving of
// a file that is written in full or not at all.
// Works with: cabrillo_export, adif_export and op_details; the log text
// comes from ReadLogText (common/contest_db.h) in its manager form.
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

// One contact of the manager's log text (sixteen fields a line), named after
// its columns without "sql_". Values are text as the log line holds them.
struct LogContact {
    std::string callSign, Freq, Mode, Band, iBand, Heading, Points, WLctr, zDTime, rptSent, nmbSent,
        rptRcvd, nmbRcvd;
    int number = 0;            // 1 for the first contact line
    bool placeholder = false;  // the line ",,,,," that stands for an empty log
};

// The contacts of the log text in order; empty lines are skipped. An empty
// log ("" or the placeholder ",,,,,") gives one placeholder contact, whose
// numbers the exports cannot read.
std::vector<LogContact> ParseLogContacts(std::string_view logText);

// A whole number of a contact; throws contest::ConversionError naming the
// contact and the value ("what" names the value, e.g. "band number").
std::int64_t ContactNumber(const LogContact& contact, const std::string& value,
                           std::string_view what);

// The distance of a distance/bearing text: the part before the first "/",
// trimmed; empty when there is no "/".
std::string DistanceText(std::string_view heading);

// The callsign as it stands in a file name: upper case, every "/" (and "\")
// made "-", so that the name never leaves the contest folder.
std::string FileNameCall(std::string_view callSign);

// Writes each line followed by CR LF; throws std::runtime_error as soon as
// the stream fails.
void WriteLines(std::ostream& out, const std::vector<std::string>& lines);

// Creates or replaces the file with what write() puts into the stream. The
// text goes to a temporary file beside it, which replaces the file only
// when everything was written; on any failure the temporary file is removed,
// an existing file stays as it was, and std::runtime_error names the file
// and the file system's reason.
void SaveFileReplacing(const std::filesystem::path& file,
                       const std::function<void(std::ostream&)>& write);

}  // namespace morvel
