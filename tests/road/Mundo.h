#pragma once
// The demo's world for the road test, in a real X window: a virtual X server with a light window
// manager, and scripts/demo-world (the database copy with the demo data, the indicator
// simulator, the integration service and webhook stubs recording what they receive, the host
// with the module), driven from outside as a person would: keys and clicks through the X server
// (xdotool), window titles, the clipboard (a message box copies its text on Ctrl+C), the
// database and the stubs' records. Nothing calls into the program.
//
// Every step has a name; a step that fails throws Falha with that name and the picture of the
// screen at that moment. Each step leaves a picture in the world's folder (NN-step.png).
#include <libpq-fe.h>

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace estrada {

struct Falha : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a stub recorded of one request: its first line ("PUT http://..." or "POST /path") and its
// body read as JSON (null when it is not JSON).
struct Pedido {
    std::string linha;
    nlohmann::json json;
};
// The requests a stub recorded in `pasta` (NNNN.txt, NNNN.body), in the order received.
std::vector<Pedido> pedidos(const std::string& pasta);

struct Opcoes {
    std::string variante; // the folder under build/road/ and the database copy's suffix
};

class Mundo {
public:
    explicit Mundo(Opcoes o);
    ~Mundo();
    Mundo(const Mundo&) = delete;
    Mundo& operator=(const Mundo&) = delete;

    // Starts the X server, the window manager and the demo's world; waits for the list.
    void inicia();
    // Waits for the host to end by itself (after "Sair"); its exit status.
    int esperaFim(int segundos);

    // --- steps -------------------------------------------------------------------------------
    // Names the step that starts: the picture of the previous one is taken.
    void passo(const std::string& nome);
    [[noreturn]] void falha(const std::string& porque);
    const std::string& pasta() const { return pasta_; }
    const std::string& gravacoes() const { return gravacoes_; }
    const std::string& tickets() const { return tickets_; }

    // --- the screen --------------------------------------------------------------------------
    // The waits are long enough for a machine busy with other builds: they end as soon as what is
    // waited for is there, so a quiet machine does not pay for them.
    // The id of the visible window whose title is exactly `titulo`, waited for.
    std::string janela(const std::string& titulo, int segundos = 45);
    // Waits until no visible window has the title.
    void semJanela(const std::string& titulo, int segundos = 45);
    // Waits until `pronto` holds (looked at every 100 ms); fails naming `oque` after `segundos`.
    void espera(const std::function<bool()>& pronto, int segundos, const std::string& oque);
    bool existe(const std::string& titulo);
    // The title of the window with the keyboard focus.
    std::string tituloAtivo();
    // Waits until the window with the keyboard focus has the title.
    void focoEm(const std::string& titulo, int segundos = 45);
    // The title of a window other than `janela` that takes the keyboard within `segundos`, "" when
    // none does (a message after a click).
    std::string mensagem(const std::string& janela, int segundos);
    // Keys, as xdotool names them ("Tab", "ctrl+s", "alt+Return"), each pressed once in turn.
    void teclas(const std::vector<std::string>& teclas);
    void tecla(const std::string& t) { teclas({t}); }
    void digita(const std::string& texto);
    // A click at (x, y) of the window's client area.
    void clica(const std::string& janela, int x, int y, bool duplo = false);
    // The text of the message box in front (copied with Ctrl+C).
    std::string textoMensagem();
    void foto(const std::string& nome);
    // Waits until the rectangle (x, y, w, h) of the window's client area shows the colour "#RRGGBB"
    // (a weighing display's digits: lime while the scale is stable, yellow while it moves).
    void esperaCor(const std::string& titulo, int x, int y, int w, int h, const std::string& cor, int segundos = 15);

    // --- outside the window --------------------------------------------------------------------
    // Commands to the indicator simulator ("peso 32000", "movimento", "estavel"), given together in one write: the
    // indicator takes them between two frames (a weight that is stable from its first frame on).
    void indicador(const std::vector<std::string>& comandos);
    void indicador(const std::string& comando) { indicador(std::vector<std::string>{comando}); }
    // One value of the database copy (the administrator's session), "" for NULL or no row.
    std::string valor(const std::string& sql);
    // Waits until `sql` gives `esperado`.
    void esperaValor(const std::string& sql, const std::string& esperado, int segundos = 15);
    // The webhook stub: stopped (the endpoint is down) or started again on its port.
    void paraWebhook();
    void voltaWebhook();
    std::string senhaSupervisor() const { return senhaSupervisor_; }

private:
    std::string roda(const std::string& programa, const std::vector<std::string>& args, int* status = nullptr,
                     int segundos = 20);
    std::string xdotool(const std::vector<std::string>& args, int* status = nullptr);
    std::vector<std::string> janelas(const std::string& titulo);

    Opcoes o_;
    std::string pasta_, gravacoes_, tickets_, display_, db_;
    std::string senhaSupervisor_;
    int portaBalanca_ = 0, portaServico_ = 0, portaWebhook_ = 0;
    QProcess xvfb_, wm_, mundo_;
    std::unique_ptr<QProcess> webhook_;
    PGconn* pg_ = nullptr;
    std::string passo_;
    int nPasso_ = 0;
};

} // namespace estrada
