#include "listen_socket.h"

#include <arpa/inet.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tarvex::shell {

namespace {

std::string Reason(int err) {
    std::string text = std::strerror(err);
    if (err == EADDRINUSE)
        text +=
            " (another program, perhaps a second Tarvex, listens on this port; the bridge "
            "does not share it)";
    return text;
}

}  // namespace

ListenSocket::ListenSocket(bool ipv6, std::uint16_t port) {
    const int fd =
        ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw BindError(errno, Reason(errno));
    const int on = 1;
    // No SO_REUSEADDR: the port is this bridge's alone.
    if (ipv6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    // A privileged bridge may pass the system's limit; others get up to it.
    const int size = kReceiveBuffer;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);

    int rc = 0;
    if (ipv6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        a.sin6_addr = in6addr_loopback;
        rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        throw BindError(err, Reason(err));
    }
    fd_ = fd;
    buffer_.resize(65536);  // the largest datagram, read whole
}

ListenSocket::~ListenSocket() {
    if (fd_ >= 0) ::close(fd_);
}

ListenSocket::ListenSocket(ListenSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), drops_(other.drops_), buffer_(std::move(other.buffer_)) {}

ListenSocket& ListenSocket::operator=(ListenSocket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        drops_ = other.drops_;
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

void ListenSocket::SendTo(const std::string& address, std::uint16_t port, std::string_view bytes) {
    sockaddr_storage to{};
    socklen_t length = 0;
    if (auto& a4 = reinterpret_cast<sockaddr_in&>(to);
        ::inet_pton(AF_INET, address.c_str(), &a4.sin_addr) == 1) {
        a4.sin_family = AF_INET;
        a4.sin_port = htons(port);
        length = sizeof a4;
    } else if (auto& a6 = reinterpret_cast<sockaddr_in6&>(to);
               ::inet_pton(AF_INET6, address.c_str(), &a6.sin6_addr) == 1) {
        a6.sin6_family = AF_INET6;
        a6.sin6_port = htons(port);
        length = sizeof a6;
    } else {
        throw std::runtime_error("'" + address + "' is not an IP address");
    }
    if (fd_ < 0) throw std::runtime_error("the socket is closed");
    if (::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 length) < 0)
        throw std::runtime_error(std::strerror(errno));
}

int ListenSocket::ReceiveBuffer() const {
    int size = 0;
    socklen_t len = sizeof size;
    if (fd_ < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, &len) != 0) return 0;
    return size;
}

void ListenSocket::SetReceiveBuffer(int bytes) {
    if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

std::size_t ListenSocket::ReadWaiting(std::vector<Read>& out) {
    std::size_t count = 0;
    while (fd_ >= 0) {
        iovec io{buffer_.data(), buffer_.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(std::uint32_t))];
        sockaddr_storage from{};
        msghdr m{};
        m.msg_name = &from;
        m.msg_namelen = sizeof from;
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd_, &m, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;  // nothing more waiting (or an error the next read meets again)
        }
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL)
                std::memcpy(&drops_, CMSG_DATA(c), sizeof drops_);
        std::uint16_t port = 0;
        char address[INET6_ADDRSTRLEN] = "";
        if (from.ss_family == AF_INET) {
            const auto& a = reinterpret_cast<const sockaddr_in&>(from);
            port = ntohs(a.sin_port);
            ::inet_ntop(AF_INET, &a.sin_addr, address, sizeof address);
        } else if (from.ss_family == AF_INET6) {
            const auto& a = reinterpret_cast<const sockaddr_in6&>(from);
            port = ntohs(a.sin6_port);
            ::inet_ntop(AF_INET6, &a.sin6_addr, address, sizeof address);
        }
        out.push_back({std::string(buffer_.data(), static_cast<std::size_t>(n)), port, address});
        ++count;
    }
    // The count that came with the last datagram misses drops after it was
    // queued; the socket's own figure has them too.
    std::uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t len = sizeof info;
    if (fd_ >= 0 && ::getsockopt(fd_, SOL_SOCKET, SO_MEMINFO, info, &len) == 0 &&
        len > SK_MEMINFO_DROPS * sizeof info[0] && info[SK_MEMINFO_DROPS] > drops_)
        drops_ = info[SK_MEMINFO_DROPS];
    return count;
}

}  // namespace tarvex::shell
