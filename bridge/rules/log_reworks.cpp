#include "log_reworks.h"

#include <cstdint>
#include <string>
#include <unordered_map>

#include "contest_rules.h"
#include "date_time.h"
#include "rework.h"
#include "text.h"

namespace tarvex {

namespace {

// Whether the rule gives the contact points before its re-work check, read
// from what the row keeps: only then can its 0 be the re-work rule's. A
// contact the rule does not score (HF in a VHF contest) or scores 0 for
// itself (no locator, no distance) is no re-work. A row the rule cannot
// read (a band number that is none, say) is left to the walk alone.
bool RuleJudges(const ScoringRule& rule, const contest::LogRow& row,
                const std::string& stationCall) {
    ScoringInputs in;
    in.iBand = row.iBand;
    in.Freq = row.Freq;
    in.Mode = row.Mode;
    in.callSign = row.callSign;
    in.homeSign = row.homeSign;
    in.nmbSent = row.nmbSent;
    in.nmbRcvd = row.nmbRcvd;
    in.Heading = row.Heading;
    in.MyGrid = row.ALctr;
    in.OtherGrid = row.WLctr;
    in.MyCall = stationCall;
    in.Edit1 = stationCall;
    try {
        const RulePoints points = rule.score(in);
        return points.counts && (stationCall.empty() || points.points > 0);
    } catch (const contest::ConversionError&) {
        return true;
    }
}

bool ZeroPoints(const contest::LogRow& row) {
    std::int64_t points = 0;
    return contest::TryStrToInt64(row.Points, points) && points == 0;
}

}  // namespace

TScoringBasis ContestBasis(std::string_view contestName) {
    return ScoringBasisFromName(contestName, RuleAtItem(0).basis);
}

std::vector<bool> ReworkRows(const std::vector<contest::LogRow>& rows,
                             const ContestRule& contestRule) {
    std::vector<bool> rework(rows.size(), false);
    const ScoringRule& rule = RuleOf(contestRule.basis);
    if (!rule.score || rule.rework == ReworkKind::None) return rework;

    // Each station's rows so far, in log order: the history its next row is
    // judged against, as the bridge reads it from the database.
    std::unordered_map<std::string, std::vector<contest::LogRow>> earlier;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const contest::LogRow& row = rows[i];
        if (row.callSign.empty()) continue;
        contest::TDateTime time = 0;
        try {
            time = contest::ParseIsoDateTime(row.timeText);
        } catch (const contest::ConversionError&) {
            continue;
        }
        std::vector<contest::LogRow>& history = earlier[row.callSign];
        if (!history.empty() && ZeroPoints(row) && RuleJudges(rule, row, contestRule.stationCall))
            rework[i] = FirstReworkFailure(rule.rework, history, row.iBand, time,
                                           rule.reworkHours) != nullptr;
        history.push_back(row);
    }
    return rework;
}

}  // namespace tarvex
