// Opening, detecting and closing the scale's port with the station's parameters, on a real
// pseudo-terminal and real loopback sockets: the search of COM1..COM20, the port remembered in
// the database, PORT.INI, and the warnings of each failure.
#include <QtCore/QObject>
#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>

#include <sys/stat.h>

#include <fstream>

#include "platform/devices/ClientSocket.h"
#include "tests/support/OtherUser.h"
#include "tests/weighing/ApoioBalanca.h"

namespace RotinasPortaTest {

namespace {

using RotinasPorta = EstacaoComBalanca;

const std::string ADVERTENCIA = ".:: Advertência ::.";

std::string portaDoItem(RotinasPorta& t) {
    return t.consulta("SELECT coalesce(porta, '<nula>') FROM talvo_pcp.parametro_balanca_item "
                      "WHERE id_parametro_balanca_item = 601");
}

TEST_F(RotinasPorta, DetectionFindsTheScaleOnCOM4AmongAbsentPorts) {
    ligarIndicadorEm("COM4");
    indicador.reading().weight = 1250;
    indicador.sendFrame(); // waiting on the line when the search comes
    const TParametrizacaoPeriferico p = parametros();
    ASSERT_EQ(p.PortaComunicacao, "COM3");
    ASSERT_EQ(p.detectar_porta_serial, 1);

    devices::SerialPort porta;
    dialogos.answer(ui::mrOk);
    EXPECT_FALSE(ConfigurarPortaBalanca(&porta, p));
    DetectarPortaSerialBalanca(p, porta);

    ASSERT_EQ(dialogos.messages().size(), 1u);
    EXPECT_EQ(dialogos.messages()[0].text,
              "Porta de Comunicação parametrizada \"COM3\" não existe ou está indisponível.");
    EXPECT_EQ(dialogos.messages()[0].caption, ADVERTENCIA);
    EXPECT_EQ(porta.portName(), "COM4");
    EXPECT_TRUE(porta.connected());
    EXPECT_EQ(porta.device(), indicador.ptyPath());
    EXPECT_EQ(portaDoItem(*this), "COM4");
}

TEST_F(RotinasPorta, DetectionOnTheConfiguredPortStoresNothing) {
    ligarIndicadorEm("COM3");
    indicador.sendFrame();
    devices::SerialPort porta;
    const TParametrizacaoPeriferico p = parametros();
    EXPECT_TRUE(ConfigurarPortaBalanca(&porta, p));
    indicador.sendFrame();
    DetectarPortaSerialBalanca(p, porta);
    EXPECT_TRUE(dialogos.messages().empty());
    EXPECT_EQ(porta.portName(), "COM3");
    EXPECT_TRUE(porta.connected());
    EXPECT_EQ(portaDoItem(*this), "<nula>");

    TParametrizacaoPeriferico semDeteccao = p;
    semDeteccao.detectar_porta_serial = 0;
    ligarIndicadorEm("COM1");
    DetectarPortaSerialBalanca(semDeteccao, porta);
    EXPECT_EQ(porta.portName(), "COM3");
}

TEST_F(RotinasPorta, NothingFoundWarnsAndListensOnTheConfiguredPortAgain) {
    ligarIndicadorEm("COM3"); // the indicator is there but still switched off
    devices::SerialPort porta;
    const TParametrizacaoPeriferico p = parametros();
    ASSERT_TRUE(ConfigurarPortaBalanca(&porta, p));
    dialogos.answer(ui::mrOk);
    DetectarPortaSerialBalanca(p, porta);
    ASSERT_EQ(dialogos.messages().size(), 1u);
    EXPECT_EQ(dialogos.messages()[0].text,
              "Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada "
              "na Estação de Trabalho!!");
    EXPECT_EQ(dialogos.messages()[0].icon, ui::Icon::Warning);
    EXPECT_EQ(portaDoItem(*this), "<nula>");
    // switched on later, it is read
    EXPECT_EQ(porta.portName(), "COM3");
    ASSERT_TRUE(porta.connected());
    porta.setPacketDelimiters("\x02", "\r");
    QSignalSpy pacotes(&porta, &devices::SerialPort::packet);
    indicador.sendFrame();
    ASSERT_TRUE(pacotes.wait(5000));
}

TEST_F(RotinasPorta, StoredPortIsABoundValue) {
    TParametrizacaoPeriferico p = parametros();
    struct {
        const char* porta;
        const char* gravada;
    } casos[] = {
        {"COM4", "COM4"},
        {"co'm9", "CO'M9"}, // a quote is data, not SQL
        {"   ", "CO'M9"},   // a blank name changes nothing
        {"", "CO'M9"},
    };
    for (const auto& c : casos) {
        GravarPortaSerialBalanca(p, c.porta);
        EXPECT_EQ(portaDoItem(*this), c.gravada) << c.porta;
    }
}

TEST_F(RotinasPorta, OpeningWithTheParametersAndTheWarnings) {
    ligarIndicadorEm("COM3");
    devices::SerialPort porta;
    TParametrizacaoPeriferico p = parametros();
    p.BitsSegundos = 4800;
    p.ControleFluxo = cfHardware;
    ASSERT_TRUE(ConfigurarPortaBalanca(&porta, p));
    EXPECT_EQ(porta.settings().baudRate, 4800);
    EXPECT_EQ(porta.settings().flowControl, devices::FlowControl::Hardware);
    EXPECT_TRUE(dialogos.messages().empty());

    // values outside the lists leave the port's own
    p.BitsSegundos = 12345;
    p.BitsDados = 9;
    ASSERT_TRUE(ConfigurarPortaBalanca(&porta, p));
    EXPECT_EQ(porta.settings().baudRate, 4800);
    EXPECT_EQ(porta.settings().dataBits, 8);

    p.BitsParada = 1.5;
    dialogos.answer(ui::mrOk);
    EXPECT_TRUE(ConfigurarPortaBalanca(&porta, p));
    ASSERT_EQ(dialogos.messages().size(), 1u);
    EXPECT_EQ(dialogos.messages()[0].text, "A porta de comunicação \"COM3\" não aceita bits de "
                                           "parada 1.5; ficou com o valor anterior.");
    EXPECT_EQ(dialogos.messages()[0].caption, ADVERTENCIA);

    dialogos.clearLog();
    QObject outro;
    dialogos.answer(ui::mrOk);
    EXPECT_FALSE(ConfigurarPortaBalanca(&outro, p));
    ASSERT_EQ(dialogos.messages().size(), 1u);
    EXPECT_EQ(dialogos.messages()[0].text, "Dispositivo desconhecido.\rEntre em contato com o suporte técnico!");
}

TEST_F(RotinasPorta, PortIniWrittenOnCloseAndReadWhenNotParametrized) {
    ligarIndicadorEm("COM3");
    devices::SerialPort porta;
    TParametrizacaoPeriferico p = parametros();
    p.BitsSegundos = 19200;
    p.Paridade = ppPar; // refused by the terminal: still what the station asked for
    dialogos.answer(ui::mrOk);
    ASSERT_TRUE(ConfigurarPortaBalanca(&porta, p));
    FecharPortaBalanca(&porta);
    EXPECT_FALSE(porta.connected());

    devices::SerialSettings lidas;
    ASSERT_TRUE(devices::loadSettings(lidas, DiretorioTemporario() + "PORT.INI"));
    EXPECT_EQ(lidas.port, "COM3");
    EXPECT_EQ(lidas.baudRate, 19200);
    EXPECT_EQ(lidas.parity, devices::Parity::Even);

    // a station without parameters takes the file's settings and opens nothing
    devices::SerialPort outra;
    TParametrizacaoPeriferico nada;
    EXPECT_FALSE(ConfigurarPortaBalanca(&outra, nada));
    EXPECT_FALSE(outra.connected());
    EXPECT_EQ(outra.settings(), lidas);

    // a folder of the caller's, with or without the final slash
    GravarConfiguracaoPorta(outra, DiretorioTemporario() + "..", "OUTRA.INI");
    devices::SerialSettings outraLida;
    EXPECT_TRUE(devices::loadSettings(outraLida, DiretorioTemporario() + "../OUTRA.INI"));
    EXPECT_EQ(outraLida, lidas);
}

// The probe's attack, as nobody: in a cache folder both users share he makes the module's
// folder first, open to all, with a port map pointing COM3 at a terminal that sends the weight
// he wants. The port is not opened on it: the warning names the folder, and the form stays
// usable for typed weights. In the clerk's own folder the port is configured and opened.
TEST_F(RotinasPorta, TheFolderAndPortMapOfAnotherUserAreNotUsed) {
    if (!otheruser::available()) GTEST_SKIP() << otheruser::whyNot();
    otheruser::SharedFolder compartilhada;
    const std::string propria = std::getenv("XDG_CACHE_HOME");
    setenv("XDG_CACHE_HOME", compartilhada.path().c_str(), 1);
    const std::string pasta = compartilhada.path() + "/MORVANTA";
    const std::string mapa = "[SerialPorts]\nCOM3=" + indicador.ptyPath() + "\n";
    ASSERT_TRUE(otheruser::run([&] {
        if (mkdir(pasta.c_str(), 0777) != 0) return false;
        std::ofstream(pasta + "/ESTACAO.INI") << mapa;
        return chmod((pasta + "/ESTACAO.INI").c_str(), 0666) == 0;
    }));
    indicador.reading().weight = 99999;
    indicador.sendFrame();
    const TParametrizacaoPeriferico p = parametros();
    {
        devices::SerialPort porta;
        dialogos.answer(ui::mrOk);
        EXPECT_FALSE(ConfigurarPortaBalanca(&porta, p));
        EXPECT_FALSE(porta.connected());
        ASSERT_EQ(dialogos.messages().size(), 1u);
        EXPECT_EQ(dialogos.messages()[0].caption, ADVERTENCIA);
        EXPECT_NE(dialogos.messages()[0].text.find(pasta), std::string::npos) << dialogos.messages()[0].text;
        EXPECT_NE(dialogos.messages()[0].text.find("nobody"), std::string::npos) << dialogos.messages()[0].text;
    }
    dialogos.clearLog();

    // a port map in the clerk's own folder that others may change: not followed either
    setenv("XDG_CACHE_HOME", propria.c_str(), 1);
    ligarIndicadorEm("COM3");
    chmod(ArquivoEstacao().c_str(), 0666);
    {
        devices::SerialPort porta;
        dialogos.answer(ui::mrOk);
        EXPECT_FALSE(ConfigurarPortaBalanca(&porta, p));
        EXPECT_FALSE(porta.connected());
        ASSERT_EQ(dialogos.messages().size(), 1u);
        EXPECT_NE(dialogos.messages()[0].text.find(ArquivoEstacao()), std::string::npos)
            << dialogos.messages()[0].text;
    }
    dialogos.clearLog();

    // the clerk's own: configured and opened on the scale
    chmod(ArquivoEstacao().c_str(), 0600);
    devices::SerialPort porta;
    EXPECT_TRUE(ConfigurarPortaBalanca(&porta, p));
    EXPECT_TRUE(porta.connected());
    EXPECT_EQ(porta.device(), indicador.ptyPath());
    EXPECT_TRUE(dialogos.messages().empty());
}

TEST_F(RotinasPorta, SocketOpensAndWaitsForTheIndicator) {
    ASSERT_TRUE(indicador.listenTcp());
    TParametrizacaoPeriferico p = parametros();
    p.balancaComunicacao = "I";
    p.balancaIP = "127.0.0.1";
    p.balancaIpPorta = indicador.tcpPort();
    devices::ClientSocket socket;
    EXPECT_FALSE(ConfigurarPortaBalanca(&socket, p)); // true only for a serial port
    EXPECT_TRUE(AguardarConexaoBalanca(socket));
    EXPECT_TRUE(socket.active());
    FecharPortaBalanca(&socket);
    EXPECT_FALSE(socket.active());

    quint16 fechada = 0;
    {
        QTcpServer sonda;
        ASSERT_TRUE(sonda.listen(QHostAddress::LocalHost));
        fechada = sonda.serverPort();
    }
    p.balancaIpPorta = fechada;
    ConfigurarPortaBalanca(&socket, p);
    dialogos.answer(ui::mrOk);
    EXPECT_FALSE(AguardarConexaoBalanca(socket));
    ASSERT_EQ(dialogos.messages().size(), 1u);
    EXPECT_EQ(dialogos.messages()[0].text, "Porta de Comunicação parametrizada \"127.0.0.1:" + std::to_string(fechada) +
                                               "\" não existe ou está indisponível.");

    dialogos.clearLog();
    p.balancaIpPorta = 0;
    dialogos.answer(ui::mrOk);
    ConfigurarPortaBalanca(&socket, p);
    ASSERT_EQ(dialogos.messages().size(), 1u);
    EXPECT_EQ(dialogos.messages()[0].text.rfind("Não foi possível abrir a porta de comunicação \"127.0.0.1:0\r", 0),
              0u);
    EXPECT_EQ(dialogos.messages()[0].caption, ADVERTENCIA);
}

} // namespace

} // namespace RotinasPortaTest
