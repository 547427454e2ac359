/*
 * Connects to a device over TCP and turns what arrives into signals. open() only starts the
 * connection; Qt's event loop then drives the lambdas and onReadyRead(), which emits each chunk
 * raw and feeds it to the splitter for whole packets. Closing or changing the delimiters goes
 * through clearBuffers(), whose counter tells a running onReadyRead() to stop.
 */
#include "platform/devices/ClientSocket.h"

#include <QtCore/QPointer>
#include <QtNetwork/QTcpSocket>

namespace devices {

ClientSocket::ClientSocket(QObject* parent) : QObject(parent), socket_(std::make_unique<QTcpSocket>()) {
    // weights must not wait for a full segment
    connect(socket_.get(), &QTcpSocket::connected, this, [this] {
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit connected();
    });
    connect(socket_.get(), &QTcpSocket::disconnected, this, &ClientSocket::disconnected);
    connect(socket_.get(), &QTcpSocket::readyRead, this, &ClientSocket::onReadyRead);
    connect(socket_.get(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        error_ = socket_->errorString().toStdString();
        emit error(socket_->errorString());
    });
}

ClientSocket::~ClientSocket() {
    // no signals into a half-destroyed owner
    socket_->disconnect(this);
    socket_->abort();
}

bool ClientSocket::open() {
    close();
    error_.clear();
    if (host_.empty()) {
        error_ = "no host";
        return false;
    }
    if (port_ < 1 || port_ > 65535) {
        error_ = "invalid port " + std::to_string(port_);
        return false;
    }
    // The range check above makes the cast to 16 bits lossless.
    socket_->connectToHost(QString::fromStdString(host_), static_cast<quint16>(port_));
    return true;
}

void ClientSocket::close() {
    // Any state but unconnected is aborted, so an attempt still looking up its host or connecting
    // is given up too.
    if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
    clearBuffers();
}

bool ClientSocket::active() const { return socket_->state() == QAbstractSocket::ConnectedState; }

void ClientSocket::setPacketDelimiters(std::string start, std::string stop) {
    splitter_.setDelimiters(std::move(start), std::move(stop));
    clearBuffers();
}

void ClientSocket::clearBuffers() {
    splitter_.clear();
    ++clears_;
}

void ClientSocket::onReadyRead() {
    QByteArray bytes = socket_->readAll();
    if (bytes.isEmpty()) return;
    // Receivers run inside the emit and may delete this object, so no member is touched afterwards
    // until the guard has been checked.
    QPointer<ClientSocket> alive(this);
    emit received(bytes);
    if (!alive) return;
    const unsigned clears = clears_;
    for (std::string& p : splitter_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        emit packet(QByteArray::fromStdString(p));
        // a receiver may have closed the connection or dropped what waits: the rest is stale
        if (!alive || clears_ != clears) return;
    }
}

} // namespace devices
