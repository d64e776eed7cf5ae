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
#include <vector>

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
    // extra: more of the server's options (a cluster's).
    NatsServer(std::filesystem::path folder, std::string token, std::vector<std::string> extra = {},
               int port = 0)
        : folder_(std::move(folder)),
          token_(std::move(token)),
          port_(port ? port : FreeLoopbackPort()),
          extra_(std::move(extra)) {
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
        args.insert(args.end(), extra_.begin(), extra_.end());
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
    std::vector<std::string> extra_;
    std::unique_ptr<ChildProcess> process_;
};

// Three servers in one cluster on loopback, each with its own store: the
// station that cannot lose its server.
class NatsCluster {
public:
    NatsCluster(const std::filesystem::path& folder, const std::string& token) {
        int client[3], route[3];
        for (int i = 0; i < 3; ++i) {
            client[i] = FreeLoopbackPort();
            route[i] = FreeLoopbackPort();
        }
        for (int i = 0; i < 3; ++i) {
            std::string routes;
            for (int j = 0; j < 3; ++j)
                if (j != i)
                    routes += (routes.empty() ? "" : ",") + std::string("nats://127.0.0.1:") +
                              std::to_string(route[j]);
            servers_.push_back(std::make_unique<NatsServer>(
                folder / ("n" + std::to_string(i)), token,
                std::vector<std::string>{
                    "-n", "n" + std::to_string(i), "--cluster_name", "station", "--cluster",
                    "nats://127.0.0.1:" + std::to_string(route[i]), "--routes", routes},
                client[i]));
        }
    }
    std::vector<std::string> Urls() const {
        std::vector<std::string> urls;
        for (const auto& s : servers_) urls.push_back(s->Url());
        return urls;
    }
    NatsServer& Server(int i) { return *servers_[static_cast<std::size_t>(i)]; }

private:
    std::vector<std::unique_ptr<NatsServer>> servers_;
};

}  // namespace testing_support
