// The bridge's UDP endpoints as the window logic sees them: the listener,
// the echo client, and the answers to a WSJT-X instance. The shell owns the sockets. The echo port
// (the listening port plus 1) is only ever sent to: the program the echo feeds listens there, and a
// socket of the bridge on that port would take its datagrams (the last socket bound with address
// reuse gets them all) or keep it from binding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex {

class UdpPorts {
public:
    virtual ~UdpPorts() = default;
    // Listens on the loopback addresses at the port, alone: a port that
    // another program (a second bridge among them) holds is not shared but
    // refused. Throws the reason when the port cannot be bound; the listener
    // then stays where it was. The port already listened on is kept as it is.
    virtual void BindListener(std::uint16_t port) = 0;
    // Sends the bytes as one datagram to 127.0.0.1 at the port.
    virtual void SendEcho(std::uint16_t port, std::string_view bytes) = 0;
    // Sends the bytes as one datagram to the address ("127.0.0.1", "::1")
    // and port, from the listening socket of that address's family when it
    // is open (WSJT-X then sees the bridge's port), else from any port.
    // Throws the reason when it cannot be sent.
    virtual void SendTo(const std::string& address, std::uint16_t port, std::string_view bytes) = 0;
    // Stops reading: no datagram reaches the bridge once it returns. Sending
    // still works (from any port). Stopping again does nothing.
    virtual void Stop() {}
    // Datagrams the system dropped because the receive buffer was full,
    // counted since the program started.
    virtual std::uint64_t DroppedDatagrams() const { return 0; }
};

}  // namespace tarvex
