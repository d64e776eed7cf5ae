// The bridge's sockets on Windows: every datagram handed on in order with
// its sender's port, the listening port not shared, a failed move that keeps
// the listener, and nothing handed on once stopped.
#include "udp_receiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell_checks.h"

namespace contest::win32 {
namespace {

// What a receiver's sink got, from any thread.
struct Heard {
    std::mutex m;
    std::vector<std::pair<std::string, std::uint16_t>> got;
    UdpReceiver::Sink sink() {
        return [this](std::string bytes, std::uint16_t port, std::string) {
            const std::lock_guard<std::mutex> lock(m);
            got.emplace_back(std::move(bytes), port);
        };
    }
    std::size_t count() {
        const std::lock_guard<std::mutex> lock(m);
        return got.size();
    }
    bool waitFor(std::size_t n) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (count() < n && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return count() >= n;
    }
};

TEST(UdpReceiverTest, EveryDatagramArrivesInOrderWithItsSendersPort) {
    Heard heard;
    UdpReceiver receiver(heard.sink());
    const std::uint16_t port = TestPort();
    receiver.BindListener(port);
    Sender wsjtx;
    for (int i = 0; i < 300; ++i) wsjtx.Send(port, "datagram " + std::to_string(i));
    ASSERT_TRUE(heard.waitFor(300)) << heard.count();
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(heard.got[static_cast<std::size_t>(i)].first, "datagram " + std::to_string(i));
        EXPECT_EQ(heard.got[static_cast<std::size_t>(i)].second, wsjtx.port());
    }
}

// The listening port is the bridge's alone: a second bridge, and a program
// that asks to share the port, are refused; the first keeps listening. (Under
// Wine the system refuses the sharer even without exclusive use, as Linux
// does; on Windows only exclusive use refuses it.)
TEST(UdpReceiverTest, TheListeningPortIsNotShared) {
    Heard heard;
    UdpReceiver first(heard.sink());
    UdpReceiver second([](std::string, std::uint16_t, std::string) {});
    const std::uint16_t port = static_cast<std::uint16_t>(TestPort() + 1);
    first.BindListener(port);
    try {
        second.BindListener(port);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Cannot listen on 127.0.0.1 port " + std::to_string(port) + ": ", 0),
                  0u)
            << e.what();
    }
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET sharer = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const int on = 1;
    setsockopt(sharer, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(bind(sharer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "shared";
    closesocket(sharer);
    WSACleanup();

    Sender wsjtx;
    wsjtx.Send(port, "still here");
    ASSERT_TRUE(heard.waitFor(1));
    EXPECT_EQ(heard.got[0].first, "still here");
}

// A port that cannot be had leaves the listener where it was; the port held
// already is kept, with what waits in it.
TEST(UdpReceiverTest, AFailedMoveKeepsTheListener) {
    Heard heard;
    UdpReceiver receiver(heard.sink());
    UdpReceiver other([](std::string, std::uint16_t, std::string) {});
    const std::uint16_t port = static_cast<std::uint16_t>(TestPort() + 2);
    const std::uint16_t taken = static_cast<std::uint16_t>(TestPort() + 3);
    receiver.BindListener(port);
    other.BindListener(taken);
    EXPECT_THROW(receiver.BindListener(taken), std::runtime_error);
    receiver.BindListener(port);
    Sender wsjtx;
    wsjtx.Send(port, "one");
    ASSERT_TRUE(heard.waitFor(1));
    EXPECT_EQ(heard.got[0].first, "one");
}

// Once stopped, the receiver hands nothing more on, even with datagrams
// arriving, and refuses new requests.
TEST(UdpReceiverTest, StoppedItHandsNothingOn) {
    Heard heard;
    UdpReceiver receiver(heard.sink());
    const std::uint16_t port = static_cast<std::uint16_t>(TestPort() + 4);
    receiver.BindListener(port);
    Sender wsjtx;
    std::atomic<bool> sending{true};
    std::thread burst([&] {
        while (sending) {
            wsjtx.Send(port, "burst");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(heard.waitFor(10));
    receiver.Stop();
    const std::size_t atStop = heard.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sending = false;
    burst.join();
    EXPECT_EQ(heard.count(), atStop);
    EXPECT_THROW(receiver.BindListener(port), std::runtime_error);
}

}  // namespace
}  // namespace contest::win32
