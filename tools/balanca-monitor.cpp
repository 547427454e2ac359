// balanca-monitor: what a technician looks at on the day a new indicator is connected.
//
// For a station's scale parameters (read from the database, or given as options) it opens the
// configured serial port or socket and shows, one line per reception: the bytes received with
// control characters made visible, the frame the station's parser cut from them, the weight
// and the stability verdict, and, when nothing could be read, what to change in the
// parameters. While no frame gives a weight it says what the bytes show (the control
// characters that recur, the likely start and end codes, where a weight-like run of digits
// sits, which character changes with motion) and which options to try.
//
//   balanca-monitor --empresa 1 --estacao BALANCAO01 [--conninfo "host=... dbname=..."]
//   balanca-monitor --sem-banco --porta COM4 --inicio 2 --fim 13 --pos-peso 2 --tam-peso 6 ...
//   balanca-monitor --sem-banco --simular lider --captura monitor.png   (picture and exit)
//   balanca-monitor --sem-banco --simular lider --relatorio 40          (text, no window)
#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>

#include "data/BancoDados.h"
#include "data/ConfiguracaoImplantacao.h"
#include "data/U_DataModule_Library.h"
#include "data/U_TALVO.h"
#include "platform/db/Database.h"
#include "platform/devices/ClientSocket.h"
#include "platform/devices/IndicatorSimulator.h"
#include "platform/devices/SerialPort.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Render.h"
#include "weighing/DiagnosticoBalanca.h"
#include "weighing/LeitorBalanca.h"
#include "weighing/Rotinas.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QString codigo(int c) {
    return c == 0 ? QStringLiteral("nenhum")
                  : q(CaractereVisivel(static_cast<unsigned char>(c))) + QStringLiteral(" (%1)").arg(c);
}

std::string delimitador(int c) { return c ? std::string(1, static_cast<char>(c)) : std::string(); }

// The port or socket of the station, the frames its codes cut, what the parser read from each,
// and the bytes of the last seconds for the diagnosis. Shared by the window and the text report.
class Escuta : public QObject {
    Q_OBJECT
public:
    explicit Escuta(const TParametrizacaoPeriferico& p) : p_(p), leitor_(p) {
        connect(&porta_, &devices::SerialPort::received, this, [this](const QByteArray& b) { bruto(b); });
        connect(&porta_, &devices::SerialPort::packet, this, [this](const QByteArray& b) { pacote(b); });
        connect(&socket_, &devices::ClientSocket::received, this, [this](const QByteArray& b) { bruto(b); });
        connect(&socket_, &devices::ClientSocket::packet, this, [this](const QByteArray& b) { pacote(b); });
        connect(&socket_, &devices::ClientSocket::error, this, [this](const QString& e) {
            conexao = QStringLiteral("erro: ") + e;
            emit estado();
        });
        connect(&socket_, &devices::ClientSocket::connected, this, [this] {
            conexao = QStringLiteral("conectado");
            emit estado();
        });
        connect(&socket_, &devices::ClientSocket::disconnected, this, [this] {
            conexao = QStringLiteral("desconectado pelo indicador");
            emit estado();
        });
    }

    void abrir() {
        if (p_.balancaComunicacao == "I") {
            ConfigurarPortaBalanca(&socket_, p_);
            socket_.setPacketDelimiters(delimitador(p_.CaracterInicio), delimitador(p_.CaracterFim));
            conexao = QStringLiteral("conectando a %1:%2").arg(q(p_.balancaIP)).arg(p_.balancaIpPorta);
        } else {
            bool aberta = ConfigurarPortaBalanca(&porta_, p_);
            porta_.setPacketDelimiters(delimitador(p_.CaracterInicio), delimitador(p_.CaracterFim));
            // where the port is, or why its map was not followed (a folder or map someone else controls)
            std::string motivo, dispositivo;
            try {
                dispositivo = devices::devicePath(p_.PortaComunicacao, ArquivoEstacao(), &motivo);
            } catch (const std::exception& e) {
                motivo = e.what();
            }
            conexao = aberta ? QStringLiteral("porta %1 aberta em %2").arg(q(p_.PortaComunicacao), q(porta_.device()))
                             : QStringLiteral("porta %1 não aberta (%2)")
                                   .arg(q(p_.PortaComunicacao), q(dispositivo.empty() ? motivo : dispositivo));
        }
        emit estado();
    }

    // What the bytes show and what to try: looked at again while no frame gives a weight.
    const TDiagnosticoBalanca& diagnostico() {
        if (diagnosticoDe_ != amostra_.size()) {
            diagnostico_ = DiagnosticarBalanca(amostra_, p_);
            diagnosticoDe_ = amostra_.size();
        }
        return diagnostico_;
    }
    // Nothing read yet, or the last frames all failed.
    bool semLeitura() const { return lidosSeguidos_ == 0 && (quadros == 0 || falhasSeguidas_ > 0); }

    const TParametrizacaoPeriferico& parametros() const { return p_; }
    qint64 bytes = 0, recepcoes = 0, quadros = 0, lidos = 0;
    QString conexao;
    std::size_t descartados() {
        return p_.balancaComunicacao == "I" ? socket_.splitter().discarded() : porta_.splitter().discarded();
    }

signals:
    // A reception (raw bytes) and, after it, the frames cut from it.
    void recepcao(const QByteArray& bytes);
    void quadro(const TQuadroBalanca& q);
    void estado();

private:
    void bruto(const QByteArray& b) {
        bytes += b.size();
        ++recepcoes;
        amostra_.append(b.constData(), static_cast<std::size_t>(b.size()));
        if (amostra_.size() > 4096) amostra_.erase(0, amostra_.size() - 4096);
        emit recepcao(b);
    }
    void pacote(const QByteArray& b) {
        ++quadros;
        TQuadroBalanca a = leitor_.ler(b.toStdString());
        if (a.leu) {
            ++lidos;
            ++lidosSeguidos_;
            falhasSeguidas_ = 0;
        } else {
            lidosSeguidos_ = 0;
            ++falhasSeguidas_;
        }
        emit quadro(a);
    }

    TParametrizacaoPeriferico p_;
    TLeitorQuadrosBalanca leitor_;
    devices::SerialPort porta_;
    devices::ClientSocket socket_;
    std::string amostra_;
    TDiagnosticoBalanca diagnostico_;
    std::size_t diagnosticoDe_ = static_cast<std::size_t>(-1);
    int lidosSeguidos_ = 0, falhasSeguidas_ = 0;
};

QString resumo(const TParametrizacaoPeriferico& p) {
    const bool generico = p.TipoRotinaBalanca == "G";
    QString com = p.balancaComunicacao == "I" ? QStringLiteral("socket %1:%2").arg(q(p.balancaIP)).arg(p.balancaIpPorta)
                                              : QStringLiteral("serial %1, %2 bps, %3 bits, parada %4")
                                                    .arg(q(p.PortaComunicacao))
                                                    .arg(p.BitsSegundos)
                                                    .arg(p.BitsDados)
                                                    .arg(p.BitsParada);
    return QStringLiteral("%1 | rotina %2%3 | início %4, fim %5 | peso: posição %6, %7 caracteres, %8 decimais | "
                          "estabilidade: %9")
        .arg(com, q(p.TipoRotinaBalanca),
             generico ? (p.protocoloCapturaPeso == 2 ? QStringLiteral(" (protocolo 2)") : QString())
                      : QStringLiteral(" (modelo %1)").arg(q(p.Balanca)),
             codigo(p.CaracterInicio), codigo(p.CaracterFim))
        .arg(p.PosicoesInicioPeso)
        .arg(p.TamanhoString)
        .arg(p.NumeroDecimais)
        .arg(generico && p.protocoloCapturaPeso == 2 && p.UtilizaEstabilizacaoBalanca == 1
                 ? QStringLiteral("sem a marca 'U' de movimento")
             : (generico ? p.UtilizaEstabilizacaoBalanca : p.UtilizaEstabilizacaoBalancao) == 1
                 ? QStringLiteral("caractere '%1' na posição %2").arg(q(p.CaracterEstab)).arg(p.PosicoesInicioEstab)
                 : QStringLiteral("%1 leituras iguais").arg(p.QuantidadeVerificacaoPeso + 1));
}

// The diagnosis as lines of text: what is seen, then what to try.
QStringList textoDiagnostico(const TDiagnosticoBalanca& d) {
    QStringList l;
    for (const std::string& o : d.observacoes) l << q(o);
    for (std::size_t i = 0; i < d.sugestoes.size(); ++i)
        l << QStringLiteral("Tente: %1  (%2)")
                 .arg(q(TextoOpcoesBalanca(d.sugestoes[i].opcoes)), q(d.sugestoes[i].descricao));
    return l;
}

class Monitor : public QWidget {
public:
    explicit Monitor(Escuta& e) : e_(e) {
        const TParametrizacaoPeriferico& p = e.parametros();
        setWindowTitle(QStringLiteral("Monitor da balança — %1")
                           .arg(q(p.PortaComunicacao.empty() ? p.balancaIP : p.PortaComunicacao)));
        const QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        resumo_ = new QLabel(resumo(p));
        resumo_->setWordWrap(true);
        resumo_->setFont(fixa);
        peso_ = new QLabel(QStringLiteral("—"));
        peso_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        peso_->setStyleSheet(
            QStringLiteral("background:black;color:yellow;font-size:30pt;font-weight:bold;padding:4px 12px"));
        dicas_ = new QLabel;
        dicas_->setWordWrap(true);
        dicas_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dicas_->setStyleSheet(QStringLiteral("background:#fff3cd;border:1px solid #d9b44a;padding:6px"));
        dicas_->setVisible(false);
        tabela_ = new QTableWidget(0, 6);
        tabela_->setHorizontalHeaderLabels({QStringLiteral("Hora"), QStringLiteral("Recebido"),
                                            QStringLiteral("Quadro do parser"), QStringLiteral("Peso"),
                                            QStringLiteral("Estável"), QStringLiteral("O que conferir")});
        tabela_->setFont(fixa);
        tabela_->verticalHeader()->setVisible(false);
        tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
        tabela_->horizontalHeader()->setStretchLastSection(true);
        tabela_->setWordWrap(false);
        estado_ = new QLabel;
        auto* limpar = new QPushButton(QStringLiteral("Limpar"));
        connect(limpar, &QPushButton::clicked, this, [this] { tabela_->setRowCount(0); });
        auto* baixo = new QHBoxLayout;
        baixo->addWidget(estado_, 1);
        baixo->addWidget(limpar);
        auto* v = new QVBoxLayout(this);
        v->addWidget(resumo_);
        v->addWidget(peso_);
        v->addWidget(dicas_);
        v->addWidget(tabela_, 1);
        v->addLayout(baixo);
        resize(1100, 600);

        connect(&e_, &Escuta::recepcao, this, [this](const QByteArray& b) { linha(b.toStdString(), nullptr); });
        connect(&e_, &Escuta::quadro, this, [this](const TQuadroBalanca& a) { linha({}, &a); });
        connect(&e_, &Escuta::estado, this, [this] { atualizarEstado(); });
    }
    int linhas() const { return tabela_->rowCount(); }

private:
    void linha(const std::string& bruto, const TQuadroBalanca* a) {
        int r = tabela_->rowCount();
        // the frames cut from a reception go on its line when it has none yet
        if (bruto.empty() && r > 0 && tabela_->item(r - 1, 2) && tabela_->item(r - 1, 2)->text().isEmpty())
            --r;
        else
            tabela_->insertRow(r);
        auto set = [&](int c, const QString& t) {
            if (!tabela_->item(r, c)) tabela_->setItem(r, c, new QTableWidgetItem);
            tabela_->item(r, c)->setText(t);
            tabela_->item(r, c)->setToolTip(t);
        };
        if (!tabela_->item(r, 0)) {
            set(0, QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")));
            set(1, q(TextoVisivel(bruto)));
            for (int c = 2; c < 6; ++c) set(c, QString());
        }
        const int decimais = e_.parametros().NumeroDecimais;
        QString conferir;
        if (a) {
            set(2, q(TextoVisivel(a->quadro)));
            set(3, a->leu
                       ? q(rtl::FormatFloat(
                             decimais > 0 ? "#,##0." + std::string(static_cast<std::size_t>(decimais), '0') : "#,##0",
                             a->peso))
                       : QStringLiteral("—"));
            set(4, a->leu ? (a->estavel ? QStringLiteral("sim") : QStringLiteral("não")) : QString());
            QStringList d;
            for (const std::string& t : a->dicas) d << q(t);
            conferir = d.join(QStringLiteral("; "));
            QColor fundo = !a->leu ? QColor(255, 215, 215) : a->estavel ? QColor(215, 245, 215) : QColor(255, 248, 200);
            for (int c = 0; c < 6; ++c) tabela_->item(r, c)->setBackground(fundo);
            if (a->leu) {
                peso_->setText(tabela_->item(r, 3)->text());
                peso_->setStyleSheet(
                    QStringLiteral("background:black;color:%1;font-size:30pt;font-weight:bold;padding:4px 12px")
                        .arg(a->estavel ? "lime" : "yellow"));
            }
        }
        // Nothing read: what the bytes show, and the first thing to try, where the eye is.
        const bool semLeitura = e_.semLeitura();
        if (semLeitura) {
            const TDiagnosticoBalanca& dg = e_.diagnostico();
            dicas_->setText(QStringLiteral("<b>Nenhum quadro dá peso com estes parâmetros.</b><br>") +
                            textoDiagnostico(dg)
                                .join(QStringLiteral("<br>"))
                                .toHtmlEscaped()
                                .replace(QStringLiteral("&lt;br&gt;"), QStringLiteral("<br>")));
            if (conferir.isEmpty() && !dg.sugestoes.empty())
                conferir = QStringLiteral("tente %1").arg(q(TextoOpcoesBalanca(dg.sugestoes.front().opcoes)));
            else if (conferir.isEmpty() && !dg.observacoes.empty())
                conferir = q(dg.observacoes.back());
            if (!a)
                for (int c = 0; c < 6; ++c) tabela_->item(r, c)->setBackground(QColor(255, 215, 215));
        }
        dicas_->setVisible(semLeitura);
        if (!conferir.isEmpty() || a) set(5, conferir);
        while (tabela_->rowCount() > 2000) tabela_->removeRow(0);
        tabela_->resizeColumnsToContents();
        tabela_->scrollToBottom();
        atualizarEstado();
    }

    void atualizarEstado() {
        estado_->setText(QStringLiteral("%1 | %2 bytes, %3 quadros, %4 com peso, %5 bytes descartados")
                             .arg(e_.conexao)
                             .arg(e_.bytes)
                             .arg(e_.quadros)
                             .arg(e_.lidos)
                             .arg(e_.descartados()));
    }

    Escuta& e_;
    QLabel* resumo_;
    QLabel* peso_;
    QLabel* dicas_;
    QTableWidget* tabela_;
    QLabel* estado_;
};

// Without a window the warnings of the port routines go to the standard error.
class DialogosTexto : public ui::Dialogs {
public:
    int message(const ui::Message& m) override {
        std::cerr << "balanca-monitor: " << m.text << "\n";
        return ui::mrOk;
    }
    bool printerSetup(ui::PrinterSetup&) override { return false; }
    bool portSetup(ui::PortSetup&) override { return false; }
    void runModal(ui::Form&) override {}
};

void opcoes(QCommandLineParser& cl) {
    cl.setApplicationDescription(QStringLiteral("Monitor de balança para a instalação de indicadores"));
    cl.addHelpOption();
    cl.addOptions({
        {"conninfo", "Conexão ao banco (padrão: TALVO_PG_CONNINFO).", "texto"},
        {"empresa", "Código da empresa.", "n"},
        {"estacao", "Nome da estação (padrão: este computador).", "nome"},
        {"sem-banco", "Parâmetros só pelas opções."},
        {"comunicacao", "S (serial) ou I (socket).", "S|I"},
        {"porta", "Porta serial (COM4).", "nome"},
        {"ip", "Endereço do indicador.", "ip"},
        {"ip-porta", "Porta TCP do indicador.", "n"},
        {"rotina", "G (genérica) ou outra (modelos).", "r"},
        {"modelo", "TOLEDO ou LIDER.", "nome"},
        {"inicio", "Código do caractere inicial.", "n"},
        {"fim", "Código do caractere final.", "n"},
        {"pos-peso", "Posição do peso.", "n"},
        {"tam-peso", "Tamanho do peso.", "n"},
        {"pos-estab", "Posição do caractere de estabilidade.", "n"},
        {"estab", "Caractere de peso estável.", "c"},
        {"decimais", "Casas decimais.", "n"},
        {"verificacoes", "Leituras iguais para estabilizar (0: pelo caractere).", "n"},
        {"protocolo", "Protocolo de captura da rotina genérica (2: entre colchetes).", "n"},
        {"simular", "Liga um indicador simulado em 127.0.0.1 e o lê (status, lider, prt2).", "formato"},
        {"ruido", "Bytes de ruído antes de cada quadro simulado.", "n", "0"},
        {"dividir", "O indicador simulado envia cada quadro em pedaços."},
        {"captura", "Grava a janela neste PNG depois de --apos linhas e sai.", "arquivo"},
        {"apos", "Linhas antes da captura.", "n", "12"},
        {"relatorio", "Sem janela: lê n recepções, escreve o que viu e o que tentar, e sai.", "n"},
    });
}

} // namespace

int main(int argc, char** argv) {
    // The help and the text report need no display.
    bool semJanela = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h") || !std::strcmp(a, "-?") ||
            !std::strcmp(a, "--help-all") || !std::strncmp(a, "--relatorio", 11))
            semJanela = true;
    }
    std::unique_ptr<QCoreApplication> app =
        semJanela ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("balanca-monitor"));
    QCommandLineParser cl;
    opcoes(cl);
    cl.process(*app);

    TParametrizacaoPeriferico p;
    std::unique_ptr<db::Database> banco;
    if (!cl.isSet("sem-banco")) {
        QByteArray info = cl.isSet("conninfo") ? cl.value("conninfo").toUtf8() : qgetenv("TALVO_PG_CONNINFO");
        PGconn* c = PQconnectdb(info.constData());
        if (PQstatus(c) != CONNECTION_OK) {
            std::cerr << "balanca-monitor: " << PQerrorMessage(c);
            PQfinish(c);
            return 1;
        }
        banco = std::make_unique<db::Database>(kNomeBanco);
        banco->attach(c);
        std::string estacao = cl.isSet("estacao") ? cl.value("estacao").toStdString() : NomeComputadorCliente();
        try {
            // A workstation login holds no rights of its own: the suite's role is taken on
            // with the role password of the workstation settings, as the module does.
            if (!ConfiguracaoImplantacao().senhaPapel.empty()) AtivaPapelTalvoUser(*banco);
            p = CarregarParametrizacaoPeriferico(cl.value("empresa").toInt(), estacao);
        } catch (const std::exception& e) {
            std::cerr << "balanca-monitor: parâmetros da estação " << estacao << " não lidos: " << e.what()
                      << "\n  (a senha do papel vem de TALVO_ROLE_PASSWORD ou das configurações da estação)\n";
            return 1;
        }
        if (!p.Parametrizado)
            std::cerr << "balanca-monitor: estação " << estacao << " sem parâmetros; usando as opções\n";
    } else {
        p.Parametrizado = true;
        p.TipoRotinaBalanca = "G";
        p.balancaComunicacao = "S";
        p.BitsSegundos = 9600;
        p.BitsDados = 8;
        p.BitsParada = 1;
        p.UtilizaEstabilizacaoBalanca = 1;
    }
    // the options over the parameters, as the suggestions are applied
    std::vector<std::string> dadas;
    for (const char* o : {"comunicacao", "porta", "ip", "ip-porta", "rotina", "modelo", "inicio", "fim", "pos-peso",
                          "tam-peso", "pos-estab", "estab", "decimais", "verificacoes", "protocolo"})
        if (cl.isSet(o)) {
            dadas.push_back(std::string("--") + o);
            dadas.push_back(cl.value(o).toStdString());
        }
    std::string erro;
    if (!AplicarOpcoesBalanca(dadas, p, &erro)) {
        std::cerr << "balanca-monitor: " << erro << "\n";
        return 2;
    }
    if (p.MascaraStringPeso.empty()) p.MascaraStringPeso = "#,##0";

    devices::IndicatorSimulator sim;
    if (cl.isSet("simular")) {
        devices::FrameFormat f = devices::FrameFormat::Status;
        if (!devices::frameFormatFromText(cl.value("simular").toStdString(), f)) {
            std::cerr << "balanca-monitor: formato desconhecido: " << cl.value("simular").toStdString() << "\n";
            return 2;
        }
        sim.setFormat(f);
        sim.listenTcp();
        sim.setRate(8);
        sim.setNoise(cl.value("ruido").toInt());
        sim.setSplit(cl.isSet("dividir"));
        sim.reading().weight = 18420;
        sim.reading().stable = false;
        sim.setDrift(30);
        p.balancaComunicacao = "I";
        p.balancaIP = "127.0.0.1";
        p.balancaIpPorta = sim.tcpPort();
        QTimer::singleShot(900, &sim, [&sim] { sim.reading().stable = true; });
        sim.start();
    }

    Escuta escuta(p);
    DialogosTexto texto;
    if (cl.isSet("relatorio")) {
        ui::setDialogs(&texto);
        // Text for a terminal or a test: the frames read, what the bytes show, what to try.
        const qint64 n = std::max(1, cl.value("relatorio").toInt());
        QObject::connect(&escuta, &Escuta::recepcao, [&] {
            if (escuta.recepcoes < n) return;
            std::cout << "recepcoes " << escuta.recepcoes << ", bytes " << escuta.bytes << ", quadros "
                      << escuta.quadros << ", com peso " << escuta.lidos << "\n";
            if (escuta.quadros == 0 || escuta.lidos < escuta.quadros) {
                for (const QString& l : textoDiagnostico(escuta.diagnostico())) std::cout << l.toStdString() << "\n";
                for (const TSugestaoBalanca& s : escuta.diagnostico().sugestoes)
                    std::cout << "opcoes: " << TextoOpcoesBalanca(s.opcoes) << "\n";
            }
            std::cout.flush();
            QCoreApplication::exit(0);
        });
        QTimer::singleShot(30000, app.get(), [] {
            std::cerr << "balanca-monitor: nada chegou em 30 s\n";
            QCoreApplication::exit(1);
        });
        escuta.abrir();
        return app->exec();
    }

    Monitor m(escuta);
    m.show();
    escuta.abrir();
    QTimer captura;
    if (cl.isSet("captura")) {
        const int apos = cl.value("apos").toInt();
        QObject::connect(&captura, &QTimer::timeout, [&] {
            if (m.linhas() < apos) return;
            bool ok = ui::renderToPng(&m, cl.value("captura").toStdString());
            QCoreApplication::exit(ok ? 0 : 1);
        });
        captura.start(50);
        QTimer::singleShot(20000, app.get(), [] { QCoreApplication::exit(1); });
    }
    return app->exec();
}

#include "balanca-monitor.moc"
