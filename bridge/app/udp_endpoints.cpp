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

}  // namespace tarvex::shell
