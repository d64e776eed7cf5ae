#include "status_line.h"

#include <vector>

#include "text.h"

namespace tarvex {

namespace {

std::string Points(int n) {
    return std::to_string(n) + (n == 1 ? " point" : " points");
}

// "14:48 VK5LGT 40 m FT8": the parts known, one blank between them.
std::string ContactName(const ContactFacts& c) {
    std::string name;
    for (const std::string* part : {&c.time, &c.callSign, &c.band, &c.mode}) {
        if (part->empty()) continue;
        if (!name.empty()) name += ' ';
        name += *part;
    }
    return name.empty() ? "Last contact" : name;
}

std::string ContactLine(const ContactFacts& c) {
    std::vector<std::string> parts;
    switch (c.outcome) {
        case ContactFacts::Outcome::Logged:
            parts.push_back(c.fromStation.empty() ? "logged" : "from station " + c.fromStation);
            break;
        case ContactFacts::Outcome::Rework:
            parts.push_back(c.earlierTime.empty() ? "re-work" : "re-work of " + c.earlierTime);
            break;
        case ContactFacts::Outcome::AlreadyLogged:
            parts.push_back("received twice, logged once");
            break;
        case ContactFacts::Outcome::NotLogged:
            return ContactName(c) + ": not logged" + (c.reason.empty() ? "" : ": " + c.reason);
    }
    if (c.points)
        parts.push_back(Points(*c.points) +
                        (*c.points == 0 && !c.reason.empty() ? " (" + c.reason + ")" : ""));
    if (!c.entry.empty()) parts.push_back("#" + c.entry);
    std::string line = ContactName(c) + ": ";
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i ? ", " : "") + parts[i];
    if (!c.note.empty()) line += "\n" + c.note;
    return line;
}

contest::Tone ContactTone(ContactFacts::Outcome outcome) {
    switch (outcome) {
        case ContactFacts::Outcome::Rework:
            return contest::Tone::Caution;
        case ContactFacts::Outcome::NotLogged:
            return contest::Tone::Warning;
        case ContactFacts::Outcome::Logged:
        case ContactFacts::Outcome::AlreadyLogged:
            break;
    }
    return contest::Tone::Good;
}

}  // namespace

StatusBlock BuildStatusBlock(const StatusFacts& facts) {
    using contest::Tone;
    StatusBlock block;
    const ListeningFacts& l = facts.listener;
    if (l.listening)
        block.listener = {"Listening on " + l.addresses + " port " + l.port, Tone::Plain};
    else
        block.listener = {
            "Not listening on port " + l.port + (l.reason.empty() ? "" : ": " + l.reason),
            Tone::Warning};
    if (facts.lastContact)
        block.contact = {ContactLine(*facts.lastContact), ContactTone(facts.lastContact->outcome)};
    std::vector<std::string> lines;
    if (facts.waiting > 0 && !facts.waitingCause.empty())
        lines.push_back(WaitingLine(facts));
    else if (facts.waiting > 0)
        lines.push_back(std::to_string(facts.waiting) +
                        (facts.waiting == 1 ? " contact" : " contacts") +
                        " waiting for the database");
    lines.insert(lines.end(), facts.alerts.begin(), facts.alerts.end());
    if (!facts.network.empty() && facts.networkWarning) lines.push_back(facts.network);
    for (const std::string& line : lines)
        block.waiting.text += (block.waiting.text.empty() ? "" : "\n") + line;
    if (!lines.empty())
        block.waiting.tone = Tone::Warning;
    else if (!facts.news.empty())
        block.waiting = {facts.news, Tone::Good};
    // The network's state while it is well: below the rest, in the tone they set.
    if (!facts.network.empty() && !facts.networkWarning)
        block.waiting.text += (block.waiting.text.empty() ? "" : "\n") + facts.network;
    return block;
}

StatusText BuildStatusLine(const StatusFacts& facts) {
    const StatusBlock block = BuildStatusBlock(facts);
    StatusText status;
    for (const StatusPart* part : {&block.listener, &block.contact, &block.waiting}) {
        if (part->text.empty()) continue;
        status.text += (status.text.empty() ? "" : "\n") + part->text;
        status.warning = status.warning || part->tone == contest::Tone::Warning;
    }
    return status;
}

std::string WindowTitle(const ListeningFacts& listener) {
    const std::string tail = " : WSJT-X -> Pellix / Morvel Software Interface :  Havrel";
    if (listener.listening) return "Tarvex on port " + listener.port + tail;
    std::int64_t port = 0;
    const bool number = contest::TryStrToInt64(listener.port, port) && port > 0 && port <= 65535;
    return "Tarvex, not listening" + (number ? " on port " + listener.port : "") + tail;
}

std::string WaitingLine(const StatusFacts& facts) {
    std::string line = std::to_string(facts.waiting) +
                       (facts.waiting == 1 ? " contact" : " contacts") +
                       " not yet in the database (" + facts.waitingCause + ")";
    for (std::size_t i = 0; i < facts.waitingContacts.size(); ++i)
        line += (i == 0 ? ": " : ", ") + facts.waitingContacts[i];
    if (facts.waitingContacts.size() < static_cast<std::size_t>(facts.waiting) &&
        !facts.waitingContacts.empty())
        line += ", ...";
    return line;
}

}  // namespace tarvex
