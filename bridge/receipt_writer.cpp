#include "receipt_writer.h"

#include <chrono>
#include <exception>
#include <string_view>

#include "contact_logs.h"
#include "text_file.h"

namespace tarvex {

ReceiptWriter::~ReceiptWriter() {
    Stop();
}

void ReceiptWriter::Push(std::vector<std::string> datagrams) {
    {
        std::lock_guard lock(mutex_);
        for (std::string& d : datagrams) waiting_.push_back(std::move(d));
    }
    wake_.notify_one();
}

void ReceiptWriter::Start(PendingStore& store, std::filesystem::path receptionLog,
                          Handover handover) {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    store_ = &store;
    log_ = std::move(receptionLog);
    handover_ = std::move(handover);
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

void ReceiptWriter::run() {
    for (;;) {
        std::vector<std::string> batch;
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
            // The reception log first: a line there and no receipt is a
            // datagram that was received; the other way round would hide one.
            std::string logError;
            std::vector<std::string> lines;
            lines.reserve(batch.size());
            for (const std::string& d : batch) lines.push_back(DecodeDatagram(d));
            try {
                contest::AppendLines(log_, {lines.begin(), lines.end()});
            } catch (const std::exception& e) {
                logError = e.what();
            }
            const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
            std::vector<Receipt> receipts = store_->Take(std::move(batch), now);
            if (!last && handover_) handover_(std::move(receipts), std::move(logError));
        }
        if (last) return;
    }
}

}  // namespace tarvex
