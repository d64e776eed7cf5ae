// A real nats-server with JetStream, started by the test on a free loopback
// port with its store in a folder of the test's; it can be killed and
// started again on the same port and store, as a server that fails would be.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "child_process.h"

namespace testing_support {

// The nats-server program, or empty when it is not installed.
inline std::string NatsServerProgram() {
    for (const char* p :
         {"/usr/sbin/nats-server", "/usr/bin/nats-server", "/usr/local/bin/nats-server"})
        if (std::filesystem::exists(p)) return p;
    return {};
}

// A loopback TCP port nobody holds now.
inline int FreeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t length = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        close(s);
        throw std::runtime_error("no free loopback port");
    }
    close(s);
    return ntohs(a.sin_port);
}

class NatsServer {
public:
    NatsServer(std::filesystem::path folder, std::string token)
        : folder_(std::move(folder)), token_(std::move(token)), port_(FreeLoopbackPort()) {
        std::filesystem::create_directories(folder_);
        Start();
    }

    std::string Url() const { return "nats://127.0.0.1:" + std::to_string(port_); }

    void Start() {
        std::vector<std::string> args{"-a",
                                      "127.0.0.1",
                                      "-p",
                                      std::to_string(port_),
                                      "-js",
                                      "-sd",
                                      (folder_ / "store").string()};
        if (!token_.empty()) {
            args.push_back("--auth");
            args.push_back(token_);
        }
        process_ = std::make_unique<ChildProcess>(NatsServerProgram(), args, folder_);
        // Ready once its log says so.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            std::ifstream log(folder_ / "stderr.txt");
            std::stringstream text;
            text << log.rdbuf();
            if (text.str().find("Server is ready") != std::string::npos) return;
            if (!process_->Running()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        throw std::runtime_error("nats-server did not start on port " + std::to_string(port_));
    }

    // Ends it at once, as a crash or a power cut would.
    void Kill() { process_->Kill(); }

private:
    std::filesystem::path folder_;
    std::string token_;
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace testing_support
