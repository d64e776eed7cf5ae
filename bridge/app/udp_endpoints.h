// The bridge's sockets. A receiver thread does nothing but drain the
// listening sockets (127.0.0.1 and ::1) and hand what it read, in arrival
// order, to a sink that never waits for the disk (the form's receipt
// writer), so no datagram waits in the socket while a contact is processed.
// Works with: tarvex::UdpPorts (the logic's view of these endpoints) and
// ListenSocket (one listening socket).
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QUdpSocket>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "listen_socket.h"
#include "udp_ports.h"

namespace tarvex::shell {

// Lives on the receiver thread.
class Receiver : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(std::vector<ListenSocket::Read>)>;
    explicit Receiver(Sink sink) : sink_(std::move(sink)) {}
    std::uint64_t drops() const { return dropsBefore_ + current_.load(); }
public slots:
    QString bindListener(quint16 port);
    // From the listening socket of the address's family; empty or the reason.
    QString sendTo(QString address, quint16 port, QByteArray bytes);

private:
    struct Listening {
        ListenSocket socket;
        std::unique_ptr<QSocketNotifier> notifier;
    };
    void drain();
    void listen(Listening& l, ListenSocket socket);

    Sink sink_;
    quint16 port_ = 0;
    Listening v4_, v6_;
    std::uint64_t dropsBefore_ = 0;  // of sockets closed since
    std::atomic<std::uint64_t> current_{0};
};

class UdpEndpoints : public QObject, public UdpPorts {
    Q_OBJECT
public:
    // sink gets the datagrams on the receiver thread.
    explicit UdpEndpoints(Receiver::Sink sink);
    ~UdpEndpoints() override;

    void BindListener(std::uint16_t port) override;
    void SendEcho(std::uint16_t port, std::string_view bytes) override;
    void SendTo(const std::string& address, std::uint16_t port, std::string_view bytes) override;
    std::uint64_t DroppedDatagrams() const override { return receiver_->drops(); }
    // Ends the receiver thread: nothing more reaches the sink.
    void Stop() override;

private:
    QThread thread_;
    Receiver* receiver_;
};

}  // namespace tarvex::shell
