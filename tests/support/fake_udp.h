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
    std::vector<std::uint16_t> bound, secondMoves;
    std::vector<std::pair<std::uint16_t, std::string>> echoes;
    bool failBind = false;

    void BindListener(std::uint16_t port) override {
        if (failBind) throw std::runtime_error("Address already in use");
        bound.push_back(port);
    }
    void MoveSecondEndpoint(std::uint16_t port) override { secondMoves.push_back(port); }
    void SendEcho(std::uint16_t port, std::string_view bytes) override {
        echoes.emplace_back(port, std::string(bytes));
    }
};

}  // namespace testing_support
