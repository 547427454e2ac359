#pragma once
// What a technician needs on the day an indicator is connected: what the frames the station's
// parameters cut give, one by one, and, when nothing can be read, what the bytes the indicator
// sends look like and which parameters to try. The commissioning monitor (tools/balanca-monitor)
// shows it; any other program calls it the same way:
//
//   TDiagnosticoBalanca d = DiagnosticarBalanca(bytesRecebidos, parametros);
//   for (const std::string& o : d.observacoes) ...;       // what it sees
//   if (!d.sugestoes.empty()) AplicarOpcoesBalanca(d.sugestoes.front().opcoes, parametros);
//
//   TLeitorQuadrosBalanca leitor(parametros);
//   TQuadroBalanca q = leitor.ler(pacote);                 // the weight, or what to check
//
// The options are the monitor's own ("--inicio 2 --fim 3 --pos-peso 3 ..."), so a suggestion
// can be typed as it is shown; each also names the parameter column it stands for.
#include <string>
#include <string_view>
#include <vector>

#include "weighing/Rotinas.h"
#include "weighing/U_RotinaBalanca.h"

// ---- the parameters as options ---------------------------------------------------------------

// Applies options given as separate words ({"--inicio", "2", "--fim", "3"}) to the parameters:
// --comunicacao S|I, --porta, --ip, --ip-porta, --rotina, --modelo, --inicio, --fim (character
// codes), --pos-peso, --tam-peso, --pos-estab, --estab (the character), --decimais,
// --verificacoes (readings that make a weight stable; 0: the stability character decides),
// --protocolo (capture protocol of the generic routine). False, with `erro`, for an unknown
// option, a missing value or a value that is not a number where one is needed; the options
// before it are applied.
bool AplicarOpcoesBalanca(const std::vector<std::string>& opcoes, TParametrizacaoPeriferico& p,
                          std::string* erro = nullptr);
// The options as one line, as typed on a command line.
std::string TextoOpcoesBalanca(const std::vector<std::string>& opcoes);

// A byte as the monitor shows it: "<STX>" for control characters, "<x8F>" above 126.
std::string CaractereVisivel(unsigned char c);
std::string TextoVisivel(std::string_view s);

// ---- what the bytes say ----------------------------------------------------------------------

struct TSugestaoBalanca {
    std::string descricao;                // what to set, and the parameter columns it means
    std::vector<std::string> opcoes;      // the monitor's options that set it
    TParametrizacaoPeriferico parametros; // the parameters given, with the options applied
};

struct TDiagnosticoBalanca {
    // What the bytes show: the control characters that recur, the likely start and end codes,
    // where a weight-like run of digits sits, which character changes with motion.
    std::vector<std::string> observacoes;
    // Parameters to try, the likeliest first; none when the bytes show no frame at all.
    std::vector<TSugestaoBalanca> sugestoes;
};

// Looks at bytes as the indicator sent them (several frames' worth, ideally with the weight
// moving and then settling) and at the station's parameters as they are. The suggestions keep
// the parameters' routine: positions of the generic routine count from the first character of
// the frame, those of the model routine from its start character.
TDiagnosticoBalanca DiagnosticarBalanca(std::string_view recebido, const TParametrizacaoPeriferico& atuais);

// ---- what each frame gives -------------------------------------------------------------------

struct TQuadroBalanca {
    std::string quadro;             // the frame the parser worked on
    bool leu = false;               // it gave a weight
    double peso = 0;                // the weight of this frame
    bool estavel = false;           // the parser's stability verdict
    std::vector<std::string> dicas; // what to check when it gave none
};

// Hands frames to the station's parser (model or generic, as the reception screens do) and says
// what each one gave. Keeps the parser's state between frames, as a weighing form does.
class TLeitorQuadrosBalanca {
public:
    explicit TLeitorQuadrosBalanca(const TParametrizacaoPeriferico& p);
    TQuadroBalanca ler(const std::string& pacote);
    const TParametrizacaoPeriferico& parametros() const { return p_; }

private:
    TParametrizacaoPeriferico p_;
    TPesagem pesagem_;
    TBalanca balanca_;
};
