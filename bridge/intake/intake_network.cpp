// The intake's part in sharing the contest between the station's
// computers: other stations' contacts take the same worker, the same
// database road and the same reports as this computer's own.
#include <exception>

#include "intake.h"
#include "text.h"

namespace tarvex {

void Intake::ShareAs(std::string station, std::function<void()> ownRowsWritten,
                     std::function<void()> stopLink) {
    stopLink_ = std::move(stopLink);
    worker_.Post([this, station = std::move(station), done = std::move(ownRowsWritten)] {
        store_.SetStation(station);
        ownRowsWritten_ = done;
    });
}

void Intake::ReceiveRemote(std::vector<network::ContactMessage> messages, std::uint64_t position) {
    worker_.Post([this, messages = std::move(messages), position]() mutable {
        remoteWaiting_.emplace_back(std::move(messages), position);
        writeRemoteWaiting();
        publishState();
    });
}

void Intake::writeRemoteWaiting() {
    while (!remoteWaiting_.empty() && !held_ && store_.IsOpen()) {
        const auto& [messages, position] = remoteWaiting_.front();
        std::vector<ContactOutcome> outcomes;
        try {
            outcomes = store_.WriteRemote(messages, position);
        } catch (const std::exception& e) {
            // Tried again at the next tick; the stream keeps them meanwhile
            // (the position read into the file has not moved).
            trace(std::string("Contacts of the other computers wait: ") + e.what());
            return;
        }
        remoteWaiting_.pop_front();
        report(outcomes);
    }
}

void Intake::ReadOutbox(std::size_t limit,
                        std::function<void(std::vector<network::ContactMessage>, long long)> done) {
    worker_.Post([this, limit, done = std::move(done)] {
        if (!store_.IsOpen() || held_) return done({}, -1);
        try {
            auto messages = store_.Outbox(limit);
            const long long waiting = store_.OutboxCount();
            done(std::move(messages), waiting);
        } catch (const std::exception&) {
            done({}, -1);  // the database's faults are told on the contacts' road
        }
    });
}

void Intake::MarkSent(std::vector<std::string> originIds) {
    worker_.Post([this, ids = std::move(originIds)] {
        if (!store_.IsOpen()) return;  // sent again later: the stream drops the copy
        try {
            store_.MarkSent(ids);
        } catch (const std::exception& e) {
            trace(std::string("Contacts sent are marked later: ") + e.what());
        }
    });
}

void Intake::ReadStreamPosition(std::function<void(std::optional<std::uint64_t>)> done) {
    worker_.Post([this, done = std::move(done)] {
        if (!store_.IsOpen() || held_) return done(std::nullopt);
        try {
            done(store_.StreamPosition());
        } catch (const std::exception&) {
            done(std::nullopt);
        }
    });
}

}  // namespace tarvex
