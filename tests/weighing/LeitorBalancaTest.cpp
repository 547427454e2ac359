// The reader as a weighing form runs it, in a small window with the live panel, the label, the
// stability lamp and the "Configurar" button: readings from the simulator over a
// pseudo-terminal and over TCP, frames cut in pieces at every position, with noise and two to
// a read, the weight a button takes (stable and current only), Numero, the colours, TempoEspera
// without a frozen window, the port cleared after a stable reading, closing, and the port-setup
// dialog.
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>
#include <QtTest/QSignalSpy>

#include <set>

#include "platform/devices/ClientSocket.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Render.h"
#include "platform/db/Errors.h"
#include "tests/weighing/ApoioBalanca.h"
#include "tests/weighing/FormatosIndicador.h"
#include "weighing/LeitorBalanca.h"

namespace LeitorBalancaTest {

namespace {

// What a weighing form holds of the reader.
class JanelaPesagem : public QWidget {
public:
    JanelaPesagem() {
        setWindowTitle(QStringLiteral("Pesagem"));
        PnlPeso = new ui::Panel(this);
        PnlPeso->setColor(ui::clBlack);
        LblTitulo = new ui::Label(PnlPeso, "Peso Bruto");
        LblTitulo->setFontColor(ui::clWhite);
        LblPeso = new ui::Label(PnlPeso, "0");
        LblPeso->setFontColor(ui::clYellow);
        LblPeso->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont f = LblPeso->font();
        f.setPointSize(36);
        f.setBold(true);
        LblPeso->setFont(f);
        auto* painel = new QVBoxLayout(PnlPeso);
        painel->addWidget(LblTitulo);
        painel->addWidget(LblPeso);
        LedConfirma = new ui::Switch(this);
        LedConfirma->setFixedSize(28, 28);
        B_Configurar = new ui::Button(this, "Configurar");
        auto* baixo = new QHBoxLayout;
        baixo->addWidget(LedConfirma);
        baixo->addStretch();
        baixo->addWidget(B_Configurar);
        auto* v = new QVBoxLayout(this);
        v->addWidget(PnlPeso);
        v->addLayout(baixo);
        resize(360, 170);

        Leitor = new TLeitorBalanca(this);
        Leitor->setLabelPeso(LblPeso);
        Leitor->setPainelPeso(PnlPeso);
        Leitor->setLampada(LedConfirma);
        Leitor->setBotaoConfigurar(B_Configurar);
    }
    ui::Panel* PnlPeso;
    ui::Label* LblTitulo;
    ui::Label* LblPeso;
    ui::Switch* LedConfirma;
    ui::Button* B_Configurar;
    TLeitorBalanca* Leitor;
};

class LeitorBalanca : public EstacaoComBalanca {
protected:
    // The station's model parser on STX, status, weight, tare, CR: the status character says
    // whether the weight is stable.
    TParametrizacaoPeriferico modelo() {
        TParametrizacaoPeriferico p = parametros();
        p.TipoRotinaBalanca = "T";
        p.detectar_porta_serial = 0;
        return p;
    }
    // The generic parser on the same frame, stable after three identical readings.
    TParametrizacaoPeriferico generico() {
        TParametrizacaoPeriferico p = parametros();
        p.TipoRotinaBalanca = "G";
        p.PosicoesInicioEstab = 2;
        p.PosicoesInicioPeso = 3;
        p.UtilizaEstabilizacaoBalanca = 0;
        p.QuantidadeVerificacaoPeso = 2;
        return p;
    }
    void enviar(double peso, bool estavel) {
        indicador.reading().weight = peso;
        indicador.reading().stable = estavel;
        indicador.sendFrame();
    }
    static std::string texto(double peso) { return rtl::FormatFloat("#,##0", peso); }

    JanelaPesagem janela;
};

TEST_F(LeitorBalanca, ModelReadingsOverASerialLine) {
    ligarIndicadorEm("COM3");
    janela.show();
    janela.Leitor->FormShow(modelo(), rtl::Variant());
    ASSERT_TRUE(janela.Leitor->ComPortBalanca->connected());
    EXPECT_TRUE(janela.B_Configurar->isEnabled());
    EXPECT_TRUE(janela.PnlPeso->isVisible());
    EXPECT_EQ(janela.Leitor->Numero, 0);
    QSignalSpy leituras(janela.Leitor, &TLeitorBalanca::leitura);

    enviar(1240, false);
    ASSERT_TRUE(leituras.wait(5000));
    EXPECT_EQ(janela.LblPeso->caption(), texto(1240));
    EXPECT_EQ(janela.LblPeso->fontColor(), ui::clYellow);
    EXPECT_FALSE(janela.LedConfirma->on());
    EXPECT_EQ(janela.Leitor->Numero, 0);

    enviar(1250, true);
    ASSERT_TRUE(leituras.wait(5000));
    EXPECT_EQ(janela.LblPeso->caption(), texto(1250));
    EXPECT_EQ(janela.LblPeso->fontColor(), ui::clLime);
    EXPECT_TRUE(janela.LedConfirma->on());
    EXPECT_EQ(janela.Leitor->Numero, 1250);

    // moving again: the label follows, Numero keeps the last stable weight
    enviar(1300, false);
    ASSERT_TRUE(leituras.wait(5000));
    EXPECT_EQ(janela.LblPeso->caption(), texto(1300));
    EXPECT_EQ(janela.LblPeso->fontColor(), ui::clYellow);
    EXPECT_EQ(janela.Leitor->Numero, 1250);

    if (const char* d = std::getenv("TALVO_SCREENSHOT_DIR")) {
        enviar(1250, true);
        ASSERT_TRUE(leituras.wait(5000));
        ui::renderToPng(&janela, std::string(d) + "/leitor_balanca.png");
    }

    janela.Leitor->FormClose();
    EXPECT_FALSE(janela.Leitor->ComPortBalanca->connected());
    EXPECT_TRUE(devices::portExists(indicador.ptyPath()));
    devices::SerialSettings gravadas;
    EXPECT_TRUE(devices::loadSettings(gravadas, DiretorioTemporario() + "PORT.INI"));
}

TEST_F(LeitorBalanca, GenericReadingsOverTcpAndAPeerThatVanishes) {
    ASSERT_TRUE(indicador.listenTcp());
    TParametrizacaoPeriferico p = generico();
    p.balancaComunicacao = "I";
    p.balancaIP = "127.0.0.1";
    p.balancaIpPorta = indicador.tcpPort();
    janela.Leitor->FormShow(p, rtl::Variant());
    ASSERT_TRUE(janela.Leitor->ssClientBalanca->active());
    EXPECT_FALSE(janela.B_Configurar->isEnabled()) << "only a serial port has settings";
    ASSERT_TRUE(QTest::qWaitFor([&] { return indicador.clientCount() == 1; }, 5000));
    QSignalSpy leituras(janela.Leitor, &TLeitorBalanca::leitura);

    // the socket hands on text as it comes: one frame at a time, as an indicator sends them
    for (int i = 1; i <= 3; ++i) {
        enviar(1250, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return leituras.size() == i; }, 5000));
    }
    // the third identical reading makes it stable
    EXPECT_FALSE(leituras[0][1].toBool());
    EXPECT_FALSE(leituras[1][1].toBool());
    EXPECT_TRUE(leituras[2][1].toBool());
    EXPECT_EQ(janela.LblPeso->caption(), texto(1250));
    EXPECT_EQ(janela.Leitor->Numero, 1250);

    // half a frame, then the indicator is gone: no message, nothing changes
    indicador.reading().weight = 9999;
    indicador.sendHalfAndDrop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !janela.Leitor->ssClientBalanca->active(); }, 5000));
    QTest::qWait(0);
    EXPECT_TRUE(dialogos.messages().empty());
    EXPECT_EQ(janela.Leitor->Numero, 1250);
    janela.Leitor->FormClose();
}

TEST_F(LeitorBalanca, TempoEsperaKeepsTheOrderAndTheWindowAlive) {
    TParametrizacaoPeriferico p = modelo();
    p.balancaComunicacao = ""; // strings handed in directly
    p.TempoEspera = 30;
    janela.Leitor->FormShow(p, rtl::Variant());
    QSignalSpy leituras(janela.Leitor, &TLeitorBalanca::leitura);
    for (const char* s : {"\x02M001250000000\r", "\x02M001260000000\r", "\x02M001270000000\r"})
        janela.Leitor->ReceberStringBalanca(s);
    EXPECT_EQ(janela.Leitor->pendentes(), 3u);
    EXPECT_EQ(janela.LblPeso->caption(), "0");
    // the window's own events run while the strings wait
    bool vivo = false;
    QTimer::singleShot(0, [&] { vivo = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return vivo; }, 5000));
    EXPECT_GE(janela.Leitor->pendentes(), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return leituras.size() == 3; }, 5000));
    EXPECT_EQ(leituras[0][0].toDouble(), 1250);
    EXPECT_EQ(leituras[1][0].toDouble(), 1260);
    EXPECT_EQ(leituras[2][0].toDouble(), 1270);

    // closing drops what still waits
    janela.Leitor->ReceberStringBalanca("\x02M001280000000\r");
    janela.Leitor->FormClose();
    EXPECT_EQ(janela.Leitor->pendentes(), 0u);
}

TEST_F(LeitorBalanca, AStableReadingClearsWhatWaitsOnTheSerialLine) {
    ligarIndicadorEm("COM3");
    TParametrizacaoPeriferico p = modelo();
    p.TempoEspera = 20;
    janela.Leitor->FormShow(p, rtl::Variant());
    ASSERT_TRUE(janela.Leitor->ComPortBalanca->connected());
    QSignalSpy leituras(janela.Leitor, &TLeitorBalanca::leitura);
    janela.Leitor->ReceberStringBalanca("\x02"
                                        "E001250000000\r");
    janela.Leitor->ReceberStringBalanca("\x02M001990000000\r"); // older than the stable weight
    ASSERT_TRUE(leituras.wait(5000));
    EXPECT_EQ(janela.Leitor->Numero, 1250);
    EXPECT_EQ(janela.Leitor->pendentes(), 0u);
    EXPECT_FALSE(leituras.wait(100));
    EXPECT_EQ(janela.LblPeso->caption(), texto(1250));
}

TEST_F(LeitorBalanca, NotParametrizedHidesThePanel) {
    TParametrizacaoPeriferico p; // no row for the station
    dialogos.answer(ui::mrOk);
    janela.show();
    janela.Leitor->FormShow(p, rtl::Variant());
    ASSERT_EQ(dialogos.messages().size(), 1u);
    EXPECT_EQ(dialogos.messages()[0].text,
              "Atenção! Balança não parametrizada, verifique as Parametrizações da Estação em "
              "Parâmetros da Produção!");
    EXPECT_EQ(dialogos.messages()[0].caption, "Atenção");
    EXPECT_FALSE(janela.PnlPeso->isVisible());
    EXPECT_FALSE(janela.B_Configurar->isEnabled());

    // the plant's configuration names a weight file: no port is opened
    ligarIndicadorEm("COM3");
    dialogos.clearLog();
    consulta("UPDATE talvo.config_talvo SET arquivo_balancao = 'C:\\PESO.TXT' RETURNING 1");
    janela.Leitor->FormShow(modelo());
    EXPECT_EQ(janela.Leitor->arquivo_balancao.toString(), "C:\\PESO.TXT");
    EXPECT_FALSE(janela.Leitor->ComPortBalanca->connected());
    EXPECT_TRUE(janela.PnlPeso->isVisible()) << "parametrized: shown, as the forms do";
    consulta("UPDATE talvo.config_talvo SET arquivo_balancao = NULL RETURNING 1");
    janela.Leitor->FormShow(modelo());
    EXPECT_TRUE(janela.Leitor->ComPortBalanca->connected());
}

TEST_F(LeitorBalanca, ConfigurarStoresTheChosenSettingsWhereTheyAreRead) {
    ligarIndicadorEm("COM3");
    TParametrizacaoPeriferico p; // not parametrized, but a serial station
    p.balancaComunicacao = "S";
    dialogos.answer(ui::mrOk);
    janela.Leitor->FormShow(p, rtl::Variant());
    ASSERT_TRUE(janela.B_Configurar->isEnabled());
    dialogos.portSetupAnswer([](ui::PortSetup& s) {
        EXPECT_EQ(s.ports.size(), 20u);
        s.port = "COM3";
        s.baudRate = 2400;
        s.stopBits = "2";
        s.flowControl = "Hardware";
        return true;
    });
    janela.Leitor->Configurar();
    EXPECT_TRUE(janela.Leitor->ComPortBalanca->connected()) << "opened with the choice";
    devices::SerialSettings lidas;
    ASSERT_TRUE(devices::loadSettings(lidas, DiretorioTemporario() + "PORT.INI"));
    EXPECT_EQ(lidas.port, "COM3");
    EXPECT_EQ(lidas.baudRate, 2400);
    EXPECT_EQ(lidas.stopBits, devices::StopBits::Two);
    EXPECT_EQ(lidas.flowControl, devices::FlowControl::Hardware);
    EXPECT_EQ(janela.Leitor->ComPortBalanca->settings(), lidas) << "kept after reopening";

    // cancelled: nothing stored, the port opened again as it was
    dialogos.portSetupAnswer(false);
    janela.Leitor->Configurar();
    EXPECT_TRUE(janela.Leitor->ComPortBalanca->connected());
    devices::SerialSettings depois;
    ASSERT_TRUE(devices::loadSettings(depois, DiretorioTemporario() + "PORT.INI"));
    EXPECT_EQ(depois, lidas);
}

TEST_F(LeitorBalanca, PortSetupDialogShowsWordsAndGivesBackTheSettingsValues) {
    ui::QtDialogs qt;
    ui::PortSetup s;
    s.caption = "Configurar";
    s.port = "COM4";
    s.baudRate = 256000;
    s.stopBits = "1.5";
    s.parity = "Even";
    s.flowControl = "Software";
    std::vector<std::string> mostrados;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!w) return;
        relogio.stop();
        auto combos = w->findChildren<QComboBox*>();
        for (QComboBox* c : combos) mostrados.push_back(c->currentText().toStdString());
        if (const char* d = std::getenv("TALVO_SCREENSHOT_DIR"))
            ui::renderToPng(w, std::string(d) + "/configurar_porta.png");
        combos.at(4)->setCurrentIndex(combos.at(4)->findText(QStringLiteral("Marca")));
        w->accept();
    });
    relogio.start(10);
    ASSERT_TRUE(qt.portSetup(s));
    EXPECT_EQ(mostrados, (std::vector<std::string>{"COM4", "256000", "8", "1.5", "Par", "Software (XON/XOFF)"}));
    EXPECT_EQ(s.parity, "Mark");
    EXPECT_EQ(s.flowControl, "Software");
    EXPECT_EQ(s.baudRate, 256000);
}

// ---- a weight on record is the weight that stood on the scale ------------------------------

// Opens the reader on the simulator for a row of the formats; false when it did not connect.
bool abre(JanelaPesagem& janela, devices::IndicatorSimulator& sim, const formatos::Caso& c,
          TParametrizacaoPeriferico& p) {
    p = c.formato.parametros();
    if (c.tcp) {
        if (sim.tcpPort() == 0 && !sim.listenTcp()) return false;
        p.balancaComunicacao = "I";
        p.balancaIP = "127.0.0.1";
        p.balancaIpPorta = sim.tcpPort();
    } else {
        p.balancaComunicacao = "S";
        p.PortaComunicacao = "COM3";
    }
    janela.Leitor->FormShow(p, rtl::Variant());
    if (c.tcp)
        return QTest::qWaitFor([&] { return sim.clientCount() == 1 && janela.Leitor->ssClientBalanca->active(); },
                               5000);
    return janela.Leitor->ComPortBalanca->connected();
}

std::string quadro(devices::FrameFormat f, double peso, bool estavel) {
    devices::IndicatorReading r;
    r.weight = peso;
    r.stable = estavel;
    return devices::indicatorFrame(f, r);
}

TEST_F(LeitorBalanca, FramesCutAtEveryPositionWithNoiseAndTwoToARead) {
    ligarIndicadorEm("COM3");
    for (const formatos::Caso& c : formatos::casos()) {
        SCOPED_TRACE(c.nome());
        JanelaPesagem w;
        TParametrizacaoPeriferico p;
        ASSERT_TRUE(abre(w, indicador, c, p));
        QSignalSpy leituras(w.Leitor, &TLeitorBalanca::leitura);
        // the raw bytes, to know that a piece was read before the next one leaves
        QSignalSpy bruto(c.tcp ? static_cast<QObject*>(w.Leitor->ssClientBalanca)
                               : static_cast<QObject*>(w.Leitor->ComPortBalanca),
                         SIGNAL(received(QByteArray)));
        const bool colchetes = c.formato.formato == devices::FrameFormat::Bracketed;
        std::set<double> enviados{0};
        int quadros = 0;
        // A moving frame cut at every position: the first piece in one read, the rest in the
        // next together with a whole second frame. Noise ahead of each.
        const std::string ruido = "x-";
        const std::size_t tamanho = ruido.size() + quadro(c.formato.formato, 31000, false).size();
        for (std::size_t k = 1; k < tamanho; ++k) {
            const double a = 31000 + static_cast<double>(k), b = 32000 + static_cast<double>(k);
            enviados.insert(a);
            enviados.insert(b);
            const std::string bytes = ruido + quadro(c.formato.formato, a, false);
            const int antes = static_cast<int>(bruto.size());
            indicador.sendRaw(QByteArray::fromStdString(bytes.substr(0, k)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return bruto.size() > antes; }, 5000)) << k;
            indicador.sendRaw(QByteArray::fromStdString(bytes.substr(k) + ruido + quadro(c.formato.formato, b, false)));
            quadros += 2;
            ASSERT_TRUE(QTest::qWaitFor([&] { return colchetes || leituras.size() >= quadros; }, 5000)) << k;
        }
        QTest::qWait(20);
        // every reading is the weight of a whole frame, never the digits of a piece
        for (const auto& l : leituras) EXPECT_TRUE(enviados.count(l[0].toDouble())) << l[0].toDouble();
        if (!colchetes) {
            EXPECT_EQ(leituras.size(), quadros) << "each frame read once";
        }
        EXPECT_FALSE(w.Leitor->LeituraAtualEstavel()) << "the scale moved";

        // settled: the weight a button takes
        for (int i = 0; i < 3; ++i)
            indicador.sendRaw(QByteArray::fromStdString(ruido + quadro(c.formato.formato, 32000, true) + ruido +
                                                        quadro(c.formato.formato, 32000, true)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.Leitor->LeituraAtualEstavel(); }, 5000));
        EXPECT_EQ(w.Leitor->PesoEstavelAtual().peso, 32000);
        EXPECT_EQ(w.Leitor->Numero, 32000);

        // moving again: no weight, and the operator is told why
        indicador.sendRaw(QByteArray::fromStdString(quadro(c.formato.formato, 14875, false)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Leitor->LeituraAtualEstavel(); }, 5000));
        dialogos.clearLog();
        dialogos.answer(ui::mrOk);
        EXPECT_THROW(w.Leitor->PesoEstavelAtual(), db::EAbort);
        ASSERT_EQ(dialogos.messages().size(), 1u);
        EXPECT_EQ(dialogos.messages()[0].text, kPesoInstavel);
        EXPECT_EQ(dialogos.messages()[0].caption, "Atenção");
        EXPECT_EQ(w.Leitor->Numero, 32000) << "the last stable weight stays for the display";
        w.Leitor->FormClose();
    }
}

TEST_F(LeitorBalanca, AnOldReadingIsNoWeightAndAReadingKeepsItsOwnTime) {
    ligarIndicadorEm("COM3");
    const formatos::Caso c{formatos::todos()[1], false};
    TParametrizacaoPeriferico p;
    ASSERT_TRUE(abre(janela, indicador, c, p));
    const rtl::TDateTime servidor = rtl::TDateTime::fromDateTime(2026, 12, 15, 12, 9, 0);
    janela.Leitor->setHoraServidor(servidor);
    EXPECT_TRUE(janela.Leitor->LeBalanca());
    QTest::qWait(300);
    indicador.sendRaw(QByteArray::fromStdString(quadro(c.formato.formato, 14500, true)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return janela.Leitor->LeituraAtualEstavel(); }, 5000));
    // the reading's own time on the server's clock: shortly after the clock was taken
    const double segundos =
        (janela.Leitor->MomentoLeitura(janela.Leitor->UltimaLeitura()).value() - servidor.value()) * 86400;
    EXPECT_GE(segundos, 0.25);
    EXPECT_LT(segundos, 5);

    // the indicator falls silent: its last stable weight gets too old to be taken
    QTest::qWait(TLeitorBalanca::ValidadeLeituraMs + 200);
    EXPECT_FALSE(janela.Leitor->LeituraAtualEstavel());
    dialogos.answer(ui::mrOk);
    EXPECT_THROW(janela.Leitor->PesoEstavelAtual(), db::EAbort);
    ASSERT_EQ(dialogos.messages().size(), 1u);
    EXPECT_EQ(dialogos.messages()[0].text, kPesoSemLeituraRecente);
    EXPECT_EQ(dialogos.messages()[0].text.rfind("Peso instável!", 0), 0u);

    // paused (a weight typed by hand): nothing is read, and what was read is forgotten
    janela.Leitor->setPausado(true);
    QSignalSpy leituras(janela.Leitor, &TLeitorBalanca::leitura);
    indicador.sendRaw(QByteArray::fromStdString(quadro(c.formato.formato, 16000, true)));
    EXPECT_FALSE(leituras.wait(200));
    EXPECT_FALSE(janela.Leitor->UltimaLeitura().existe);
    janela.Leitor->setPausado(false);
    indicador.sendRaw(QByteArray::fromStdString(quadro(c.formato.formato, 16000, true)));
    ASSERT_TRUE(leituras.wait(5000));
    EXPECT_EQ(janela.Leitor->PesoEstavelAtual().peso, 16000);
    janela.Leitor->FormClose();
}

TEST_F(LeitorBalanca, ConfigurarOpensThePortWithTheTechniciansChoiceOverTheStationsParameters) {
    ligarIndicadorEm("COM3");
    ligarIndicadorEm("COM4");
    TParametrizacaoPeriferico p = modelo(); // parametrized: COM3 at 9600 bps
    janela.Leitor->FormShow(p, rtl::Variant());
    ASSERT_TRUE(janela.Leitor->ComPortBalanca->connected());
    ASSERT_EQ(janela.Leitor->ComPortBalanca->settings().baudRate, 9600);
    dialogos.portSetupAnswer([](ui::PortSetup& s) {
        EXPECT_EQ(s.port, "COM3");
        s.port = "COM4";
        s.baudRate = 4800;
        s.stopBits = "2";
        return true;
    });
    janela.Leitor->Configurar();
    devices::SerialSettings gravadas;
    ASSERT_TRUE(devices::loadSettings(gravadas, DiretorioTemporario() + "PORT.INI"));
    EXPECT_EQ(gravadas.port, "COM4");
    EXPECT_EQ(gravadas.baudRate, 4800);
    EXPECT_EQ(gravadas.stopBits, devices::StopBits::Two);
    // open, with the choice: the station's COM3 at 9600 bps is not put back
    ASSERT_TRUE(janela.Leitor->ComPortBalanca->connected());
    EXPECT_EQ(janela.Leitor->ComPortBalanca->settings(), gravadas);
    EXPECT_TRUE(dialogos.messages().empty());
    // and it reads
    QSignalSpy leituras(janela.Leitor, &TLeitorBalanca::leitura);
    indicador.sendRaw(QByteArray::fromStdString(quadro(devices::FrameFormat::Status, 1250, true)));
    ASSERT_TRUE(leituras.wait(5000));
    EXPECT_EQ(janela.Leitor->Numero, 1250);
    janela.Leitor->FormClose();
}

} // namespace

} // namespace LeitorBalancaTest
