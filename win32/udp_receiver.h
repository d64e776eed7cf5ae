// The bridge's sockets on Windows (Winsock). A receiver thread does nothing
// but drain the listening sockets (127.0.0.1 and ::1) and hand each datagram
// on, so no datagram is lost while the window's thread runs a pipeline; the
// sockets are made, bound and closed on that thread too, at the window
// thread's request, which waits for the outcome.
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
    // onDatagram runs on the receiver thread with the bytes of each datagram
    // that reaches the listener.
    explicit UdpReceiver(std::function<void(std::string)> onDatagram);
    ~UdpReceiver() override;
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    void BindListener(std::uint16_t port) override;
    void SendEcho(std::uint16_t port, std::string_view bytes) override;

    struct Socket;  // one bound socket and its event

private:
    // Runs the request on the receiver thread and gives its error text.
    std::string onReceiverThread(std::function<std::string()> request);
    void loop();

    std::function<void(std::string)> onDatagram_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::function<std::string()> request_;
    std::string result_;
    bool hasResult_ = false;
    bool stopping_ = false;
    void* wake_ = nullptr;  // the event that wakes the receiver thread
    Socket* v4_ = nullptr;
    Socket* v6_ = nullptr;
    std::thread thread_;
};

// The system's text for a Winsock error, or a short one of our own where
// the system has none.
std::string SocketErrorText(int code);

}  // namespace contest::win32
