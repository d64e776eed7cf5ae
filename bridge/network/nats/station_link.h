// This computer's link to the station's NATS JetStream server: it sends the
// contacts of the outbox to the contest's stream (the message id makes a
// re-send harmless), reads every station's contacts from the stream where
// this file stopped, checks each message and hands the good ones to the
// intake in stream order. It reconnects by itself; the log goes on without it.
// Works with: libnats on a thread of its own, and the intake (outbox, stream
// position, remote contacts) through the hooks, which run on the intake's
// worker; the state goes to the window through its hook.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nats/nats.h>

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

class StationLink {
public:
    struct Hooks {
        std::function<void(std::size_t,
                           std::function<void(std::vector<ContactMessage>, long long)>)>
            readOutbox;
        std::function<void(std::vector<std::string>)> markSent;
        std::function<void(std::vector<ContactMessage>, std::uint64_t)> deliver;
        std::function<void(std::function<void(std::optional<std::uint64_t>)>)> readPosition;
        std::function<void(const LinkState&)> state;  // on the link's thread
    };

    StationLink(NetworkSettings settings, Hooks hooks);
    ~StationLink();
    StationLink(const StationLink&) = delete;
    StationLink& operator=(const StationLink&) = delete;

    // Starts the thread for the contest (its ContestKey); Stop ends it.
    void Start(std::string contestKey);
    void Stop();
    // Rows of this computer were written: the outbox is sent now.
    void Wake();

private:
    struct Incoming {
        std::string subject;
        std::string data;
        std::uint64_t sequence = 0;
    };
    void run();
    bool connect();
    bool subscribe();
    void sendOutbox();
    void deliverIncoming();
    void dropConnection();
    void publishState();
    void waitFor(int milliseconds);

    NetworkSettings settings_;
    Hooks hooks_;
    std::string contestKey_;
    std::thread thread_;
    natsConnection* connection_ = nullptr;
    jsCtx* js_ = nullptr;
    natsSubscription* subscription_ = nullptr;

    std::mutex mutex_;  // guards what follows, which libnats' threads touch
    std::condition_variable wake_;
    bool stopping_ = false;
    bool outboxWanted_ = true;
    bool resubscribe_ = false;
    std::deque<Incoming> incoming_;

    // The link's thread alone.
    LinkState state_;
    std::uint64_t delivered_ = 0;  // the last stream position handed on
    bool subscribed_ = false;

    // On libnats' threads.
    static void onMessage(natsConnection*, natsSubscription*, natsMsg* msg, void* link);
    static void onReconnected(natsConnection*, void* link);
};

}  // namespace tarvex::network
