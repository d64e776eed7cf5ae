// The stations WSJT-X decodes, judged by the running contest: for each
// WSJT-X instance (one per band, say, all sending to the one port) the
// stations heard in the last two minutes on its current band, best first,
// and the HighlightCallsign messages that colour them in the instance's
// Band Activity window. One owner drives it from one thread and sends what
// each call returns.
// Works with: wsjtx_decodes.h (the messages), decoded_text.h (who a line
// names), station_judge.h (the judgement), highlight_plan.h (what to send).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "date_time.h"
#include "highlight_plan.h"
#include "station_judge.h"

namespace tarvex {

// The running contest as the judge sees it.
struct DecodeContest {
    TScoringBasis basis = TScoringBasis::sbNone;
    std::string stationBox;  // the window's station callsign box
    HistoryLookup history;   // no function: no contact stored (no contest open)
};

// One station of the heard list, as the window shows it.
struct HeardRow {
    std::string call;
    std::string grid;      // last locator heard from the call, any band; may be empty
    std::string km;        // distance, or empty without both locators
    std::string points;    // "12", "0", "?" (hangs on a locator not heard yet), "" (not scored)
    std::string status;    // "dupe 01:23", "new" (not in the log), or empty (in the log, workable)
    std::string band;      // the instance's band name ("20 m")
    std::string instance;  // the WSJT-X instance's id
    HighlightStyle style = HighlightStyle::None;
    Judgement judgement;
    contest::TDateTime lastHeard = 0;  // UTC
    bool operator==(const HeardRow&) const = default;
};

// What a call on the monitor gives the owner.
struct DecodeUpdate {
    std::vector<HighlightSend> send;  // to send, in order, each to its peer
    bool listChanged = false;         // the heard list (Rows) changed
    // The text of a fault met while judging (a stored time that cannot be
    // read); the station stays listed without a judgement.
    std::string problem;
};

class DecodeMonitor {
public:
    static constexpr double kHeardDays = 2.0 / 1440;  // two minutes

    // A WSJT-X datagram from `from`: Status, Decode and Close are taken,
    // anything else gives an empty update. Decodes of low confidence and
    // lines naming no station, or our own call, change nothing.
    DecodeUpdate Take(std::string_view datagram, const WsjtxPeer& from, contest::TDateTime utcNow);

    // A contact with `call` was stored (the history already holds it): the
    // call is judged again wherever it is heard, a dupe at once.
    DecodeUpdate ContactLogged(std::string_view call, contest::TDateTime utcNow);

    // Drops stations not heard for two minutes; for the owner's timer.
    DecodeUpdate Tick(contest::TDateTime utcNow);

    // A new contest, rule or history: clears every highlight set, then
    // judges the heard stations again and highlights them anew.
    DecodeUpdate SetContest(DecodeContest contest, contest::TDateTime utcNow);

    // Highlighting off clears every highlight set and sends nothing more
    // (the list goes on); on highlights the heard stations again.
    DecodeUpdate SetHighlighting(bool on);
    bool Highlighting() const { return highlighting_; }

    // Clears every highlight set, in every instance (the bridge closes).
    DecodeUpdate ClearAll();

    // The stations heard on each instance's band, best first: worth points
    // (most first), points unknown, no points, dupes; then by call.
    std::vector<HeardRow> Rows() const;

    // The highlights set now, over all instances.
    std::size_t HighlightsSet() const { return planner_.Count(); }

private:
    struct Station {
        std::string call;
        contest::TDateTime lastHeard = 0;
        Judgement judgement;
        bool judged = false;
    };
    struct Instance {
        HighlightTarget target;
        bool hasStatus = false;
        DialBand band;
        std::string mode, deCall, deGrid;
        std::map<std::string, Station> heard;  // by call
    };

    Instance& InstanceFor(const WsjtxHeader& header, const WsjtxPeer& from);
    void TakeStatus(std::string_view datagram, const WsjtxPeer& from, contest::TDateTime now,
                    DecodeUpdate& u);
    void TakeDecode(std::string_view datagram, const WsjtxPeer& from, contest::TDateTime now,
                    DecodeUpdate& u);
    void TakeClose(std::string_view datagram, const WsjtxPeer& from, DecodeUpdate& u);
    bool OwnCall(const Instance& in, std::string_view call) const;
    // Judges one station again; true when its judgement changed.
    bool Judge(const Instance& in, Station& s, contest::TDateTime now, DecodeUpdate& u);
    bool Expire(Instance& in, contest::TDateTime now);
    // The style of each heard station, in the order of `in.heard`.
    WantedHighlights Wanted(const Instance& in) const;
    void Plan(Instance& in, DecodeUpdate& u);
    void PlanAll(DecodeUpdate& u);
    HeardRow RowOf(const Instance& in, const Station& s, HighlightStyle style) const;

    DecodeContest contest_;
    bool highlighting_ = true;
    std::map<std::string, Instance> instances_;  // by HighlightTarget key
    std::map<std::string, std::string> grids_;   // the last locator heard, by call
    HighlightPlanner planner_;
};

}  // namespace tarvex
