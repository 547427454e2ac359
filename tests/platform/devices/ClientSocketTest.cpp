// The client socket against the simulator on 127.0.0.1: raw text handed on as it comes, a peer
// that vanishes in the middle of a frame, a refused connection, addresses that cannot be used.
#include <gtest/gtest.h>

#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "platform/devices/ClientSocket.h"
#include "platform/devices/IndicatorSimulator.h"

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
