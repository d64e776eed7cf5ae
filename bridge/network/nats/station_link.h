// This computer's link to the station's NATS JetStream server: it sends the
// contacts of the outbox to the contest's stream (the message id makes a
// re-send harmless), reads every station's contacts from the stream where
// this file stopped, checks each message and hands the good ones to the
// intake in stream order. It reconnects by itself; the log goes on without it.
// Works with: libnats on a thread of its own, and the intake (outbox, stream
// position, remote contacts) through the hooks, which run on the intake's
// worker; the state goes to the window through its hook.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nats/nats.h>

#include "network_link.h"

namespace tarvex::network {

class StationLink : public NetworkLink {
public:
    using Hooks = LinkHooks;

    StationLink(NetworkSettings settings, Hooks hooks);
    ~StationLink() override;
    StationLink(const StationLink&) = delete;
    StationLink& operator=(const StationLink&) = delete;

    // Starts the thread for the contest (its ContestKey); Stop ends it.
    void Start(std::string contestKey) override;
    void Stop() override;
    void Wake() override;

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
    void countOutbox();  // while the server is away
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
    bool wasConnected_ = false;
    bool outboxRetry_ = false;  // the outbox is tried again after the next wait

    // On libnats' threads.
    static void onMessage(natsConnection*, natsSubscription*, natsMsg* msg, void* link);
    static void onReconnected(natsConnection*, void* link);
    static void onPublishFailed(jsCtx*, jsPubAckErr*, void* link);
    std::atomic<int> publishFailures_{0};
};

}  // namespace tarvex::network
