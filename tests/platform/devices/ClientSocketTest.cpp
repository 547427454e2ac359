// The client socket against the simulator on 127.0.0.1: raw text handed on as it comes, packets
// cut by the start and end codes whatever the pieces the text arrives in, a peer that vanishes
// in the middle of a frame, a refused connection, addresses that cannot be used.
#include <gtest/gtest.h>

#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "platform/devices/ClientSocket.h"
#include "platform/devices/IndicatorSimulator.h"

namespace ClientSocketTest {

namespace {

using namespace devices;

QByteArray joined(const QSignalSpy& spy) {
    QByteArray all;
    for (const auto& args : spy) all += args[0].toByteArray();
    return all;
}

TEST(ClientSocket, ReceivesTheStreamRawAndWhole) {
    IndicatorSimulator sim;
    ASSERT_TRUE(sim.listenTcp());
    sim.setFormat(FrameFormat::Bracketed);
    sim.setSplit(true);
    sim.setNoise(2);
    sim.setSeed(5);
    ClientSocket s;
    s.setHost("127.0.0.1");
    s.setPort(sim.tcpPort());
    QSignalSpy connected(&s, &ClientSocket::connected);
    QSignalSpy received(&s, &ClientSocket::received);
    ASSERT_TRUE(s.open());
    ASSERT_TRUE(connected.wait(5000));
    EXPECT_TRUE(s.active());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.clientCount() == 1; }, 5000));
    for (double w : {10.0, 2500.0, 99999.0}) {
        sim.reading().weight = w;
        sim.sendFrame();
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return joined(received).count(']') == 3 && joined(received).endsWith("\r\n"); }, 5000));
    QByteArray all = joined(received);
    // noise comes before each frame; the frames themselves arrive intact and in order
    EXPECT_NE(all.indexOf("[00010]\r\n"), -1);
    EXPECT_GT(all.indexOf("[02500]\r\n"), all.indexOf("[00010]\r\n"));
    EXPECT_GT(all.indexOf("[99999]\r\n"), all.indexOf("[02500]\r\n"));
    EXPECT_EQ(static_cast<quint64>(all.size()), sim.bytesSent());
}

TEST(ClientSocket, PacketsAreWholeFramesWhereverTheStreamIsCut) {
    struct Caso {
        FrameFormat formato;
        const char* inicio;
        const char* fim;
    };
    for (const Caso& c : {Caso{FrameFormat::Status, "\x02", "\r"}, Caso{FrameFormat::Lider, "\x02", "\x03"},
                          Caso{FrameFormat::Bracketed, "[", "]"}}) {
        SCOPED_TRACE(frameFormatName(c.formato));
        IndicatorSimulator sim;
        ASSERT_TRUE(sim.listenTcp());
        ClientSocket s;
        s.setHost("127.0.0.1");
        s.setPort(sim.tcpPort());
        s.setPacketDelimiters(c.inicio, c.fim);
        QSignalSpy received(&s, &ClientSocket::received);
        QSignalSpy packets(&s, &ClientSocket::packet);
        ASSERT_TRUE(s.open());
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim.clientCount() == 1 && s.active(); }, 5000));
        IndicatorReading r;
        r.weight = 32000;
        const std::string a = indicatorFrame(c.formato, r);
        r.weight = 14500;
        r.stable = false;
        const std::string b = indicatorFrame(c.formato, r);
        // the frames as the splitter gives them: from the start code to the end code
        auto corte = [&](const std::string& f) {
            const std::size_t i = f.find(c.inicio);
            return QByteArray::fromStdString(f.substr(i, f.find(c.fim, i + 1) + 1 - i));
        };
        const std::string bytes = "noise" + a;
        // every cut before the end code (what follows it, the CR LF of a bracketed frame, is
        // no part of the packet)
        const std::size_t fim = bytes.find(c.fim, bytes.find(c.inicio) + 1);
        for (std::size_t k = 1; k <= fim; ++k) {
            packets.clear();
            const qsizetype antes = received.size();
            sim.sendRaw(QByteArray::fromStdString(bytes.substr(0, k)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() > antes; }, 5000)) << k;
            EXPECT_TRUE(packets.isEmpty()) << "a piece is never a packet (" << k << ")";
            // the rest, and two more frames behind it, in one read
            sim.sendRaw(QByteArray::fromStdString(bytes.substr(k) + "#" + b + a));
            ASSERT_TRUE(QTest::qWaitFor([&] { return packets.size() == 3; }, 5000)) << k;
            EXPECT_EQ(packets[0][0].toByteArray(), corte(a)) << k;
            EXPECT_EQ(packets[1][0].toByteArray(), corte(b)) << k;
            EXPECT_EQ(packets[2][0].toByteArray(), corte(a)) << k;
        }
        // half a frame, then the connection drops: the half is not completed by the next one
        sim.sendRaw(QByteArray::fromStdString(a.substr(0, a.size() / 2)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.splitter().pending().empty(); }, 5000));
        s.close();
        EXPECT_TRUE(s.splitter().pending().empty());
    }
}

TEST(ClientSocket, PeerVanishingMidFrameIsQuiet) {
    IndicatorSimulator sim;
    ASSERT_TRUE(sim.listenTcp());
    sim.reading().weight = 1250;
    ClientSocket s;
    s.setHost("127.0.0.1");
    s.setPort(sim.tcpPort());
    QSignalSpy received(&s, &ClientSocket::received);
    QSignalSpy gone(&s, &ClientSocket::disconnected);
    ASSERT_TRUE(s.open());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.clientCount() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.active(); }, 5000));
    sim.sendHalfAndDrop();
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_FALSE(s.active());
    EXPECT_EQ(joined(received), QByteArray("\x02"
                                           "E00125"));
    // opened again, it reads the next whole frame
    ASSERT_TRUE(s.open());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.clientCount() == 1; }, 5000));
    received.clear();
    sim.sendFrame();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return joined(received) == QByteArray("\x02"
                                                  "E001250000000\r");
        },
        5000));
}

TEST(ClientSocket, RefusedAndUnusableAddresses) {
    quint16 closed = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    ClientSocket s;
    s.setHost("127.0.0.1");
    s.setPort(closed);
    QSignalSpy error(&s, &ClientSocket::error);
    ASSERT_TRUE(s.open());
    ASSERT_TRUE(error.wait(5000));
    EXPECT_FALSE(s.active());
    EXPECT_FALSE(s.errorString().empty());

    struct {
        const char* host;
        int port;
    } bad[] = {{"", 4001}, {"127.0.0.1", 0}, {"127.0.0.1", 70000}};
    for (const auto& b : bad) {
        s.setHost(b.host);
        s.setPort(b.port);
        EXPECT_FALSE(s.open()) << b.host << ":" << b.port;
        EXPECT_FALSE(s.errorString().empty());
    }
}

} // namespace

} // namespace ClientSocketTest
