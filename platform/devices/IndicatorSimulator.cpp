/*
 * Plays a weighing indicator on a pseudo-terminal, on local TCP connections or on both at once. A
 * repeating timer calls tick(), which may drift the weight and then has sendFrame() build the
 * bytes from the current reading. Whole writes go through queue(), while split frames wait in
 * pending_ and leave one piece per shot of a second timer through drain(). Both ways end in
 * writeNow(), which serves the terminal and every connected client.
 */
#include "platform/devices/IndicatorSimulator.h"

#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace devices {

namespace {

// Rounds the magnitude to whole units and pads with zeros; the sign is dropped. 12.5 with one
// decimal and width 6 gives 125 units, so "000125". From 10 to the power of width upwards the
// result is width nines, which keeps the field length fixed.
std::string digits(double value, int decimals, int width) {
    double units = std::llround(std::fabs(value) * std::pow(10.0, decimals));
    if (units >= std::pow(10.0, width)) return std::string(static_cast<std::size_t>(width), '9');
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(units));
    return buf;
}

std::int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// An unknown name returns false and leaves f as it was.
bool frameFormatFromText(const std::string& name, FrameFormat& f) {
    if (name == "status" || name == "toledo")
        f = FrameFormat::Status;
    else if (name == "lider")
        f = FrameFormat::Lider;
    else if (name == "prt2" || name == "colchetes")
        f = FrameFormat::Bracketed;
    else
        return false;
    return true;
}

std::string frameFormatName(FrameFormat f) {
    switch (f) {
    case FrameFormat::Status: return "status";
    case FrameFormat::Lider: return "lider";
    case FrameFormat::Bracketed: return "prt2";
    }
    return "status";
}

std::string indicatorFrame(FrameFormat f, const IndicatorReading& r) {
    const char mark = r.stable ? r.stableMark : r.motionMark;
    switch (f) {
    case FrameFormat::Status:
        return "\x02" + std::string(1, mark) + digits(r.weight, r.decimals, 6) + digits(r.tare, r.decimals, 6) + "\r";
    case FrameFormat::Lider: return "\x02" + std::string(1, mark) + digits(r.weight, r.decimals, 7) + "\x03";
    case FrameFormat::Bracketed: {
        // Five digits stand before the point whatever the decimals: 1250.5 with one decimal is cut
        // as "012505" at width 6, then the point goes in before the last digit, giving "01250.5".
        std::string w = digits(r.weight, r.decimals, 5 + r.decimals);
        if (r.decimals > 0) w.insert(w.size() - static_cast<std::size_t>(r.decimals), ".");
        return "[" + std::string(r.stable ? "" : "U") + w + "]\r\n";
    }
    }
    return {};
}

IndicatorSimulator::IndicatorSimulator(QObject* parent)
    : QObject(parent), timer_(new QTimer(this)), pieces_(new QTimer(this)) {
    // The coarse default timer type may be several percent off, which would blur the frame rate.
    timer_->setTimerType(Qt::PreciseTimer);
    setRate(5);
    connect(timer_, &QTimer::timeout, this, &IndicatorSimulator::tick);
    pieces_->setSingleShot(true);
    pieces_->setInterval(1);
    connect(pieces_, &QTimer::timeout, this, &IndicatorSimulator::drain);
}

IndicatorSimulator::~IndicatorSimulator() {
    for (auto& c : clients_)
        if (c) c->abort();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

// Both ends stay open until the destructor, so the terminal outlives a reader that closes its own
// descriptor and can be opened again under the same path.
bool IndicatorSimulator::listenPty() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return false;
    // raw bytes both ways: no CR/LF translation, no echo back to the indicator
    termios t{};
    if (::tcgetattr(slave_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ptyPath_ = name;
    return true;
}

bool IndicatorSimulator::listenTcp(quint16 port) {
    if (!server_) {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* c = server_->nextPendingConnection()) {
                c->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                // The socket is deleted from the event loop after it disconnects, which turns its
                // QPointer in clients_ null. writeNow() removes such entries, so clientCount() can
                // still include a lost client until the next write.
                connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
                clients_.append(c);
                emit clientConnected();
            }
        });
    }
    return server_->listen(QHostAddress::LocalHost, port);
}

quint16 IndicatorSimulator::tcpPort() const { return server_ ? server_->serverPort() : 0; }

// Zero or a negative rate becomes one frame per second. The interval is in whole milliseconds: 5
// gives 200 ms, 3 gives 333 ms.
void IndicatorSimulator::setRate(double framesPerSecond) {
    if (framesPerSecond <= 0) framesPerSecond = 1;
    timer_->setInterval(static_cast<int>(std::lround(1000.0 / framesPerSecond)));
}

void IndicatorSimulator::start() { timer_->start(); }
void IndicatorSimulator::stop() { timer_->stop(); }
bool IndicatorSimulator::running() const { return timer_->isActive(); }

void IndicatorSimulator::tick() {
    if (!reading_.stable && drift_ > 0) {
        // The drift is drawn in display units and scaled by the decimals: 20 units with one
        // decimal move the weight by at most 2.0. The weight is held at zero or above, since
        // digits() would send a negative one without its sign.
        std::uniform_int_distribution<int> d(-drift_, drift_);
        double step = d(random_) / std::pow(10.0, reading_.decimals);
        reading_.weight = std::max(0.0, reading_.weight + step);
    }
    sendFrame();
}

QByteArray IndicatorSimulator::noiseBytes() {
    // printable, and none of the delimiters, marks or digits the formats use
    static const char pool[] = "abcdfghijklnopqrstvwxyz#*+-~=!?@";
    // sizeof counts the terminating zero, so the last usable index is sizeof minus 2.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof pool) - 2);
    QByteArray n;
    for (int i = 0; i < noise_; ++i) n.append(pool[pick(random_)]);
    return n;
}

// Builds the noise and frames of one write as a single block, then either sends it whole or cuts
// it at random points. The signal is emitted in both cases, after the bytes were written or
// queued.
std::int64_t IndicatorSimulator::sendFrame() {
    QByteArray frame;
    for (int i = 0; i < together_; ++i)
        frame += noiseBytes() + QByteArray::fromStdString(indicatorFrame(format_, reading_));
    std::int64_t t = 0;
    if (split_ && frame.size() > 1) {
        // A block of two or three bytes limits the number of pieces, because no piece may be
        // empty.
        std::uniform_int_distribution<int> parts(2, std::min<int>(4, static_cast<int>(frame.size())));
        int n = parts(random_);
        int from = 0;
        for (int i = 1; i < n; ++i) {
            // The upper bound leaves one byte for each piece still to come. With 10 bytes in 3
            // pieces the first cut falls in 1 to 8, and the second between the byte after it and
            // 9.
            std::uniform_int_distribution<int> cut(from + 1, static_cast<int>(frame.size()) - (n - i));
            int to = cut(random_);
            pending_.push_back(frame.mid(from, to - from));
            from = to;
        }
        pending_.push_back(frame.mid(from));
        t = steadyNow();
        // With the timer running, earlier pieces are still leaving; the new ones wait behind them
        // and keep the byte order.
        if (!pieces_->isActive()) drain();
    } else {
        t = steadyNow();
        queue(frame);
    }
    emit frameSent(t);
    return t;
}

void IndicatorSimulator::sendRaw(const QByteArray& bytes) { queue(bytes); }

// Writes directly only when nothing waits, otherwise these bytes would overtake the pieces of an
// earlier frame.
void IndicatorSimulator::queue(const QByteArray& bytes) {
    if (pending_.empty())
        writeNow(bytes);
    else
        pending_.push_back(bytes);
}

void IndicatorSimulator::drain() {
    if (pending_.empty()) return;
    writeNow(pending_.front());
    pending_.pop_front();
    // The single shot is restarted only while pieces remain, so the timer rests once the queue is
    // empty.
    if (!pending_.empty()) pieces_->start();
}

void IndicatorSimulator::writeNow(const QByteArray& bytes) {
    if (master_ >= 0) {
        // nobody reading fills the terminal's buffer: what does not fit is lost, as on a line
        ssize_t n = ::write(master_, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // The count is of bytes per receiver: a frame of 15 bytes that goes to two clients adds
        // 30.
        if (n > 0) sent_ += static_cast<std::uint64_t>(n);
    }
    for (auto& c : clients_) {
        if (c && c->state() == QAbstractSocket::ConnectedState) {
            c->write(bytes);
            // Hands the bytes to the system now; left in Qt's buffer, the pieces of a split frame
            // could merge into one write.
            c->flush();
            sent_ += static_cast<std::uint64_t>(bytes.size());
        }
    }
    clients_.removeIf([](const QPointer<QTcpSocket>& c) { return c.isNull(); });
}

void IndicatorSimulator::dropClients() {
    for (auto& c : clients_)
        if (c) c->abort();
    clients_.clear();
}

void IndicatorSimulator::sendHalfAndDrop() {
    QByteArray frame = QByteArray::fromStdString(indicatorFrame(format_, reading_));
    // Waiting pieces are dropped, or they would follow the half frame on the pseudo-terminal,
    // which stays open.
    pending_.clear();
    writeNow(frame.left(frame.size() / 2));
    dropClients();
}

} // namespace devices
