#include "highlight_plan.h"

namespace tarvex {

HighlightColours ColoursOf(HighlightStyle style) {
    switch (style) {
        case HighlightStyle::Dupe:  // dark grey on light grey
            return {WsjtxColour::Rgb(0xe0, 0xe0, 0xe0), WsjtxColour::Rgb(0x70, 0x70, 0x70)};
        case HighlightStyle::Points:  // black on light blue
            return {WsjtxColour::Rgb(0xbf, 0xdf, 0xff), WsjtxColour::Rgb(0x00, 0x00, 0x00)};
        case HighlightStyle::Best:  // white on strong blue
            return {WsjtxColour::Rgb(0x00, 0x50, 0xb4), WsjtxColour::Rgb(0xff, 0xff, 0xff)};
        case HighlightStyle::None:
            break;
    }
    return {WsjtxColour::Invalid(), WsjtxColour::Invalid()};
}

const char* StyleName(HighlightStyle style) {
    switch (style) {
        case HighlightStyle::Dupe:
            return "dupe";
        case HighlightStyle::Points:
            return "points";
        case HighlightStyle::Best:
            return "best";
        case HighlightStyle::None:
            break;
    }
    return "cleared";
}

std::string Describe(const HighlightSend& send) {
    return send.instance + ": " + send.call + " " + StyleName(send.style);
}

HighlightSend HighlightPlanner::Message(const HighlightTarget& t, const std::string& call,
                                        HighlightStyle style) {
    HighlightSend s;
    s.to = t.peer;
    s.instance = t.id;
    s.call = call;
    s.style = style;
    const HighlightColours colours = ColoursOf(style);
    // Setting and clearing both apply to every line with the call: WSJT-X
    // clears only when "highlight last" is false.
    s.bytes = EncodeHighlightCallsign({t.id, call, colours.background, colours.foreground, false},
                                      t.schema);
    return s;
}

void HighlightPlanner::Plan(const HighlightTarget& target,
                            const std::map<std::string, HighlightStyle>& wanted,
                            std::vector<HighlightSend>& out) {
    Sent& sent = sent_[target.key];
    sent.target = target;
    // Clear first what is no longer wanted, then set what changed.
    for (auto it = sent.calls.begin(); it != sent.calls.end();) {
        const auto w = wanted.find(it->first);
        if (w == wanted.end() || w->second == HighlightStyle::None) {
            out.push_back(Message(target, it->first, HighlightStyle::None));
            it = sent.calls.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [call, style] : wanted) {
        if (style == HighlightStyle::None) continue;
        HighlightStyle& was = sent.calls[call];
        if (was == style) continue;
        was = style;
        out.push_back(Message(target, call, style));
    }
    if (sent.calls.empty()) sent_.erase(target.key);
}

void HighlightPlanner::ClearAll(std::vector<HighlightSend>& out) {
    for (const auto& [key, sent] : sent_)
        for (const auto& [call, style] : sent.calls)
            out.push_back(Message(sent.target, call, HighlightStyle::None));
    sent_.clear();
}

void HighlightPlanner::Forget(const std::string& key) {
    sent_.erase(key);
}

std::size_t HighlightPlanner::Count() const {
    std::size_t n = 0;
    for (const auto& [key, sent] : sent_) n += sent.calls.size();
    return n;
}

}  // namespace tarvex
