// winsock2.h comes before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "udp_receiver.h"

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "form_window.h"

namespace contest::win32 {

namespace {

constexpr int kReceiveBuffer = 4 * 1024 * 1024;  // room for a burst while the thread is woken
constexpr int kLargestDatagram = 65536;
// Datagrams read in one round; then the thread looks at its requests (a
// stop, a new port) before it reads on, so a flood cannot hold them off.
constexpr int kRound = 256;

}  // namespace

struct UdpReceiver::Socket {
    SOCKET s = INVALID_SOCKET;
    WSAEVENT event = WSA_INVALID_EVENT;
    ~Socket() {
        if (s != INVALID_SOCKET) closesocket(s);
        if (event != WSA_INVALID_EVENT) WSACloseEvent(event);
    }
};

std::string SocketErrorText(int code) {
    std::string text = SystemErrorText(static_cast<unsigned long>(code));
    while (!text.empty() && text.back() == '.') text.pop_back();
    if (!text.empty()) return text;
    // Some systems have no texts for these.
    switch (code) {
        case WSAEADDRINUSE:
            return "The address is already in use (" + std::to_string(code) + ")";
        case WSAEACCES:
            return "Access is denied (" + std::to_string(code) + ")";
        case WSAEADDRNOTAVAIL:
            return "The address is not available (" + std::to_string(code) + ")";
        default:
            return "Winsock error " + std::to_string(code);
    }
}

namespace {

// Why a listening port could not be had, as the user reads it.
std::string BindFailure(int error) {
    std::string text = SocketErrorText(error);
    // A port held for exclusive use refuses with either code.
    if (error == WSAEADDRINUSE || error == WSAEACCES)
        text +=
            " (another program, perhaps a second Tarvex, listens on this port; the bridge "
            "does not share it)";
    return text;
}

struct BindError : std::runtime_error {
    BindError(const std::string& text, int error) : std::runtime_error(text), code(error) {}
    int code;
};

// A new socket bound to the loopback address at the port, non-blocking with
// its event set for reading; throws the reason when it cannot be had. A
// listener is bound for exclusive use; an endpoint whose datagrams are
// dropped is not.
std::unique_ptr<UdpReceiver::Socket> BindOne(bool v6, std::uint16_t port, bool listener) {
    auto s = std::make_unique<UdpReceiver::Socket>();
    const char* address = v6 ? "::1" : "127.0.0.1";
    auto fail = [&](int error) {
        return BindError("Cannot listen on " + std::string(address) + " port " +
                             std::to_string(port) + ": " +
                             (listener ? BindFailure(error) : SocketErrorText(error)),
                         error);
    };
    s->s = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s->s == INVALID_SOCKET) throw fail(WSAGetLastError());
    const int on = 1;
    if (listener && setsockopt(s->s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                               reinterpret_cast<const char*>(&on), sizeof on) != 0)
        throw fail(WSAGetLastError());
    int rc = 0;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        a.sin6_addr = in6addr_loopback;
        rc = bind(s->s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        rc = bind(s->s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0) throw fail(WSAGetLastError());
    const int size = kReceiveBuffer;
    setsockopt(s->s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    s->event = WSACreateEvent();
    WSAEventSelect(s->s, s->event, FD_READ);  // also makes the socket non-blocking
    return s;
}

// A machine without IPv6 has no ::1; that is no fault of the bridge.
bool NoIpv6(int error) {
    return error == WSAEAFNOSUPPORT || error == WSAEADDRNOTAVAIL || error == WSAEPROTONOSUPPORT;
}

}  // namespace

UdpReceiver::UdpReceiver(Sink sink) : sink_(std::move(sink)) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("Winsock is not there");
    wake_ = WSACreateEvent();
    thread_ = std::thread([this] { loop(); });
}

UdpReceiver::~UdpReceiver() {
    Stop();
    WSACloseEvent(static_cast<WSAEVENT>(wake_));
    WSACleanup();
}

void UdpReceiver::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    WSASetEvent(static_cast<WSAEVENT>(wake_));
    if (thread_.joinable()) thread_.join();
    // A request that came while the thread was ending gets its answer.
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (request_) {
            request_ = nullptr;
            result_ = "The bridge's sockets are closed";
            hasResult_ = true;
            done_.notify_all();
        }
    }
    for (Socket** s : {&v4_, &v6_}) {
        delete *s;
        *s = nullptr;
    }
}

std::string UdpReceiver::onReceiverThread(std::function<std::string()> request) {
    std::unique_lock<std::mutex> lock(mutex_);
    // One request at a time: the window's thread and the intake's both ask.
    done_.wait(lock, [this] { return !asking_ || stopping_; });
    if (stopping_) return "The bridge's sockets are closed";
    asking_ = true;
    request_ = std::move(request);
    hasResult_ = false;
    WSASetEvent(static_cast<WSAEVENT>(wake_));
    done_.wait(lock, [this] { return hasResult_; });
    asking_ = false;
    done_.notify_all();
    return result_;
}

int UdpReceiver::drain(Socket& s, std::string& buffer) {
    // The datagrams waiting now, in arrival order, up to a round's worth; a
    // socket with more to read has its event set again by the last read.
    int read = 0;
    for (; read < kRound; ++read) {
        sockaddr_storage from{};
        int fromLength = sizeof from;
        int n = recvfrom(s.s, buffer.data(), static_cast<int>(buffer.size()), 0,
                         reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n == SOCKET_ERROR) {
            // WSAEMSGSIZE: cut to the buffer, still one datagram; other
            // errors (WSAEWOULDBLOCK: drained) end the round.
            if (WSAGetLastError() != WSAEMSGSIZE) break;
            n = static_cast<int>(buffer.size());
        }
        std::uint16_t port = 0;
        char address[INET6_ADDRSTRLEN] = "";
        if (from.ss_family == AF_INET) {
            auto& a = reinterpret_cast<sockaddr_in&>(from);
            port = ntohs(a.sin_port);
            inet_ntop(AF_INET, &a.sin_addr, address, sizeof address);
        } else if (from.ss_family == AF_INET6) {
            auto& a = reinterpret_cast<sockaddr_in6&>(from);
            port = ntohs(a.sin6_port);
            inet_ntop(AF_INET6, &a.sin6_addr, address, sizeof address);
        }
        sink_(std::string(buffer.data(), static_cast<std::size_t>(n)), port, address);
    }
    return read;
}

void UdpReceiver::loop() {
    std::string buffer(kLargestDatagram, '\0');
    for (;;) {
        std::vector<WSAEVENT> events{static_cast<WSAEVENT>(wake_)};
        std::vector<Socket*> sockets{nullptr};
        for (Socket* s : {v4_, v6_})
            if (s) {
                events.push_back(s->event);
                sockets.push_back(s);
            }
        const DWORD r = WSAWaitForMultipleEvents(static_cast<DWORD>(events.size()), events.data(),
                                                 FALSE, WSA_INFINITE, FALSE);
        const DWORD i = r - WSA_WAIT_EVENT_0;
        if (i >= events.size()) continue;
        if (i == 0) {
            WSAResetEvent(events[0]);
            std::unique_lock<std::mutex> lock(mutex_);
            if (stopping_) return;
            if (request_) {
                auto request = std::move(request_);
                request_ = nullptr;
                lock.unlock();
                std::string result = request();
                lock.lock();
                result_ = std::move(result);
                hasResult_ = true;
                done_.notify_all();
            }
            continue;
        }
        // A round from every socket, so that a flood on one holds off none.
        for (std::size_t k = 1; k < sockets.size(); ++k) {
            WSANETWORKEVENTS happened;
            WSAEnumNetworkEvents(sockets[k]->s, sockets[k]->event, &happened);
            drain(*sockets[k], buffer);
        }
    }
}

void UdpReceiver::BindListener(std::uint16_t port) {
    const std::string error = onReceiverThread([this, port]() -> std::string {
        if (port == port_ && v4_) return {};  // held already
        // The new sockets first: when they cannot be had, the old ones stay.
        std::unique_ptr<Socket> v4, v6;
        try {
            v4 = BindOne(false, port, true);
        } catch (const BindError& e) {
            return e.what();
        }
        try {
            v6 = BindOne(true, port, true);
        } catch (const BindError& e) {
            if (!NoIpv6(e.code)) return e.what();
        }
        // What the old sockets hold still counts.
        std::string buffer(kLargestDatagram, '\0');
        for (Socket* old : {v4_, v6_})
            for (int rounds = 0; old && rounds < 64 && drain(*old, buffer) == kRound; ++rounds) {
            }
        delete v4_;
        delete v6_;
        v4_ = v4.release();
        v6_ = v6.release();
        port_ = port;
        return {};
    });
    if (!error.empty()) throw std::runtime_error(error);
}

void UdpReceiver::SendEcho(std::uint16_t port, std::string_view bytes) {
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) throw std::runtime_error(SocketErrorText(WSAGetLastError()));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int n = sendto(s, bytes.data(), static_cast<int>(bytes.size()), 0,
                         reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int error = WSAGetLastError();
    closesocket(s);
    if (n == SOCKET_ERROR) throw std::runtime_error(SocketErrorText(error));
}

void UdpReceiver::SendTo(const std::string& address, std::uint16_t port, std::string_view bytes) {
    sockaddr_storage to{};
    int length = 0;
    if (auto& a4 = reinterpret_cast<sockaddr_in&>(to);
        inet_pton(AF_INET, address.c_str(), &a4.sin_addr) == 1) {
        a4.sin_family = AF_INET;
        a4.sin_port = htons(port);
        length = sizeof a4;
    } else if (auto& a6 = reinterpret_cast<sockaddr_in6&>(to);
               inet_pton(AF_INET6, address.c_str(), &a6.sin6_addr) == 1) {
        a6.sin6_family = AF_INET6;
        a6.sin6_port = htons(port);
        length = sizeof a6;
    } else {
        throw std::runtime_error("'" + address + "' is not an IP address");
    }
    const auto send = [&](SOCKET s) -> std::string {
        const int n = sendto(s, bytes.data(), static_cast<int>(bytes.size()), 0,
                             reinterpret_cast<const sockaddr*>(&to), length);
        return n == SOCKET_ERROR ? SocketErrorText(WSAGetLastError()) : std::string();
    };
    // From the listening socket, on the thread that owns it.
    std::string error = onReceiverThread([&]() -> std::string {
        Socket* listening = to.ss_family == AF_INET ? v4_ : v6_;
        return listening ? send(listening->s) : "not listening";
    });
    if (error.empty()) return;
    // WSJT-X takes its requests from any port: a socket of its own does
    // once the listener is gone (the bridge closing).
    const SOCKET s = socket(to.ss_family, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) throw std::runtime_error(SocketErrorText(WSAGetLastError()));
    error = send(s);
    closesocket(s);
    if (!error.empty()) throw std::runtime_error(error);
}

}  // namespace contest::win32
