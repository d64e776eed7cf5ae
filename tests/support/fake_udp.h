// UDP endpoints that only record what the bridge asked of them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "udp_ports.h"

namespace testing_support {

class FakeUdp : public tarvex::UdpPorts {
public:
    std::vector<std::uint16_t> bound;
    std::vector<std::pair<std::uint16_t, std::string>> echoes;
    bool failBind = false;
    std::uint64_t drops = 0;
    struct Sent {
        std::string address;
        std::uint16_t port = 0;
        std::string bytes;
    };
    std::vector<Sent> sent;  // SendTo's datagrams, in order

    // The port held already is kept, as the real endpoints keep it.
    void BindListener(std::uint16_t port) override {
        if (!bound.empty() && bound.back() == port) return;
        if (failBind) throw std::runtime_error("Address already in use");
        bound.push_back(port);
    }
    void SendEcho(std::uint16_t port, std::string_view bytes) override {
        echoes.emplace_back(port, std::string(bytes));
    }
    void SendTo(const std::string& address, std::uint16_t port, std::string_view bytes) override {
        sent.push_back({address, port, std::string(bytes)});
    }
    std::uint64_t DroppedDatagrams() const override { return drops; }
    void Stop() override { stopped = true; }
    bool stopped = false;
};

}  // namespace testing_support
