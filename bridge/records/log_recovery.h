// Contacts that never reached the bridge, found in WSJT-X's own log file:
// the file cut into its records, the records of the contest's time range,
// and those of them that have no row in the contest log yet, in time order.
// Works with: the ADIF reader (adif_parser.h), which reads each record as it
// reads a received one, the stored rows (common/log_row.h) and the contact
// names of contact_messages.h. Reads no file and no database itself.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "date_time.h"
#include "log_row.h"

namespace tarvex {

// One record of an ADIF file: its text from its first tag to its "<eor>"
// (to the end of the file for a last record without one), and the line of
// the file it starts on, counted from 1.
struct AdifFileRecord {
    std::string text;
    int line = 0;
};

// Cuts the text of an ADIF file into its records. The header, everything up
// to "<eoh>", is skipped; "<eor>" ends a record; both in any case. Values are
// cut by their lengths, so that a tag inside a value ends nothing.
std::vector<AdifFileRecord> SplitAdifFile(std::string_view text);

// The contact times to recover, UTC, both ends included.
struct RecoveryRange {
    contest::TDateTime from = 0, to = 0;
};

// The range as the operator types it: "yyyy-mm-dd", "yyyy-mm-dd hh:nn" or
// "yyyy-mm-dd hh:nn:ss" ("T" may stand for the blank); a date alone is the
// start of that day in `from` and its end in `to`. Throws ConversionError
// naming a text that is no such time, or a range that ends before it starts.
RecoveryRange ParseRecoveryRange(std::string_view from, std::string_view to);

// From the start of the contest's date (the contest row's "yyyy-mm-dd") to
// now; from the start of today when the contest has no date that reads.
RecoveryRange DefaultRecoveryRange(std::string_view contestDate, contest::TDateTime utcNow);

// A range end as the range boxes show it: "yyyy-mm-dd hh:nn", with ":ss"
// when the seconds are not 0 (now, as the end of the default range).
std::string RangeEndText(contest::TDateTime t);

// A contact of the file to recover.
struct RecoveryItem {
    std::string record;  // its text, as the intake takes it
    contest::TDateTime time = 0;
    std::string callSign, iBand;
    std::string name;   // "2024-06-15 04:13:00 VK3ABC 14.075123 MHz 20 m FT8"
    std::string label;  // "VK3ABC 0413": the call and the hour and minute
};

// What the file holds for the range, against the log.
struct RecoveryPlan {
    std::size_t contacts = 0;           // usable records in the range
    std::size_t alreadyLogged = 0;      // of those, with a row in the log
    std::size_t repeated = 0;           // of those, the same contact again in the file
    std::size_t outsideRange = 0;       // records outside the range
    std::vector<RecoveryItem> missing;  // the rest, in time order
    // Records that are no contact the bridge can log, each "line <n>: " and
    // the reason the bridge gives for a received one; those whose date lies
    // outside the range are left out.
    std::vector<std::string> unusable;
};

// A contact has its row when a stored row has the same call, the same band
// number and a time at most a minute away.
RecoveryPlan PlanRecovery(std::string_view fileText, const RecoveryRange& range,
                          const std::vector<contest::LogRow>& stored);

// What the operator confirms: the range and counts, the contacts to write,
// the records that cannot be used.
std::vector<std::string> RecoveryListLines(const RecoveryPlan& plan, const RecoveryRange& range);

// What became of the contacts handed to the intake: labels of those
// written, and "<label> (<reason>)" of the others.
struct RecoveryOutcome {
    std::vector<std::string> recovered, notRecovered;
};

// "12 contacts in WSJT-X's log for this contest, 9 already logged, 3
// recovered: VK3ABC 0412, ...", then one line per unusable record.
std::string RecoverySummary(const RecoveryPlan& plan, const RecoveryOutcome& outcome);

// WSJT-X's logs on this computer: the default one (listed whether or not it
// is there), then those of the instances started with --rig-name, which
// keep theirs in "WSJT-X - <rig>" folders beside the default's, by name.
std::vector<std::filesystem::path> WsjtxLogFiles(const std::filesystem::path& defaultLog);

// The log the recovery panel starts with: the one chosen last when it is
// there, else the first of the logs found that is there, else the default.
std::filesystem::path FirstWsjtxLog(const std::filesystem::path& chosenLast,
                                    const std::filesystem::path& defaultLog);

// Where "Browse..." opens: the folder of the file named when that folder is
// there, else WSJT-X's data folder, else the folder that holds it.
std::filesystem::path WsjtxBrowseFolder(const std::filesystem::path& named,
                                        const std::filesystem::path& defaultLog);

}  // namespace tarvex
