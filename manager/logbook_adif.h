// The operator's own logbook ADIF: the whole contest log as an ADIF 3.1 file
// (a header closed by <EOH>, one record per contact, ADIF's own names for
// bands, modes and contests) that general logbook programs and confirmation
// services read, saved as "CALL_logbook.adi" beside the contest's ADIF log.
// Works with: the stored rows (log_row.h) and export_support (fields,
// contact numbers, safe saving).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "export_support.h"

namespace morvel {

// ADIF's MODE and SUBMODE of a contact; submode empty when ADIF has none.
struct AdifMode {
    std::string_view mode;
    std::string_view submode;
    bool operator==(const AdifMode&) const = default;
};

// ADIF's mode of a mode name as WSJT-X or the log writes it ("FT8", "FT4",
// "Q65", "SSB", "USB", ...), without regard to case; nothing when ADIF's
// Mode enumeration has no entry for it (the log's "DIG" among them).
std::optional<AdifMode> AdifModeOf(std::string_view modeName);

// ADIF's band ("20m", "70cm", "9cm") of a frequency in whole kHz, by ADIF's
// band edges (which are not the band plan's); empty outside every ADIF band.
std::string_view AdifBandOf(std::int64_t kHz);

// A frequency in whole kHz as MHz with three decimals: 432174 gives
// "432.174", 475 gives "0.475".
std::string MegahertzText(std::int64_t kHz);

// ADIF's Contest_ID of a contest name from the contest list, without regard
// to case or surrounding blanks; empty where ADIF names no such contest.
std::string_view AdifContestIdOf(std::string_view contestName);

// Writes the whole file: header, "<EOH>", then one line per contact ending
// in "<EOR>", each line ended by CR LF. Every value is ASCII, as ADIF's ADI
// form requires, so that each length counts bytes and characters alike.
// The mode is the WSJT-X mode kept with the contact (sql_pcMode), else the
// logged mode. Throws contest::ConversionError, before writing anything,
// naming the contact and the value when the log has no contacts, the
// station callsign is empty, a frequency or time cannot be read, a mode has
// no ADIF name, or a value holds a character outside printable ASCII;
// std::runtime_error when the stream fails.
void WriteLogbookAdif(std::ostream& out, const std::vector<contest::LogRow>& rows,
                      const ReportFields& fields);

// folder + the callsign as in a file name (FileNameCall) + "_logbook.adi".
std::filesystem::path LogbookAdifFilePath(const std::filesystem::path& folder,
                                          std::string_view callSign);

// "Save logbook ADIF": writes the file in the contest folder, replacing an
// older one, written in full or not at all, and puts its lines into `lines`
// (the display box). On any failure nothing is saved and `lines` is left as
// it was. Returns the saved file.
std::filesystem::path ExportLogbookAdif(const std::vector<contest::LogRow>& rows,
                                        const ReportFields& fields,
                                        const std::filesystem::path& folder,
                                        std::vector<std::string>& lines);

}  // namespace morvel
