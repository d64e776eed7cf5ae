#include "station_link.h"

#include <chrono>
#include <future>

namespace tarvex::network {

namespace {

// Contacts sent or handed on at a time.
constexpr std::size_t kBatch = 500;
// How long the link waits for the intake's worker before it tries again.
constexpr auto kWorkerWait = std::chrono::seconds(10);
// The stream drops a message whose id it has seen within this time.
constexpr std::int64_t kDuplicateWindowNs = 3600LL * 1000 * 1000 * 1000;
constexpr int kRetryMs = 1000;
// The server's sign of life to an idle reading, which the client library
// checks every two of them and remakes the reading when it is missing. With
// the library's own 5 s a reading lost with one of a cluster's servers went
// unnoticed for 10 to 20 s, and each remaking that failed during the
// cluster's election waited 10 s more: its contacts came too late.
constexpr std::int64_t kReadingHeartbeatNs = 1000LL * 1000 * 1000;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The text of libnats' last error on this thread, for the operator.
std::string LastError(natsStatus status) {
    natsStatus last = NATS_OK;
    const char* text = nats_GetLastError(&last);
    std::string detail = text && *text ? text : natsStatus_GetText(status);
    return detail;
}

bool IsAuthorizationFault(natsStatus status, const std::string& text) {
    return status == NATS_NOT_PERMITTED || status == NATS_CONNECTION_AUTH_FAILED ||
           text.find("uthorization") != std::string::npos;
}

// The last token of "tarvex.<hex>.<station>".
std::string StationOfSubject(const std::string& subject) {
    const std::size_t dot = subject.rfind('.');
    return dot == std::string::npos ? std::string() : subject.substr(dot + 1);
}

// Waits for the worker's answer; nothing when it did not come in time.
template <typename T>
std::optional<T> Await(const std::function<void(std::function<void(T)>)>& ask) {
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();
    ask([promise](T value) { promise->set_value(std::move(value)); });
    if (future.wait_for(kWorkerWait) != std::future_status::ready) return std::nullopt;
    return future.get();
}

}  // namespace

StationLink::StationLink(NetworkSettings settings, Hooks hooks)
    : settings_(std::move(settings)), hooks_(std::move(hooks)) {}

StationLink::~StationLink() {
    Stop();
}

void StationLink::Start(std::string contestKey) {
    Stop();
    contestKey_ = std::move(contestKey);
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        outboxWanted_ = true;
    }
    thread_ = std::thread([this] { run(); });
}

void StationLink::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void StationLink::Wake() {
    {
        std::lock_guard lock(mutex_);
        outboxWanted_ = true;
    }
    wake_.notify_all();
}

void StationLink::waitFor(int milliseconds) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] {
        return stopping_ || outboxWanted_ || !incoming_.empty() || resubscribe_;
    });
}

void StationLink::publishState() {
    if (hooks_.state) hooks_.state(state_);
}

void StationLink::run() {
    state_ = LinkState{};
    state_.problem = "connecting to " + ShownServer(settings_.servers.front());
    publishState();
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        if (!connection_ && !connect()) {
            countOutbox();
            waitFor(kRetryMs);
            continue;
        }
        if (natsConnection_Status(connection_) == NATS_CONN_STATUS_CLOSED) {
            dropConnection();
            continue;
        }
        const bool connected = natsConnection_Status(connection_) == NATS_CONN_STATUS_CONNECTED;
        if (connected != state_.connected) {
            state_.connected = connected;
            state_.problem = connected ? "" : "the server cannot be reached; trying again";
            publishState();
        }
        if (connected && !wasConnected_) Wake();  // what waited goes now
        wasConnected_ = connected;
        bool again = false;
        {
            std::lock_guard lock(mutex_);
            again = resubscribe_;
            resubscribe_ = false;
        }
        if (again && subscription_) {
            natsSubscription_Unsubscribe(subscription_);
            natsSubscription_Destroy(subscription_);
            subscription_ = nullptr;
            subscribed_ = false;
            std::lock_guard lock(mutex_);
            incoming_.clear();  // read anew from the position handed on
        }
        if (connected && !subscribed_ && !subscribe()) {
            waitFor(kRetryMs);
            continue;
        }
        if (connected)
            sendOutbox();
        else
            countOutbox();
        deliverIncoming();
        waitFor(kRetryMs);
        if (outboxRetry_) {
            outboxRetry_ = false;
            std::lock_guard lock(mutex_);
            outboxWanted_ = true;
        }
    }
    dropConnection();
}

bool StationLink::connect() {
    natsOptions* options = nullptr;
    natsStatus s = natsOptions_Create(&options);
    std::vector<const char*> urls;
    for (const std::string& url : settings_.servers) urls.push_back(url.c_str());
    if (s == NATS_OK)
        s = natsOptions_SetServers(options, urls.data(), static_cast<int>(urls.size()));
    if (s == NATS_OK && !settings_.token.empty())
        s = natsOptions_SetToken(options, settings_.token.c_str());
    if (s == NATS_OK) s = natsOptions_SetName(options, ("tarvex " + settings_.station).c_str());
    if (s == NATS_OK) s = natsOptions_SetTimeout(options, 2000);
    if (s == NATS_OK) s = natsOptions_SetMaxReconnect(options, -1);
    if (s == NATS_OK) s = natsOptions_SetReconnectWait(options, 500);
    if (s == NATS_OK) s = natsOptions_SetPingInterval(options, 2000);
    if (s == NATS_OK) s = natsOptions_SetMaxPingsOut(options, 2);
    if (s == NATS_OK) s = natsOptions_SetReconnectedCB(options, &StationLink::onReconnected, this);
    if (s == NATS_OK) s = natsConnection_Connect(&connection_, options);
    std::string problem;
    if (s != NATS_OK) problem = LastError(s);
    natsOptions_Destroy(options);
    jsOptions jsOptions;
    jsOptions_Init(&jsOptions);
    jsOptions.PublishAsync.ErrHandler = &StationLink::onPublishFailed;
    jsOptions.PublishAsync.ErrHandlerClosure = this;
    jsOptions.PublishAsync.MaxPending = static_cast<int64_t>(kBatch);
    if (s == NATS_OK) s = natsConnection_JetStream(&js_, connection_, &jsOptions);
    if (s != NATS_OK) {
        if (problem.empty()) problem = LastError(s);
        dropConnection();
        const std::string servers = ShownServer(settings_.servers.front()) +
                                    (settings_.servers.size() > 1 ? " and the others" : "");
        state_.connected = false;
        state_.problem = IsAuthorizationFault(s, problem)
                             ? "the server " + servers +
                                   " refused this computer's Token; contacts are logged here "
                                   "and kept to send"
                             : "no server at " + servers + " (" + problem +
                                   "); contacts are logged here and kept to send";
        publishState();
        return false;
    }
    state_.connected = true;
    state_.problem.clear();
    publishState();
    return true;
}

void StationLink::dropConnection() {
    if (subscription_) natsSubscription_Destroy(subscription_);
    subscription_ = nullptr;
    subscribed_ = false;
    if (js_) jsCtx_Destroy(js_);
    js_ = nullptr;
    if (connection_) {
        natsConnection_Close(connection_);
        natsConnection_Destroy(connection_);
    }
    connection_ = nullptr;
    std::lock_guard lock(mutex_);
    incoming_.clear();  // read again from the position handed on
}

bool StationLink::subscribe() {
    const std::optional<std::optional<std::uint64_t>> read =
        Await<std::optional<std::uint64_t>>(hooks_.readPosition);
    if (!read || !*read) return false;  // the contest database is not open yet
    std::uint64_t position = std::max(**read, delivered_);

    const std::string stream = StreamName(contestKey_);
    const std::string subjects = SubjectPrefix(contestKey_) + "*";
    jsErrCode jerr = static_cast<jsErrCode>(0);
    jsStreamInfo* info = nullptr;
    natsStatus s = js_GetStreamInfo(&info, js_, stream.c_str(), nullptr, &jerr);
    if (s == NATS_NOT_FOUND) {
        jsStreamConfig config;
        jsStreamConfig_Init(&config);
        config.Name = stream.c_str();
        const char* subjectList[] = {subjects.c_str()};
        config.Subjects = subjectList;
        config.SubjectsLen = 1;
        config.Storage = js_FileStorage;
        config.Duplicates = kDuplicateWindowNs;
        // A cluster of three keeps every contact on each of them.
        config.Replicas = settings_.servers.size() >= 3 ? 3 : 1;
        // Until the cluster has formed this fails, and is tried again a
        // second later: never made with fewer copies than asked.
        s = js_AddStream(&info, js_, &config, nullptr, &jerr);
    }
    if (s != NATS_OK) {
        state_.problem = "the contest's stream cannot be used: " + LastError(s);
        publishState();
        return false;
    }
    // A stream made anew (its server's store lost) is read from its start:
    // every contact is checked against the rows' origins here.
    if (info->State.LastSeq < position) position = 0;
    jsStreamInfo_Destroy(info);

    jsSubOptions options;
    jsSubOptions_Init(&options);
    options.Stream = stream.c_str();
    options.Ordered = true;
    options.Config.Heartbeat = kReadingHeartbeatNs;
    if (position > 0) {
        options.Config.DeliverPolicy = js_DeliverByStartSequence;
        options.Config.OptStartSeq = position + 1;
    }
    s = js_Subscribe(&subscription_, js_, subjects.c_str(), &StationLink::onMessage, this, nullptr,
                     &options, &jerr);
    if (s != NATS_OK) {
        subscription_ = nullptr;
        state_.problem = "the contest's stream cannot be read: " + LastError(s);
        publishState();
        return false;
    }
    delivered_ = position;
    subscribed_ = true;
    if (!state_.problem.empty()) {
        state_.problem.clear();
        publishState();
    }
    return true;
}

void StationLink::onMessage(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    auto* link = static_cast<StationLink*>(closure);
    Incoming in;
    in.subject = natsMsg_GetSubject(msg);
    in.data.assign(natsMsg_GetData(msg), static_cast<std::size_t>(natsMsg_GetDataLength(msg)));
    jsMsgMetaData* meta = nullptr;
    if (natsMsg_GetMetaData(&meta, msg) == NATS_OK) {
        in.sequence = meta->Sequence.Stream;
        jsMsgMetaData_Destroy(meta);
    }
    natsMsg_Destroy(msg);
    {
        std::lock_guard lock(link->mutex_);
        link->incoming_.push_back(std::move(in));
    }
    link->wake_.notify_all();
}

void StationLink::onPublishFailed(jsCtx*, jsPubAckErr*, void* closure) {
    ++static_cast<StationLink*>(closure)->publishFailures_;
}

void StationLink::onReconnected(natsConnection*, void* closure) {
    auto* link = static_cast<StationLink*>(closure);
    {
        std::lock_guard lock(link->mutex_);
        // The server may have restarted and lost the reading: read anew
        // from the position handed on.
        link->resubscribe_ = true;
        link->outboxWanted_ = true;
    }
    link->wake_.notify_all();
}

void StationLink::countOutbox() {
    {
        std::lock_guard lock(mutex_);
        if (!outboxWanted_ || stopping_) return;
        outboxWanted_ = false;  // asked again when rows are written or the server is back
    }
    using Outbox = std::pair<std::vector<ContactMessage>, long long>;
    auto answer = Await<Outbox>([this](std::function<void(Outbox)> done) {
        hooks_.readOutbox(0, [done](std::vector<ContactMessage> m, long long n) {
            done({std::move(m), n});
        });
    });
    if (answer && answer->second >= 0 && answer->second != state_.outbox) {
        state_.outbox = answer->second;
        publishState();
    }
}

void StationLink::sendOutbox() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (!outboxWanted_ || stopping_) return;
            outboxWanted_ = false;
        }
        using Outbox = std::pair<std::vector<ContactMessage>, long long>;
        auto answer = Await<Outbox>([this](std::function<void(Outbox)> done) {
            hooks_.readOutbox(kBatch, [done](std::vector<ContactMessage> m, long long n) {
                done({std::move(m), n});
            });
        });
        if (!answer || answer->second < 0) {
            outboxRetry_ = true;  // the database cannot be read now: in a second
            return;
        }
        auto& [messages, waiting] = *answer;
        std::vector<std::string> sent;
        const std::string subject = SubjectPrefix(contestKey_) + settings_.station;
        // Sent together, then the acknowledgements awaited together: a batch
        // whose sending failed anywhere is sent again whole (the stream drops
        // the copies by their ids).
        publishFailures_ = 0;
        bool failed = false;
        for (const ContactMessage& m : messages) {
            const std::string data = EncodeContactMessage(m);
            const std::string id = m.MessageId();
            jsPubOptions options;
            jsPubOptions_Init(&options);
            options.MsgId = id.c_str();
            if (js_PublishAsync(js_, subject.c_str(), data.data(), static_cast<int>(data.size()),
                                &options) != NATS_OK) {
                failed = true;
                break;
            }
        }
        jsPubOptions complete;
        jsPubOptions_Init(&complete);
        complete.MaxWait = 5000;
        if (js_PublishAsyncComplete(js_, &complete) != NATS_OK) failed = true;
        if (!failed && publishFailures_ == 0)
            for (const ContactMessage& m : messages) sent.push_back(m.originId);
        if (!sent.empty()) hooks_.markSent(sent);
        const long long left = waiting - static_cast<long long>(sent.size());
        if (left != state_.outbox) {
            state_.outbox = left;
            publishState();
        }
        if (sent.size() < messages.size()) {
            outboxRetry_ = true;  // the server did not answer: in a second
            return;
        }
        if (messages.size() == kBatch) {
            std::lock_guard lock(mutex_);
            outboxWanted_ = true;  // more wait
        }
    }
}

void StationLink::deliverIncoming() {
    for (;;) {
        std::vector<Incoming> batch;
        {
            std::lock_guard lock(mutex_);
            while (!incoming_.empty() && batch.size() < kBatch) {
                batch.push_back(std::move(incoming_.front()));
                incoming_.pop_front();
            }
        }
        if (batch.empty()) return;
        std::vector<ContactMessage> contacts;
        std::uint64_t position = delivered_;
        bool changed = false;
        for (Incoming& in : batch) {
            // A message read twice (a reading started anew) is passed over.
            if (in.sequence != 0 && in.sequence <= position) continue;
            position = std::max(position, in.sequence);
            // Our own come back too: written only into a file that lacks
            // them (a computer replaced under the same station name).
            const std::string from = StationOfSubject(in.subject);
            DecodedMessage decoded = DecodeContactMessage(in.data, contestKey_);
            if (decoded.message && decoded.message->station != from)
                decoded = {std::nullopt, "sent under another station's name"};
            if (!decoded.message) {
                state_.refused = "from " + in.subject + ": " + decoded.refusal;
                ++state_.refusals;
                changed = true;
                continue;
            }
            if (from != settings_.station) {
                state_.lastHeard[from] = NowMs();
                changed = true;
            }
            contacts.push_back(std::move(*decoded.message));
        }
        if (position > delivered_ || !contacts.empty()) {
            hooks_.deliver(std::move(contacts), position);
            delivered_ = position;
        }
        if (changed) publishState();
    }
}

}  // namespace tarvex::network
