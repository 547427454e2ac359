// The serial port on real pseudo-terminals: port names and their devices, the existence check,
// packets from the simulator, settings the line refuses, the settings file, buffers.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/devices/IndicatorSimulator.h"
#include "platform/devices/SerialPort.h"
#include "tests/support/OtherUser.h"

namespace SerialPortTest {

namespace {

using namespace devices;

// Runs SerialPort against a simulator on a pseudo-terminal, so opening, settings and reading go
// through a real terminal device. The fixture opens the simulator's terminal and maps COM4 to it
// in a station file inside a temporary folder; a port given that file and the name COM4 then talks
// to the simulator. Ports need the station file and name before open, and signals arrive only
// while a spy's wait runs the event loop. Other tests use the same folder for settings files and
// for maps that must be refused.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        station_ = (dir_.path() + "/ESTACAO.INI").toStdString();
        ASSERT_TRUE(sim_.listenPty());
        // The terminal's path exists only once the simulator listens, so the mapping has to come
        // second.
        ASSERT_TRUE(mapPort("COM4", sim_.ptyPath(), station_));
        sim_.reading().weight = 1250;
    }
    QTemporaryDir dir_;
    std::string station_;
    IndicatorSimulator sim_;
};

TEST_F(SerialPortTest, PortNamesAndTheirDevices) {
    // Stored in lower case and looked up below as COM7: the case of the name does not matter when
    // mapping either.
    ASSERT_TRUE(mapPort("com7", "/dev/ttyUSB3", station_));
    struct {
        const char* name;
        std::string device;
    } cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM20", "/dev/ttyS19"},
        {" com4 ", sim_.ptyPath()}, // mapped, any case, blanks around
        {"COM7", "/dev/ttyUSB3"},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"TTYACM1", "/dev/ttyACM1"},
        {"COM0", ""},
        {"/etc/passwd", ""}, // a name is never a path
        {"../../etc/passwd", ""},
        {"LPT1", ""},
        {"", ""},
    };
    // A COM name without a mapping counts from one while the devices count from zero, so COM20
    // gives /dev/ttyS19 and COM0 has no device. An empty result means the name was refused.
    for (const auto& c : cases) EXPECT_EQ(devicePath(c.name, station_), c.device) << c.name;
    // With no station file, or one that is absent, COM4 falls back to the numbered device instead
    // of failing.
    EXPECT_EQ(devicePath("COM4", ""), "/dev/ttyS3");
    EXPECT_EQ(devicePath("COM4", station_ + ".missing"), "/dev/ttyS3");
}

TEST_F(SerialPortTest, ExistsOnlyForAFreeTerminal) {
    EXPECT_TRUE(portExists(sim_.ptyPath()));
    EXPECT_FALSE(portExists((dir_.path() + "/absent").toStdString()));
    EXPECT_FALSE(portExists(""));
    QFile plain(dir_.path() + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(portExists(plain.fileName().toStdString())) << "a file is not a port";

    SerialPort held;
    held.setStationFile(station_);
    held.setPortName("COM4");
    ASSERT_TRUE(held.open()) << held.errorString();
    // The terminal is still there, but a port held open counts as not existing; closing it below
    // makes it available again, and the second port can then open.
    EXPECT_FALSE(portExists(sim_.ptyPath())) << "in use by a port of ours";
    SerialPort second;
    second.setStationFile(station_);
    second.setPortName("COM4");
    EXPECT_FALSE(second.open());
    held.close();
    EXPECT_TRUE(portExists(sim_.ptyPath()));
    EXPECT_TRUE(second.open()) << second.errorString();
}

TEST_F(SerialPortTest, PacketsFromTheSimulatorWholeAndInOrder) {
    SerialPort port;
    port.setStationFile(station_);
    port.setPortName("COM4");
    // Noise bytes ahead of a frame fall outside the 0x02 to \r pair and are skipped, so the
    // packets can be compared whole.
    port.setPacketDelimiters("\x02", "\r");
    ASSERT_TRUE(port.open()) << port.errorString();
    EXPECT_EQ(port.device(), sim_.ptyPath());
    // The spy is connected before anything is sent, so no packet can be missed.
    QSignalSpy packets(&port, &SerialPort::packet);
    sim_.setNoise(3);
    sim_.setSplit(true);
    for (double w : {1250.0, 1260.0, 1270.0}) {
        sim_.reading().weight = w;
        sim_.sendFrame();
    }
    // Each wait returns at the next packet or after 50 ms, so the loop ends early once three have
    // come and gives up after about five seconds.
    for (int i = 0; i < 100 && packets.size() < 3; ++i) packets.wait(50);
    ASSERT_EQ(packets.size(), 3);
    EXPECT_EQ(packets[0][0].toByteArray(), QByteArray("\x02"
                                                      "E001250000000\r"));
    EXPECT_EQ(packets[1][0].toByteArray(), QByteArray("\x02"
                                                      "E001260000000\r"));
    EXPECT_EQ(packets[2][0].toByteArray(), QByteArray("\x02"
                                                      "E001270000000\r"));
}

TEST_F(SerialPortTest, ARefusedSettingIsListedAndThePortStaysOpen) {
    using S = SerialPort::Setting;
    // a pseudo-terminal is an 8-bit line without parity; 1.5 stop bits exist on no line here
    struct Case {
        const char* name;
        SerialSettings settings;
        // The settings expected to be refused, each with the value as text, in the order the port
        // lists them.
        std::vector<std::pair<S, std::string>> refused;
    } cases[] = {
        {"what the line takes", {"COM4", 4800, 8, StopBits::Two, Parity::None, FlowControl::Hardware}, {}},
        {"1.5 stop bits",
         {"COM4", 9600, 8, StopBits::OneAndHalf, Parity::None, FlowControl::None},
         {{S::StopBits, "1.5"}}},
        {"7 data bits and even parity",
         {"COM4", 9600, 7, StopBits::One, Parity::Even, FlowControl::None},
         {{S::DataBits, "7"}, {S::Parity, "Even"}}},
        {"9 data bits", {"COM4", 9600, 9, StopBits::One, Parity::None, FlowControl::None}, {{S::DataBits, "9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new port for each row, gone at the end of the turn; a port still holding the terminal
        // would make the next open fail.
        SerialPort port;
        port.setStationFile(station_);
        port.setSettings(c.settings);
        ASSERT_TRUE(port.open()) << port.errorString();
        std::vector<std::pair<S, std::string>> got;
        // Only the setting and its value are compared, as pairs, so the whole list is checked for
        // order and for extra entries at once.
        for (const auto& r : port.refusedSettings()) got.emplace_back(r.setting, r.value);
        EXPECT_EQ(got, c.refused);
        EXPECT_TRUE(port.connected());
        // applied at once on an open port
        SerialSettings again = c.settings;
        again.stopBits = StopBits::OneAndHalf;
        port.setSettings(again);
        // 1.5 stop bits are refused in every row, so a list that is not empty shows the new
        // settings were tried without reopening the port.
        EXPECT_FALSE(port.refusedSettings().empty());
    }
}

TEST_F(SerialPortTest, SettingsFileWrittenAndReadBack) {
    const std::string ini = (dir_.path() + "/PORT.INI").toStdString();
    SerialSettings none;
    EXPECT_FALSE(loadSettings(none, ini));
    // A load that finds no file returns false and leaves the settings at their defaults.
    EXPECT_EQ(none, SerialSettings{});
    const SerialSettings cases[] = {
        {"COM4", 19200, 7, StopBits::OneAndHalf, Parity::Mark, FlowControl::Software},
        {"COM12", 110, 5, StopBits::Two, Parity::Space, FlowControl::Hardware},
        {"COM1", 9600, 8, StopBits::One, Parity::Odd, FlowControl::None},
    };
    for (const SerialSettings& s : cases) {
        ASSERT_TRUE(storeSettings(s, ini));
        SerialSettings back;
        // No row uses a rate of 1, so a load that left the rate untouched would show as a
        // difference.
        back.baudRate = 1;
        ASSERT_TRUE(loadSettings(back, ini));
        EXPECT_EQ(back, s) << s.port;
    }
    QFile plain(dir_.path() + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The path runs through a plain file as if it were a folder, so the file cannot be created and
    // storing must report it.
    EXPECT_FALSE(storeSettings(cases[0], (plain.fileName() + "/PORT.INI").toStdString()));
}

TEST_F(SerialPortTest, WaitAndReadAndClearedBuffers) {
    SerialPort port;
    port.setStationFile(station_);
    port.setPortName("COM4");
    ASSERT_TRUE(port.open());
    EXPECT_EQ(port.waitAndRead(4, 1024), "") << "nothing sent yet";
    sim_.sendRaw("abc");
    std::string got;
    // The three bytes may arrive in more than one read, so the pieces are added up until all are
    // there.
    for (int i = 0; i < 100 && got.size() < 3; ++i) got += port.waitAndRead(20, 1024);
    EXPECT_EQ(got, "abc");

    // bytes waiting when the buffers are cleared never reach a packet
    port.setPacketDelimiters("", "\r");
    QSignalSpy packets(&port, &SerialPort::packet);
    sim_.sendRaw("stale\r");
    ASSERT_TRUE(QSignalSpy(&port, &SerialPort::received).wait(2000) || packets.size() > 0);
    // The packet "stale\r" was complete before the clear and may be delivered; it is dropped here
    // so that packets[0] below is the next one.
    packets.clear();
    sim_.sendRaw("old");
    // wait until "old" reached the splitter, then clear
    for (int i = 0; i < 100 && port.splitter().pending() != "old"; ++i)
        QSignalSpy(&port, &SerialPort::received).wait(20);
    // Without the clear, "old" would still be waiting and the next stop would deliver "oldnew\r".
    port.clearBuffers();
    sim_.sendRaw("new\r");
    ASSERT_TRUE(packets.wait(2000));
    EXPECT_EQ(packets[0][0].toByteArray(), QByteArray("new\r"));
}

// Whoever can write the port map decides which device the scale is read from: a map is
// followed only when the user or root owns it and no one else can change it or its folder,
// and only to a character device. The clerk's own map is 0600 and followed.
TEST_F(SerialPortTest, APortMapSomeoneElseCouldWriteIsNotFollowed) {
    struct stat st {};
    ASSERT_EQ(::stat(station_.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type. mapPort itself made this file,
    // so 0600 is the mode it gives a new map.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(devicePath("COM4", station_), sim_.ptyPath());

    // Checks a refusal by both ways in: devicePath returns nothing and gives the reason, and open
    // fails with the map's path in its message. No fallback to /dev/ttyS3 happens here, unlike
    // with an absent map.
    auto refused = [&](const std::string& map, const std::string& says) {
        std::string why;
        EXPECT_EQ(devicePath("COM4", map, &why), "");
        EXPECT_NE(why.find(says), std::string::npos) << why;
        SerialPort port;
        port.setStationFile(map);
        port.setPortName("COM4");
        EXPECT_FALSE(port.open());
        EXPECT_NE(port.errorString().find(map), std::string::npos) << port.errorString();
    };
    const std::string dir = dir_.path().toStdString();
    const std::string open = dir + "/open.ini"; // the clerk's, but anyone may change it
    // The map is written while still private and opened to others afterwards, so it is the reading
    // that gets refused.
    ASSERT_TRUE(mapPort("COM4", sim_.ptyPath(), open));
    ::chmod(open.c_str(), 0666);
    refused(open, "0666");
    ::mkdir((dir + "/shared").c_str(), 0700);
    const std::string inOpenFolder = dir + "/shared/ESTACAO.INI";
    ASSERT_TRUE(mapPort("COM4", sim_.ptyPath(), inOpenFolder));
    ::chmod((dir + "/shared").c_str(), 0777);
    // The map file itself keeps its private mode; the reason must name the folder, since whoever
    // can write there can replace the file.
    refused(inOpenFolder, dir + "/shared");
    const std::string toFile = dir + "/tofile.ini"; // a map to a plain file
    // This map is private and in a private folder, so only its target, a plain file, is left to
    // refuse.
    ASSERT_TRUE(mapPort("COM4", open, toFile));
    refused(toFile, "não é um dispositivo serial");
}

// The probe's attack: as nobody, a port map of his own in a folder both users share, pointing
// COM4 at a terminal that sends a weight of his choosing. The scale is not read from it.
TEST_F(SerialPortTest, APortMapOfAnotherUserIsNotFollowed) {
    if (!otheruser::available()) GTEST_SKIP() << otheruser::whyNot();
    otheruser::SharedFolder shared;
    const std::string map = shared.path() + "/ESTACAO.INI";
    const std::string text = "[SerialPorts]\nCOM4=" + sim_.ptyPath() + "\n";
    // Neither mode lets others write the file, so its permission bits alone give no ground for
    // refusal; the reason must name the owner.
    for (mode_t mode : {0644, 0600}) {
        ::unlink(map.c_str());
        ASSERT_TRUE(otheruser::run([&] {
            // O_EXCL makes the open fail if the file is already there, so the map is sure to be
            // created, and owned, by the other user.
            const int fd = ::open(map.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
            return fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                   ::close(fd) == 0;
        }));
        std::string why;
        EXPECT_EQ(devicePath("COM4", map, &why), "");
        EXPECT_NE(why.find("nobody"), std::string::npos) << why;
        SerialPort port;
        port.setStationFile(map);
        port.setPortName("COM4");
        EXPECT_FALSE(port.open());
        EXPECT_NE(port.device(), sim_.ptyPath());
    }
}

TEST_F(SerialPortTest, UnknownNameAndAbsentDevice) {
    SerialPort port;
    port.setStationFile(station_);
    port.setPortName("LPT1");
    EXPECT_FALSE(port.open());
    EXPECT_NE(port.errorString().find("LPT1"), std::string::npos);
    // Mapping accepts a path that does not exist; the failure comes only when the port is opened.
    ASSERT_TRUE(mapPort("COM9", (dir_.path() + "/gone").toStdString(), station_));
    port.setPortName("COM9");
    EXPECT_FALSE(port.open());
    EXPECT_FALSE(port.connected());
}

} // namespace

} // namespace SerialPortTest
