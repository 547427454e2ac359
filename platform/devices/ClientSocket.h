#pragma once
// A client socket to a device that sends text on TCP (a networked weighing indicator).
//
// Opening starts the connection and returns at once; connected(), received() and packet()
// follow from the event loop. A device or a serial-to-network gateway cuts its text wherever it
// likes (half a frame in one segment, two frames in the next), so the bytes go through a
// PacketSplitter exactly as on a serial line: received() hands on each chunk raw, packet() each
// whole packet between the start and stop strings, every packet of a chunk in order. Bytes
// of an unfinished packet are dropped when the connection is closed. Errors after opening
// are never thrown: they are signalled (error()) for whoever wants to show them, and the socket
// simply stops being active.
#include <QtCore/QObject>
#include <QtCore/QByteArray>

#include <memory>
#include <string>

#include "platform/devices/PacketSplitter.h"

class QTcpSocket;

namespace devices {

class ClientSocket : public QObject {
    Q_OBJECT
public:
    explicit ClientSocket(QObject* parent = nullptr);
    ~ClientSocket() override;

    void setHost(std::string host) { host_ = std::move(host); }
    const std::string& host() const { return host_; }
    void setPort(int port) { port_ = port; }
    int port() const { return port_; }

    // Starts connecting to host:port. False, with errorString(), when the address cannot be
    // used at all (empty host, port outside 1..65535); a refused or unreachable peer shows
    // later as error() and active() staying false.
    bool open();
    // Drops the connection at once; nothing is thrown.
    void close();
    // Connected now.
    bool active() const;
    std::string errorString() const { return error_; }

    PacketSplitter& splitter() { return splitter_; }
    // Start and stop strings of the packets (empty: none); pending bytes are dropped.
    void setPacketDelimiters(std::string start, std::string stop);
    // Drops the bytes of a packet not yet complete, and the packets still to be signalled from
    // the chunk being handed on.
    void clearBuffers();

signals:
    void connected();
    void disconnected();
    void received(const QByteArray& bytes);
    void packet(const QByteArray& packet);
    void error(const QString& reason);

private:
    void onReadyRead();

    std::unique_ptr<QTcpSocket> socket_;
    std::string host_;
    int port_ = 0;
    std::string error_;
    PacketSplitter splitter_;
    unsigned clears_ = 0; // clearBuffers() calls, to drop the rest of a chunk
};

} // namespace devices
