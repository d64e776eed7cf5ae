// The bridge's UDP endpoints as the window logic sees them: the listener,
// the second endpoint and the echo client. The shell owns the sockets.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvex {

class UdpPorts {
public:
    virtual ~UdpPorts() = default;
    // Rebinds the listener to the loopback addresses at the port; throws the
    // network error when the port cannot be bound.
    virtual void BindListener(std::uint16_t port) = 0;
    // Closes the second endpoint and sets its port for a later opening.
    virtual void MoveSecondEndpoint(std::uint16_t port) = 0;
    // Sends the bytes as one datagram to 127.0.0.1 at the port.
    virtual void SendEcho(std::uint16_t port, std::string_view bytes) = 0;
};

}  // namespace tarvex
