#pragma once
// Plain routines of the weighing side: the workstation's scale parameters and their loader,
// the parser for the named indicator models ("TOLEDO", "LIDER") and a few text helpers that
// the tickets and the access-key check use as well.
//
// Indicator text is handled as bytes, one byte per character, exactly as the indicator sends
// it; positions in the parameters count those bytes from 1. Texts read from the database are
// UTF-8.
#include <string>
#include <string_view>

#include "platform/rtl/Variant.h"

class QObject;
namespace devices {
class ClientSocket;
class SerialPort;
} // namespace devices

// ---------------------------------------------------------------------------------------------
// Station scale parameters
// ---------------------------------------------------------------------------------------------

enum TParidadePeriferico { ppNenhum, ppPar, ppImpar, ppMarca, ppEspaco };
enum TControleFluxo { cfNenhum, cfHardware, cfSoftware };

// Parity and flow-control columns as the parameter screens store them ("Nenhum", "Par",
// "Ímpar", "Marca"; "Nenhum", "Hardware", "Software"), compared in upper case. A parity text
// that is none of those (null included) is space parity; an unknown flow control is none.
TParidadePeriferico ParidadePorTexto(std::string_view texto);
TControleFluxo ControleFluxoPorTexto(std::string_view texto);

// One workstation's scale configuration for one company. Fields marked "carried" are kept for
// the other screens of the suite and have no effect on the reception screens.
struct TParametrizacaoPeriferico {
    bool Parametrizado = false;           // a parameter row exists for the station
    bool ArmazenaBuffer = false;          // model parser: append each string to the buffer
    std::string Balanca;                  // model name: "TOLEDO", "LIDER"
    std::string TipoRotinaBalanca;        // "G" = generic parser, anything else the model parser
    std::string PortaComunicacao;         // serial port name, "COM3"
    int TempoEspera = 0;                  // pause in ms before each received string
    std::string CaracterEstab;            // character the indicator sends for a stable weight
    std::string CaracterOsc;              // carried
    std::string MascaraStringPeso;        // display pattern of the model parser's weight
    int UtilizaEstabilizacaoBalanca = 1;  // generic parser: 1 by character, 0 by repetition
    int UtilizaEstabilizacaoBalancao = 1; // model parser: 1 by character, otherwise by repetition
    int TamanhoBuffer = 0;                // carried
    int TamanhoString = 0;                // length of the weight field
    int NumeroDecimais = 0;               // implied decimals of the weight digits
    int CaracterInicio = 0;               // character code of the frame start; 0 = none
    int CaracterFim = 0;                  // character code of the frame end; 0 = none
    int PosicoesInicioPeso = 0;           // position of the weight field
    int PosicoesInicioEstab = 0;          // position of the stability character
    int QuantidadeVerificacaoPeso = 0;    // repeated readings that make a weight stable
    double VariacaoVerificacaoPeso = 0;   // tolerance between repeated readings (kg)
    int BitsSegundos = 0;                 // baud rate
    int BitsDados = 0;                    // 5 to 8
    double BitsParada = 0;                // 1, 1.5, 2
    TParidadePeriferico Paridade = ppNenhum;
    TControleFluxo ControleFluxo = cfNenhum;
    int IntervaloPeso = 0; // carried

    // serial reader 1 (carried)
    std::string PortaComunicacaoLeitor;
    std::string TipoLeitor;
    std::string StringInicioLeitor;
    std::string StringFimLeitor;
    int BitsSegundosLeitor = 0;
    int BitsDadosLeitor = 0;
    double BitsParadaLeitor = 0;
    TParidadePeriferico ParidadeLeitor = ppNenhum;
    TControleFluxo ControleFluxoLeitor = cfNenhum;
    int EnviarFeedBackLeitorSerial = 0;

    int FormaEnvioPeso = 0;                // carried
    int PosicaoInicioIndicadorPesagem = 0; // carried
    int TamanhoIndicadorPesagem = 0;       // carried
    int AtivaLeitor2 = 0;                  // carried

    // serial reader 2 (carried)
    std::string PortaComunicacaoLeitor2;
    std::string TipoLeitor2;
    std::string StringInicioLeitor2;
    std::string StringFimLeitor2;
    int BitsSegundosLeitor2 = 0;
    int BitsDadosLeitor2 = 0;
    double BitsParadaLeitor2 = 0;
    TParidadePeriferico ParidadeLeitor2 = ppNenhum;
    TControleFluxo ControleFluxoLeitor2 = cfNenhum;
    int EnviarFeedBackLeitorSerial2 = 0;

    // pH meter (carried)
    std::string PortaComunicacaoLeitorPH;
    std::string TipoLeitorPH;
    int BitsSegundosLeitorPH = 0;
    int BitsDadosLeitorPH = 0;
    double BitsParadaLeitorPH = 0;
    TParidadePeriferico ParidadeLeitorPH = ppNenhum;
    TControleFluxo ControleFluxoLeitorPH = cfNenhum;
    int TerminalPossuiLeitorPH = 0;
    std::string StringInicioLeitorPH;
    std::string StringFimLeitorPH;
    int TamanhoMedicaoPH = 0;
    int PosicaoInicioMedicaoPH = 0;
    int NumeroDecimaisMedicaoPH = 0;

    bool UsaSpoolImpressaoEtiqueta = false; // carried
    int TerminalSemPortaSerial = 0;         // non-zero: no serial port on this workstation
    int utilizaRFID = 0;                    // carried

    // carcass classification equipment (carried)
    bool EquipClasConfirmacaoAuto = false;
    std::string EquipClasCarcIniStr;
    std::string EquipClasCarcFimStr;
    std::string EquipClasPortaComunicacao;
    int EquipClasBitsSegundos = 0;
    int EquipClasBitsDados = 0;
    double EquipClasBitsParada = 0;
    TParidadePeriferico EquipClasParidade = ppNenhum;
    TControleFluxo EquipClasControleFluxo = cfNenhum;
    int PosicaoInicialToucinho = 0;
    int TamanhoToucinho = 0;
    int PosicaoInicialLombo = 0;
    int TamanhoLombo = 0;
    int PosicaoCarneMagra = 0;
    int TamanhoCarneMagra = 0;

    int ComandoLeituraPrix = 0;      // carried
    int protocoloBalancaPrix = 0;    // carried
    int trocarProdBalancaZerada = 0; // carried
    int protocoloCapturaPeso = 0;    // carried
    std::string portaImpressora1;    // carried
    std::string portaImpressora2;    // carried

    std::string balancaComunicacao;             // "S" serial port, "I" network socket
    std::string balancaIP;                      // indicator's network address
    int balancaIpPorta = 0;                     // indicator's TCP port (0..65535)
    int terminalDIF = 0;                        // carried
    int detectar_porta_serial = 0;              // 1 = search COM1..COM20 for the scale on opening
    rtl::Variant id_parametro_balanca_item = 0; // key of the parameter item
    rtl::Variant id_parametro_balanca = 0;      // carried
};

// Loads the scale parameters of a workstation for a company from the parameter tables, through
// the shared database "Data_Base". With item id 0 the station's default item is used (or the
// station alone when it has no items); otherwise that item. Values of the item override the
// station's column by column. No row: Parametrizado false and every field at its initial value.
// Database failures propagate as db::DatabaseError.
TParametrizacaoPeriferico CarregarParametrizacaoPeriferico(int codigoEmpresa, const std::string& nomeEstacao,
                                                           int idItem = 0);

// ---------------------------------------------------------------------------------------------
// Model parser
// ---------------------------------------------------------------------------------------------

// One weighing form's reading state for the model parser.
struct TPesagem {
    double Peso = 0;                  // last accepted weight
    std::string PesoTela;             // that weight formatted with MascaraStringPeso
    std::string StringLida;           // receive buffer (accumulated or last string)
    bool LeuString = false;           // this call produced a weight
    int LeiturasIdenticas = 0;        // consecutive readings within tolerance of the previous one
    bool EstabilizadoModulo = false;  // the indicator's stability character was present
    bool EstabilizadoSistema = false; // LeiturasIdenticas reached QuantidadeVerificacaoPeso
};

// The receive buffer keeps at most this many of the newest bytes, so a stream that never
// completes a frame cannot grow it without bound.
constexpr std::size_t TamanhoMaximoBufferLeitura = 4096;

// Processes one string received from an indicator of a named model ("TOLEDO", "LIDER").
void ProcessarLeituraBalanca(TPesagem& p, const TParametrizacaoPeriferico& params, std::string_view s);

// The last complete frame (start character .. end character, both included) of a buffer, or
// "" when there is none. Text before an end character that has no start is skipped.
std::string ExtrairUltimoPacote(char inicio, char fim, std::string_view buffer);

// ---------------------------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------------------------

// Only the characters 0 to 9 of the text.
std::string SomenteNumeros(std::string_view texto);
// c repeated n times ("" for n <= 0).
std::string ReplicarCaractere(char c, int n);
// Blanks for (largura - length of the text) followed by the text trimmed of spaces; lengths
// count characters, not bytes, so accented names line up on the tickets.
std::string AlinharDireita(std::string_view texto, int largura);
// The same with zeros.
std::string PreencherZerosEsquerda(std::string_view texto, int largura);
// Check digit modulo 11 of a string of digits: weights 2..pesoMaximo from the right, then
// again from 2. restoSimples: the plain remainder; otherwise 11 - remainder, with 0 for 10 and
// 11. Throws rtl::ConvertError for a character that is not a digit.
std::string DigitoModulo11(std::string_view digitos, int pesoMaximo, bool restoSimples);
// The workstation's folder for the module's files, private to the user: rtl::userFolder()
// ("MORVANTA/" in the user's cache folder), created 0700 with its parents when missing. Ends
// with "/". Throws rtl::UnsafePathError, naming the folder, when it is not the user's alone.
std::string DiretorioTemporario();

// ---------------------------------------------------------------------------------------------
// Serial port and socket of the scale
// ---------------------------------------------------------------------------------------------
//
// Port names are those of the parameters ("COM4"). The workstation settings file, beside
// PORT.INI in DiretorioTemporario(), says which device each name is on this computer
// ([SerialPorts] COM4=/dev/ttyUSB0); a name it does not list is /dev/ttyS<n-1>. It is read
// only while it is the user's (or root's) and no one else can change it.

// The workstation settings file: DiretorioTemporario() + "ESTACAO.INI".
std::string ArquivoEstacao();

// Opens the scale's serial port (a devices::SerialPort) or socket (a devices::ClientSocket)
// with the station's parameters; closes it first. True only when a serial port was opened.
// Not parametrized: the port takes its settings from PORT.INI and stays closed. Shows a
// warning for a configured port that does not exist, a setting the port refused, a socket
// that cannot be opened, or a component of another kind.
bool ConfigurarPortaBalanca(QObject* componente, const TParametrizacaoPeriferico& params);

// With detectar_porta_serial = 1: reads the port under its current name, then COM1..COM20 in
// turn, and stops at the first that sends something. A port found by the search that differs
// from the configured one is remembered for the parameter item. Nothing found: a warning, and
// the port is opened again under the name it had.
void DetectarPortaSerialBalanca(const TParametrizacaoPeriferico& params, devices::SerialPort& porta);

// Reopens the port under `nome` and waits up to 31 times 4 ms for its first bytes (up to
// 1024). A port that cannot be opened gives "".
void LerPortaSerial(devices::SerialPort& porta, const std::string& nome, std::string& texto);

// Remembers `porta` as the serial port of the parameter item; nothing for a blank name.
void GravarPortaSerialBalanca(const TParametrizacaoPeriferico& params, const std::string& porta);

// True when the port's device exists and can be opened by this program alone right now.
bool PortaSerialExiste(const std::string& nome);

// Waits, keeping the windows alive, up to twice 300 ms for the socket to connect. False, after
// a warning, when it has not.
bool AguardarConexaoBalanca(devices::ClientSocket& socket);

// Closes the serial port (storing its settings in PORT.INI first) or the socket; nothing is
// thrown.
void FecharPortaBalanca(QObject* componente);

// Stores the port's settings in pasta + arquivo (mode 0600, never through a link); a blank
// folder is DiretorioTemporario(). Errors are ignored.
void GravarConfiguracaoPorta(devices::SerialPort& porta, const std::string& pasta, const std::string& arquivo);
// Loads them from there; a missing file leaves the settings as they are.
void CarregarConfiguracaoPorta(devices::SerialPort& porta, const std::string& pasta, const std::string& arquivo);
