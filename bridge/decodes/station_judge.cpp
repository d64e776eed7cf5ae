#include "station_judge.h"

#include <array>

#include "adif_parser.h"
#include "band_plan.h"
#include "contest_rules.h"
#include "locator.h"
#include "rework.h"
#include "scoring.h"

namespace tarvex {

namespace {

// The inputs a logged contact with this station would give the rule: the
// contact's fields as the ADIF parser fills them, the station's own call
// and locators as WSJT-X reports them.
ScoringInputs InputsOf(std::string_view call, std::string_view grid, const DialBand& band,
                       const JudgeContext& c) {
    ScoringInputs in;
    in.iBand = band.iBand;
    in.Freq = band.freqKhz;
    in.Mode = ModeFamily(c.mode, "");
    in.callSign = std::string(call);
    in.homeSign = DeriveHomeSign(call);
    in.Edit1 = c.stationBox;
    in.MyCall = c.myCall;
    in.MyGrid = c.myGrid.substr(0, 6);
    // As the parser does: a heading only between two different locators.
    const std::string own = c.myGrid.substr(0, 6), other(grid.substr(0, 6));
    if (IsMaidenhead(own) && IsMaidenhead(other) && own != other) {
        TStationState station;
        in.Heading = ComputeHeading(own, other, station);
    }
    in.OtherGrid = other;
    return in;
}

// Locators at increasing distances, to tell whether a rule's points on a
// band read the distance at all: six characters, so that a rule asking for
// a subsquare takes them too.
constexpr std::array<std::string_view, 4> kProbeHeadings{"30/0", "120/0", "400/0", "2000/0"};

}  // namespace

DialBand DialBandOf(std::uint64_t dialHz) {
    DialBand b;
    b.freqKhz = std::to_string(dialHz / 1000);
    b.name = BandNameOf(b.freqKhz);
    b.iBand = BandNumberOf(b.freqKhz);
    return b;
}

Judgement JudgeStation(std::string_view call, std::string_view grid, const DialBand& band,
                       const JudgeContext& context, const std::vector<contest::LogRow>& history,
                       contest::TDateTime utcNow) {
    Judgement j;
    j.newToLog = history.empty();
    const ScoringRule& rule = RuleOf(context.basis);
    if (!rule.score || band.iBand.empty()) return j;

    const ScoringInputs in = InputsOf(call, grid, band, context);
    if (!in.Heading.empty()) j.km = HeadingDistance(in.Heading);
    const RulePoints scored = rule.score(in);
    if (!scored.counts) return j;
    j.scored = true;

    if (const contest::LogRow* earlier =
            FirstReworkFailure(rule.rework, history, band.iBand, utcNow, rule.reworkHours)) {
        j.dupe = true;
        j.dupeOf = earlier->timeText.size() >= 16 ? earlier->timeText.substr(11, 5) : "";
        j.points = 0;
        return j;
    }
    if (in.Heading.empty() && !(IsMaidenhead(in.MyGrid) && IsMaidenhead(in.OtherGrid))) {
        // No distance (a locator not heard, or not our own): the points stand
        // only if no distance would change them.
        for (std::string_view heading : kProbeHeadings) {
            ScoringInputs probe = in;
            probe.Heading = std::string(heading);
            probe.OtherGrid = "AA00AA";
            if (rule.score(probe).points != scored.points) return j;
        }
    }
    j.points = scored.points;
    return j;
}

}  // namespace tarvex
