#include "serial_worker.h"

#include <exception>

namespace tarvex {

SerialWorker::~SerialWorker() {
    Stop();
}

void SerialWorker::Start() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void SerialWorker::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialWorker::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (thread_.joinable()) {
            wake_.notify_one();
            return;
        }
        if (draining_) return;  // the task running here takes it next
        draining_ = true;
    }
    drainHere();
}

void SerialWorker::drainHere() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                draining_ = false;
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        try {
            task();
        } catch (...) {
            std::lock_guard lock(mutex_);
            draining_ = false;
            throw;
        }
    }
}

void SerialWorker::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;  // stopping, nothing left
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // The last resort: one task's fault is told, and the tasks after it
        // still run (the contacts it held stay in the journal).
        try {
            task();
        } catch (const std::exception& e) {
            if (fault_) fault_(e.what());
        } catch (...) {
            if (fault_) fault_("an unknown fault");
        }
    }
}

}  // namespace tarvex
