// Runs tasks one after another, in the order they were posted: on a thread
// of its own once started, or at once on the posting thread before (what
// the tests and a program without threads use). A task posted by a task
// runs after it, never inside it.
// Works with: the intake, whose state only its tasks touch.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tarvex {

class SerialWorker {
public:
    SerialWorker() = default;
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void Start();  // from now on tasks run on the worker's thread
    // Runs what was posted, then ends the thread; later tasks run at once.
    void Stop();
    bool Threaded() const { return thread_.joinable(); }

    void Post(std::function<void()> task);
    // Hears of a task on the thread that ended in an exception nothing
    // caught: the thread goes on with the next task. Before Start.
    void OnFault(std::function<void(const std::string&)> fault) { fault_ = std::move(fault); }

private:
    void run();
    void drainHere();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    bool draining_ = false;  // a task is running on the posting thread
    std::function<void(const std::string&)> fault_;
    std::thread thread_;
};

}  // namespace tarvex
