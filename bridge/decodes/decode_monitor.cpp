#include "decode_monitor.h"

#include <algorithm>
#include <exception>
#include <tuple>

#include "decoded_text.h"
#include "text.h"
#include "wsjtx_decodes.h"

namespace tarvex {

namespace {

bool WorthPoints(const Judgement& j) {
    return j.scored && !j.dupe && j.points && *j.points > 0;
}

// The rank of a row in the list: worth points, points unknown, no points,
// dupe.
int RankOf(const Judgement& j) {
    if (j.dupe) return 3;
    if (WorthPoints(j)) return 0;
    if (j.scored && !j.points) return 1;
    return 2;
}

}  // namespace

DecodeUpdate DecodeMonitor::Take(std::string_view datagram, const WsjtxPeer& from,
                                 contest::TDateTime utcNow) {
    DecodeUpdate u;
    WsjtxReader in(datagram);
    const std::optional<WsjtxHeader> header = ReadWsjtxHeader(in);
    if (!header) return u;
    switch (header->type) {
        case kWsjtxStatus:
            TakeStatus(datagram, from, utcNow, u);
            break;
        case kWsjtxDecode:
            TakeDecode(datagram, from, utcNow, u);
            break;
        case kWsjtxClose:
            TakeClose(datagram, from, u);
            break;
        default:
            break;
    }
    return u;
}

DecodeMonitor::Instance& DecodeMonitor::InstanceFor(const WsjtxHeader& header,
                                                    const WsjtxPeer& from) {
    // Two instances on one machine have different ids; an instance that
    // starts again may send from another port, and is still the same one.
    const std::string key = from.address + "|" + header.id;
    Instance& in = instances_[key];
    in.target.key = key;
    in.target.peer = from;
    in.target.id = header.id;
    in.target.schema = header.schema;
    return in;
}

void DecodeMonitor::TakeStatus(std::string_view datagram, const WsjtxPeer& from,
                               contest::TDateTime now, DecodeUpdate& u) {
    const std::optional<WsjtxStatus> status = ReadWsjtxStatus(datagram);
    if (!status) return;
    Instance& in = InstanceFor(status->header, from);
    const DialBand band = DialBandOf(status->dialHz);
    const bool bandChanged = !in.hasStatus || band.iBand != in.band.iBand;
    const std::string deCall = contest::UpperCase(status->deCall);
    const bool stationChanged =
        status->mode != in.mode || deCall != in.deCall || status->deGrid != in.deGrid;
    in.hasStatus = true;
    in.band = band;
    in.mode = status->mode;
    in.deCall = deCall;
    in.deGrid = status->deGrid;
    if (bandChanged) {
        // The stations of the band left are not on this one.
        u.listChanged = !in.heard.empty();
        in.heard.clear();
    } else if (stationChanged) {
        for (auto it = in.heard.begin(); it != in.heard.end();) {
            if (OwnCall(in, it->first)) {
                it = in.heard.erase(it);
                u.listChanged = true;
                continue;
            }
            if (Judge(in, it->second, now, u)) u.listChanged = true;
            ++it;
        }
    }
    if (Expire(in, now)) u.listChanged = true;
    Plan(in, u);
}

void DecodeMonitor::TakeDecode(std::string_view datagram, const WsjtxPeer& from,
                               contest::TDateTime now, DecodeUpdate& u) {
    const std::optional<WsjtxDecode> decode = ReadWsjtxDecode(datagram);
    if (!decode || decode->lowConfidence) return;
    const std::optional<HeardStation> heard = StationOfMessage(decode->message);
    if (!heard) return;
    Instance& in = InstanceFor(decode->header, from);
    if (OwnCall(in, heard->call)) return;
    if (!heard->grid.empty()) grids_[heard->call] = heard->grid;
    if (!in.hasStatus || in.band.iBand.empty()) return;  // no band to judge by yet

    if (Expire(in, now)) u.listChanged = true;
    const auto [it, added] = in.heard.try_emplace(heard->call);
    Station& s = it->second;
    s.call = heard->call;
    s.lastHeard = now;
    if (Judge(in, s, now, u) || added) u.listChanged = true;
    Plan(in, u);
}

void DecodeMonitor::TakeClose(std::string_view datagram, const WsjtxPeer& from, DecodeUpdate& u) {
    WsjtxReader in(datagram);
    const std::optional<WsjtxHeader> header = ReadWsjtxHeader(in);
    if (!header) return;
    const auto it = instances_.find(from.address + "|" + header->id);
    if (it == instances_.end()) return;
    // A closed instance has dropped its highlights with its window.
    planner_.Forget(it->first);
    u.listChanged = !it->second.heard.empty();
    instances_.erase(it);
}

bool DecodeMonitor::OwnCall(const Instance& in, std::string_view call) const {
    const std::string base = BaseCall(call);
    if (!in.deCall.empty() && base == BaseCall(in.deCall)) return true;
    const std::string box = contest::UpperCase(contest::Trim(contest_.stationBox));
    return !box.empty() && base == BaseCall(box);
}

bool DecodeMonitor::Judge(const Instance& in, Station& s, contest::TDateTime now, DecodeUpdate& u) {
    JudgeContext c;
    c.basis = contest_.basis;
    c.stationBox = contest_.stationBox;
    c.myCall = in.deCall.empty() ? contest::UpperCase(contest_.stationBox) : in.deCall;
    c.myGrid = in.deGrid;
    c.mode = in.mode;
    const auto grid = grids_.find(s.call);
    Judgement j;
    std::vector<contest::LogRow> history;
    try {
        if (contest_.history) history = contest_.history(s.call);
        j = JudgeStation(s.call, grid == grids_.end() ? std::string_view() : grid->second, in.band,
                         c, history, now);
    } catch (const std::exception& e) {
        u.problem = e.what();
        j = Judgement{};
        j.newToLog = history.empty();
    }
    const bool changed = !s.judged || j != s.judgement;
    s.judgement = j;
    s.judged = true;
    return changed;
}

bool DecodeMonitor::Expire(Instance& in, contest::TDateTime now) {
    return std::erase_if(in.heard,
                         [&](const auto& e) { return now - e.second.lastHeard > kHeardDays; }) > 0;
}

WantedHighlights DecodeMonitor::Wanted(const Instance& in) const {
    WantedHighlights wanted;
    wanted.reserve(in.heard.size());
    int best = 0;
    bool someLess = false;
    for (const auto& [call, s] : in.heard)
        if (WorthPoints(s.judgement)) {
            const int p = *s.judgement.points;
            if (best != 0 && p != best) someLess = true;
            best = std::max(best, p);
        }
    for (const auto& [call, s] : in.heard) {
        HighlightStyle style = HighlightStyle::None;
        if (s.judgement.dupe)
            style = HighlightStyle::Dupe;
        else if (WorthPoints(s.judgement))
            // The best stands apart only where some station is worth less.
            style = someLess && *s.judgement.points == best ? HighlightStyle::Best
                                                            : HighlightStyle::Points;
        wanted.emplace_back(call, style);
    }
    return wanted;
}

void DecodeMonitor::Plan(Instance& in, DecodeUpdate& u) {
    if (highlighting_) planner_.Plan(in.target, Wanted(in), u.send);
}

void DecodeMonitor::PlanAll(DecodeUpdate& u) {
    for (auto& [key, in] : instances_) Plan(in, u);
}

DecodeUpdate DecodeMonitor::ContactLogged(std::string_view call, contest::TDateTime utcNow) {
    DecodeUpdate u;
    const std::string upper = contest::UpperCase(contest::Trim(call));
    for (auto& [key, in] : instances_) {
        if (Expire(in, utcNow)) u.listChanged = true;
        const auto it = in.heard.find(upper);
        if (it != in.heard.end() && Judge(in, it->second, utcNow, u)) u.listChanged = true;
        Plan(in, u);
    }
    return u;
}

DecodeUpdate DecodeMonitor::Tick(contest::TDateTime utcNow) {
    DecodeUpdate u;
    for (auto& [key, in] : instances_) {
        if (Expire(in, utcNow)) {
            u.listChanged = true;
            Plan(in, u);
        }
    }
    return u;
}

DecodeUpdate DecodeMonitor::SetContest(DecodeContest contest, contest::TDateTime utcNow) {
    DecodeUpdate u;
    contest_ = std::move(contest);
    planner_.ClearAll(u.send);
    for (auto& [key, in] : instances_) {
        Expire(in, utcNow);
        for (auto& [call, s] : in.heard) Judge(in, s, utcNow, u);
    }
    PlanAll(u);
    u.listChanged = true;
    return u;
}

DecodeUpdate DecodeMonitor::SetHighlighting(bool on) {
    DecodeUpdate u;
    if (on == highlighting_) return u;
    highlighting_ = on;
    if (on)
        PlanAll(u);
    else
        planner_.ClearAll(u.send);
    return u;
}

DecodeUpdate DecodeMonitor::ClearAll() {
    DecodeUpdate u;
    planner_.ClearAll(u.send);
    return u;
}

HeardRow DecodeMonitor::RowOf(const Instance& in, const Station& s, HighlightStyle style) const {
    HeardRow r;
    r.call = s.call;
    if (const auto grid = grids_.find(s.call); grid != grids_.end()) r.grid = grid->second;
    const Judgement& j = s.judgement;
    if (j.km) r.km = std::to_string(*j.km);
    if (j.scored) r.points = j.points ? std::to_string(*j.points) : "?";
    if (j.dupe)
        r.status = j.dupeOf.empty() ? "dupe" : "dupe " + j.dupeOf;
    else if (j.newToLog)
        r.status = "new";
    r.band = in.band.name.empty() ? in.band.iBand : in.band.name;
    r.instance = in.target.id;
    r.style = style;
    r.judgement = j;
    r.lastHeard = s.lastHeard;
    return r;
}

std::vector<HeardRow> DecodeMonitor::Rows() const {
    std::vector<HeardRow> rows;
    for (const auto& [key, in] : instances_) {
        const WantedHighlights wanted = Wanted(in);
        std::size_t i = 0;
        for (const auto& [call, s] : in.heard) rows.push_back(RowOf(in, s, wanted[i++].second));
    }
    std::sort(rows.begin(), rows.end(), [](const HeardRow& a, const HeardRow& b) {
        const int ra = RankOf(a.judgement), rb = RankOf(b.judgement);
        const int pa = a.judgement.points.value_or(0), pb = b.judgement.points.value_or(0);
        return std::tie(ra, pb, a.call, a.instance) < std::tie(rb, pa, b.call, b.instance);
    });
    return rows;
}

}  // namespace tarvex
