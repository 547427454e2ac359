// The scale's serial port and socket: opening with the station's parameters, detection of the
// port the indicator is on, closing, and the port settings kept in PORT.INI.
#include "weighing/Rotinas.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include "data/BancoDados.h"
#include "platform/db/Query.h"
#include "platform/devices/ClientSocket.h"
#include "platform/devices/SerialPort.h"
#include "platform/rtl/PrivateFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Dialogs.h"
#include "weighing/SqlRotinas.h"

using namespace sql::Rotinas;

namespace {

const char* const ADVERTENCIA = ".:: Advertência ::.";

void advertir(const std::string& texto) { ui::messageBox(texto, ADVERTENCIA, ui::Icon::Warning); }

std::string nomeDaConfiguracao(devices::SerialPort::Setting s) {
    switch (s) {
    case devices::SerialPort::Setting::BaudRate: return "velocidade";
    case devices::SerialPort::Setting::DataBits: return "bits de dados";
    case devices::SerialPort::Setting::StopBits: return "bits de parada";
    case devices::SerialPort::Setting::Parity: return "paridade";
    case devices::SerialPort::Setting::FlowControl: return "controle de fluxo";
    }
    return {};
}

// The station's parameters in the port's terms. Values outside the lists leave the port's
// own value, as the parameter screens allow only these.
void aplicarParametros(devices::SerialPort& porta, const TParametrizacaoPeriferico& p) {
    devices::SerialSettings s = porta.settings();
    s.port = p.PortaComunicacao;
    static const int velocidades[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                      19200, 38400, 56000, 57600, 115200, 128000, 256000};
    for (int v : velocidades)
        if (p.BitsSegundos == v) s.baudRate = v;
    if (p.BitsDados >= 5 && p.BitsDados <= 8) s.dataBits = p.BitsDados;
    s.stopBits = p.BitsParada == 1     ? devices::StopBits::One
                 : p.BitsParada == 1.5 ? devices::StopBits::OneAndHalf
                                       : devices::StopBits::Two;
    switch (p.Paridade) {
    case ppNenhum: s.parity = devices::Parity::None; break;
    case ppPar: s.parity = devices::Parity::Even; break;
    case ppImpar: s.parity = devices::Parity::Odd; break;
    case ppMarca: s.parity = devices::Parity::Mark; break;
    case ppEspaco: s.parity = devices::Parity::Space; break;
    }
    switch (p.ControleFluxo) {
    case cfNenhum: s.flowControl = devices::FlowControl::None; break;
    case cfHardware: s.flowControl = devices::FlowControl::Hardware; break;
    case cfSoftware: s.flowControl = devices::FlowControl::Software; break;
    }
    porta.setSettings(s);
}

// Opens the port under `nome` with the settings it holds.
bool abrirComConfiguracao(devices::SerialPort& porta, const std::string& nome) {
    porta.setStationFile(ArquivoEstacao());
    if (nome.empty()) return false;
    // a port map that someone else could have written is not followed: say so
    if (std::string motivo; devices::devicePath(nome, porta.stationFile(), &motivo).empty() && !motivo.empty()) {
        advertir(motivo);
        return false;
    }
    if (!PortaSerialExiste(nome)) {
        advertir("Porta de Comunicação parametrizada \"" + nome + "\" não existe ou está indisponível.");
        return false;
    }
    porta.setPortName(nome);
    if (!porta.open()) return false;
    porta.clearBuffers();
    // a line that runs with other settings than the indicator's reads garbage: say which
    for (const auto& r : porta.refusedSettings())
        advertir("A porta de comunicação \"" + nome + "\" não aceita " + nomeDaConfiguracao(r.setting) + " " + r.value +
                 "; ficou com o valor anterior.");
    return true;
}

bool abrirPortaSerial(devices::SerialPort& porta, const TParametrizacaoPeriferico& params) {
    if (params.Parametrizado)
        aplicarParametros(porta, params);
    else
        CarregarConfiguracaoPorta(porta, "", "PORT.INI");
    return abrirComConfiguracao(porta, params.PortaComunicacao);
}

bool abrirSocket(devices::ClientSocket& socket, const TParametrizacaoPeriferico& params) {
    socket.close();
    socket.setHost(params.balancaIP);
    socket.setPort(params.balancaIpPorta);
    if (!socket.open())
        advertir("Não foi possível abrir a porta de comunicação \"" + params.balancaIP + ":" +
                 std::to_string(params.balancaIpPorta) + "\r" + socket.errorString());
    return false;
}

// The folder of a settings file, ending with "/"; blank is the temporary folder.
std::string pastaDe(const std::string& pasta) {
    if (rtl::Trim(pasta).empty()) return DiretorioTemporario();
    return pasta.back() == '/' ? pasta : pasta + "/";
}

} // namespace

std::string ArquivoEstacao() { return DiretorioTemporario() + "ESTACAO.INI"; }

bool ConfigurarPortaBalanca(QObject* componente, const TParametrizacaoPeriferico& params) {
    try {
        DiretorioTemporario();
    } catch (const rtl::UnsafePathError& e) {
        // the station's files (port map, PORT.INI) are not read from a folder someone else
        // controls; a socket needs none of them. The form stays usable for typed weights.
        if (!qobject_cast<devices::ClientSocket*>(componente)) {
            FecharPortaBalanca(componente);
            advertir(e.what());
            return false;
        }
    }
    FecharPortaBalanca(componente);
    if (auto* porta = qobject_cast<devices::SerialPort*>(componente)) return abrirPortaSerial(*porta, params);
    if (auto* socket = qobject_cast<devices::ClientSocket*>(componente)) return abrirSocket(*socket, params);
    advertir("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!");
    return false;
}

bool AbrirPortaSerialBalanca(devices::SerialPort& porta) {
    porta.close();
    try {
        return abrirComConfiguracao(porta, rtl::Trim(porta.portName()));
    } catch (const rtl::UnsafePathError& e) {
        // no port map from a folder someone else controls
        advertir(e.what());
        return false;
    }
}

bool PortaSerialExiste(const std::string& nome) {
    return devices::portExists(devices::devicePath(nome, ArquivoEstacao()));
}

void LerPortaSerial(devices::SerialPort& porta, const std::string& nome, std::string& texto) {
    texto.clear();
    porta.close();
    porta.setPortName(nome);
    if (porta.stationFile().empty()) porta.setStationFile(ArquivoEstacao());
    if (!porta.open()) return;
    for (int i = 0; i < 31 && texto.empty(); ++i) texto = porta.waitAndRead(4, 1024);
}

void GravarPortaSerialBalanca(const TParametrizacaoPeriferico& params, const std::string& porta) {
    if (rtl::Trim(porta).empty()) return;
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlGravarPortaSerialBalanca());
    q.paramByName("P_ID_PARAMETRO_BALANCA_ITEM").setAsFloat(params.id_parametro_balanca_item.toDouble());
    q.paramByName("P_PORTA").setAsString(porta);
    q.execSQL();
}

void DetectarPortaSerialBalanca(const TParametrizacaoPeriferico& params, devices::SerialPort& porta) {
    if (params.detectar_porta_serial != 1) return;
    const std::string nomeAntes = porta.portName();
    std::string texto;
    LerPortaSerial(porta, nomeAntes, texto);
    std::string encontrada;
    for (int i = 1; i <= 20 && texto.empty(); ++i) {
        std::string nome = "COM" + std::to_string(i);
        LerPortaSerial(porta, nome, texto);
        if (!texto.empty()) encontrada = nome;
    }
    if (texto.empty()) {
        // the indicator may be switched on later: listen where the station said it is
        porta.close();
        porta.setPortName(nomeAntes);
        if (PortaSerialExiste(nomeAntes) && porta.open()) porta.clearBuffers();
        ui::messageDlg("Atenção! Balança não localizada! Verifique se a Balança está ligada e "
                       "conectada na Estação de Trabalho!!",
                       ui::Icon::Warning, ui::mbOK);
        return;
    }
    if (!encontrada.empty() && encontrada != params.PortaComunicacao) GravarPortaSerialBalanca(params, encontrada);
}

bool AguardarConexaoBalanca(devices::ClientSocket& socket) {
    // two short waits in which the windows keep painting and the connection can complete;
    // typing and clicks wait until the form is ready
    for (int i = 0; i < 2 && !socket.active(); ++i) {
        QEventLoop espera;
        QTimer relogio;
        relogio.setSingleShot(true);
        QObject::connect(&relogio, &QTimer::timeout, &espera, &QEventLoop::quit);
        QObject::connect(&socket, &devices::ClientSocket::connected, &espera, &QEventLoop::quit);
        relogio.start(300);
        espera.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (socket.active()) return true;
    advertir("Porta de Comunicação parametrizada \"" + socket.host() + ":" + std::to_string(socket.port()) +
             "\" não existe ou está indisponível.");
    return false;
}

void FecharPortaBalanca(QObject* componente) {
    if (auto* porta = qobject_cast<devices::SerialPort*>(componente)) {
        if (porta->connected()) {
            GravarConfiguracaoPorta(*porta, "", "PORT.INI");
            porta->clearBuffers();
            porta->close();
        }
    } else if (auto* socket = qobject_cast<devices::ClientSocket*>(componente)) {
        socket->close();
    }
}

void GravarConfiguracaoPorta(devices::SerialPort& porta, const std::string& pasta, const std::string& arquivo) {
    try {
        devices::storeSettings(porta.settings(), pastaDe(pasta) + arquivo);
    } catch (const rtl::UnsafePathError&) {
        // not stored where someone else could have put the file
    }
}

void CarregarConfiguracaoPorta(devices::SerialPort& porta, const std::string& pasta, const std::string& arquivo) {
    const std::string caminho = pastaDe(pasta) + arquivo;
    if (!rtl::trustProblem(caminho).empty()) return; // missing, or settings someone else could have written
    devices::SerialSettings s = porta.settings();
    if (devices::loadSettings(s, caminho)) porta.setSettings(s);
}
