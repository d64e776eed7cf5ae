#include "highlight_plan.h"

#include <iterator>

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

HighlightSend HighlightPlanner::Message(const HighlightTarget& t, std::string_view call,
                                        HighlightStyle style) {
    HighlightSend s;
    s.to = t.peer;
    s.instance = t.id;
    s.call = std::string(call);
    s.style = style;
    const HighlightColours colours = ColoursOf(style);
    // Setting and clearing both apply to every line with the call: WSJT-X
    // clears only when "highlight last" is false.
    s.bytes = EncodeHighlightCallsign({t.id, s.call, colours.background, colours.foreground, false},
                                      t.schema);
    return s;
}

void HighlightPlanner::Plan(const HighlightTarget& target, const WantedHighlights& wanted,
                            std::vector<HighlightSend>& out) {
    Sent& sent = sent_[target.key];
    sent.target = target;
    auto& calls = sent.calls;
    auto was = calls.begin();
    const auto clear = [&] {
        out.push_back(Message(target, was->first, HighlightStyle::None));
        was = calls.erase(was);
    };
    for (const auto& [call, style] : wanted) {
        while (was != calls.end() && was->first < call) clear();  // no longer wanted
        if (was != calls.end() && was->first == call) {
            if (style == HighlightStyle::None) {
                clear();
                continue;
            }
            if (was->second != style) {
                was->second = style;
                out.push_back(Message(target, call, style));
            }
            ++was;
        } else if (style != HighlightStyle::None) {
            was = std::next(calls.emplace_hint(was, std::string(call), style));
            out.push_back(Message(target, call, style));
        }
    }
    while (was != calls.end()) clear();
    if (calls.empty()) sent_.erase(target.key);
}

void HighlightPlanner::Set(const HighlightTarget& target, std::string_view call,
                           HighlightStyle style, std::vector<HighlightSend>& out) {
    auto it = sent_.find(target.key);
    if (style == HighlightStyle::None) {
        if (it == sent_.end()) return;
        const auto was = it->second.calls.find(std::string(call));
        if (was == it->second.calls.end()) return;
        it->second.calls.erase(was);
        out.push_back(Message(it->second.target, call, HighlightStyle::None));
        if (it->second.calls.empty()) sent_.erase(it);
        return;
    }
    if (it == sent_.end()) it = sent_.emplace(target.key, Sent{target, {}}).first;
    it->second.target = target;
    auto [was, added] = it->second.calls.try_emplace(std::string(call), style);
    if (!added && was->second == style) return;
    was->second = style;
    out.push_back(Message(target, call, style));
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
