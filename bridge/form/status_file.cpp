#include "status_file.h"

#include <cstdint>

#include "text.h"

namespace tarvex {

contest::BridgeStatus BridgeStatusOf(const StatusFacts& facts, contest::TDateTime utcNow,
                                     bool stopped) {
    contest::BridgeStatus s;
    std::int64_t port = 0;
    if (facts.listener.listening && contest::TryStrToInt64(facts.listener.port, port) && port > 0 &&
        port <= 65535)
        s.port = static_cast<int>(port);
    if (const auto& c = facts.lastContact) {
        using O = contest::BridgeStatus::Outcome;
        O outcome = O::NotLogged;
        switch (c->outcome) {
            case ContactFacts::Outcome::Logged:
                outcome = O::Logged;
                break;
            case ContactFacts::Outcome::Rework:
                outcome = O::Rework;
                break;
            // The contact is in the log: a copy of it is no contact refused.
            case ContactFacts::Outcome::AlreadyLogged:
                outcome = O::AlreadyLogged;
                break;
            case ContactFacts::Outcome::NotLogged:
                outcome = O::NotLogged;
                break;
        }
        s.last = contest::BridgeStatus::Contact{c->time, c->callSign, c->band, outcome};
    }
    s.waiting = facts.waiting;
    s.stopped = stopped;
    s.writtenUtc = utcNow;
    return s;
}

}  // namespace tarvex
