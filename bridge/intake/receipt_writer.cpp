#include "receipt_writer.h"

#include <chrono>
#include <exception>
#include <string_view>

#include "text_file.h"
#include "wsjtx_message.h"

namespace tarvex {

ReceiptWriter::~ReceiptWriter() {
    Stop();
}

void ReceiptWriter::Push(std::vector<Arrival> datagrams) {
    {
        std::lock_guard lock(mutex_);
        for (Arrival& d : datagrams) waiting_.push_back(std::move(d));
    }
    wake_.notify_one();
}

void ReceiptWriter::Start(PendingStore& store, std::filesystem::path receptionLog,
                          Handover handover, std::function<void(const std::string&)> fault) {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    store_ = &store;
    log_ = std::move(receptionLog);
    handover_ = std::move(handover);
    fault_ = std::move(fault);
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void ReceiptWriter::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void ReceiptWriter::store(std::vector<Arrival> batch, bool last) {
    // The reception log first: a line there and no receipt is a
    // datagram that was received; the other way round would hide one.
    // WSJT-X's messages other than a logged contact stay out of it.
    std::string logError;
    std::vector<std::string> lines;
    std::vector<std::string> contacts;
    std::vector<bool> isContact;
    for (const Arrival& a : batch) {
        const Datagram d = ClassifyDatagram(a.bytes);
        if (d.kind != Datagram::Kind::WsjtxOther) lines.push_back(d.text);
        isContact.push_back(d.kind == Datagram::Kind::AdifText ||
                            d.kind == Datagram::Kind::LoggedAdif);
        if (isContact.back()) contacts.push_back(a.bytes);
    }
    try {
        if (!lines.empty()) contest::AppendLines(log_, {lines.begin(), lines.end()});
    } catch (const std::exception& e) {
        logError = e.what();
    }
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::vector<Receipt> stored;
    if (!contacts.empty()) stored = store_->Take(std::move(contacts), now);
    std::vector<Receipt> receipts;
    receipts.reserve(batch.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        Receipt r = isContact[i] ? std::move(stored[next++])
                                 : Receipt{0, now, std::move(batch[i].bytes), 0, {}};
        r.senderPort = batch[i].senderPort;
        r.senderAddress = std::move(batch[i].senderAddress);
        receipts.push_back(std::move(r));
    }
    if (!last && handover_) handover_(std::move(receipts), std::move(logError));
}

void ReceiptWriter::run() {
    for (;;) {
        std::vector<Arrival> batch;
        bool last = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            batch.assign(std::make_move_iterator(waiting_.begin()),
                         std::make_move_iterator(waiting_.end()));
            waiting_.clear();
            last = stopping_;
        }
        if (!batch.empty()) {
            // The last resort: a fault no step foresaw costs this batch's
            // hand-over, never the thread; what reached the journal stays
            // there for the next start.
            try {
                store(std::move(batch), last);
            } catch (const std::exception& e) {
                if (fault_)
                    fault_(std::string("Datagrams received could not be kept: ") + e.what());
            } catch (...) {
                if (fault_) fault_("Datagrams received could not be kept: an unknown fault");
            }
        }
        if (last) return;
    }
}

}  // namespace tarvex
