// winsock2.h comes before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "udp_receiver.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

#include "form_window.h"

namespace contest::win32 {

namespace {

constexpr int kReceiveBuffer = 4 * 1024 * 1024;  // room for a burst while the thread is woken
constexpr int kLargestDatagram = 65536;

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
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    if (!text.empty()) return Utf8(text);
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

UdpReceiver::UdpReceiver(std::function<void(std::string)> onDatagram)
    : onDatagram_(std::move(onDatagram)) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("Winsock is not there");
    wake_ = WSACreateEvent();
    thread_ = std::thread([this] { loop(); });
}

UdpReceiver::~UdpReceiver() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    WSASetEvent(static_cast<WSAEVENT>(wake_));
    thread_.join();
    delete v4_;
    delete v6_;
    WSACloseEvent(static_cast<WSAEVENT>(wake_));
    WSACleanup();
}

std::string UdpReceiver::onReceiverThread(std::function<std::string()> request) {
    std::unique_lock<std::mutex> lock(mutex_);
    request_ = std::move(request);
    hasResult_ = false;
    WSASetEvent(static_cast<WSAEVENT>(wake_));
    done_.wait(lock, [this] { return hasResult_; });
    return result_;
}

namespace {

// A socket bound to the loopback address at the port, or the reason why not.
std::string BindOne(UdpReceiver::Socket*& slot, bool v6, std::uint16_t port);

}  // namespace

void UdpReceiver::loop() {
    std::vector<char> buffer(kLargestDatagram);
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
        Socket* s = sockets[i];
        WSANETWORKEVENTS happened;
        WSAEnumNetworkEvents(s->s, s->event, &happened);
        // Every datagram waiting now, in arrival order.
        for (;;) {
            const int n = recv(s->s, buffer.data(), static_cast<int>(buffer.size()), 0);
            if (n == SOCKET_ERROR) {
                // WSAEMSGSIZE: cut to the buffer, still one datagram; other
                // errors (WSAEWOULDBLOCK: drained) end the round.
                if (WSAGetLastError() != WSAEMSGSIZE) break;
                onDatagram_(std::string(buffer.data(), buffer.size()));
                continue;
            }
            onDatagram_(std::string(buffer.data(), static_cast<std::size_t>(n)));
        }
    }
}

namespace {

std::string BindOne(UdpReceiver::Socket*& slot, bool v6, std::uint16_t port) {
    delete slot;
    slot = nullptr;
    auto* s = new UdpReceiver::Socket;
    const char* address = v6 ? "::1" : "127.0.0.1";
    s->s = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    int rc = s->s == INVALID_SOCKET ? SOCKET_ERROR : 0;
    if (rc == 0) {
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
    }
    if (rc != 0) {
        const int error = WSAGetLastError();
        delete s;
        // A machine without IPv6 has no ::1; that is no fault of the bridge.
        if (v6 &&
            (error == WSAEAFNOSUPPORT || error == WSAEADDRNOTAVAIL || error == WSAEPROTONOSUPPORT))
            return {};
        return "Cannot listen on " + std::string(address) + " port " + std::to_string(port) + ": " +
               SocketErrorText(error);
    }
    const int size = kReceiveBuffer;
    setsockopt(s->s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    s->event = WSACreateEvent();
    WSAEventSelect(s->s, s->event, FD_READ);
    slot = s;
    return {};
}

}  // namespace

void UdpReceiver::BindListener(std::uint16_t port) {
    const std::string error = onReceiverThread([this, port] {
        std::string e = BindOne(v4_, false, port);
        if (!e.empty()) {
            delete v6_;
            v6_ = nullptr;
            return e;
        }
        return BindOne(v6_, true, port);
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

}  // namespace contest::win32
