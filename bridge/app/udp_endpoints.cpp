#include "udp_endpoints.h"

#include <QNetworkDatagram>
#include <cerrno>
#include <stdexcept>

namespace tarvex::shell {

void Receiver::listen(Listening& l, ListenSocket socket) {
    l.notifier.reset();
    if (l.socket.IsOpen()) dropsBefore_ += l.socket.Drops();
    l.socket = std::move(socket);
    if (!l.socket.IsOpen()) return;
    l.notifier = std::make_unique<QSocketNotifier>(l.socket.Descriptor(), QSocketNotifier::Read);
    connect(l.notifier.get(), &QSocketNotifier::activated, this, [this] { drain(); });
}

void Receiver::drain() {
    std::vector<ListenSocket::Read> read;
    v4_.socket.ReadWaiting(read);
    v6_.socket.ReadWaiting(read);
    current_ = std::uint64_t{v4_.socket.Drops()} + v6_.socket.Drops();
    if (!read.empty()) sink_(std::move(read));
}

QString Receiver::bindListener(quint16 port) {
    if (port == port_ && v4_.socket.IsOpen()) return {};  // held already
    // The new sockets first: when they cannot be had, the old ones stay.
    ListenSocket v4, v6;
    try {
        v4 = ListenSocket(false, port);
    } catch (const BindError& e) {
        return QString::fromStdString(e.what());
    }
    try {
        v6 = ListenSocket(true, port);
    } catch (const BindError& e) {
        // A machine without IPv6 has no ::1; that is no fault of the bridge.
        if (e.code() != EADDRNOTAVAIL && e.code() != EAFNOSUPPORT)
            return QString("::1: %1").arg(e.what());
    }
    drain();  // what the old sockets hold still counts
    listen(v4_, std::move(v4));
    listen(v6_, std::move(v6));
    port_ = port;
    current_ = 0;
    return {};
}

QString Receiver::sendTo(QString address, quint16 port, QByteArray bytes) {
    const std::string to = address.toStdString();
    ListenSocket& socket = to.find(':') == std::string::npos ? v4_.socket : v6_.socket;
    if (!socket.IsOpen()) return "not listening";
    try {
        socket.SendTo(to, port, std::string_view(bytes.constData(), bytes.size()));
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

UdpEndpoints::UdpEndpoints(Receiver::Sink sink) : receiver_(new Receiver(std::move(sink))) {
    receiver_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, receiver_, &QObject::deleteLater);
    thread_.start();
}

UdpEndpoints::~UdpEndpoints() {
    Stop();
}

void UdpEndpoints::Stop() {
    thread_.quit();
    thread_.wait();
}

void UdpEndpoints::BindListener(std::uint16_t port) {
    // Stopped as the bridge closes: no receiver is left to bind.
    if (!thread_.isRunning()) throw std::runtime_error("The bridge's sockets are closed");
    QString error;
    QMetaObject::invokeMethod(receiver_, "bindListener", Qt::BlockingQueuedConnection,
                              Q_RETURN_ARG(QString, error), Q_ARG(quint16, port));
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
}

void UdpEndpoints::SendEcho(std::uint16_t port, std::string_view bytes) {
    QUdpSocket client;
    const qint64 sent = client.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()),
                                             QHostAddress::LocalHost, port);
    if (sent < 0) throw std::runtime_error(client.errorString().toStdString());
}

void UdpEndpoints::SendTo(const std::string& address, std::uint16_t port, std::string_view bytes) {
    // From the listening port while the receiver runs, so that WSJT-X sees
    // the bridge's port; WSJT-X takes its requests from any port, so a
    // socket of its own does when the listener is gone (the bridge closing).
    QString error = "not listening";
    if (thread_.isRunning())
        QMetaObject::invokeMethod(
            receiver_, "sendTo", Qt::BlockingQueuedConnection, Q_RETURN_ARG(QString, error),
            Q_ARG(QString, QString::fromStdString(address)), Q_ARG(quint16, port),
            Q_ARG(QByteArray, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))));
    if (error.isEmpty()) return;
    QUdpSocket client;
    const qint64 sent = client.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()),
                                             QHostAddress(QString::fromStdString(address)), port);
    if (sent < 0) throw std::runtime_error(client.errorString().toStdString());
}

}  // namespace tarvex::shell
