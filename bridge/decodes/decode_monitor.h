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
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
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
    std::string group;     // the list's heading: "IC9700 - 2 m"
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
    // WSJT-X sends a heartbeat every 15 seconds: an instance heard from
    // again after this much silence may have started again without its
    // highlights, and one silent for longer than kGoneDays is gone.
    static constexpr double kAnewDays = 45.0 / 86400;
    static constexpr double kGoneDays = 5.0 / 1440;
    // Stations listed per instance at most (the least recently heard go).
    static constexpr std::size_t kMaxHeard = 3000;
    // Instances followed at most, and the longest id taken: WSJT-X names
    // itself "WSJT-X - <rig name>".
    static constexpr std::size_t kMaxInstances = 32;
    static constexpr std::size_t kMaxIdLength = 64;

    // A WSJT-X datagram from `from`: Heartbeat, Status, Decode and Close are
    // taken, anything else gives an empty update. Only a Status makes an
    // instance known; decodes of low confidence, of an instance not known
    // or without a band, and lines naming no station or our own call
    // change nothing.
    DecodeUpdate Take(std::string_view datagram, const WsjtxPeer& from, contest::TDateTime utcNow);

    // A contact with `call` was stored (the history already holds it): the
    // call is judged again wherever it is heard, a dupe at once.
    DecodeUpdate ContactLogged(std::string_view call, contest::TDateTime utcNow);

    // The log changed under the stations heard (another program wrote to
    // it): each is judged again; only a changed highlight is sent.
    DecodeUpdate Rejudge(contest::TDateTime utcNow);

    // Drops stations not heard for two minutes and instances gone silent;
    // for the owner's timer.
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

    // The stations heard, grouped by instance (by its name, then band), each
    // group best first: worth points (most first), points unknown, no
    // points, dupes; then by call.
    std::vector<HeardRow> Rows() const;

    // The highlights set now, over all instances.
    std::size_t HighlightsSet() const { return planner_.Count(); }
    const HighlightPlanner& Planner() const { return planner_; }
    // Instances known and locators kept (memory checks).
    std::size_t Instances() const { return instances_.size(); }
    std::size_t LocatorsKept() const { return grids_.size(); }

private:
    struct Station {
        std::string call;
        contest::TDateTime lastHeard = 0;
        Judgement judgement;
        HighlightStyle style = HighlightStyle::None;  // as last wanted
        std::list<std::string>::iterator age;         // its place in Instance::ages
    };
    struct Instance {
        HighlightTarget target;
        DialBand band;  // iBand empty: not known yet
        std::string mode, deCall, deGrid, version;
        contest::TDateTime lastSeen = 0;
        std::unordered_map<std::string, Station> heard;  // by call
        std::list<std::string> ages;                     // the calls, least recently heard first
        // The stations worth points (not dupes), by their points: the best
        // stands apart only where some station is worth less.
        std::map<int, std::set<std::string>> worth;
    };
    struct Grid {
        std::string grid;
        int lists = 0;  // the heard lists that hold the call
    };

    // The instance the header names, made by a Status only; null when it is
    // not known (or refused). Marks an instance seen anew.
    Instance* Seen(const WsjtxHeader& header, const WsjtxPeer& from, contest::TDateTime now,
                   bool make, DecodeUpdate& u);
    void TakeStatus(std::string_view datagram, const WsjtxPeer& from, contest::TDateTime now,
                    DecodeUpdate& u);
    void TakeHeartbeat(std::string_view datagram, const WsjtxPeer& from, contest::TDateTime now,
                       DecodeUpdate& u);
    void TakeDecode(std::string_view datagram, const WsjtxPeer& from, contest::TDateTime now,
                    DecodeUpdate& u);
    void TakeClose(std::string_view datagram, const WsjtxPeer& from, DecodeUpdate& u);
    bool OwnCall(const Instance& in, std::string_view call) const;
    Judgement JudgementOf(const Instance& in, const std::string& call, contest::TDateTime now,
                          DecodeUpdate& u) const;
    // Judges one station again and brings the highlights it touches up to
    // date; true when its judgement changed.
    bool Rejudge(Instance& in, Station& s, contest::TDateTime now, DecodeUpdate& u);
    HighlightStyle StyleIn(const Instance& in, const Judgement& j) const;
    void Restyle(Instance& in, Station& s, DecodeUpdate& u);
    void Remove(Instance& in, const std::string& call, DecodeUpdate& u);
    void RemoveAll(Instance& in, DecodeUpdate& u);
    bool Expire(Instance& in, contest::TDateTime now, DecodeUpdate& u);
    // Judges every station of the instance again and plans its highlights whole.
    void RejudgeAll(Instance& in, contest::TDateTime now, DecodeUpdate& u);
    void PlanWhole(Instance& in, DecodeUpdate& u);
    HeardRow RowOf(const Instance& in, const Station& s) const;

    DecodeContest contest_;
    bool highlighting_ = true;
    std::map<std::string, Instance> instances_;    // by HighlightTarget key
    std::unordered_map<std::string, Grid> grids_;  // the last locator heard, by call
    HighlightPlanner planner_;
};

// The name an instance goes by in the list: its rig name ("IC9700" for
// "WSJT-X - IC9700"), or its id when it has none.
std::string InstanceName(std::string_view id);

}  // namespace tarvex
