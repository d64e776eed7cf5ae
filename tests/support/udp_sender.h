// Sends datagrams to the bridge on loopback, as WSJT-X does.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace testing_support {

class UdpSender {
public:
    explicit UdpSender(int port, bool ipv6 = false) : ipv6_(ipv6) {
        fd_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
        if (fd_ < 0) throw std::runtime_error("socket failed");
        if (ipv6) {
            a6_.sin6_family = AF_INET6;
            a6_.sin6_port = htons(static_cast<uint16_t>(port));
            a6_.sin6_addr = in6addr_loopback;
        } else {
            a4_.sin_family = AF_INET;
            a4_.sin_port = htons(static_cast<uint16_t>(port));
            a4_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        }
    }
    ~UdpSender() { close(fd_); }

    void Send(std::string_view bytes) const {
        const sockaddr* to = ipv6_ ? reinterpret_cast<const sockaddr*>(&a6_)
                                   : reinterpret_cast<const sockaddr*>(&a4_);
        const socklen_t len = ipv6_ ? sizeof a6_ : sizeof a4_;
        if (sendto(fd_, bytes.data(), bytes.size(), 0, to, len) < 0)
            throw std::runtime_error("sendto failed");
    }

private:
    int fd_;
    bool ipv6_;
    sockaddr_in a4_{};
    sockaddr_in6 a6_{};
};

}  // namespace testing_support
