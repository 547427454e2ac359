// balanca-monitor: what a technician looks at on the day a new indicator is connected.
//
// For a station's scale parameters (read from the database, or given as options) it opens the
// configured serial port or socket and shows, one line per reception: the bytes received with
// control characters made visible, the frame the station's parser cut from them, the weight
// and the stability verdict, and, when nothing could be read, what to change in the
// parameters (delimiters, positions, stability mark).
//
//   balanca-monitor --empresa 1 --estacao BALANCAO01 [--conninfo "host=... dbname=..."]
//   balanca-monitor --sem-banco --porta COM4 --inicio 2 --fim 13 --pos-peso 2 --tam-peso 6 ...
//   balanca-monitor --sem-banco --simular ... --captura monitor.png   (picture and exit)
#include <QtCore/QCommandLineParser>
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
#include "platform/ui/Render.h"
#include "weighing/LeitorBalanca.h"
#include "weighing/Rotinas.h"
#include "weighing/U_RotinaBalanca.h"

namespace {

// Turns raw bytes into one printable line: STX, blank, 12 and CR come out as "<STX> 12<CR>". It
// works byte by byte, so an accented letter in UTF-8 shows as two hexadecimal marks, and toUpper()
// also raises the x, giving "<X8D>" for 0x8D.
QString visivel(std::string_view s) {
    static const char* const nomes[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                          "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                          "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    QString r;
    // The unsigned type matters: where char is signed, a byte from 0x80 up would be negative, pass
    // the test below 32 and index the table out of bounds.
    for (unsigned char c : s) {
        if (c < 32)
            r += QLatin1Char('<') + QLatin1String(nomes[c]) + QLatin1Char('>');
        else if (c >= 127)
            r += QStringLiteral("<x%1>").arg(c, 2, 16, QLatin1Char('0')).toUpper();
        else
            r += QLatin1Char(static_cast<char>(c));
    }
    return r;
}

// Code 0 in the parameters stands for no delimiter and is shown as "nenhum"; code 2 is shown as
// "<STX> (2)", both as it appears in the table and as it is typed in the parameter.
QString codigo(int c) {
    return c == 0 ? QStringLiteral("nenhum")
                  : visivel(std::string(1, static_cast<char>(c))) + QStringLiteral(" (%1)").arg(c);
}

// Where the longest run of digits is (1-based), to suggest a weight position.
std::pair<int, int> digitosMaisLongos(std::string_view s) {
    // Both stay 0 when the text has no digit, so callers must test the length before suggesting a
    // position.
    int melhor = 0, inicio = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t j = i;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        // The strict comparison keeps the first of equally long runs. In "ST,GS, 1250kg" the run
        // starts at index 7, so the result is position 8, length 4.
        if (static_cast<int>(j - i) > melhor) melhor = static_cast<int>(j - i), inicio = static_cast<int>(i) + 1;
        // Without a digit at i the inner loop has not moved, and the step of one is what keeps
        // this loop from running forever.
        i = j == i ? i + 1 : j;
    }
    return {inicio, melhor};
}

// Drops each CR and LF wherever it stands, not just at the end, so the characters after one move
// to a lower position.
std::string semFimDeLinha(std::string_view s) {
    std::string r;
    for (char c : s)
        if (c != '\r' && c != '\n') r.push_back(c);
    return r;
}

// Tells whether a weight field can be read as a number. It works on its own copy, so the caller
// still has the original field to show in the hint.
bool numerico(std::string campo) {
    // Just the first comma and the first dot are removed: "1.250,5" passes as "12505", while
    // "1.250.000" keeps its second dot and is refused.
    for (char sep : {',', '.'})
        if (auto p = campo.find(sep); p != std::string::npos) campo.erase(p, 1);
    // Indicators pad the weight with blanks, so those at the ends are accepted; a blank between
    // digits still fails the comparison below.
    auto t = QString::fromStdString(campo).trimmed().toStdString();
    // A field of blanks alone is not a number. A sign is refused too, because SomenteNumeros drops
    // it and the texts then differ.
    return !t.empty() && SomenteNumeros(t) == t;
}

// What analisar() found in one frame, ready for linha() to show. While leu is false, peso and
// estavel are not shown, and diagnostico may hold hints even when the weight was read.
struct Analise {
    std::string quadro;
    bool leu = false;
    double peso = 0;
    bool estavel = false;
    QString diagnostico;
};

// The window and the two possible connections, of which abrir() opens one. On the serial port the
// bytes and the frames cut from them arrive as separate signals and are joined on one table line;
// on the socket each reception is analysed whole. Both paths end in linha(), which updates the
// table, the large weight and the state line.
class Monitor : public QWidget {
public:
    // Builds the window and connects the signals but opens nothing. The caller must call abrir()
    // afterwards, when the slots are already in place for the first bytes.
    explicit Monitor(const TParametrizacaoPeriferico& p) : p_(p) {
        setWindowTitle(QStringLiteral("Monitor da balança — %1")
                           .arg(QString::fromStdString(p.PortaComunicacao.empty() ? p.balancaIP : p.PortaComunicacao)));
        const QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        resumo_ = new QLabel;
        resumo_->setWordWrap(true);
        resumo_->setFont(fixa);
        resumo_->setText(resumo());
        peso_ = new QLabel(QStringLiteral("—"));
        peso_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        peso_->setStyleSheet(
            QStringLiteral("background:black;color:yellow;font-size:30pt;font-weight:bold;padding:4px 12px"));
        tabela_ = new QTableWidget(0, 6);
        tabela_->setHorizontalHeaderLabels({QStringLiteral("Hora"), QStringLiteral("Recebido"),
                                            QStringLiteral("Quadro do parser"), QStringLiteral("Peso"),
                                            QStringLiteral("Estável"), QStringLiteral("O que conferir")});
        tabela_->setFont(fixa);
        tabela_->verticalHeader()->setVisible(false);
        tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
        tabela_->horizontalHeader()->setStretchLastSection(true);
        // Keeps each reception on a single line; a text wider than its column can still be read in
        // the tooltip that linha() sets.
        tabela_->setWordWrap(false);
        estado_ = new QLabel;
        auto* limpar = new QPushButton(QStringLiteral("Limpar"));
        connect(limpar, &QPushButton::clicked, this, [this] { tabela_->setRowCount(0); });
        auto* baixo = new QHBoxLayout;
        baixo->addWidget(estado_, 1);
        baixo->addWidget(limpar);
        // Installed on the window, this layout makes the labels, table and button its children, so
        // they are deleted with it and need no delete here.
        auto* v = new QVBoxLayout(this);
        v->addWidget(resumo_);
        v->addWidget(peso_);
        v->addWidget(tabela_, 1);
        v->addLayout(baixo);
        resize(1100, 560);

        // The generic reader must have the station's positions and delimiters before analisar()
        // hands it a frame.
        AjustarBalancaGenerica(balanca_, p);

        // Raw serial bytes get a line at once, even if no frame is ever cut from them. That is how
        // wrong delimiters show up: text under "Recebido" and nothing to its right.
        connect(&porta_, &devices::SerialPort::received, this, [this](const QByteArray& b) {
            bytes_ += b.size();
            linha(b.toStdString(), nullptr);
        });
        // The empty first argument tells linha() that these bytes are already in the table and
        // only the analysis is to be added.
        connect(&porta_, &devices::SerialPort::packet, this, [this](const QByteArray& b) {
            ++pacotes_;
            Analise a = analisar(b.toStdString());
            linha({}, &a);
        });
        // Nothing cuts socket data into frames here: the whole reception goes to the analysis and
        // counts as one frame, whatever number of frames it holds.
        connect(&socket_, &devices::ClientSocket::received, this, [this](const QByteArray& b) {
            bytes_ += b.size();
            ++pacotes_;
            Analise a = analisar(b.toStdString());
            linha(b.toStdString(), &a);
        });
        connect(&socket_, &devices::ClientSocket::error, this, [this](const QString& e) {
            conexao_ = QStringLiteral("erro: ") + e;
            atualizarEstado();
        });
        connect(&socket_, &devices::ClientSocket::connected, this, [this] {
            conexao_ = QStringLiteral("conectado");
            atualizarEstado();
        });
        connect(&socket_, &devices::ClientSocket::disconnected, this, [this] {
            conexao_ = QStringLiteral("desconectado pelo indicador");
            atualizarEstado();
        });
    }

    // Opens the connection the parameters ask for: "I" is the socket, anything else the serial
    // port. The outcome goes to the state line, so a port that did not open leaves the window
    // usable.
    void abrir() {
        if (p_.balancaComunicacao == "I") {
            // The result is not used because it is true only for a serial port. The socket reports
            // its outcome later, through the connected and error signals.
            ConfigurarPortaBalanca(&socket_, p_);
            conexao_ =
                QStringLiteral("conectando a %1:%2").arg(QString::fromStdString(p_.balancaIP)).arg(p_.balancaIpPorta);
        } else {
            bool aberta = ConfigurarPortaBalanca(&porta_, p_);
            // where the port is, or why its map was not followed (a folder or map someone else controls)
            std::string motivo, dispositivo;
            try {
                dispositivo = devices::devicePath(p_.PortaComunicacao, ArquivoEstacao(), &motivo);
            } catch (const std::exception& e) {
                // The exception's text becomes the reason on the state line instead of ending the
                // program.
                motivo = e.what();
            }
            // Code 0 has to become an empty string; std::string(1, 0) would be a delimiter of one
            // NUL byte.
            porta_.setPacketDelimiters(p_.CaracterInicio ? std::string(1, char(p_.CaracterInicio)) : "",
                                       p_.CaracterFim ? std::string(1, char(p_.CaracterFim)) : "");
            // For a closed port the brackets hold the device path that was found, or the reason
            // when there is none.
            conexao_ =
                aberta ? QStringLiteral("porta %1 aberta em %2")
                             .arg(QString::fromStdString(p_.PortaComunicacao), QString::fromStdString(porta_.device()))
                       : QStringLiteral("porta %1 não aberta (%2)")
                             .arg(QString::fromStdString(p_.PortaComunicacao),
                                  QString::fromStdString(dispositivo.empty() ? motivo : dispositivo));
        }
        atualizarEstado();
    }
    // Polled by main() to time the capture. A frame joined to its reception does not add to it,
    // linha() holds it to 2000 at most, and the Limpar button brings it back to 0.
    int linhas() const { return tabela_->rowCount(); }

private:
    // One line with the parameters in force, so that they can be compared with what arrives.
    QString resumo() const {
        // The generic and the model routines take the choice of stability by mark from two
        // different flags, so the flag shown below depends on this.
        const bool generico = p_.TipoRotinaBalanca == "G";
        QString com =
            p_.balancaComunicacao == "I"
                ? QStringLiteral("socket %1:%2").arg(QString::fromStdString(p_.balancaIP)).arg(p_.balancaIpPorta)
                : QStringLiteral("serial %1, %2 bps, %3 bits, parada %4")
                      .arg(QString::fromStdString(p_.PortaComunicacao))
                      .arg(p_.BitsSegundos)
                      .arg(p_.BitsDados)
                      .arg(p_.BitsParada);
        // The call with four texts fills %1 to %4 together, and each later arg() fills the lowest
        // number left, so their order must follow the sentence. QuantidadeVerificacaoPeso counts
        // repetitions after the first reading: 3 is shown as 4 equal readings.
        return QStringLiteral("%1 | rotina %2%3 | início %4, fim %5 | peso: posição %6, %7 caracteres, %8 decimais | "
                              "estabilidade: %9")
            .arg(com, QString::fromStdString(p_.TipoRotinaBalanca),
                 generico ? QString() : QStringLiteral(" (modelo %1)").arg(QString::fromStdString(p_.Balanca)),
                 codigo(p_.CaracterInicio), codigo(p_.CaracterFim))
            .arg(p_.PosicoesInicioPeso)
            .arg(p_.TamanhoString)
            .arg(p_.NumeroDecimais)
            .arg((generico ? p_.UtilizaEstabilizacaoBalanca : p_.UtilizaEstabilizacaoBalancao) == 1
                     ? QStringLiteral("caractere '%1' na posição %2")
                           .arg(QString::fromStdString(p_.CaracterEstab))
                           .arg(p_.PosicoesInicioEstab)
                     : QStringLiteral("%1 leituras iguais").arg(p_.QuantidadeVerificacaoPeso + 1));
    }

    // Runs the station's own reading routine on the text and adds hints on what to check. It also
    // moves balanca_ or pesagem_ forward, so each frame must pass here once and in order of
    // arrival.
    Analise analisar(const std::string& s) {
        Analise a;
        QStringList dicas;
        const char ini = static_cast<char>(p_.CaracterInicio), fim = static_cast<char>(p_.CaracterFim);
        // A delimiter with code 0 is not in use, so its absence gives no hint.
        if (p_.CaracterInicio && s.find(ini) == std::string::npos)
            dicas << QStringLiteral("início %1 não veio: confira INICIO_STRING").arg(codigo(p_.CaracterInicio));
        if (p_.CaracterFim && s.find(fim) == std::string::npos)
            dicas << QStringLiteral("fim %1 não veio: confira FIM_STRING").arg(codigo(p_.CaracterFim));
        std::string campo;
        // What to subtract from a 1-based position to get the count the parameter uses; the models
        // branch sets it to 1.
        int base = 0;
        if (p_.TipoRotinaBalanca == "G") {
            // The generic routine receives the text whole, so the frame shown is everything that
            // was passed in.
            a.quadro = s;
            balanca_.processarString(rtl::Variant(s));
            a.leu = true;
            a.peso = balanca_.Peso();
            a.estavel = balanca_.PesoEstavel();
            // The weight position is counted without CR and LF, so they must go before the field
            // is cut.
            std::string limpo = semFimDeLinha(s);
            // Position 2 and length 6 on STX, blank, 01250 take " 01250" from index 1. The min()
            // keeps substr from throwing on a text shorter than the position, and the max() calls
            // keep a zero or negative parameter from becoming a huge unsigned number.
            campo = limpo.substr(std::min<std::size_t>(limpo.size(), std::max(0, p_.PosicoesInicioPeso - 1)),
                                 std::max(0, p_.TamanhoString));
            if (!numerico(campo)) {
                // The reader may still give a value, but one taken from a field that is not a
                // number must not appear as a weight.
                a.leu = false;
                auto [pos, tam] = digitosMaisLongos(limpo);
                dicas << QStringLiteral("campo do peso '%1' não é número").arg(visivel(campo));
                if (tam > 0)
                    dicas << QStringLiteral(
                                 "dígitos na posição %1, %2 caracteres: confira POSICOES_PESO / TAMANHO_STRING")
                                 .arg(pos)
                                 .arg(tam);
            }
            // a mark of motion is normal; a digit or a control character there means the
            // position is wrong
            const unsigned char marca =
                p_.PosicoesInicioEstab >= 1 && static_cast<std::size_t>(p_.PosicoesInicioEstab) <= s.size()
                    ? static_cast<unsigned char>(s[p_.PosicoesInicioEstab - 1])
                    : 0;
            // A position outside the text leaves marca at 0, which also brings the hint, with
            // "<NUL>" as the character found. The last test lets through a station whose stable
            // mark is itself a digit or a control character.
            if (p_.UtilizaEstabilizacaoBalanca == 1 && (marca < 32 || (marca >= '0' && marca <= '9')) &&
                std::string(1, static_cast<char>(marca)) != p_.CaracterEstab)
                dicas << QStringLiteral(
                             "posição %1 traz '%2', não uma marca de estabilidade ('%3'): confira POSICOES_ESTAB")
                             .arg(p_.PosicoesInicioEstab)
                             .arg(visivel(std::string(1, static_cast<char>(marca))),
                                  QString::fromStdString(p_.CaracterEstab));
        } else {
            // Rebuilds what the model routine is about to read: the text kept from earlier
            // receptions, if the station stores it, plus this one. It has to come before
            // ProcessarLeituraBalanca, which works on the same pesagem_.
            std::string buffer = (p_.ArmazenaBuffer ? pesagem_.StringLida : std::string()) + s;
            if (p_.Balanca == "LIDER") {
                a.quadro = ExtrairUltimoPacote(ini, fim, buffer);
            } else if (p_.Balanca == "TOLEDO") {
                auto i = buffer.find(ini), j = buffer.find(fim);
                // The frame includes both delimiters: a start at index 3 and an end at 12 give 10
                // characters. If the first end comes before the first start, the frame stays empty
                // and the field check below is skipped.
                if (i != std::string::npos && j != std::string::npos && j > i) a.quadro = buffer.substr(i, j - i + 1);
            } else {
                dicas << QStringLiteral("modelo '%1' não é lido pela rotina de modelos (TOLEDO, LIDER); use a rotina G")
                             .arg(QString::fromStdString(p_.Balanca));
            }
            ProcessarLeituraBalanca(pesagem_, p_, s);
            a.leu = pesagem_.LeuString;
            a.peso = pesagem_.Peso;
            // With the flag at 1 the verdict is the one drawn from the indicator's mark, otherwise
            // the one drawn from equal readings.
            a.estavel =
                p_.UtilizaEstabilizacaoBalancao == 1 ? pesagem_.EstabilizadoModulo : pesagem_.EstabilizadoSistema;
            // In this branch the position is an offset from the frame's first character, so digits
            // found at position 5 are reported as 4 characters from the start.
            base = 1;
            if (!a.quadro.empty()) {
                // Unlike the generic branch, nothing is subtracted: position 4 starts at index 4,
                // with the start delimiter at index 0.
                campo = a.quadro.substr(std::min<std::size_t>(a.quadro.size(), std::max(0, p_.PosicoesInicioPeso)),
                                        std::max(0, p_.TamanhoString));
                if (!numerico(campo)) {
                    auto [pos, tam] = digitosMaisLongos(a.quadro);
                    dicas << QStringLiteral("campo do peso '%1' não é número").arg(visivel(campo));
                    if (tam > 0)
                        dicas << QStringLiteral("dígitos a %1 caracteres do início, %2 caracteres: confira "
                                                "POSICOES_PESO / TAMANHO_STRING")
                                     .arg(pos - base)
                                     .arg(tam);
                }
            }
        }
        // Without an end delimiter, CR is counted in its place. Two or more ends mean that several
        // frames came together, while the line shows one weight.
        if (std::count(s.begin(), s.end(), fim ? fim : '\r') > 1)
            dicas << QStringLiteral("mais de um quadro numa só recepção");
        a.diagnostico = dicas.join(QStringLiteral("; "));
        return a;
    }

    // Adds a reception to the table, completes the last one, or does both. A null analysis means
    // bytes only, and the frame columns stay empty for the packet signal to fill.
    void linha(const std::string& bruto, const Analise* a) {
        int r = tabela_->rowCount();
        // the packets cut from a reception go on its line when it has none yet
        if (bruto.empty() && r > 0 && tabela_->item(r - 1, 2) && tabela_->item(r - 1, 2)->text().isEmpty())
            --r;
        else
            tabela_->insertRow(r);
        // Creates the cell on first use, so the same call serves a new line and one being
        // completed.
        auto set = [&](int c, const QString& t) {
            if (!tabela_->item(r, c)) tabela_->setItem(r, c, new QTableWidgetItem);
            tabela_->item(r, c)->setText(t);
            tabela_->item(r, c)->setToolTip(t);
        };
        if (!tabela_->item(r, 0)) {
            set(0, QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")));
            set(1, visivel(bruto));
            // These cells must exist though empty: the join test above looks for an empty third
            // cell, and the colouring below uses all six without checking.
            for (int c = 2; c < 6; ++c) set(c, QString());
        }
        if (a) {
            set(2, visivel(a->quadro));
            set(3, a->leu
                       ? QString::fromStdString(rtl::FormatFloat(
                             p_.NumeroDecimais > 0 ? "#,##0." + std::string(p_.NumeroDecimais, '0') : "#,##0", a->peso))
                       : QStringLiteral("—"));
            set(4, a->leu ? (a->estavel ? QStringLiteral("sim") : QStringLiteral("não")) : QString());
            set(5, a->diagnostico);
            // Red is a frame that was not read, green a stable weight and yellow a weight still
            // moving.
            QColor fundo = !a->leu ? QColor(255, 215, 215) : a->estavel ? QColor(215, 245, 215) : QColor(255, 248, 200);
            for (int c = 0; c < 6; ++c) tabela_->item(r, c)->setBackground(fundo);
            // A frame that could not be read leaves the last good weight on the large display;
            // only its line turns red.
            if (a->leu) {
                peso_->setText(tabela_->item(r, 3)->text());
                peso_->setStyleSheet(
                    QStringLiteral("background:black;color:%1;font-size:30pt;font-weight:bold;padding:4px 12px")
                        .arg(a->estavel ? "lime" : "yellow"));
            }
        }
        while (tabela_->rowCount() > 2000) tabela_->removeRow(0);
        tabela_->resizeColumnsToContents();
        // Comes after the insertion, the removal of old lines and the resizing, so that the newest
        // line is the one left in view.
        tabela_->scrollToBottom();
        atualizarEstado();
    }

    // The discarded bytes are counted by the serial port's splitter; socket data does not pass
    // through it.
    void atualizarEstado() {
        estado_->setText(QStringLiteral("%1 | %2 bytes, %3 quadros, %4 bytes descartados")
                             .arg(conexao_)
                             .arg(bytes_)
                             .arg(pacotes_)
                             .arg(porta_.splitter().discarded()));
    }

    TParametrizacaoPeriferico p_;
    devices::SerialPort porta_;
    devices::ClientSocket socket_;
    // Carries the model routine's state from one frame to the next, including the text still
    // waiting for its end delimiter.
    TPesagem pesagem_;
    TBalanca balanca_;
    QLabel* resumo_;
    QLabel* peso_;
    QTableWidget* tabela_;
    QLabel* estado_;
    QString conexao_;
    // Totals since the window opened; clearing the table does not reset them.
    qint64 bytes_ = 0;
    qint64 pacotes_ = 0;
};

} // namespace

// Parameters are settled in layers: the database or fixed defaults, then the options given, then
// the simulator's address. Only after that is the window built, because Monitor keeps its own copy
// and would not see later changes.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("balanca-monitor"));
    QCommandLineParser cl;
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
        {"simular", "Liga um indicador simulado em 127.0.0.1 e o lê.", "formato"},
        {"ruido", "Bytes de ruído antes de cada quadro simulado.", "n", "0"},
        {"captura", "Grava a janela neste PNG depois de --apos linhas e sai.", "arquivo"},
        {"apos", "Linhas antes da captura.", "n", "12"},
    });
    cl.process(app);

    TParametrizacaoPeriferico p;
    // Declared outside the block so that the connection lasts as long as the program runs.
    std::unique_ptr<db::Database> banco;
    if (!cl.isSet("sem-banco")) {
        // The option wins over the environment variable. If both are empty, libpq falls back on
        // its own defaults.
        QByteArray info = cl.isSet("conninfo") ? cl.value("conninfo").toUtf8() : qgetenv("TALVO_PG_CONNINFO");
        PGconn* c = PQconnectdb(info.constData());
        if (PQstatus(c) != CONNECTION_OK) {
            std::cerr << "balanca-monitor: " << PQerrorMessage(c);
            // libpq returns an object even when the connection fails, and it must be released, but
            // only after its error message has been printed.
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
            // Without --empresa the company code is 0, since toInt() gives 0 for an empty text.
            p = CarregarParametrizacaoPeriferico(cl.value("empresa").toInt(), estacao);
        } catch (const std::exception& e) {
            std::cerr << "balanca-monitor: parâmetros da estação " << estacao << " não lidos: " << e.what()
                      << "\n  (a senha do papel vem de TALVO_ROLE_PASSWORD ou das configurações da estação)\n";
            return 1;
        }
        if (!p.Parametrizado)
            std::cerr << "balanca-monitor: estação " << estacao << " sem parâmetros; usando as opções\n";
    } else {
        // Without the database these are the starting values: generic routine, serial line at 9600
        // bps with 8 data bits and 1 stop bit, stability by mark. Delimiters and positions have to
        // come from the options.
        p.Parametrizado = true;
        p.TipoRotinaBalanca = "G";
        p.balancaComunicacao = "S";
        p.BitsSegundos = 9600;
        p.BitsDados = 8;
        p.BitsParada = 1;
        p.UtilizaEstabilizacaoBalanca = 1;
    }
    // An option that was not given leaves the station's value alone. Upper case is needed because
    // the codes are compared exactly, so "g" or "toledo" would otherwise match no routine.
    auto texto = [&](const char* o, std::string& v) {
        if (cl.isSet(o)) v = cl.value(o).toUpper().toStdString();
    };
    // A text that is not a number becomes 0, which for a delimiter means none.
    auto numero = [&](const char* o, int& v) {
        if (cl.isSet(o)) v = cl.value(o).toInt();
    };
    texto("comunicacao", p.balancaComunicacao);
    texto("porta", p.PortaComunicacao);
    texto("rotina", p.TipoRotinaBalanca);
    texto("modelo", p.Balanca);
    if (cl.isSet("ip")) p.balancaIP = cl.value("ip").toStdString();
    numero("ip-porta", p.balancaIpPorta);
    numero("inicio", p.CaracterInicio);
    numero("fim", p.CaracterFim);
    numero("pos-peso", p.PosicoesInicioPeso);
    numero("tam-peso", p.TamanhoString);
    numero("pos-estab", p.PosicoesInicioEstab);
    numero("decimais", p.NumeroDecimais);
    // Kept as typed, not raised to upper case, because the mark is compared exactly with the byte
    // received.
    if (cl.isSet("estab")) p.CaracterEstab = cl.value("estab").toStdString();
    if (cl.isSet("verificacoes")) {
        p.QuantidadeVerificacaoPeso = cl.value("verificacoes").toInt();
        // Both flags change together, so the option works for the generic and the model routines
        // alike: 0 selects the mark, 3 selects equal readings.
        p.UtilizaEstabilizacaoBalanca = p.UtilizaEstabilizacaoBalancao = p.QuantidadeVerificacaoPeso > 0 ? 0 : 1;
    }
    if (p.MascaraStringPeso.empty()) p.MascaraStringPeso = "#,##0";

    // Declared before the window, so it is destroyed after it and is still there while the
    // window's socket closes.
    devices::IndicatorSimulator sim;
    if (cl.isSet("simular")) {
        devices::FrameFormat f = devices::FrameFormat::Status;
        devices::frameFormatFromText(cl.value("simular").toStdString(), f);
        sim.setFormat(f);
        sim.listenTcp();
        sim.setRate(8);
        sim.setNoise(cl.value("ruido").toInt());
        sim.reading().weight = 18420;
        sim.reading().stable = false;
        sim.setDrift(30);
        // Set after the options, so a simulated run ignores any connection given there. The port
        // is read only after listenTcp(), when the simulator is already listening.
        p.balancaComunicacao = "I";
        p.balancaIP = "127.0.0.1";
        p.balancaIpPorta = sim.tcpPort();
        // The simulated weight starts out moving and settles after 900 ms, so one run shows both
        // verdicts.
        QTimer::singleShot(900, &sim, [&sim] { sim.reading().stable = true; });
        sim.start();
    }

    Monitor m(p);
    m.show();
    m.abrir();
    QTimer captura;
    if (cl.isSet("captura")) {
        const int apos = cl.value("apos").toInt();
        QObject::connect(&captura, &QTimer::timeout, [&] {
            if (m.linhas() < apos) return;
            // The exit code tells a calling script whether the picture was written.
            bool ok = ui::renderToPng(&m, cl.value("captura").toStdString());
            app.exit(ok ? 0 : 1);
        });
        captura.start(50);
        // If the lines asked for do not arrive within 20 seconds the program ends with code 1
        // instead of waiting forever.
        QTimer::singleShot(20000, &app, [&app] { app.exit(1); });
    }
    return app.exec();
}
