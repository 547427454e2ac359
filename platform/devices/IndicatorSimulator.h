#pragma once
// A weighing indicator that sends its weight continuously, on a pseudo-terminal or on a TCP
// port of 127.0.0.1: what the tests, the demo, the benchmarks and a technician's bench use
// in place of a real indicator.
//
// Frame formats (the weight is sent as whole units after removing the implied decimals):
//   Status    STX, status, 6-digit weight, 6-digit tare, CR
//             status: the stable mark ('E') or the motion mark ('M')
//   Lider     STX, status, 7-digit weight, ETX
//   Bracketed "[01250]" when stable, "[U01250]" in motion, then CR LF; with decimals the
//             weight carries a point: "[1250.5]"
// A weight too large for its field is sent as all nines.
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <cstdint>
#include <deque>
#include <random>
#include <string>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace devices {

enum class FrameFormat { Status, Lider, Bracketed };

struct IndicatorReading {
    double weight = 0;
    double tare = 0;
    int decimals = 0;
    bool stable = true;
    char stableMark = 'E';
    char motionMark = 'M';
};

// "status" (also "toledo"), "lider", "prt2" (also "colchetes").
bool frameFormatFromText(const std::string& name, FrameFormat& f);
std::string frameFormatName(FrameFormat f);
std::string indicatorFrame(FrameFormat f, const IndicatorReading& r);

class IndicatorSimulator : public QObject {
    Q_OBJECT
public:
    explicit IndicatorSimulator(QObject* parent = nullptr);
    ~IndicatorSimulator() override;

    // Opens a pseudo-terminal; its device path is ptyPath(). False when none can be opened.
    bool listenPty();
    const std::string& ptyPath() const { return ptyPath_; }
    // Listens on 127.0.0.1 (port 0: any free port); the port is tcpPort().
    bool listenTcp(quint16 port = 0);
    quint16 tcpPort() const;
    int clientCount() const { return static_cast<int>(clients_.size()); }

    void setFormat(FrameFormat f) { format_ = f; }
    FrameFormat format() const { return format_; }
    IndicatorReading& reading() { return reading_; }
    // Frames per second while running (continuous sending).
    void setRate(double framesPerSecond);
    // Noise bytes (printable, never a delimiter of the formats) before every frame.
    void setNoise(int bytes) { noise_ = bytes < 0 ? 0 : bytes; }
    // Each frame leaves in two to four pieces, one per turn of the event loop.
    void setSplit(bool on) { split_ = on; }
    // Frames sent in one write (as a gateway that buffers them hands them on together); with
    // splitting, the pieces are cut from the frames together.
    void setFramesPerWrite(int n) { together_ = n < 1 ? 1 : n; }
    // While in motion, each continuous frame moves the weight by up to this many units.
    void setDrift(int units) { drift_ = units < 0 ? 0 : units; }
    // Noise bytes, drift and split points are drawn from one random generator; starting it from
    // the same number sends the same bytes again, so a run that found a fault can be repeated.
    void setSeed(unsigned seed) { random_.seed(seed); }

    void start();
    void stop();
    bool running() const;

    // Sends one frame now (noise, frames per write and splitting as set); returns the
    // steady-clock time in nanoseconds just before its first byte was written.
    std::int64_t sendFrame();
    // Sends bytes as they are.
    void sendRaw(const QByteArray& bytes);
    // Drops every TCP client (the pseudo-terminal has no clients to drop).
    void dropClients();
    // Sends the first half of a frame and drops the TCP clients at once.
    void sendHalfAndDrop();
    std::uint64_t bytesSent() const { return sent_; }

signals:
    void clientConnected();
    void frameSent(qint64 steadyNanoseconds);

private:
    void tick();
    void queue(const QByteArray& bytes);
    void writeNow(const QByteArray& bytes);
    void drain();
    QByteArray noiseBytes();

    FrameFormat format_ = FrameFormat::Status;
    IndicatorReading reading_;
    int noise_ = 0;
    bool split_ = false;
    int together_ = 1;
    int drift_ = 20;
    std::mt19937 random_{20251215u};

    int master_ = -1;
    int slave_ = -1;
    std::string ptyPath_;
    QTcpServer* server_ = nullptr;
    QList<QPointer<QTcpSocket>> clients_;
    QTimer* timer_ = nullptr;
    QTimer* pieces_ = nullptr;
    std::deque<QByteArray> pending_;
    std::uint64_t sent_ = 0;
};

} // namespace devices
