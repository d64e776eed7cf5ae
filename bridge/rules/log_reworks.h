// The re-works of a stored log: the contacts that the contest's re-work rule
// left without points, as the manager's log view and statistics show them.
// Works with: the stored rows (common/log_row.h), the contest rules
// (contest_rules.h) and their walk over a station's earlier contacts
// (rework.h), which the bridge runs on each contact as it arrives.
#pragma once

#include <string_view>
#include <vector>

#include "log_row.h"
#include "qso_record.h"

namespace tarvex {

// The basis a bridge started on a contest of this name scores by: the name
// chooses it with the first of the window's rules selected, as at the
// bridge's start.
TScoringBasis ContestBasis(std::string_view contestName);

// For rows in time order (the log as stored), whether each is a re-work:
// its points are stored as 0, the basis has a re-work rule that judges the
// contact at all (a VHF contest's rule leaves out contacts off the VHF
// frequencies), and the rule's walk over the earlier rows with the same
// callsign fails, on any band where the rule says so. Rows whose points are
// empty or not a number, or whose time cannot be read, are no re-works, and
// a row whose time cannot be read judges no later row. The rows are grouped
// by callsign once, and only rows of 0 points walk their station's rows.
std::vector<bool> ReworkRows(const std::vector<contest::LogRow>& rows, TScoringBasis basis);

}  // namespace tarvex
