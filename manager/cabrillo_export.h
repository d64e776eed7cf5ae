// The Cabrillo 3.0 log that the operator submits: header counts, the header
// lines, one QSO line per contact, and the file "CALL_LogToSubmit.log".
// Works with: the stored rows (log_row.h), export_support (fields, numbers,
// saving) and op_details,
// which the export writes after its own file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export_support.h"

namespace morvel {

// The band token of a band number (rows inclusive); empty when no row
// holds it. Rows up to 30 serve the band count, the rest the QSO lines.
std::string_view BandToken(std::int64_t bandNumber);

// What the header is made from, in one pass over the contacts.
struct CabrilloCounts {
    int low = 0;                    // contacts with a band number below 31
    int high = 0;                   // contacts with a band number above 30
    std::array<int, 5> kinds{};     // SSB, CW, Digital, FM, RTTY
    std::int64_t claimedScore = 0;  // the sum of the points
};

// Throws contest::ConversionError for a log without contacts and at the
// first contact whose band number or points are not a whole number.
CabrilloCounts CountCabrilloHeader(const std::vector<contest::LogRow>& rows);

// "SSB", "CW", "DIGI", "FM" or "RTTY" when one kind has contacts, "MIXED"
// for more, empty for none.
std::string ModeCategory(const CabrilloCounts& counts);

// The mode of a QSO line: "PH", "DG", "RY" or the mode as logged.
std::string CabrilloMode(std::string_view mode);

// One QSO line of the contact at place `number` (from 1) of the log: the
// frequency, mode and worked call each keep a blank after them however long
// they are, and a line break in a value is a blank. Throws
// contest::ConversionError when the frequency (or the band number, when it
// takes the frequency's place) is not a whole number.
std::string CabrilloQsoLine(const contest::LogRow& row, int number, const ReportFields& fields);

// Builds the log into lines (the display box Memo4). Each header line
// carries one value made one line (OneLineEach); each line of the soapbox,
// up to four, is a "SOAPBOX:" line of its own. The header counts come
// first: when they fail, lines is untouched. Then lines is cleared and
// filled; when a QSO line fails, lines keeps what was built before it.
void BuildCabrilloLines(const std::vector<contest::LogRow>& rows, const ReportFields& fields,
                        std::vector<std::string>& lines);

// folder + callsign in upper case with "/" as "-" + "_LogToSubmit.log".
std::filesystem::path CabrilloFilePath(const std::filesystem::path& folder,
                                       std::string_view callSign);

// The export after the database read: builds lines from the stored rows,
// saves them when the callsign box is not empty, then writes
// "OpDetails.txt". Returns the saved file, empty when nothing was saved.
// Any failure throws with the user's message; no file then exists that was
// not written in full, and the operator details are not written.
std::filesystem::path ExportCabrillo(const std::vector<contest::LogRow>& rows,
                                     const ReportFields& fields,
                                     const std::filesystem::path& folder,
                                     std::vector<std::string>& lines);

}  // namespace morvel
