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

// The best points of an instance, and whether some station is worth less:
// what the styles Best and Points depend on besides the station itself.
std::pair<int, bool> ShapeOf(const std::map<int, std::set<std::string>>& worth) {
    if (worth.empty()) return {0, false};
    return {worth.rbegin()->first, worth.size() > 1};
}

}  // namespace

std::string InstanceName(std::string_view id) {
    constexpr std::string_view kPrefix = "WSJT-X - ";
    if (id.size() > kPrefix.size() && id.substr(0, kPrefix.size()) == kPrefix)
        return std::string(id.substr(kPrefix.size()));
    return std::string(id);
}

DecodeUpdate DecodeMonitor::Take(std::string_view datagram, const WsjtxPeer& from,
                                 contest::TDateTime utcNow) {
    DecodeUpdate u;
    WsjtxReader in(datagram);
    const std::optional<WsjtxHeader> header = ReadWsjtxHeader(in);
    if (!header || header->id.size() > kMaxIdLength) return u;
    switch (header->type) {
        case kWsjtxHeartbeat:
            TakeHeartbeat(datagram, from, utcNow, u);
            break;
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

DecodeMonitor::Instance* DecodeMonitor::Seen(const WsjtxHeader& header, const WsjtxPeer& from,
                                             contest::TDateTime now, bool make, DecodeUpdate& u) {
    // Two instances on one machine have different ids; an instance that
    // starts again may send from another port, and is still the same one.
    const std::string key = from.address + "|" + header.id;
    auto it = instances_.find(key);
    bool anew = false;
    if (it == instances_.end()) {
        if (!make || instances_.size() >= kMaxInstances) return nullptr;
        it = instances_.try_emplace(key).first;
        it->second.target.key = key;
        // Highlights left from an instance of the same name dropped earlier
        // are gone with its window.
        planner_.Forget(key);
    } else {
        const Instance& known = it->second;
        // Another port, another schema or a long silence: WSJT-X may have
        // started again, without the colours it had.
        anew = known.target.peer.port != from.port || known.target.schema != header.schema ||
               now - known.lastSeen > kAnewDays;
    }
    Instance& in = it->second;
    in.target.peer = from;
    in.target.id = header.id;
    in.target.schema = header.schema;
    in.lastSeen = now;
    if (anew) {
        planner_.Forget(key);
        PlanWhole(in, u);
    }
    return &in;
}

void DecodeMonitor::TakeHeartbeat(std::string_view datagram, const WsjtxPeer& from,
                                  contest::TDateTime now, DecodeUpdate& u) {
    const std::optional<WsjtxHeartbeat> beat = ReadWsjtxHeartbeat(datagram);
    if (!beat) return;
    Instance* in = Seen(beat->header, from, now, false, u);
    if (!in) return;
    const std::string version = beat->version + " " + beat->revision;
    if (!in->version.empty() && in->version != version) {
        planner_.Forget(in->target.key);
        PlanWhole(*in, u);
    }
    in->version = version;
}

void DecodeMonitor::TakeStatus(std::string_view datagram, const WsjtxPeer& from,
                               contest::TDateTime now, DecodeUpdate& u) {
    const std::optional<WsjtxStatus> status = ReadWsjtxStatus(datagram);
    if (!status) return;
    Instance* found = Seen(status->header, from, now, true, u);
    if (!found) return;
    Instance& in = *found;
    // A dial of 0 (WSJT-X's first Status, before it has read the rig) says
    // nothing of the band: the one known stays.
    const DialBand band = status->dialHz == 0 ? in.band : DialBandOf(status->dialHz);
    const bool bandChanged = band.iBand != in.band.iBand;
    const std::string deCall = contest::UpperCase(status->deCall);
    const bool stationChanged =
        status->mode != in.mode || deCall != in.deCall || status->deGrid != in.deGrid;
    in.band = band;
    in.mode = status->mode;
    in.deCall = deCall;
    in.deGrid = status->deGrid;
    if (bandChanged) {
        // The stations of the band left are not on this one.
        u.listChanged = u.listChanged || !in.heard.empty();
        RemoveAll(in, u);
    } else if (stationChanged) {
        std::vector<std::string> own;
        for (const auto& [call, s] : in.heard)
            if (OwnCall(in, call)) own.push_back(call);
        for (const std::string& call : own) Remove(in, call, u);
        RejudgeAll(in, now, u);
        u.listChanged = true;
    }
    if (Expire(in, now, u)) u.listChanged = true;
}

void DecodeMonitor::TakeDecode(std::string_view datagram, const WsjtxPeer& from,
                               contest::TDateTime now, DecodeUpdate& u) {
    const std::optional<WsjtxDecode> decode = ReadWsjtxDecode(datagram);
    if (!decode || decode->lowConfidence) return;
    // Only an instance that told its band is listed: a Decode alone makes none.
    Instance* found = Seen(decode->header, from, now, false, u);
    if (!found || found->band.iBand.empty()) return;
    Instance& in = *found;
    const std::optional<HeardStation> heard = StationOfMessage(decode->message);
    if (!heard || OwnCall(in, heard->call)) return;

    if (Expire(in, now, u)) u.listChanged = true;
    auto it = in.heard.find(heard->call);
    bool added = false;
    if (it == in.heard.end()) {
        it = in.heard.try_emplace(heard->call).first;
        it->second.call = heard->call;
        it->second.age = in.ages.insert(in.ages.end(), heard->call);
        ++grids_[heard->call].lists;
        added = true;
    } else {
        in.ages.splice(in.ages.end(), in.ages, it->second.age);
    }
    Station& s = it->second;
    s.lastHeard = now;
    if (!heard->grid.empty()) grids_[heard->call].grid = heard->grid;
    if (Rejudge(in, s, now, u) || added) u.listChanged = true;
    // The list is kept to a size: the least recently heard go first.
    while (in.heard.size() > kMaxHeard) Remove(in, in.ages.front(), u);
}

void DecodeMonitor::TakeClose(std::string_view datagram, const WsjtxPeer& from, DecodeUpdate& u) {
    WsjtxReader in(datagram);
    const std::optional<WsjtxHeader> header = ReadWsjtxHeader(in);
    if (!header) return;
    const auto it = instances_.find(from.address + "|" + header->id);
    if (it == instances_.end()) return;
    u.listChanged = !it->second.heard.empty();
    RemoveAll(it->second, u);
    // A closed instance has dropped its highlights with its window: the
    // clearings RemoveAll planned are not sent.
    u.send.erase(std::remove_if(u.send.begin(), u.send.end(),
                                [&](const HighlightSend& s) {
                                    return s.to == from && s.instance == header->id;
                                }),
                 u.send.end());
    planner_.Forget(it->first);
    instances_.erase(it);
}

bool DecodeMonitor::OwnCall(const Instance& in, std::string_view call) const {
    const std::string base = BaseCall(call);
    if (!in.deCall.empty() && base == BaseCall(in.deCall)) return true;
    const std::string box = contest::UpperCase(contest::Trim(contest_.stationBox));
    return !box.empty() && base == BaseCall(box);
}

Judgement DecodeMonitor::JudgementOf(const Instance& in, const std::string& call,
                                     contest::TDateTime now, DecodeUpdate& u) const {
    JudgeContext c;
    c.basis = contest_.basis;
    c.stationBox = contest_.stationBox;
    c.myCall = in.deCall.empty() ? contest::UpperCase(contest_.stationBox) : in.deCall;
    c.myGrid = in.deGrid;
    c.mode = in.mode;
    const auto grid = grids_.find(call);
    std::vector<contest::LogRow> history;
    try {
        if (contest_.history) history = contest_.history(call);
        return JudgeStation(call, grid == grids_.end() ? std::string_view() : grid->second.grid,
                            in.band, c, history, now);
    } catch (const std::exception& e) {
        u.problem = e.what();
        Judgement j;
        j.newToLog = history.empty();
        return j;
    }
}

HighlightStyle DecodeMonitor::StyleIn(const Instance& in, const Judgement& j) const {
    if (j.dupe) return HighlightStyle::Dupe;
    if (!WorthPoints(j)) return HighlightStyle::None;
    const auto [best, someLess] = ShapeOf(in.worth);
    return someLess && *j.points == best ? HighlightStyle::Best : HighlightStyle::Points;
}

void DecodeMonitor::Restyle(Instance& in, Station& s, DecodeUpdate& u) {
    const HighlightStyle style = StyleIn(in, s.judgement);
    if (style == s.style) return;
    s.style = style;
    if (highlighting_) planner_.Set(in.target, s.call, style, u.send);
}

bool DecodeMonitor::Rejudge(Instance& in, Station& s, contest::TDateTime now, DecodeUpdate& u) {
    const Judgement j = JudgementOf(in, s.call, now, u);
    if (j == s.judgement && s.style == StyleIn(in, j)) return false;
    const auto before = ShapeOf(in.worth);
    if (WorthPoints(s.judgement)) {
        auto group = in.worth.find(*s.judgement.points);
        group->second.erase(s.call);
        if (group->second.empty()) in.worth.erase(group);
    }
    const bool changed = j != s.judgement;
    s.judgement = j;
    if (WorthPoints(j)) in.worth[*j.points].insert(s.call);
    // A new best, or the first station worth less: only the stations at
    // the old and the new best change their colour.
    if (const auto after = ShapeOf(in.worth); after != before)
        for (const int points : {before.first, after.first})
            if (const auto group = in.worth.find(points); group != in.worth.end())
                for (const std::string& call : group->second) Restyle(in, in.heard.at(call), u);
    Restyle(in, s, u);
    return changed;
}

void DecodeMonitor::Remove(Instance& in, const std::string& call, DecodeUpdate& u) {
    const auto it = in.heard.find(call);
    if (it == in.heard.end()) return;
    Station& s = it->second;
    const auto before = ShapeOf(in.worth);
    if (WorthPoints(s.judgement)) {
        auto group = in.worth.find(*s.judgement.points);
        group->second.erase(call);
        if (group->second.empty()) in.worth.erase(group);
    }
    if (s.style != HighlightStyle::None)
        planner_.Set(in.target, call, HighlightStyle::None, u.send);
    if (const auto grid = grids_.find(call); grid != grids_.end() && --grid->second.lists <= 0)
        grids_.erase(grid);
    in.ages.erase(s.age);
    in.heard.erase(it);
    if (const auto after = ShapeOf(in.worth); after != before)
        for (const int points : {before.first, after.first})
            if (const auto group = in.worth.find(points); group != in.worth.end())
                for (const std::string& other : group->second) Restyle(in, in.heard.at(other), u);
}

void DecodeMonitor::RemoveAll(Instance& in, DecodeUpdate& u) {
    std::vector<std::string> calls(in.ages.begin(), in.ages.end());
    std::sort(calls.begin(), calls.end());
    for (const std::string& call : calls) {
        if (in.heard.at(call).style != HighlightStyle::None)
            planner_.Set(in.target, call, HighlightStyle::None, u.send);
        if (const auto grid = grids_.find(call); grid != grids_.end() && --grid->second.lists <= 0)
            grids_.erase(grid);
    }
    in.heard.clear();
    in.ages.clear();
    in.worth.clear();
}

bool DecodeMonitor::Expire(Instance& in, contest::TDateTime now, DecodeUpdate& u) {
    bool any = false;
    while (!in.ages.empty() && now - in.heard.at(in.ages.front()).lastHeard > kHeardDays) {
        Remove(in, in.ages.front(), u);
        any = true;
    }
    return any;
}

void DecodeMonitor::RejudgeAll(Instance& in, contest::TDateTime now, DecodeUpdate& u) {
    in.worth.clear();
    for (auto& [call, s] : in.heard) {
        s.judgement = JudgementOf(in, call, now, u);
        if (WorthPoints(s.judgement)) in.worth[*s.judgement.points].insert(call);
    }
    PlanWhole(in, u);
}

void DecodeMonitor::PlanWhole(Instance& in, DecodeUpdate& u) {
    WantedHighlights wanted;
    wanted.reserve(in.heard.size());
    for (auto& [call, s] : in.heard) {
        s.style = StyleIn(in, s.judgement);
        wanted.emplace_back(call, s.style);
    }
    std::sort(wanted.begin(), wanted.end());
    if (highlighting_) planner_.Plan(in.target, wanted, u.send);
}

DecodeUpdate DecodeMonitor::ContactLogged(std::string_view call, contest::TDateTime utcNow) {
    DecodeUpdate u;
    const std::string upper = contest::UpperCase(contest::Trim(call));
    for (auto& [key, in] : instances_) {
        if (Expire(in, utcNow, u)) u.listChanged = true;
        const auto it = in.heard.find(upper);
        if (it != in.heard.end() && Rejudge(in, it->second, utcNow, u)) u.listChanged = true;
    }
    return u;
}

DecodeUpdate DecodeMonitor::Rejudge(contest::TDateTime utcNow) {
    DecodeUpdate u;
    for (auto& [key, in] : instances_) {
        Expire(in, utcNow, u);
        RejudgeAll(in, utcNow, u);
    }
    u.listChanged = true;
    return u;
}

DecodeUpdate DecodeMonitor::Tick(contest::TDateTime utcNow) {
    DecodeUpdate u;
    for (auto it = instances_.begin(); it != instances_.end();) {
        Instance& in = it->second;
        if (utcNow - in.lastSeen > kGoneDays) {
            // Gone without a Close (killed, or its computer stopped): its
            // highlights went with it.
            u.listChanged = u.listChanged || !in.heard.empty();
            RemoveAll(in, u);
            u.send.erase(std::remove_if(u.send.begin(), u.send.end(),
                                        [&](const HighlightSend& s) {
                                            return s.to == in.target.peer &&
                                                   s.instance == in.target.id;
                                        }),
                         u.send.end());
            planner_.Forget(it->first);
            it = instances_.erase(it);
            continue;
        }
        if (Expire(in, utcNow, u)) u.listChanged = true;
        ++it;
    }
    return u;
}

DecodeUpdate DecodeMonitor::SetContest(DecodeContest contest, contest::TDateTime utcNow) {
    DecodeUpdate u;
    contest_ = std::move(contest);
    planner_.ClearAll(u.send);
    for (auto& [key, in] : instances_) {
        Expire(in, utcNow, u);
        RejudgeAll(in, utcNow, u);
    }
    u.listChanged = true;
    return u;
}

DecodeUpdate DecodeMonitor::SetHighlighting(bool on) {
    DecodeUpdate u;
    if (on == highlighting_) return u;
    highlighting_ = on;
    if (on)
        for (auto& [key, in] : instances_) PlanWhole(in, u);
    else
        planner_.ClearAll(u.send);
    return u;
}

DecodeUpdate DecodeMonitor::ClearAll() {
    DecodeUpdate u;
    planner_.ClearAll(u.send);
    return u;
}

HeardRow DecodeMonitor::RowOf(const Instance& in, const Station& s) const {
    HeardRow r;
    r.call = s.call;
    if (const auto grid = grids_.find(s.call); grid != grids_.end()) r.grid = grid->second.grid;
    const Judgement& j = s.judgement;
    if (j.km) r.km = std::to_string(*j.km);
    if (j.scored) r.points = j.points ? std::to_string(*j.points) : "?";
    if (j.dupe)
        r.status = j.dupeOf.empty() ? "dupe" : "dupe " + j.dupeOf;
    else if (j.newToLog)
        r.status = "new";
    r.band = in.band.name.empty() ? in.band.iBand : in.band.name;
    r.instance = in.target.id;
    r.group = InstanceName(in.target.id) + " - " + r.band;
    r.style = s.style;
    r.judgement = j;
    r.lastHeard = s.lastHeard;
    return r;
}

std::vector<HeardRow> DecodeMonitor::Rows() const {
    // The groups in the order of their headings, then of their ids.
    std::vector<const Instance*> order;
    for (const auto& [key, in] : instances_)
        if (!in.heard.empty()) order.push_back(&in);
    const auto heading = [](const Instance* in) {
        return std::tuple(InstanceName(in->target.id),
                          in->band.name.empty() ? in->band.iBand : in->band.name, in->target.key);
    };
    std::sort(order.begin(), order.end(),
              [&](const Instance* a, const Instance* b) { return heading(a) < heading(b); });
    std::vector<HeardRow> rows;
    for (const Instance* in : order) {
        const std::size_t first = rows.size();
        for (const auto& [call, s] : in->heard) rows.push_back(RowOf(*in, s));
        std::sort(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end(),
                  [](const HeardRow& a, const HeardRow& b) {
                      const int ra = RankOf(a.judgement), rb = RankOf(b.judgement);
                      const int pa = a.judgement.points.value_or(0),
                                pb = b.judgement.points.value_or(0);
                      return std::tie(ra, pb, a.call) < std::tie(rb, pa, b.call);
                  });
    }
    return rows;
}

}  // namespace tarvex
