#pragma once
// A client socket to a device that sends text on TCP (a networked weighing indicator).
//
// Opening starts the connection and returns at once; connected() and received() follow from
// the event loop. Received bytes are handed on raw, without framing. Errors after opening are
// never thrown: they are signalled (error()) for whoever wants to show them, and the socket
// simply stops being active.
#include <QtCore/QObject>
#include <QtCore/QByteArray>

#include <memory>
#include <string>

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

signals:
    void connected();
    void disconnected();
    void received(const QByteArray& bytes);
    void error(const QString& reason);

private:
    std::unique_ptr<QTcpSocket> socket_;
    std::string host_;
    int port_ = 0;
    std::string error_;
};

} // namespace devices
