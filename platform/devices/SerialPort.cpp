/*
 * Finds, opens and reads a serial port, and keeps its settings in an INI file. open() resolves the
 * port name through devicePath(), opens the device, takes the lock and applies the settings, in
 * that order. Afterwards bytes arrive either by signal, through onReadyRead() and the splitter, or
 * by a direct call to waitAndRead(), which silences the first path while it runs. Settings the
 * port refuses are collected in refused_ and do not make open() fail.
 */
#include "platform/devices/SerialPort.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QSettings>
#include <QtSerialPort/QSerialPort>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <regex>

#include "platform/rtl/PrivateFiles.h"

namespace devices {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

std::string upper(std::string s) {
    // toupper() is undefined for negative values, which a plain char holds for accented letters in
    // UTF-8; hence the cast through unsigned char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// A second program (or a second port object of ours) on the same device would steal bytes
// from the first: the holder keeps an exclusive lock on the open descriptor.
bool lockExclusive(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

} // namespace

// These words are also the stored form: storeSettings() writes them and fromText() looks for them.
// Changing one makes files already written fall back to the caller's value for that setting.
std::string toText(StopBits s) {
    switch (s) {
    case StopBits::One: return "1";
    case StopBits::OneAndHalf: return "1.5";
    case StopBits::Two: return "2";
    }
    return "1";
}

std::string toText(Parity p) {
    switch (p) {
    case Parity::None: return "None";
    case Parity::Even: return "Even";
    case Parity::Odd: return "Odd";
    case Parity::Mark: return "Mark";
    case Parity::Space: return "Space";
    }
    return "None";
}

std::string toText(FlowControl f) {
    switch (f) {
    case FlowControl::None: return "None";
    case FlowControl::Hardware: return "Hardware";
    case FlowControl::Software: return "Software";
    }
    return "None";
}

// Tries each value's own text, so the two directions cannot drift apart. The match is exact,
// including case. Without a match the target keeps its value, which loadSettings() relies on; a
// new enumerator must be added to this list as well.
bool fromText(const std::string& t, StopBits& s) {
    for (StopBits v : {StopBits::One, StopBits::OneAndHalf, StopBits::Two})
        if (toText(v) == t) {
            s = v;
            return true;
        }
    return false;
}

bool fromText(const std::string& t, Parity& p) {
    for (Parity v : {Parity::None, Parity::Even, Parity::Odd, Parity::Mark, Parity::Space})
        if (toText(v) == t) {
            p = v;
            return true;
        }
    return false;
}

bool fromText(const std::string& t, FlowControl& f) {
    for (FlowControl v : {FlowControl::None, FlowControl::Hardware, FlowControl::Software})
        if (toText(v) == t) {
            f = v;
            return true;
        }
    return false;
}

// The file is prepared before QSettings opens it, and a failure there writes nothing.
bool storeSettings(const SerialSettings& s, const std::string& path) {
    if (!rtl::preparePrivateFile(path)) return false;
    QSettings ini(qs(path), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("ComPort"));
    ini.setValue(QStringLiteral("Port"), qs(s.port));
    ini.setValue(QStringLiteral("BaudRate"), s.baudRate);
    ini.setValue(QStringLiteral("DataBits"), s.dataBits);
    ini.setValue(QStringLiteral("StopBits"), qs(toText(s.stopBits)));
    ini.setValue(QStringLiteral("Parity"), qs(toText(s.parity)));
    ini.setValue(QStringLiteral("FlowControl"), qs(toText(s.flowControl)));
    ini.endGroup();
    // Writes to disk now, so that the status checked next covers the write itself and not just the
    // values held in memory.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

// Overwrites only what the file holds in a usable form; the rest of s keeps what the caller put
// there, so defaults should be set before the call. True means the file could be read, not that
// every key was found.
bool loadSettings(SerialSettings& s, const std::string& path) {
    if (!QFileInfo(qs(path)).isFile()) return false;
    QSettings ini(qs(path), QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) return false;
    ini.beginGroup(QStringLiteral("ComPort"));
    auto text = [&](const char* key, std::string& out) {
        QVariant v = ini.value(QLatin1String(key));
        if (v.isValid()) out = v.toString().toStdString();
    };
    auto number = [&](const char* key, int& out) {
        // Text that is not a whole number, such as "fast", leaves ok false and the old value in
        // place.
        bool ok = false;
        int n = ini.value(QLatin1String(key)).toInt(&ok);
        if (ok) out = n;
    };
    text("Port", s.port);
    number("BaudRate", s.baudRate);
    number("DataBits", s.dataBits);
    std::string t;
    text("StopBits", t);
    fromText(t, s.stopBits);
    t.clear();
    text("Parity", t);
    fromText(t, s.parity);
    // Without this, a file that has Parity=None but no FlowControl key would carry "None" over and
    // switch flow control off, since both lists know that word.
    t.clear();
    text("FlowControl", t);
    fromText(t, s.flowControl);
    return true;
}

// Looks in the station's map first and falls back to the naming rules for COM and tty names, so an
// entry in the map can redirect even COM1. An empty result means no device; why is filled only
// when the map itself was the reason, and open() words the unknown name on its own.
std::string devicePath(const std::string& portName, const std::string& stationFile, std::string* why) {
    const std::string name = upper(trimmed(portName));
    if (name.empty()) return {};
    struct stat st {};
    // lstat() looks at the path itself, so a link whose target is gone counts as present and goes
    // through the check below instead of being skipped like an absent file.
    if (!stationFile.empty() && ::lstat(stationFile.c_str(), &st) == 0) {
        // whoever can write the map decides where the scale is read from
        if (std::string problem = rtl::trustProblem(stationFile); !problem.empty()) {
            if (why) *why = "As portas desta estação não foram lidas de " + stationFile + ". " + problem;
            return {};
        }
        QSettings ini(qs(stationFile), QSettings::IniFormat);
        QString mapped = ini.value(QStringLiteral("SerialPorts/") + qs(name)).toString().trimmed();
        if (!mapped.isEmpty()) {
            const std::string device = mapped.toStdString();
            // stat() follows links, so a link to a serial device is accepted. A path that does not
            // exist right now, such as an unplugged adapter, is still returned, and the failure
            // then shows when the port is opened.
            if (::stat(device.c_str(), &st) == 0 && !S_ISCHR(st.st_mode)) {
                if (why)
                    *why = "A porta " + name + " aponta para " + device + " (no arquivo " + stationFile +
                           "), que não é um dispositivo serial.";
                return {};
            }
            return device;
        }
    }
    // The patterns must match the whole name, which is already in upper case. Three digits at most
    // also keep stoi() within range.
    static const std::regex com("COM([0-9]{1,3})");
    static const std::regex tty("TTY(S|USB|ACM)([0-9]{1,3})");
    std::smatch m;
    if (std::regex_match(name, m, com)) {
        int n = std::stoi(m[1].str());
        // COM numbers start at 1 and ttyS numbers at 0: COM1 becomes /dev/ttyS0, and COM0 has no
        // device.
        return n >= 1 ? "/dev/ttyS" + std::to_string(n - 1) : std::string();
    }
    // The prefix is put back in lower case and the kind stays in upper case, as the system spells
    // it: "ttyusb0" was raised to "TTYUSB0" and gives /dev/ttyUSB0.
    if (std::regex_match(name, m, tty)) return "/dev/tty" + m[1].str() + m[2].str();
    return {};
}

bool mapPort(const std::string& portName, const std::string& device, const std::string& stationFile) {
    if (!rtl::preparePrivateFile(stationFile)) return false;
    QSettings ini(qs(stationFile), QSettings::IniFormat);
    // The key is normalised exactly as in devicePath(), otherwise the entry would not be found
    // again. The device is stored unchecked; an empty one sends the name back to the naming rules.
    ini.setValue(QStringLiteral("SerialPorts/") + qs(upper(trimmed(portName))), qs(device));
    ini.sync();
    return ini.status() == QSettings::NoError;
}

// Tells whether the device can be used now, not merely whether it is there: a terminal whose lock
// another holder keeps gives false as well. The lock taken for the test ends with the close.
bool portExists(const std::string& device) {
    if (device.empty()) return false;
    // O_NONBLOCK keeps open() from waiting for a carrier signal, and O_NOCTTY keeps the device
    // from becoming the program's controlling terminal.
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::isatty(fd) && lockExclusive(fd);
    ::close(fd);
    return ok;
}

// ---- SerialPort ---------------------------------------------------------------------------

SerialPort::SerialPort(QObject* parent) : QObject(parent), port_(std::make_unique<QSerialPort>()) {
    connect(port_.get(), &QSerialPort::readyRead, this, &SerialPort::onReadyRead);
    connect(port_.get(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError && port_->isOpen()) {
            // The text is copied first because closing a Qt device resets its error string. The
            // signal comes last, so receivers already see connected() as false.
            QString reason = port_->errorString();
            port_->close();
            emit failed(reason);
        }
    });
}

SerialPort::~SerialPort() = default;

// An open port takes the new line settings at once, but a changed port name has no effect until
// the next open().
void SerialPort::setSettings(const SerialSettings& s) {
    settings_ = s;
    if (connected()) applySettings();
}

bool SerialPort::open() {
    // Lets go of the earlier device first; Qt refuses to open a port object that is already open.
    close();
    error_.clear();
    refused_.clear();
    std::string why;
    device_ = devicePath(settings_.port, stationFile_, &why);
    if (device_.empty()) {
        error_ = why.empty() ? "unknown port name \"" + settings_.port + "\"" : why;
        return false;
    }
    port_->setPortName(qs(device_));
    if (!port_->open(QIODevice::ReadWrite)) {
        error_ = port_->errorString().toStdString();
        return false;
    }
    // The lock belongs to the descriptor Qt has just opened, so it can only be taken after opening
    // and is released when the port closes.
    if (!lockExclusive(static_cast<int>(port_->handle()))) {
        port_->close();
        error_ = "the device is in use by another program";
        return false;
    }
    applySettings();
    splitter_.clear();
    return true;
}

// Tries every setting even after one is refused, and lists each refusal with the value that was
// asked for. The list starts empty on each call, so it describes the latest attempt only.
void SerialPort::applySettings() {
    refused_.clear();
    auto check = [this](bool ok, Setting what, std::string value) {
        if (!ok) {
            refused_.push_back({what, std::move(value)});
            // Clears the error a refusal leaves on the port, so that it is not taken for a failure
            // of the connection later.
            port_->clearError();
        }
    };
    check(port_->setBaudRate(settings_.baudRate), Setting::BaudRate, std::to_string(settings_.baudRate));
    const int bits = settings_.dataBits;
    // The range is tested first because Qt's enumeration covers only 5 to 8; a value such as 9 is
    // listed as refused without reaching the port.
    check(bits >= 5 && bits <= 8 && port_->setDataBits(static_cast<QSerialPort::DataBits>(bits)), Setting::DataBits,
          std::to_string(bits));
    QSerialPort::StopBits stop = settings_.stopBits == StopBits::One   ? QSerialPort::OneStop
                                 : settings_.stopBits == StopBits::Two ? QSerialPort::TwoStop
                                                                       : QSerialPort::OneAndHalfStop;
    // Qt on this system would quietly run 1.5 stop bits as one
    check(stop != QSerialPort::OneAndHalfStop && port_->setStopBits(stop), Setting::StopBits,
          toText(settings_.stopBits));
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (settings_.parity) {
    case Parity::None: parity = QSerialPort::NoParity; break;
    case Parity::Even: parity = QSerialPort::EvenParity; break;
    case Parity::Odd: parity = QSerialPort::OddParity; break;
    case Parity::Mark: parity = QSerialPort::MarkParity; break;
    case Parity::Space: parity = QSerialPort::SpaceParity; break;
    }
    check(port_->setParity(parity), Setting::Parity, toText(settings_.parity));
    QSerialPort::FlowControl flow = settings_.flowControl == FlowControl::Hardware   ? QSerialPort::HardwareControl
                                    : settings_.flowControl == FlowControl::Software ? QSerialPort::SoftwareControl
                                                                                     : QSerialPort::NoFlowControl;
    check(port_->setFlowControl(flow), Setting::FlowControl, toText(settings_.flowControl));
}

void SerialPort::close() {
    if (port_->isOpen()) port_->close();
    splitter_.clear();
}

bool SerialPort::connected() const { return port_->isOpen(); }

void SerialPort::clearBuffers() {
    if (port_->isOpen()) port_->clear(QSerialPort::AllDirections);
    splitter_.clear();
    // Tells a running onReadyRead() that the packets it still holds are out of date.
    ++clears_;
}

// Waits only when nothing is buffered, then returns at most maxBytes; what exceeds that stays in
// Qt's buffer for the next read. These bytes bypass the splitter and the signals. A closed port
// and a timeout both give an empty string.
std::string SerialPort::waitAndRead(int timeoutMs, std::size_t maxBytes) {
    if (!port_->isOpen()) return {};
    // waitForReadyRead() emits readyRead() itself, and onReadyRead() would then take the bytes
    // meant for this caller. The earlier value returns on leaving the function.
    QScopedValueRollback<bool> quiet(polling_, true);
    if (port_->bytesAvailable() == 0) port_->waitForReadyRead(timeoutMs);
    return port_->read(static_cast<qint64>(maxBytes)).toStdString();
}

// The result counts bytes accepted into Qt's buffer, which go out later; -1 means closed or
// failed.
qint64 SerialPort::write(const QByteArray& bytes) { return port_->isOpen() ? port_->write(bytes) : -1; }

void SerialPort::setPacketDelimiters(std::string start, std::string stop) {
    splitter_.setDelimiters(std::move(start), std::move(stop));
    // Bytes gathered under the old delimiters are dropped, so no packet mixes both rules.
    splitter_.clear();
}

void SerialPort::onReadyRead() {
    if (polling_) return;
    QByteArray bytes = port_->readAll();
    if (bytes.isEmpty()) return;
    QPointer<SerialPort> alive(this);
    emit received(bytes);
    // The guard is tested before port_, since a receiver may have deleted this object.
    if (!alive || !port_->isOpen()) return;
    const unsigned clears = clears_;
    // feed() returns its packets in a vector of their own, so a receiver can empty the splitter
    // without disturbing this loop.
    for (std::string& p : splitter_.feed(std::string_view(bytes.constData(), bytes.size()))) {
        emit packet(QByteArray::fromStdString(p));
        // a receiver may have closed the port (form closed) or cleared its buffers after a
        // stable reading: the packets cut from the same bytes are stale then
        if (!alive || !port_->isOpen() || clears_ != clears) return;
    }
}

} // namespace devices
