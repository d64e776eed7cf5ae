// Starts a built program in a folder of the test's, its output going to
// files there, and stops it at the end of the test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& folder) {
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(126);
            const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~ChildProcess() { Stop(); }

    // Sends SIGTERM and waits; returns the exit status (-1 when killed).
    int Stop() {
        if (pid_ <= 0) return status_;
        kill(pid_, SIGTERM);
        return Wait(std::chrono::seconds(10));
    }

    // Kills the program at once, as a crash or a power cut would end it.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        Wait(std::chrono::seconds(10));
    }

    // Waits for the program to end by itself; kills it after the timeout.
    int Wait(std::chrono::milliseconds timeout) {
        if (pid_ <= 0) return status_;
        const auto end = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = 0;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }

    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    int status_ = -1;
};

// Polls until the condition holds or the timeout passes.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

}  // namespace testing_support
