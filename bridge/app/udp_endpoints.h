// The bridge's sockets. A receiver thread does nothing but drain the
// listening sockets (127.0.0.1 and ::1) into the main thread's event queue,
// so no datagram is lost while the main thread runs a pipeline; datagrams
// reach the window logic one at a time, in arrival order.
// Works with: tarvex::UdpPorts (the logic's view of these endpoints).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QThread>
#include <QUdpSocket>
#include <functional>

#include "udp_ports.h"

namespace tarvex::shell {

// Lives on the receiver thread.
class Receiver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    QString bindListener(quint16 port);
    QString bindSecond(quint16 port);
    void closeSecond();
signals:
    void datagram(const QByteArray& bytes, quint16 senderPort);

private:
    QString bindOne(QUdpSocket*& socket, const QHostAddress& address, quint16 port, bool drop);
    void drain(QUdpSocket* socket, bool drop);

    QUdpSocket* v4_ = nullptr;
    QUdpSocket* v6_ = nullptr;
    QUdpSocket* second_ = nullptr;
};

class UdpEndpoints : public QObject, public UdpPorts {
    Q_OBJECT
public:
    explicit UdpEndpoints(std::function<void(const QByteArray&, quint16)> onDatagram);
    ~UdpEndpoints() override;

    void BindListener(std::uint16_t port) override;
    void MoveSecondEndpoint(std::uint16_t port) override;
    void SendEcho(std::uint16_t port, std::string_view bytes) override;
    void OpenSecondEndpoint(std::uint16_t port);

private:
    QThread thread_;
    Receiver* receiver_;
};

}  // namespace tarvex::shell
