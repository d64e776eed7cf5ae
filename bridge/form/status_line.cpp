#include "status_line.h"

#include <vector>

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
            parts.push_back("logged");
            break;
        case ContactFacts::Outcome::Rework:
            parts.push_back(c.earlierTime.empty() ? "re-work" : "re-work of " + c.earlierTime);
            break;
        case ContactFacts::Outcome::NotLogged:
            return ContactName(c) + ": not logged" + (c.reason.empty() ? "" : ": " + c.reason);
    }
    if (c.points) parts.push_back(Points(*c.points));
    if (!c.entry.empty()) parts.push_back("#" + c.entry);
    std::string line = ContactName(c) + ": ";
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i ? ", " : "") + parts[i];
    return line;
}

}  // namespace

StatusText BuildStatusLine(const StatusFacts& facts) {
    StatusText status;
    const ListeningFacts& l = facts.listener;
    if (l.listening) {
        status.text = "Listening on " + l.addresses + " port " + l.port;
    } else {
        status.text = "Not listening on port " + l.port + (l.reason.empty() ? "" : ": " + l.reason);
        status.warning = true;
    }
    if (facts.lastContact) {
        status.text += "\n" + ContactLine(*facts.lastContact);
        if (facts.lastContact->outcome == ContactFacts::Outcome::NotLogged) status.warning = true;
    }
    if (facts.waiting > 0 && !facts.waitingCause.empty()) {
        status.text += "\n" + WaitingLine(facts);
        status.warning = true;
    } else if (facts.waiting > 0) {
        status.text += "\n" + std::to_string(facts.waiting) +
                       (facts.waiting == 1 ? " contact" : " contacts") +
                       " waiting for the database";
    }
    for (const std::string& alert : facts.alerts) {
        status.text += "\n" + alert;
        status.warning = true;
    }
    return status;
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
