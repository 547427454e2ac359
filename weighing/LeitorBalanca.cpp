#include "weighing/LeitorBalanca.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include "data/U_TALVO.h"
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

std::string delimitador(int codigo) { return codigo == 0 ? std::string() : std::string(1, static_cast<char>(codigo)); }

} // namespace

TLeitorBalanca::TLeitorBalanca(QWidget* form)
    : QObject(form), ComPortBalanca(new devices::SerialPort(this)), ssClientBalanca(new devices::ClientSocket(this)),
      espera_(new QTimer(this)) {
    espera_->setSingleShot(true);
    connect(espera_, &QTimer::timeout, this, &TLeitorBalanca::processarProxima);
    connect(ComPortBalanca, &devices::SerialPort::packet, this,
            [this](const QByteArray& p) { ReceberStringBalanca(p.toStdString()); });
    connect(ssClientBalanca, &devices::ClientSocket::received, this,
            [this](const QByteArray& b) { ReceberStringBalanca(b.toStdString()); });
    // later socket errors say nothing: the live weight simply stops
}

TLeitorBalanca::~TLeitorBalanca() {
    // the port and the socket go with the reader's QObject part, after its own fields
    ComPortBalanca->disconnect(this);
    ssClientBalanca->disconnect(this);
}

void TLeitorBalanca::setLabelPeso(ui::Label* l) { labelPeso_ = l; }
void TLeitorBalanca::setPainelPeso(QWidget* p) { painelPeso_ = p; }
void TLeitorBalanca::setLampada(ui::Switch* s) { lampada_ = s; }
void TLeitorBalanca::setBotaoConfigurar(QWidget* b) { botaoConfigurar_ = b; }

void TLeitorBalanca::setMaxBufferSize(std::size_t n) { ComPortBalanca->splitter().setMaxBufferSize(n); }

void TLeitorBalanca::FormShow(const TParametrizacaoPeriferico& params) {
    FormShow(params, LeConfiguracao("arquivo_balancao"));
}

void TLeitorBalanca::FormShow(const TParametrizacaoPeriferico& params, const rtl::Variant& arquivoBalancao) {
    Parametros = params;
    arquivo_balancao = arquivoBalancao;
    if (painelPeso_) painelPeso_->setVisible(arquivo_balancao.isNull());
    if (botaoConfigurar_) botaoConfigurar_->setEnabled(false);
    if (arquivo_balancao.isNull()) {
        ConfigurarLeitorGenerico();
        if (Parametros.balancaComunicacao == "S" && Parametros.TerminalSemPortaSerial == 0) {
            ConfigurarPortaBalanca(ComPortBalanca, Parametros);
            DetectarPortaSerialBalanca(Parametros, *ComPortBalanca);
            if (botaoConfigurar_) botaoConfigurar_->setEnabled(true);
        }
        if (Parametros.balancaComunicacao == "I") {
            ConfigurarPortaBalanca(ssClientBalanca, Parametros);
            AguardarConexaoBalanca(*ssClientBalanca);
        }
    }
    if (Parametros.Parametrizado) {
        if (painelPeso_) painelPeso_->setVisible(true);
        ComPortBalanca->setPacketDelimiters(delimitador(Parametros.CaracterInicio),
                                            delimitador(Parametros.CaracterFim));
    } else {
        ui::messageBox("Atenção! Balança não parametrizada, verifique as Parametrizações da "
                       "Estação em Parâmetros da Produção!",
                       "Atenção", ui::Icon::Warning);
        if (painelPeso_) painelPeso_->setVisible(false);
    }
    Numero = 0;
}

void TLeitorBalanca::ConfigurarLeitorGenerico() {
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
}

void TLeitorBalanca::ReceberStringBalanca(const std::string& s) {
    if (Parametros.TempoEspera <= 0 && fila_.empty()) {
        TratarStringBalanca(s);
        return;
    }
    fila_.push_back(s);
    if (fila_.size() > MaximoPendentes) fila_.pop_front();
    if (!espera_->isActive()) espera_->start(std::max(0, Parametros.TempoEspera));
}

void TLeitorBalanca::processarProxima() {
    if (fila_.empty()) return;
    std::string s = std::move(fila_.front());
    fila_.pop_front();
    QPointer<TLeitorBalanca> vivo(this);
    TratarStringBalanca(s);
    if (vivo && !fila_.empty() && !espera_->isActive()) espera_->start(std::max(0, Parametros.TempoEspera));
}

void TLeitorBalanca::TratarStringBalanca(const std::string& s) {
    if (Parametros.TipoRotinaBalanca == "G")
        TratarLeituraGenerica(s);
    else
        TratarLeituraModelo(s);
}

void TLeitorBalanca::mostrar(const std::string& texto, double peso, bool estavel) {
    if (labelPeso_) {
        labelPeso_->setCaption(texto);
        labelPeso_->setFontColor(estavel ? CorEstavel : CorInstavel);
    }
    if (lampada_) lampada_->setOn(estavel);
    if (estavel) {
        Numero = peso;
        // what waits in the line is older than the weight just taken
        if (ComPortBalanca->connected()) {
            ComPortBalanca->clearBuffers();
            fila_.clear();
        }
    }
    emit leitura(peso, estavel);
}

void TLeitorBalanca::TratarLeituraModelo(const std::string& s) {
    ProcessarLeituraBalanca(Pesagem, Parametros, s);
    if (!Pesagem.LeuString) return;
    bool estavel =
        Parametros.UtilizaEstabilizacaoBalancao == 1 ? Pesagem.EstabilizadoModulo : Pesagem.EstabilizadoSistema;
    mostrar(Pesagem.PesoTela, Pesagem.Peso, estavel);
}

void TLeitorBalanca::TratarLeituraGenerica(const std::string& s) {
    objBalanca.processarString(rtl::Variant(s));
    const int casas = objBalanca.CasasDecimaisPeso();
    std::string padrao = "#,##0";
    if (casas > 0) padrao += "." + std::string(static_cast<std::size_t>(casas), '0');
    std::string texto;
    try {
        texto = rtl::FormatFloat(padrao, objBalanca.Peso());
    } catch (...) {
        texto = std::to_string(objBalanca.Peso());
    }
    mostrar(texto, objBalanca.Peso(), objBalanca.PesoEstavel());
}

void TLeitorBalanca::Configurar() {
    if (botaoConfigurar_ && !botaoConfigurar_->isEnabled()) return;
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
        devices::SerialSettings s = atual;
        s.port = d.port;
        s.baudRate = d.baudRate;
        s.dataBits = d.dataBits;
        devices::fromText(d.stopBits, s.stopBits);
        devices::fromText(d.parity, s.parity);
        devices::fromText(d.flowControl, s.flowControl);
        ComPortBalanca->setSettings(s);
        // kept where the next opening reads them
        if (!Parametros.Parametrizado) GravarConfiguracaoPorta(*ComPortBalanca, "", "PORT.INI");
    }
    ConfigurarPortaBalanca(ComPortBalanca, Parametros);
}

void TLeitorBalanca::FormClose() {
    espera_->stop();
    fila_.clear();
    if (!arquivo_balancao.isNull()) return;
    if (ComPortBalanca->connected()) FecharPortaBalanca(ComPortBalanca);
    if (ssClientBalanca->active()) FecharPortaBalanca(ssClientBalanca);
}
