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

// Whether the rule scores the contact at all, read from what the row keeps.
// A row the rule cannot read (a band number that is none, say) is left to
// the walk alone.
bool RuleJudges(const ScoringRule& rule, const contest::LogRow& row) {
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
    try {
        return rule.score(in).counts;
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

std::vector<bool> ReworkRows(const std::vector<contest::LogRow>& rows, TScoringBasis basis) {
    std::vector<bool> rework(rows.size(), false);
    const ScoringRule& rule = RuleOf(basis);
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
        if (!history.empty() && ZeroPoints(row) && RuleJudges(rule, row))
            rework[i] = FirstReworkFailure(rule.rework, history, row.iBand, time,
                                           rule.reworkHours) != nullptr;
        history.push_back(row);
    }
    return rework;
}

}  // namespace tarvex
