// The ADIF log of the whole contest: a plain header, then one upper-case
// record line of tagged items per contact, saved as "CALL.adi".
// Works with: the stored rows (log_row.h), export_support (fields, numbers,
// saving) and op_details,
// which the export writes after its own file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export_support.h"

namespace morvel {

// Tag text (from "<" to ":"), the length of the value, ">", the value and
// one blank: AdifItem("<Call:", "VK3ABC") is "<Call:6>VK3ABC ". The value
// is made one line first (contest::SingleLine) and its length counted then.
std::string AdifItem(std::string_view tag, std::string_view value);

// One record line of the contact at place `number` (from 1) of the log,
// upper case, ending in "  <EOR>". Throws contest::ConversionError when the
// frequency is not a whole number.
std::string AdifRecordLine(const contest::LogRow& row, int number, const ReportFields& fields);

// Builds the file's lines (the display box Memo4): lines is cleared, the
// header added, then one record line per contact and a closing empty line.
// When a record fails, or the log has no contacts, lines keeps the header
// and the records before it.
void BuildAdifLines(const std::vector<contest::LogRow>& rows, const ReportFields& fields,
                    std::vector<std::string>& lines);

// folder + callsign in upper case with "/" as "-" + ".adi".
std::filesystem::path AdifFilePath(const std::filesystem::path& folder, std::string_view callSign);

// The export after the database read: builds lines from the stored rows,
// saves them when the callsign box is not empty, then writes
// "OpDetails.txt". Returns the saved file, empty when nothing was saved.
// Any failure throws with the user's message; no file then exists that was
// not written in full, and the operator details are not written.
std::filesystem::path ExportAdif(const std::vector<contest::LogRow>& rows,
                                 const ReportFields& fields, const std::filesystem::path& folder,
                                 std::vector<std::string>& lines);

}  // namespace morvel
