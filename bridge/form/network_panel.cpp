// The window's part in sharing the contest with the station's other
// computers: the link started from the [Network] settings, the state of
// the network in the status block, and the contacts of the others shown as
// they arrive.
#include <chrono>
#include <cstdio>

#include "bridge_form.h"
#include "network_settings.h"
#include "text.h"

namespace tarvex {

namespace {

// "hh:nn" UTC of a time in Unix milliseconds.
std::string UtcHourMinute(std::int64_t unixMs) {
    const int minutes = static_cast<int>((unixMs / 60000) % (24 * 60));
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
    return text;
}

}  // namespace

void TForm1::StartNetwork() {
    const network::NetworkSettings settings =
        network::ReadNetworkSettings(contest::PathFromText(Settings.WorkDir) / contest::kBridgeIni);
    if (!settings.Enabled() && network::NetworkSettingsProblem(settings).empty()) return;
    if (const std::string problem = network::NetworkSettingsProblem(settings); !problem.empty()) {
        Status.network = "Network: not shared: " + problem;
        Status.networkWarning = true;
        trace(Status.network);
        return;
    }
    if (!MakeNetworkLink) {
        Status.network = "Network: not shared: this build of the bridge has no network";
        Status.networkWarning = true;
        trace(Status.network);
        return;
    }
    network::LinkHooks hooks;
    hooks.readOutbox = [this](std::size_t n, auto done) { intake.ReadOutbox(n, std::move(done)); };
    hooks.markSent = [this](std::vector<std::string> ids) { intake.MarkSent(std::move(ids)); };
    hooks.deliver = [this](std::vector<network::ContactMessage> m, std::uint64_t position) {
        intake.ReceiveRemote(std::move(m), position);
    };
    hooks.readPosition = [this](auto done) { intake.ReadStreamPosition(std::move(done)); };
    hooks.state = [this](const network::LinkState& state) {
        auto show = [this, state] { guard([&] { ShowNetworkState(state); }); };
        if (Post)
            Post(std::move(show));
        else
            show();
    };
    network_ = MakeNetworkLink(settings, std::move(hooks));
    // The intake outlives the link among the window's members: both ask.
    intake.ShareAs(
        settings.station,
        [this] {
            if (network_) network_->Wake();
        },
        [this] {
            if (network_) network_->Stop();
        });
    Status.network = "Network: station " + settings.station + ", connecting";
    trace(Status.network + " to " + network::ShownServer(settings.servers.front()));
}

void TForm1::ShowNetworkState(const network::LinkState& state) {
    std::string line = "Network: ";
    if (state.connected)
        line += "connected";
    else if (state.problem.rfind("connecting", 0) == 0)
        line += state.problem;
    else
        line += "not connected: " + state.problem;
    line += ", " + std::to_string(state.outbox) + (state.outbox == 1 ? " contact" : " contacts") +
            " to send";
    for (const auto& [station, heard] : state.lastHeard)
        line += ", " + station + " heard " + UtcHourMinute(heard);
    if (!state.refused.empty()) line += "\nNetwork: a message refused " + state.refused;
    Status.network = line;
    Status.networkWarning = !state.connected;
    ShowStatusLine();
    // The headless bridge prints each change, without the times that move.
    std::string shown = line.substr(0, line.find(", ", line.find(" to send")));
    if (!state.refused.empty()) shown += "\nNetwork: a message refused " + state.refused;
    if (shown != networkShown_) {
        networkShown_ = shown;
        trace(shown);
    }
}

void TForm1::ShowRemoteContact(const ContactOutcome& o) {
    using Kind = ContactOutcome::Kind;
    if (o.kind == Kind::Logged) {
        PointsTotal = o.contestTotal;
        Edit4.set(std::to_string(PointsTotal));
        if (!o.entry.empty()) Edit35.set(o.entry);
    }
    ContactFacts c;
    c.time = o.timeText.size() >= 16 ? o.timeText.substr(11, 5) : "";
    c.callSign = o.qso.callSign;
    c.band = contest::Trim(o.qso.Band);
    c.mode = contest::Trim(o.qso.Mode);
    c.fromStation = o.fromStation;
    c.entry = o.entry;
    if (o.kind == Kind::NotLogged) {
        c.outcome = ContactFacts::Outcome::NotLogged;
        c.reason = o.reason;
    }
    if (RuleOf(ScoringBasis).score && o.kind == Kind::Logged) c.points = o.qso.ContactPoints;
    trace(o.qso.callSign + " " + o.timeText + " from station " + o.fromStation + ": " +
          (o.kind == Kind::Logged ? "#" + o.entry : o.reason));
    Status.lastContact = c;
    ShowStatusLine();
}

}  // namespace tarvex
