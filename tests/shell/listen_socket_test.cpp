// The bridge's listening sockets: a port is held alone, a port that cannot
// be had leaves the old one listening, and datagrams the system drops are
// counted.
#include "listen_socket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "child_process.h"
#include "udp_endpoints.h"
#include "udp_sender.h"

namespace {

using tarvex::shell::BindError;
using tarvex::shell::ListenSocket;

int FreePort(int offset) {
    return 30000 + static_cast<int>(getpid() % 3000) * 8 + offset;
}

// A second listener on the port, a second bridge among them, is refused
// rather than given a share of the contacts.
TEST(ListenSocket, PortIsHeldAlone) {
    const auto port = static_cast<std::uint16_t>(FreePort(0));
    ListenSocket first(false, port);
    try {
        ListenSocket second(false, port);
        FAIL() << "a second socket was bound to the port";
    } catch (const BindError& e) {
        EXPECT_EQ(e.code(), EADDRINUSE);
        EXPECT_NE(std::string(e.what()).find("perhaps a second Tarvex"), std::string::npos);
    }
}

// A burst larger than a small buffer: what the system dropped is counted,
// and together with what was read it is every datagram sent.
TEST(ListenSocket, DroppedDatagramsAreCounted) {
    const auto port = static_cast<std::uint16_t>(FreePort(1));
    ListenSocket socket(false, port);
    socket.SetReceiveBuffer(4096);
    testing_support::UdpSender sender(port);
    constexpr int kSent = 500;
    const std::string record(300, 'x');
    for (int i = 0; i < kSent; ++i) sender.Send(record);
    std::vector<ListenSocket::Read> read;
    socket.ReadWaiting(read);
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.front().bytes, record);
    EXPECT_GT(socket.Drops(), 0u);
    EXPECT_EQ(read.size() + socket.Drops(), static_cast<std::size_t>(kSent));
    // The next datagram brings the same count with it.
    const auto drops = socket.Drops();
    sender.Send("next");
    read.clear();
    ASSERT_EQ(socket.ReadWaiting(read), 1u);
    EXPECT_EQ(socket.Drops(), drops);
}

// The buffer asked for holds a burst of 20,000 contacts where the system
// allows it (a privileged bridge, or a raised net.core.rmem_max).
TEST(ListenSocket, AsksForABufferForABurst) {
    ListenSocket socket(false, static_cast<std::uint16_t>(FreePort(2)));
    EXPECT_GT(socket.ReceiveBuffer(), 0);
    if (geteuid() == 0) {
        EXPECT_GE(socket.ReceiveBuffer(), ListenSocket::kReceiveBuffer);
    }
}

// A new port that another program holds: the old port goes on receiving.
TEST(UdpEndpoints, PortThatCannotBeHadLeavesTheOldOneListening) {
    std::mutex m;
    std::vector<std::string> got;
    tarvex::shell::UdpEndpoints endpoints([&](std::vector<ListenSocket::Read> datagrams) {
        std::lock_guard lock(m);
        for (auto& d : datagrams) got.push_back(std::move(d.bytes));
    });
    const auto port = static_cast<std::uint16_t>(FreePort(3));
    const auto taken = static_cast<std::uint16_t>(FreePort(4));
    endpoints.BindListener(port);
    ListenSocket other(false, taken);
    EXPECT_THROW(endpoints.BindListener(taken), std::runtime_error);
    testing_support::UdpSender(port).Send("still heard");
    testing_support::UdpSender(port, true).Send("over IPv6 too");
    EXPECT_TRUE(testing_support::WaitFor([&] {
        std::lock_guard lock(m);
        return got.size() == 2;
    }));
    std::lock_guard lock(m);
    EXPECT_EQ(got, (std::vector<std::string>{"still heard", "over IPv6 too"}));
}

}  // namespace
