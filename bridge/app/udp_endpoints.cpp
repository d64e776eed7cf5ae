#include "udp_endpoints.h"

#include <QNetworkDatagram>
#include <QVariant>
#include <stdexcept>

namespace tarvex::shell {

namespace {
constexpr int kReceiveBuffer = 4 * 1024 * 1024;  // room for a burst while the thread is woken
}

QString Receiver::bindOne(QUdpSocket*& socket, const QHostAddress& address, quint16 port,
                          bool drop) {
    delete socket;
    socket = new QUdpSocket(this);
    if (!socket->bind(address, port,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        const QString error = socket->errorString();
        const bool unavailable = socket->error() == QAbstractSocket::SocketAddressNotAvailableError;
        delete socket;
        socket = nullptr;
        // A machine without IPv6 has no ::1; that is no fault of the bridge.
        if (address == QHostAddress::LocalHostIPv6 && unavailable) return {};
        return QString("Cannot listen on %1 port %2: %3")
            .arg(address.toString())
            .arg(port)
            .arg(error);
    }
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                            QVariant(kReceiveBuffer));
    QUdpSocket* s = socket;
    connect(s, &QUdpSocket::readyRead, this, [this, s, drop] { drain(s, drop); });
    return {};
}

void Receiver::drain(QUdpSocket* socket, bool drop) {
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket->receiveDatagram();
        if (!drop) emit datagram(d.data(), static_cast<quint16>(d.senderPort()));
    }
}

QString Receiver::bindListener(quint16 port) {
    QString error = bindOne(v4_, QHostAddress::LocalHost, port, false);
    if (!error.isEmpty()) {
        delete v6_;
        v6_ = nullptr;
        return error;
    }
    return bindOne(v6_, QHostAddress::LocalHostIPv6, port, false);
}

QString Receiver::bindSecond(quint16 port) {
    return bindOne(second_, QHostAddress::LocalHost, port, true);
}

void Receiver::closeSecond() {
    delete second_;
    second_ = nullptr;
}

UdpEndpoints::UdpEndpoints(std::function<void(const QByteArray&, quint16)> onDatagram)
    : receiver_(new Receiver) {
    receiver_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, receiver_, &QObject::deleteLater);
    connect(receiver_, &Receiver::datagram, this, std::move(onDatagram), Qt::QueuedConnection);
    thread_.start();
}

UdpEndpoints::~UdpEndpoints() {
    thread_.quit();
    thread_.wait();
}

void UdpEndpoints::BindListener(std::uint16_t port) {
    QString error;
    QMetaObject::invokeMethod(receiver_, "bindListener", Qt::BlockingQueuedConnection,
                              Q_RETURN_ARG(QString, error), Q_ARG(quint16, port));
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
}

void UdpEndpoints::OpenSecondEndpoint(std::uint16_t port) {
    QString error;
    QMetaObject::invokeMethod(receiver_, "bindSecond", Qt::BlockingQueuedConnection,
                              Q_RETURN_ARG(QString, error), Q_ARG(quint16, port));
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
}

void UdpEndpoints::MoveSecondEndpoint(std::uint16_t) {
    // The new port is only remembered by the endpoint; it stays closed.
    QMetaObject::invokeMethod(receiver_, "closeSecond", Qt::BlockingQueuedConnection);
}

void UdpEndpoints::SendEcho(std::uint16_t port, std::string_view bytes) {
    QUdpSocket client;
    const qint64 sent = client.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()),
                                             QHostAddress::LocalHost, port);
    if (sent < 0) throw std::runtime_error(client.errorString().toStdString());
}

}  // namespace tarvex::shell
