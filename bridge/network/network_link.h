// The seam between the bridge and the station's network: what a link to
// the station's server does and says, without naming the library that
// carries it (libnats, in nats/station_link.h), so that the bridge's logic
// builds and runs alone where no such library is.
// Works with: the intake (outbox, stream position, remote contacts) through
// the hooks, and the window, which shows the state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contact_message.h"
#include "network_settings.h"

namespace tarvex::network {

// What the window says of the network.
struct LinkState {
    bool connected = false;
    std::string problem;   // why not connected, for the operator; empty while connected
    long long outbox = 0;  // this computer's contacts not yet on the stream
    // Each other station and when its last contact arrived (Unix ms).
    std::map<std::string, std::int64_t> lastHeard;
    std::string refused;  // the last message refused: "from <subject>: <reason>"
    std::uint64_t refusals = 0;
};

// What the link asks of the intake; each answer may come on another thread.
struct LinkHooks {
    std::function<void(std::size_t, std::function<void(std::vector<ContactMessage>, long long)>)>
        readOutbox;
    std::function<void(std::vector<std::string>)> markSent;
    std::function<void(std::vector<ContactMessage>, std::uint64_t)> deliver;
    std::function<void(std::function<void(std::optional<std::uint64_t>)>)> readPosition;
    std::function<void(const LinkState&)> state;  // on the link's thread
};

class NetworkLink {
public:
    virtual ~NetworkLink() = default;
    // Starts sharing the contest (its ContestKey); Stop ends it.
    virtual void Start(std::string contestKey) = 0;
    virtual void Stop() = 0;
    // Rows of this computer were written: the outbox is sent now.
    virtual void Wake() = 0;
};

using MakeNetworkLink =
    std::function<std::unique_ptr<NetworkLink>(NetworkSettings settings, LinkHooks hooks)>;

}  // namespace tarvex::network
