#pragma once
// The scale reader of a weighing form: the serial port and the socket of the indicator, the
// two parsers, the live weight label with its colours and the stability lamp, and Numero, the
// last stable weight that the form's weight buttons take.
//
// A weighing form owns one (a child of the form), hands it its label, panel, lamp and
// "Configurar" button, and calls FormShow, Configurar and FormClose from its own handlers:
//
//   Leitor = new TLeitorBalanca(this);
//   Leitor->setLabelPeso(LblPeso); Leitor->setPainelPeso(PnlPeso); Leitor->setBotaoConfigurar(B_Configurar);
//   ...FormShow():  Leitor->FormShow(F_RecebimentoGado->parametroPeriferico);
//   ...FormClose(): Leitor->FormClose();
//   ...B_PesoBrutoClick(): TLeituraBalanca l = Leitor->PesoEstavelAtual();   // or db::Abort
//
// Each string the indicator sends is processed TempoEspera ms after it arrived, in the order
// received, without holding up the window in between. Serial lines and sockets alike are cut
// into frames by the station's start and end codes first, so a frame that arrives in pieces is
// parsed once, whole, and two frames that arrive together are parsed one after the other.
//
// A weight button takes a reading only while the scale reads it as stable and the reading is
// current (it arrived at most TempoEspera + ValidadeLeituraMs ago): a scale in motion, or one
// that stopped sending, gives no weight, not the last stable one it had.
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <chrono>
#include <deque>
#include <string>
#include <utility>

#include "platform/rtl/TDateTime.h"
#include "platform/rtl/Variant.h"
#include "weighing/Rotinas.h"
#include "weighing/U_RotinaBalanca.h"

class QTimer;
class QWidget;

namespace devices {
class ClientSocket;
class SerialPort;
} // namespace devices
namespace ui {
class Label;
class Switch;
} // namespace ui

// The generic parser's positions and stability options from the station's parameters, and
// its capture protocol (PROTOCOLO_CAPTURA_PESO 2: the bracketed format whose "U" marks motion;
// without it a moving weight of such an indicator would read as the last stable one).
void AjustarBalancaGenerica(TBalanca& b, const TParametrizacaoPeriferico& p);

// One reading of the scale as the reader processed it.
struct TLeituraBalanca {
    using Relogio = std::chrono::steady_clock;
    bool existe = false; // a frame gave a weight since the form was shown
    double peso = 0;
    bool estavel = false;
    Relogio::time_point recebida{}; // when its bytes arrived
};

// What the operator reads when a weight button finds no stable reading: the scale moves, or
// its last reading is too old (it stopped sending).
extern const char* const kPesoInstavel;
extern const char* const kPesoSemLeituraRecente;

class TLeitorBalanca : public QObject {
    Q_OBJECT
public:
    explicit TLeitorBalanca(QWidget* form);
    ~TLeitorBalanca() override;

    // ---- the form's parts ----
    void setLabelPeso(ui::Label* l);
    void setPainelPeso(QWidget* p);
    void setLampada(ui::Switch* s);
    void setBotaoConfigurar(QWidget* b);
    // Bytes the serial port keeps while waiting for the end of a packet (1000 by default).
    void setMaxBufferSize(std::size_t n);

    // ---- the reading state, as the form sees it ----
    devices::SerialPort* ComPortBalanca = nullptr;
    devices::ClientSocket* ssClientBalanca = nullptr;
    TBalanca objBalanca;
    TPesagem Pesagem;
    double Numero = 0;                    // last stable weight; 0 until the first one
    rtl::Variant arquivo_balancao;        // the weight comes from a file when set
    TParametrizacaoPeriferico Parametros; // the station's parameters as of the last show

    // On the form's show: reads arquivo_balancao from the configuration, opens the serial port
    // (with detection) or the socket, and shows or hides the live panel.
    void FormShow(const TParametrizacaoPeriferico& params);
    // The same with arquivo_balancao given by the caller (already read); `detectarPorta` false
    // opens the serial port where the station says it is, without searching COM1..COM20.
    void FormShow(const TParametrizacaoPeriferico& params, const rtl::Variant& arquivoBalancao,
                  bool detectarPorta = true);
    void ConfigurarLeitorGenerico();
    // A string as received from the port or the socket; processed after TempoEspera.
    void ReceberStringBalanca(const std::string& s);
    // Processes a string now.
    void TratarStringBalanca(const std::string& s);
    void TratarLeituraModelo(const std::string& s);
    void TratarLeituraGenerica(const std::string& s);
    // The "Configurar" button: the port is closed, the setup dialog shown, the technician's
    // choice stored in PORT.INI and the port opened again with it (the station's parameters are
    // not applied over it). Cancelled: the port opens again as it was.
    void Configurar();
    // On the form's close.
    void FormClose();

    // ---- what a weight button takes ----
    // Reads a scale: a serial port or socket is open, or the station's parameters say there is
    // one to read. False with a weight file, and on a station without a scale (not
    // parametrized, or a terminal without a serial port and no network scale).
    bool LeBalanca() const;
    // How long a reading stays current after its bytes arrived, on top of TempoEspera.
    static constexpr int ValidadeLeituraMs = 3000;
    // The last reading that gave a weight.
    const TLeituraBalanca& UltimaLeitura() const { return ultima_; }
    // The last reading is stable and current.
    bool LeituraAtualEstavel() const;
    // The weight a button takes: the current stable reading. Otherwise the operator reads
    // kPesoInstavel (the scale moves) or kPesoSemLeituraRecente, and db::Abort ends the click.
    TLeituraBalanca PesoEstavelAtual() const;
    // When a reading arrived, on the server's clock: the time given to setHoraServidor plus what
    // the steady clock ran since (the local clock until it is given).
    rtl::TDateTime MomentoLeitura(const TLeituraBalanca& l) const;
    void setHoraServidor(rtl::TDateTime agora);
    // Paused (the weight is typed by hand), strings are dropped unread and the last reading is
    // forgotten.
    void setPausado(bool pausado);
    bool pausado() const { return pausado_; }

    // Strings received and waiting for their TempoEspera.
    std::size_t pendentes() const { return fila_.size(); }
    // At most this many strings wait; when the indicator sends faster than TempoEspera
    // allows, the oldest are dropped (a live display wants the newest).
    static constexpr std::size_t MaximoPendentes = 64;

signals:
    // After each processed string that produced a weight: the weight shown and whether it was
    // stable.
    void leitura(double peso, bool estavel);

private:
    void mostrar(const std::string& texto, double peso, bool estavel);
    void processarProxima();
    void tratar(const std::string& s, TLeituraBalanca::Relogio::time_point chegada);
    void abrirPortaEscolhida();

    QPointer<ui::Label> labelPeso_;
    QPointer<QWidget> painelPeso_;
    QPointer<ui::Switch> lampada_;
    QPointer<QWidget> botaoConfigurar_;
    QTimer* espera_ = nullptr;
    std::deque<std::pair<std::string, TLeituraBalanca::Relogio::time_point>> fila_;
    TLeituraBalanca ultima_;
    // when the string being processed arrived (now for a string handed in directly)
    TLeituraBalanca::Relogio::time_point chegada_{};
    bool emChegada_ = false;
    bool pausado_ = false;
    rtl::TDateTime horaServidor_;
    TLeituraBalanca::Relogio::time_point horaServidorEm_{};
    bool temHoraServidor_ = false;
};
