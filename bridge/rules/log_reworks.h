// The re-works of a stored log: the contacts that the contest's re-work rule
// left without points, as the manager's log view and statistics show them.
// Works with: the stored rows (common/log_row.h), the contest rules
// (contest_rules.h) and their walk over a station's earlier contacts
// (rework.h), which the bridge runs on each contact as it arrives.
#pragma once

#include <string>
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
// The rule of a contest as the manager knows it: its basis and its own
// callsign, which some rules read (the station's eligibility).
struct ContestRule {
    ContestRule(TScoringBasis b = TScoringBasis::sbNone, std::string call = {})
        : basis(b), stationCall(std::move(call)) {}
    TScoringBasis basis;
    std::string stationCall;
};

// With the contest's callsign known, a row is a re-work only where the rule
// gives the contact points before its re-work check, as the bridge does: a
// contact the rule scores 0 for itself (no locator under a distance rule)
// is no re-work. Without it, every contact the rule counts may be one.
std::vector<bool> ReworkRows(const std::vector<contest::LogRow>& rows, const ContestRule& rule);

}  // namespace tarvex
