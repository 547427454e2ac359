#pragma once
// The checks of a gate station, in the order a technician fixes them: the workstation's
// settings, the database and the suite's role, the clock, the station's scale parameters, the
// user's own folder, the indicator's port and its frames (or the weight file's folder), the
// ticket printer, the integration service and the webhook.
//
// Everything is read the way the module reads it (the settings file and TALVO_* variables,
// the workstation's name, the station's parameters through the suite's role) and nothing is
// changed: the role is taken on inside a transaction that is rolled back at the end, the
// serial port is closed without storing PORT.INI, the peers only see a connection (and the
// TLS handshake) without any request. Only the options that say so change something: the
// user's folder created, a one-line test ticket printed. No password is ever part of a text.
//
// Needs a QCoreApplication: the scale is read under its event loop.
#include <chrono>
#include <string>
#include <vector>

namespace verifica {

enum class Veredito {
    Ok,           // checked and right
    Aviso,        // worth knowing, but the station works
    Falha,        // the station cannot work this way
    NaoSeAplica,  // not part of this station's way of weighing (or not configured)
    NaoVerificado // an earlier item failed and this one depends on it
};

// "ok", "aviso", "falha", "nao_se_aplica", "nao_verificado".
const char* NomeVeredito(Veredito v);

struct Item {
    std::string chave;  // "banco", "papel", ... (stable, for monitoring)
    std::string titulo; // "Banco de dados"
    Veredito veredito = Veredito::NaoVerificado;
    std::string achado;   // what was found
    std::string correcao; // what to do (failures and warnings)
    // Figures of the item for monitoring (name, value as text), in order.
    std::vector<std::pair<std::string, std::string>> dados;
};

struct Opcoes {
    // Database connection: a libpq connection string. Empty: TALVO_PG_CONNINFO, else the
    // settings' server_name, user_name and password, else libpq's own PG* variables.
    std::string conninfo;
    int empresa = 0;                              // 0: the session's company, as the host chooses it
    std::string estacao;                          // empty: the workstation's name as the module takes it
    std::chrono::milliseconds tempoBalanca{5000}; // how long the indicator is read
    std::chrono::seconds toleranciaRelogio{120};  // the workstation's clock may be this far off
    // Added to the workstation's clock before it is compared (a clock known to be off).
    std::chrono::seconds desvioRelogio{0};
    std::chrono::milliseconds tempoConexao{5000}; // connecting to the database and the peers
    std::string impressora;                       // destination to check; empty: the one remembered for the tickets
    bool imprimir = false;                        // print a one-line test ticket on it
    bool criarPasta = false;                      // create the user's own folder when it is missing
};

struct Resultado {
    std::string estacao;
    int empresa = 0;
    std::string modo; // the station's way of weighing, in words
    std::vector<Item> itens;

    const Item* item(const std::string& chave) const;
    // No item failed or was left unchecked.
    bool pronta() const;
    // The summary line.
    std::string resumo() const;
    // Every item as verdict lines, then the summary line.
    std::string texto() const;
    // The whole result as one JSON document.
    std::string json() const;
};

Resultado Verificar(const Opcoes& opcoes);

} // namespace verifica
