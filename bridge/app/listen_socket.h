// One listening UDP socket of the bridge on Linux, made with the system's
// own calls because the network library offers none of these: it is bound
// alone (no address sharing, so a second bridge or any other program on the
// port is refused instead of taking some of the contacts), it asks for a
// receive buffer that holds a burst of contacts, and it reads the system's
// count of datagrams dropped when that buffer was full (SO_RXQ_OVFL).
// Works with: UdpEndpoints, which reads it on the receiver thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::shell {

// The port cannot be bound; what() gives the reason in words.
class BindError : public std::runtime_error {
public:
    BindError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int code() const { return code_; }  // the system's error number

private:
    int code_;
};

class ListenSocket {
public:
    // The receive buffer asked for: room for some 20,000 contacts.
    static constexpr int kReceiveBuffer = 32 * 1024 * 1024;

    ListenSocket() = default;
    // Binds to 127.0.0.1 (or ::1) at the port, without blocking reads.
    // Throws BindError.
    ListenSocket(bool ipv6, std::uint16_t port);
    ~ListenSocket();
    ListenSocket(ListenSocket&& other) noexcept;
    ListenSocket& operator=(ListenSocket&& other) noexcept;
    ListenSocket(const ListenSocket&) = delete;
    ListenSocket& operator=(const ListenSocket&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    // The receive buffer the system granted, in bytes.
    int ReceiveBuffer() const;

    // One datagram read, and the address and port it came from.
    struct Read {
        std::string bytes;
        std::uint16_t senderPort = 0;
        std::string senderAddress;  // "127.0.0.1", "::1"
    };
    // Appends every datagram waiting, whole, in arrival order; returns how
    // many. Never waits.
    std::size_t ReadWaiting(std::vector<Read>& out);

    // Sends the bytes as one datagram from this socket (its port) to the
    // address of its own family; throws the reason it cannot.
    void SendTo(const std::string& address, std::uint16_t port, std::string_view bytes);

    // Datagrams the system dropped on this socket, as of the last read.
    std::uint32_t Drops() const { return drops_; }

    // Sets the receive buffer the system may grant, for tests that fill it.
    void SetReceiveBuffer(int bytes);

private:
    int fd_ = -1;
    std::uint32_t drops_ = 0;
    std::vector<char> buffer_;
};

}  // namespace tarvex::shell
