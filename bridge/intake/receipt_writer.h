// Takes the datagrams that the shell's receiver thread reads off the socket
// and, on a thread of its own, writes them to the reception log and those
// that hold a contact to the pending store (one write and one disk sync for
// all that arrived together), then hands them on, stored, for the window's
// thread to process. The
// receiver never waits for the disk, so a burst is drained from the socket
// while the disk syncs, and a contact is on disk before it is processed.
// Works with: PendingStore, ClassifyDatagram (what a datagram holds and its
// reception-log line), and a hand-over that the form turns into a task for
// its own thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pending_store.h"

namespace tarvex {

// One datagram as the socket gave it.
struct Arrival {
    std::string bytes;
    std::uint16_t senderPort = 0;
    std::string senderAddress;  // "127.0.0.1", "::1"; empty when not known
};

class ReceiptWriter {
public:
    // Called on the writer's thread with the datagrams just stored, in
    // arrival order (those without a contact with id 0, not stored), and the
    // reason their reception-log lines could not be written (empty when they
    // were).
    using Handover = std::function<void(std::vector<Receipt> receipts, std::string logError)>;

    ReceiptWriter() = default;
    ~ReceiptWriter();
    ReceiptWriter(const ReceiptWriter&) = delete;
    ReceiptWriter& operator=(const ReceiptWriter&) = delete;

    // Datagrams in the order the socket gave them. Any thread; never waits
    // for the disk. Datagrams pushed before Start wait for it.
    void Push(std::vector<Arrival> datagrams);

    // Starts the thread: from now on datagrams go to the store (opened or
    // not: it keeps in memory what it cannot write) and to the log.
    // fault hears of anything unforeseen that stopped a batch (told, and
    // the thread goes on with the next).
    void Start(PendingStore& store, std::filesystem::path receptionLog, Handover handover,
               std::function<void(const std::string&)> fault = {});

    // Stores what is still waiting, without handing it over, and ends the
    // thread; the next start of the program finds it in the store.
    void Stop();

private:
    void run();
    void store(std::vector<Arrival> batch, bool last);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Arrival> waiting_;
    bool stopping_ = false;
    PendingStore* store_ = nullptr;
    std::filesystem::path log_;
    Handover handover_;
    std::function<void(const std::string&)> fault_;
    std::thread thread_;
};

}  // namespace tarvex
