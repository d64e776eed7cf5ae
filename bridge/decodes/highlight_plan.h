// The highlights the bridge keeps in each WSJT-X instance: the colours of
// each kind, and a record of what was last sent where, so that only a
// change goes out and every highlight set can be taken back.
// Works with: wsjtx_decodes.h (the HighlightCallsign message).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wsjtx_decodes.h"

namespace tarvex {

enum class HighlightStyle {
    None,    // no highlight: a set one is cleared
    Dupe,    // worked inside the re-work period: grey
    Points,  // worth points: light blue
    Best,    // worth the most points on the band: white on strong blue
};

// The colours of a style, chosen to read on WSJT-X's white Band Activity
// window and to stand apart from its own line colours (green CQ, red "my
// call", yellow transmitted). Both are valid for every style but None,
// whose two invalid colours clear a highlight.
struct HighlightColours {
    WsjtxColour background, foreground;
};
HighlightColours ColoursOf(HighlightStyle style);

// "dupe", "points", "best", "cleared".
const char* StyleName(HighlightStyle style);

// Where a WSJT-X instance's datagrams came from, and so where its answers go.
struct WsjtxPeer {
    std::string address;  // as the socket names it: "127.0.0.1", "::1"
    std::uint16_t port = 0;
    bool operator==(const WsjtxPeer&) const = default;
};

// One HighlightCallsign message to send.
struct HighlightSend {
    WsjtxPeer to;
    std::string instance;  // the instance's id
    std::string call;
    HighlightStyle style = HighlightStyle::None;  // None: clearing
    std::string bytes;                            // the datagram
};

// "WSJT-X: VK3AAA best", "WSJT-X: VK3AAA cleared".
std::string Describe(const HighlightSend& send);

// The highlights an instance should show, by call: sorted by call, each
// call once; the views point into the caller's strings.
using WantedHighlights = std::vector<std::pair<std::string_view, HighlightStyle>>;

// An instance as the planner addresses it.
struct HighlightTarget {
    std::string key;  // one per instance: its address and id
    WsjtxPeer peer;
    std::string id;
    std::uint32_t schema = 2;
};

class HighlightPlanner {
public:
    // Makes the instance's highlights those of `wanted` (a call left out, or
    // wanted as None, is cleared if it was set): appends to `out`, in call
    // order, a message for each call whose style differs from the one last
    // sent there. One walk along both sorted lists.
    void Plan(const HighlightTarget& target, const WantedHighlights& wanted,
              std::vector<HighlightSend>& out);

    // Makes one call's highlight in the instance `style` (None clears it):
    // appends a message to `out` when that differs from the one last sent.
    void Set(const HighlightTarget& target, std::string_view call, HighlightStyle style,
             std::vector<HighlightSend>& out);

    // Clears every highlight set in every instance and forgets them.
    void ClearAll(std::vector<HighlightSend>& out);

    // Forgets an instance's highlights without sending (the instance closed).
    void Forget(const std::string& key);

    // The highlights set now, over all instances.
    std::size_t Count() const;

    // Every highlight set now: the instance and the call, in no set order.
    template <typename F>
    void ForEach(F&& f) const {
        for (const auto& [key, sent] : sent_)
            for (const auto& [call, style] : sent.calls) f(sent.target, call);
    }

private:
    struct Sent {
        HighlightTarget target;
        std::map<std::string, HighlightStyle> calls;
    };
    static HighlightSend Message(const HighlightTarget& t, std::string_view call,
                                 HighlightStyle style);
    std::map<std::string, Sent> sent_;
};

}  // namespace tarvex
