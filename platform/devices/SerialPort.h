#pragma once
// A serial port with packet framing, over Qt SerialPort.
//
// Ports are named as the workstation's scale parameters name them: "COM1".."COM20" (any
// "COM<n>"), or "ttyUSB0", "ttyACM0", "ttyS0". The workstation settings file (an INI file; its
// path is given by the caller) maps names to devices in its [SerialPorts] section:
//
//   [SerialPorts]
//   COM4=/dev/ttyUSB0
//
// A COM name without an entry is /dev/ttyS<n-1>; "ttyUSB0" and its sisters are /dev/ttyUSB0.
// A name is never taken as a path by itself: only the settings file points outside /dev/tty*,
// and only when the user or root owns it and no one else can change it.
//
// Settings are applied after the device has opened, one by one; a value this system cannot
// set (1.5 stop bits on Linux, a rate the driver refuses) leaves the port's previous value and
// is listed in refusedSettings(), so the caller can say so instead of running on a silently
// different line.
//
// Received bytes go through a PacketSplitter; each packet is signalled with packet(), and the
// raw bytes with received() (a monitor shows both).
#include <QtCore/QObject>
#include <QtCore/QByteArray>

#include <memory>
#include <string>
#include <vector>

#include "platform/devices/PacketSplitter.h"

class QSerialPort;

namespace devices {

enum class Parity { None, Even, Odd, Mark, Space };
enum class FlowControl { None, Hardware, Software };
enum class StopBits { One, OneAndHalf, Two };

struct SerialSettings {
    std::string port = "COM1";
    int baudRate = 9600;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;
    Parity parity = Parity::None;
    FlowControl flowControl = FlowControl::None;
    bool operator==(const SerialSettings&) const = default;
};

// Texts of the settings as the settings files and the port-setup dialog write them:
// "1", "1.5", "2"; "None", "Even", "Odd", "Mark", "Space"; "None", "Hardware", "Software".
std::string toText(StopBits s);
std::string toText(Parity p);
std::string toText(FlowControl f);
bool fromText(const std::string& t, StopBits& s);
bool fromText(const std::string& t, Parity& p);
bool fromText(const std::string& t, FlowControl& f);

// Writes the settings to the INI file `path` (section [ComPort], mode 0600, never through a
// link); false when it cannot be written.
bool storeSettings(const SerialSettings& s, const std::string& path);
// Reads them back; a missing file or key leaves the value in `s`. False when the file is
// missing or unreadable.
bool loadSettings(SerialSettings& s, const std::string& path);

// The device behind a port name, with the mapping of the settings file `stationFile` (which
// may be empty or missing). "" for a name that is neither mapped nor of a known form, and ""
// (with the reason in `why`) when the settings file is not one the user can trust (owned by
// the user or root, writable by no one else, in such folders: rtl::trustProblem) or maps the
// name to something that is not a character device.
std::string devicePath(const std::string& portName, const std::string& stationFile, std::string* why = nullptr);
// Points a port name at a device in the settings file (used by installers and tests); the
// file is made the user's alone (0600), never written through a link.
bool mapPort(const std::string& portName, const std::string& device, const std::string& stationFile);

// True when the device exists and can be opened for reading and writing by this program
// alone right now; it is closed again at once.
bool portExists(const std::string& device);

class SerialPort : public QObject {
    Q_OBJECT
public:
    enum class Setting { BaudRate, DataBits, StopBits, Parity, FlowControl };
    struct Refused {
        Setting setting;
        std::string value; // the value asked for, as text
    };

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    void setStationFile(std::string path) { stationFile_ = std::move(path); }
    const std::string& stationFile() const { return stationFile_; }

    const SerialSettings& settings() const { return settings_; }
    // Takes effect on the next open (or at once when open).
    void setSettings(const SerialSettings& s);
    void setPortName(const std::string& name) { settings_.port = name; }
    const std::string& portName() const { return settings_.port; }

    // Opens the device of the port name and applies the settings. False when it cannot be
    // opened (errorString() says why); a refused setting does not make it fail.
    bool open();
    void close();
    bool connected() const;
    const std::vector<Refused>& refusedSettings() const { return refused_; }
    std::string errorString() const { return error_; }
    // The device that the last open used.
    const std::string& device() const { return device_; }

    // Drops what waits in the input and output buffers, the splitter's included.
    void clearBuffers();
    // Waits up to `timeoutMs` for bytes and returns up to `maxBytes` of them, "" when none
    // came. The bytes read this way bypass the splitter.
    std::string waitAndRead(int timeoutMs, std::size_t maxBytes);
    qint64 write(const QByteArray& bytes);

    PacketSplitter& splitter() { return splitter_; }
    // Start and stop strings of the packets (empty: none); pending bytes are dropped.
    void setPacketDelimiters(std::string start, std::string stop);

signals:
    void received(const QByteArray& bytes);
    void packet(const QByteArray& packet);
    // The device went away or failed while open.
    void failed(const QString& reason);

private:
    void onReadyRead();
    void applySettings();

    std::unique_ptr<QSerialPort> port_;
    SerialSettings settings_;
    std::string stationFile_;
    std::string device_;
    std::string error_;
    std::vector<Refused> refused_;
    PacketSplitter splitter_;
    bool polling_ = false;
    unsigned clears_ = 0; // clearBuffers() calls, to drop the rest of a batch
};

} // namespace devices
