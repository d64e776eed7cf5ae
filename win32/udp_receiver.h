// The bridge's sockets on Windows (Winsock). A receiver thread does nothing
// but drain the listening sockets (127.0.0.1 and ::1) and hand each datagram
// on with the port it came from, in arrival order, to a sink that never
// waits (the form's receipt writer), so no datagram waits in the socket while
// a contact is processed; the sockets are made, bound and closed on that
// thread too, at the window thread's request, which waits for the outcome.
// The listening sockets are this bridge's alone (SO_EXCLUSIVEADDRUSE): a
// second bridge, or any program asking to share the port, is refused.
// Works with: tarvex::UdpPorts (the logic's view of these endpoints).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "udp_ports.h"

namespace contest::win32 {

class UdpReceiver : public tarvex::UdpPorts {
public:
    // Runs on the receiver thread with the bytes of each datagram that
    // reaches the listener, and its sender's port and address ("127.0.0.1",
    // "::1").
    using Sink =
        std::function<void(std::string bytes, std::uint16_t senderPort, std::string senderAddress)>;

    explicit UdpReceiver(Sink sink);
    ~UdpReceiver() override;
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    // The port held already is kept as it is; a port that cannot be had
    // leaves the listener where it was.
    void BindListener(std::uint16_t port) override;
    void SendEcho(std::uint16_t port, std::string_view bytes) override;
    // From the listening socket of the address's family while it is open
    // (WSJT-X sees the bridge's port), else from a socket of its own.
    void SendTo(const std::string& address, std::uint16_t port, std::string_view bytes) override;
    // Ends the receiver thread and closes the sockets: once it returns, the
    // sink is never called again. Later requests throw.
    void Stop() override;

    struct Socket;  // one bound socket and its event

private:
    // Runs the request on the receiver thread and gives its error text.
    std::string onReceiverThread(std::function<std::string()> request);
    void loop();
    // Hands on up to a round of the datagrams waiting; gives how many.
    int drain(Socket& s, std::string& buffer);

    Sink sink_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::function<std::string()> request_;
    std::string result_;
    bool hasResult_ = false;
    bool stopping_ = false;
    void* wake_ = nullptr;  // the event that wakes the receiver thread
    std::uint16_t port_ = 0;
    Socket* v4_ = nullptr;
    Socket* v6_ = nullptr;
    std::thread thread_;
};

// The system's text for a Winsock error, or a short one of our own where
// the system has none.
std::string SocketErrorText(int code);

}  // namespace contest::win32
