/*
 * Turns the frames a scale sends over a serial port or a socket into a live weight and into
 * readings that a weight button may take. Both connections hand their packets to
 * ReceberStringBalanca, which processes them directly or queues them for a single-shot timer. Each
 * string then goes through one of two parsers, and mostrar publishes the result to the label, the
 * lamp, ultima_, Numero and the leitura signal. FormShow must come first, since it stores the
 * parameters that the later steps read, and FormClose ends the waiting and closes the connections.
 * Weight buttons depend on ultima_, whose arrival time decides whether it is still current.
 */
#include "weighing/LeitorBalanca.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include "data/U_TALVO.h"
#include "platform/db/Errors.h"
#include "platform/devices/ClientSocket.h"
#include "platform/devices/SerialPort.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace {

// on the dark live panel
constexpr ui::TColor CorEstavel = ui::clLime;
constexpr ui::TColor CorInstavel = ui::clYellow;

// Code 0 means no delimiter and gives an empty string; any other code becomes a string of one
// byte, so 13 gives a lone carriage return.
std::string delimitadorTexto(int codigo) { return codigo == 0 ? std::string() : std::string(1, static_cast<char>(codigo)); }

} // namespace

const char* const kPesoInstavel = "Peso instável! Aguarde a balança estabilizar.";
const char* const kPesoSemLeituraRecente =
    "Peso instável! A balança não envia leituras; confira a conexão e aguarde a balança estabilizar.";

// The port, the socket and the timer are children of the reader and are deleted with it. The timer
// is single-shot because processarProxima starts it again while strings wait.
TLeitorBalanca::TLeitorBalanca(QWidget* form)
    : QObject(form), ComPortBalanca(new devices::SerialPort(this)), ssClientBalanca(new devices::ClientSocket(this)),
      espera_(new QTimer(this)) {
    espera_->setSingleShot(true);
    connect(espera_, &QTimer::timeout, this, &TLeitorBalanca::processarProxima);
    connect(ComPortBalanca, &devices::SerialPort::packet, this,
            [this](const QByteArray& p) { ReceberStringBalanca(p.toStdString()); });
    connect(ssClientBalanca, &devices::ClientSocket::packet, this,
            [this](const QByteArray& p) { ReceberStringBalanca(p.toStdString()); });
    // later socket errors say nothing: the live weight simply stops
}

TLeitorBalanca::~TLeitorBalanca() {
    // the port and the socket go with the reader's QObject part, after its own fields
    ComPortBalanca->disconnect(this);
    // Both are cut off here, while the fields still exist, so that no packet reaches
    // ReceberStringBalanca after fila_ and Parametros are destroyed.
    ssClientBalanca->disconnect(this);
}

// The form's parts are held in QPointers: one that was not set, or that the form has already
// deleted, reads as null and is skipped wherever it is used.
void TLeitorBalanca::setLabelPeso(ui::Label* l) { labelPeso_ = l; }
void TLeitorBalanca::setPainelPeso(QWidget* p) { painelPeso_ = p; }
void TLeitorBalanca::setLampada(ui::Switch* s) { lampada_ = s; }
void TLeitorBalanca::setBotaoConfigurar(QWidget* b) { botaoConfigurar_ = b; }

void TLeitorBalanca::setMaxBufferSize(std::size_t n) { ComPortBalanca->splitter().setMaxBufferSize(n); }

void TLeitorBalanca::FormShow(const TParametrizacaoPeriferico& params) {
    FormShow(params, LeConfiguracao("arquivo_balancao"));
}

void TLeitorBalanca::FormShow(const TParametrizacaoPeriferico& params, const rtl::Variant& arquivoBalancao,
                              bool detectarPorta) {
    Parametros = params;
    arquivo_balancao = arquivoBalancao;
    // A form shown again starts without a reading, so a weight from the previous show cannot be
    // taken.
    ultima_ = TLeituraBalanca{};
    pausado_ = false;
    if (painelPeso_) painelPeso_->setVisible(arquivo_balancao.isNull());
    if (botaoConfigurar_) botaoConfigurar_->setEnabled(false);
    // With a weight file neither connection is opened here. Otherwise "S" opens the serial port,
    // unless the terminal has none, and "I" opens the socket; the configure button is enabled for
    // the serial port alone.
    if (arquivo_balancao.isNull()) {
        ConfigurarLeitorGenerico();
        if (Parametros.balancaComunicacao == "S" && Parametros.TerminalSemPortaSerial == 0) {
            ConfigurarPortaBalanca(ComPortBalanca, Parametros);
            if (detectarPorta) DetectarPortaSerialBalanca(Parametros, *ComPortBalanca);
            if (botaoConfigurar_) botaoConfigurar_->setEnabled(true);
        }
        if (Parametros.balancaComunicacao == "I") {
            ConfigurarPortaBalanca(ssClientBalanca, Parametros);
            AguardarConexaoBalanca(*ssClientBalanca);
        }
    }
    // Parametrizado has the last word on the panel, over the visibility set above.
    if (Parametros.Parametrizado) {
        if (painelPeso_) painelPeso_->setVisible(true);
        ComPortBalanca->setPacketDelimiters(delimitadorTexto(Parametros.CaracterInicio),
                                            delimitadorTexto(Parametros.CaracterFim));
        ssClientBalanca->setPacketDelimiters(delimitadorTexto(Parametros.CaracterInicio),
                                             delimitadorTexto(Parametros.CaracterFim));
    } else {
        ui::messageBox("Atenção! Balança não parametrizada, verifique as Parametrizações da "
                       "Estação em Parâmetros da Produção!",
                       "Atenção", ui::Icon::Warning);
        if (painelPeso_) painelPeso_->setVisible(false);
    }
    // Reset last, so Numero starts at 0 whatever arrived while the connection was being opened or
    // the message was on screen.
    Numero = 0;
}

void TLeitorBalanca::ConfigurarLeitorGenerico() {
    // With another routine type objBalanca is left alone, because TratarStringBalanca then sends
    // the strings to TratarLeituraModelo.
    if (Parametros.TipoRotinaBalanca == "G") AjustarBalancaGenerica(objBalanca, Parametros);
}

void AjustarBalancaGenerica(TBalanca& b, const TParametrizacaoPeriferico& p) {
    b.setPosicaoCaracterEstabilizacao(p.PosicoesInicioEstab);
    b.setCaracterPesoEstavel(p.CaracterEstab);
    b.setPosicaoInicioPeso(p.PosicoesInicioPeso);
    b.setTamanhoPeso(p.TamanhoString);
    b.setCasasDecimaisPeso(p.NumeroDecimais);
    b.setUtilizaEstabilizacaoBalanca(p.UtilizaEstabilizacaoBalanca);
    b.setQuantidadeVerificacoesPeso(p.QuantidadeVerificacaoPeso);
    b.setProtocoloCapturaPeso(p.protocoloCapturaPeso);
}

void TLeitorBalanca::ReceberStringBalanca(const std::string& s) {
    if (pausado_) return;
    const auto chegada = TLeituraBalanca::Relogio::now();
    // The second condition keeps the order of arrival: while older strings wait, a new one joins
    // the queue behind them even without a waiting time.
    if (Parametros.TempoEspera <= 0 && fila_.empty()) {
        tratar(s, chegada);
        return;
    }
    // The arrival time is stored with the string, so the wait counts towards the age of the
    // reading. The 65th waiting string pushes out the oldest.
    fila_.emplace_back(s, chegada);
    if (fila_.size() > MaximoPendentes) fila_.pop_front();
    // A running timer is not restarted; otherwise a steady stream of frames would keep postponing
    // the first one.
    if (!espera_->isActive()) espera_->start(std::max(0, Parametros.TempoEspera));
}

void TLeitorBalanca::processarProxima() {
    // A stable weight and abrirPortaEscolhida clear the queue without stopping the timer, so it
    // may fire with nothing to do.
    if (fila_.empty()) return;
    auto [s, chegada] = std::move(fila_.front());
    fila_.pop_front();
    QPointer<TLeitorBalanca> vivo(this);
    tratar(s, chegada);
    // Handlers that run inside tratar may receive new strings and start the timer themselves,
    // hence the check before starting it for the next one.
    if (vivo && !fila_.empty() && !espera_->isActive()) espera_->start(std::max(0, Parametros.TempoEspera));
}

// Marks the string's arrival time for mostrar, which would otherwise stamp the reading with the
// present moment. A string that arrived at 10.0 s and is processed at 10.5 s is recorded as
// received at 10.0 s. The guard drops the mark even when a parser or a handler throws.
void TLeitorBalanca::tratar(const std::string& s, TLeituraBalanca::Relogio::time_point chegada) {
    chegada_ = chegada;
    emChegada_ = true;
    const auto fim = qScopeGuard([this] { emChegada_ = false; });
    TratarStringBalanca(s);
}

void TLeitorBalanca::TratarStringBalanca(const std::string& s) {
    if (Parametros.TipoRotinaBalanca == "G")
        TratarLeituraGenerica(s);
    else
        TratarLeituraModelo(s);
}

// Common end of both parsers. Every reading replaces ultima_, but Numero changes only with a
// stable one, so while the scale moves it still holds the earlier stable weight.
void TLeitorBalanca::mostrar(const std::string& texto, double peso, bool estavel) {
    if (labelPeso_) {
        labelPeso_->setCaption(texto);
        labelPeso_->setFontColor(estavel ? CorEstavel : CorInstavel);
    }
    if (lampada_) lampada_->setOn(estavel);
    ultima_.existe = true;
    ultima_.peso = peso;
    ultima_.estavel = estavel;
    ultima_.recebida = emChegada_ ? chegada_ : TLeituraBalanca::Relogio::now();
    if (estavel) {
        Numero = peso;
        // what waits in the line is older than the weight just taken
        if (ComPortBalanca->connected()) {
            // The bytes still in the port go together with the queued strings. When only the
            // socket is connected the queue is kept and its strings are processed in turn.
            ComPortBalanca->clearBuffers();
            fila_.clear();
        }
    }
    // Emitted last, so handlers find ultima_ and Numero already updated.
    emit leitura(peso, estavel);
}

void TLeitorBalanca::TratarLeituraModelo(const std::string& s) {
    ProcessarLeituraBalanca(Pesagem, Parametros, s);
    // A string that gave no weight changes nothing: the label stays, and the last reading keeps
    // its old arrival time and goes on ageing.
    if (!Pesagem.LeuString) return;
    // The station's parameter chooses which of the two stability flags in Pesagem counts.
    bool estavel =
        Parametros.UtilizaEstabilizacaoBalancao == 1 ? Pesagem.EstabilizadoModulo : Pesagem.EstabilizadoSistema;
    mostrar(Pesagem.PesoTela, Pesagem.Peso, estavel);
}

void TLeitorBalanca::TratarLeituraGenerica(const std::string& s) {
    objBalanca.processarString(rtl::Variant(s));
    const int casas = objBalanca.CasasDecimaisPeso();
    std::string padrao = "#,##0";
    // Two decimals give "#,##0.00"; none leaves "#,##0".
    if (casas > 0) padrao += "." + std::string(static_cast<std::size_t>(casas), '0');
    std::string texto;
    try {
        texto = rtl::FormatFloat(padrao, objBalanca.Peso());
    } catch (...) {
        // If formatting fails the plain number is shown, so the reading still gets through.
        texto = std::to_string(objBalanca.Peso());
    }
    // A string the parser did not take as a reading of its own (a bracketed weight not yet
    // confirmed) leaves the weight shown before: the scale is changing, so it is not stable.
    mostrar(texto, objBalanca.Peso(), objBalanca.PesoEstavel() && objBalanca.StringProcessada());
}

void TLeitorBalanca::Configurar() {
    if (botaoConfigurar_ && !botaoConfigurar_->isEnabled()) return;
    // Closed before the dialog opens; abrirPortaEscolhida opens it again whether the dialog was
    // accepted or cancelled.
    ComPortBalanca->close();
    devices::SerialSettings atual = ComPortBalanca->settings();
    ui::PortSetup d;
    for (int i = 1; i <= 20; ++i) d.ports.push_back("COM" + std::to_string(i));
    d.port = atual.port;
    d.baudRate = atual.baudRate;
    d.dataBits = atual.dataBits;
    d.stopBits = devices::toText(atual.stopBits);
    d.parity = devices::toText(atual.parity);
    d.flowControl = devices::toText(atual.flowControl);
    if (ui::dialogs().portSetup(d)) {
        // Starting from a copy of the current settings keeps whatever the dialog does not offer.
        devices::SerialSettings s = atual;
        s.port = d.port;
        s.baudRate = d.baudRate;
        s.dataBits = d.dataBits;
        devices::fromText(d.stopBits, s.stopBits);
        devices::fromText(d.parity, s.parity);
        devices::fromText(d.flowControl, s.flowControl);
        ComPortBalanca->setSettings(s);
        // kept where the next opening from PORT.INI reads them
        GravarConfiguracaoPorta(*ComPortBalanca, "", "PORT.INI");
    }
    abrirPortaEscolhida();
}

// The port opened with its own settings, the technician's: the station's parameters are not
// applied again.
void TLeitorBalanca::abrirPortaEscolhida() {
    // Strings received before the port was closed are dropped, so they are not shown as readings
    // of the reopened port.
    fila_.clear();
    AbrirPortaSerialBalanca(*ComPortBalanca);
}

void TLeitorBalanca::FormClose() {
    espera_->stop();
    fila_.clear();
    // FormShow opens no connection when there is a weight file, so the method ends here in that
    // case.
    if (!arquivo_balancao.isNull()) return;
    if (ComPortBalanca->connected()) FecharPortaBalanca(ComPortBalanca);
    if (ssClientBalanca->active()) FecharPortaBalanca(ssClientBalanca);
}

// ---- what a weight button takes -------------------------------------------------------------

bool TLeitorBalanca::LeBalanca() const {
    if (!arquivo_balancao.isNull()) return false;
    if (ComPortBalanca->connected() || ssClientBalanca->active()) return true;
    if (!Parametros.Parametrizado) return false;
    return Parametros.balancaComunicacao == "I" ||
           (Parametros.balancaComunicacao == "S" && Parametros.TerminalSemPortaSerial == 0);
}

bool TLeitorBalanca::LeituraAtualEstavel() const {
    if (!ultima_.existe || !ultima_.estavel) return false;
    // A negative TempoEspera counts as 0. With 500 the limit is 500 + 3000 = 3500 ms after
    // arrival, the limit itself included.
    const auto validade = std::chrono::milliseconds(std::max(0, Parametros.TempoEspera) + ValidadeLeituraMs);
    return TLeituraBalanca::Relogio::now() - ultima_.recebida <= validade;
}

TLeituraBalanca TLeitorBalanca::PesoEstavelAtual() const {
    if (LeituraAtualEstavel()) return ultima_;
    const auto validade = std::chrono::milliseconds(std::max(0, Parametros.TempoEspera) + ValidadeLeituraMs);
    // Recency is judged apart from stability: a recent unstable reading means the scale is moving,
    // while an old one, or none at all, means that nothing is arriving.
    const bool recente = ultima_.existe && TLeituraBalanca::Relogio::now() - ultima_.recebida <= validade;
    ui::messageBox(recente ? kPesoInstavel : kPesoSemLeituraRecente, "Atenção", ui::Icon::Warning);
    db::Abort();
}

// Stores the server's time together with the steady clock's value at that moment; MomentoLeitura
// needs the two as a pair.
void TLeitorBalanca::setHoraServidor(rtl::TDateTime agora) {
    horaServidor_ = agora;
    horaServidorEm_ = TLeituraBalanca::Relogio::now();
    temHoraServidor_ = true;
}

rtl::TDateTime TLeitorBalanca::MomentoLeitura(const TLeituraBalanca& l) const {
    const auto agora = TLeituraBalanca::Relogio::now();
    const rtl::TDateTime base = temHoraServidor_ ? horaServidor_ : rtl::TDateTime::now();
    // The difference is signed. If the server's time was set at 10:00:00 and the reading arrived
    // 90 s later, 90 / 86400 of a day is added, giving 10:01:30; a reading from before that moment
    // is moved back. Without a server time the base is the local clock less the reading's age.
    const auto desde = l.recebida - (temHoraServidor_ ? horaServidorEm_ : agora);
    const double dias = std::chrono::duration<double>(desde).count() / 86400.0;
    return base + dias;
}

void TLeitorBalanca::setPausado(bool pausado) {
    pausado_ = pausado;
    // Resuming restores nothing: ultima_ was emptied by the pause, so a weight button needs a new
    // frame first. Numero and the label are not touched by a pause.
    if (!pausado) return;
    espera_->stop();
    fila_.clear();
    ultima_ = TLeituraBalanca{};
}
