#include "udp_endpoints.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QNetworkDatagram>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tarvex::shell {

namespace {

// One datagram from a socket of its own (any port). Plain sockets: the
// intake's threads send too, and they run no Qt event loop.
void SendFromAnyPort(const std::string& address, std::uint16_t port, std::string_view bytes) {
    sockaddr_storage to{};
    socklen_t length = 0;
    if (auto& a4 = reinterpret_cast<sockaddr_in&>(to);
        inet_pton(AF_INET, address.c_str(), &a4.sin_addr) == 1) {
        a4.sin_family = AF_INET;
        a4.sin_port = htons(port);
        length = sizeof a4;
    } else if (auto& a6 = reinterpret_cast<sockaddr_in6&>(to);
               inet_pton(AF_INET6, address.c_str(), &a6.sin6_addr) == 1) {
        a6.sin6_family = AF_INET6;
        a6.sin6_port = htons(port);
        length = sizeof a6;
    } else {
        throw std::runtime_error("'" + address + "' is not an IP address");
    }
    const int s = ::socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) throw std::runtime_error(std::strerror(errno));
    const ssize_t n =
        ::sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), length);
    const int error = errno;
    ::close(s);
    if (n < 0) throw std::runtime_error(std::strerror(error));
}

}  // namespace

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
    {
        // A send under way ends first; none starts after.
        const std::lock_guard lock(sendMutex_);
        stopped_ = true;
    }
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
    SendFromAnyPort("127.0.0.1", port, bytes);
}

void UdpEndpoints::SendTo(const std::string& address, std::uint16_t port, std::string_view bytes) {
    // From the listening port while the receiver runs, so that WSJT-X sees
    // the bridge's port; WSJT-X takes its requests from any port, so a
    // socket of its own does when the listener is gone (the bridge closing).
    QString error = "not listening";
    {
        const std::lock_guard lock(sendMutex_);
        if (!stopped_)
            QMetaObject::invokeMethod(
                receiver_, "sendTo", Qt::BlockingQueuedConnection, Q_RETURN_ARG(QString, error),
                Q_ARG(QString, QString::fromStdString(address)), Q_ARG(quint16, port),
                Q_ARG(QByteArray, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))));
    }
    if (error.isEmpty()) return;
    SendFromAnyPort(address, port, bytes);
}

}  // namespace tarvex::shell
