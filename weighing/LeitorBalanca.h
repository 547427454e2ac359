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
//   ...B_PesoBrutoClick(): peso = Leitor->Numero;
//
// Each string the indicator sends is processed TempoEspera ms after it arrived, in the order
// received, without holding up the window in between.
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <deque>
#include <string>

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

// The generic parser's positions and stability options from the station's parameters (nothing
// else of TBalanca is set from them).
void AjustarBalancaGenerica(TBalanca& b, const TParametrizacaoPeriferico& p);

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
    // The same with arquivo_balancao given by the caller (already read).
    void FormShow(const TParametrizacaoPeriferico& params, const rtl::Variant& arquivoBalancao);
    void ConfigurarLeitorGenerico();
    // A string as received from the port or the socket; processed after TempoEspera.
    void ReceberStringBalanca(const std::string& s);
    // Processes a string now.
    void TratarStringBalanca(const std::string& s);
    void TratarLeituraModelo(const std::string& s);
    void TratarLeituraGenerica(const std::string& s);
    // The "Configurar" button: the port-setup dialog, then the port is opened again.
    void Configurar();
    // On the form's close.
    void FormClose();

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

    QPointer<ui::Label> labelPeso_;
    QPointer<QWidget> painelPeso_;
    QPointer<ui::Switch> lampada_;
    QPointer<QWidget> botaoConfigurar_;
    QTimer* espera_ = nullptr;
    std::deque<std::string> fila_;
};
