/*
 * Turns raw bytes from a scale indicator into observations and parameter suggestions, and tells
 * what single frames give under the parameters in force. The diagnosis guesses start and end codes
 * from what recurs, cuts the sample with them, finds the digit run and the motion mark by
 * comparing frames, and writes its findings as command-line options. The same option parser that
 * serves typed options then applies them to a copy of the parameters. The frame reader is
 * separate: it passes each frame to the station's parser, keeps that parser's state from one call
 * to the next, and adds hints when the configured field does not fit the frame. It therefore needs
 * the frames in order of arrival.
 */
#include "weighing/DiagnosticoBalanca.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/devices/PacketSplitter.h"
#include "platform/rtl/Format.h"
#include "weighing/LeitorBalanca.h"

namespace {

// Changes only the ASCII letters a to z; the bytes of accented letters pass through as they are.
std::string emMaiusculas(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Accepts an optional sign followed by digits and nothing else, a stricter test than std::stoi,
// which would take "12abc" as 12. On failure v keeps its old value.
bool inteiroDoTexto(const std::string& t, int& v) {
    if (t.empty()) return false;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    // A lone sign has no digits and would otherwise pass the loop below.
    if (i == t.size()) return false;
    for (std::size_t j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9') return false;
    try {
        // The text is known to be digits here, so what can still throw is a number too large for
        // an int, such as "99999999999".
        v = std::stoi(t);
    } catch (...) {
        return false;
    }
    return true;
}

bool digito(char c) { return c >= '0' && c <= '9'; }

// Code 0 stands for "no character set" throughout the parameters, so it is named rather than shown
// as NUL; 2 gives "<STX> (2)".
std::string codigo(int c) {
    if (c == 0) return "nenhum";
    return CaractereVisivel(static_cast<unsigned char>(c)) + " (" + std::to_string(c) + ")";
}

// Drops CR and LF wherever they stand, not just at the end, so positions after a removed character
// move down by one.
std::string semFimDeLinha(std::string_view s) {
    std::string r;
    for (char c : s)
        if (c != '\r' && c != '\n') r.push_back(c);
    return r;
}

// Forgives one comma, one dot and outer spaces, then requires that SomenteNumeros finds nothing to
// remove: " 1.250,5" is tested as "12505". A blank field is not a number, and a second comma stays
// in and is left to that test.
bool numerico(std::string campo) {
    for (char sep : {',', '.'})
        if (auto p = campo.find(sep); p != std::string::npos) campo.erase(p, 1);
    const auto a = campo.find_first_not_of(' ');
    if (a == std::string::npos) return false;
    campo = campo.substr(a, campo.find_last_not_of(' ') - a + 1);
    return SomenteNumeros(campo) == campo;
}

// The longest run of digits (1-based start, length); the first of equal ones.
std::pair<int, int> digitosMaisLongos(std::string_view s) {
    int melhor = 0, inicio = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t j = i;
        while (j < s.size() && digito(s[j])) ++j;
        if (static_cast<int>(j - i) > melhor) melhor = static_cast<int>(j - i), inicio = static_cast<int>(i) + 1;
        // A non-digit moves one place on and a run is skipped whole; without the first case the
        // loop would stand still on a non-digit.
        i = j == i ? i + 1 : j;
    }
    // Text without digits gives {0, 0}, so callers must test the length before they use the
    // position.
    return {inicio, melhor};
}

// The value of a bracketed frame of capture protocol 2 ("[01250]", "[U01250]"), as the generic
// parser reads it; nothing for a frame of another shape.
std::optional<double> valorColchetes(std::string_view quadro) {
    // "[U01250]" becomes "U01250", then "01250", and gives 1250. The first '[' and the first ']'
    // count, so a closing bracket ahead of the opening one yields nothing.
    std::string t = semFimDeLinha(quadro);
    const auto a = t.find('['), b = t.find(']');
    if (a == std::string::npos || b == std::string::npos || b < a) return std::nullopt;
    t = t.substr(a + 1, b - a - 1);
    if (!t.empty() && t[0] == 'U') t.erase(0, 1);
    double v = 0;
    // Letters, commas and spaces inside the brackets are turned down here, before the conversion
    // gets a say.
    if (t.empty() || t.find_first_not_of("-0123456789.") != std::string::npos) return std::nullopt;
    // The frame writes its decimals with a dot, while the conversion goes by the program's format
    // settings, so the dot is swapped for the separator in force.
    const char decimal = rtl::formatSettings().decimalSeparator;
    for (char& c : t)
        if (c == '.') c = decimal;
    if (!rtl::TryStrToFloat(t, v)) return std::nullopt;
    return v;
}

// The order is the preference: when both recur, STX is taken even if SOH is more frequent.
constexpr std::array<int, 2> kInicios{2, 1};          // STX, SOH
// The order settles ties between end codes, and decides alone when there is no start code; CR
// stands before LF so that CR LF lines are cut at the CR.
constexpr std::array<int, 5> kFins{3, 4, 23, 13, 10}; // ETX, EOT, ETB, CR, LF

} // namespace

// ---- the parameters as options ---------------------------------------------------------------

bool AplicarOpcoesBalanca(const std::vector<std::string>& opcoes, TParametrizacaoPeriferico& p, std::string* erro) {
    // Returns false itself so that a caller can report and leave in one statement; erro may be
    // null.
    auto falha = [&](const std::string& e) {
        if (erro) *erro = e;
        return false;
    };
    for (std::size_t i = 0; i < opcoes.size(); ++i) {
        const std::string& o = opcoes[i];
        if (i + 1 >= opcoes.size()) return falha("falta o valor de " + o);
        // Options go in pairs: this step takes the value, and the loop's own increment moves on to
        // the next option name.
        const std::string& v = opcoes[++i];
        int n = 0;
        // Writes the field only once the text has passed as a number, so a bad value leaves that
        // parameter as it was.
        auto numero = [&](int& campo) {
            if (!inteiroDoTexto(v, n)) return falha(o + ": \"" + v + "\" não é número");
            campo = n;
            return true;
        };
        if (o == "--comunicacao")
            p.balancaComunicacao = emMaiusculas(v);
        else if (o == "--porta")
            p.PortaComunicacao = emMaiusculas(v);
        else if (o == "--ip")
            p.balancaIP = v;
        else if (o == "--ip-porta") {
            if (!numero(p.balancaIpPorta)) return false;
        } else if (o == "--rotina")
            p.TipoRotinaBalanca = emMaiusculas(v);
        else if (o == "--modelo")
            p.Balanca = emMaiusculas(v);
        else if (o == "--inicio") {
            if (!numero(p.CaracterInicio)) return false;
        } else if (o == "--fim") {
            if (!numero(p.CaracterFim)) return false;
        } else if (o == "--pos-peso") {
            if (!numero(p.PosicoesInicioPeso)) return false;
        } else if (o == "--tam-peso") {
            if (!numero(p.TamanhoString)) return false;
        } else if (o == "--pos-estab") {
            if (!numero(p.PosicoesInicioEstab)) return false;
        } else if (o == "--estab")
            p.CaracterEstab = v.substr(0, 1);
        else if (o == "--decimais") {
            if (!numero(p.NumeroDecimais)) return false;
        } else if (o == "--verificacoes") {
            // Both flags have to move together, since the generic branch of ler looks at
            // UtilizaEstabilizacaoBalanca and the model branch at UtilizaEstabilizacaoBalancao.
            // "2" sets both to 0, "0" sets both to 1.
            if (!numero(p.QuantidadeVerificacaoPeso)) return false;
            // repeated readings decide when some are asked for, the indicator's mark otherwise
            p.UtilizaEstabilizacaoBalanca = p.UtilizaEstabilizacaoBalancao = p.QuantidadeVerificacaoPeso > 0 ? 0 : 1;
        } else if (o == "--protocolo") {
            if (!numero(p.protocoloCapturaPeso)) return false;
        } else
            return falha("opção desconhecida: " + o);
    }
    return true;
}

std::string TextoOpcoesBalanca(const std::vector<std::string>& opcoes) {
    std::string r;
    for (const std::string& o : opcoes) {
        if (!r.empty()) r += ' ';
        // An empty word needs quotes as well, or it would vanish from the command line and the
        // next option would be taken as its value. A stability mark of * comes out as '*', which a
        // shell does not expand.
        const bool aspas = o.empty() || o.find_first_of(" \"'\\$`*?;&|<>()") != std::string::npos;
        r += aspas ? "'" + o + "'" : o;
    }
    return r;
}

std::string CaractereVisivel(unsigned char c) {
    static const char* const nomes[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                          "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                          "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    if (c < 32) return std::string("<") + nomes[c] + ">";
    if (c >= 127) {
        // The longest text is "<xFF>", five characters and the terminator, so eight bytes are
        // enough.
        char b[8];
        std::snprintf(b, sizeof b, "<x%02X>", c);
        return b;
    }
    return std::string(1, static_cast<char>(c));
}

std::string TextoVisivel(std::string_view s) {
    std::string r;
    for (char c : s) r += CaractereVisivel(static_cast<unsigned char>(c));
    return r;
}

// ---- what the bytes say ----------------------------------------------------------------------

TDiagnosticoBalanca DiagnosticarBalanca(std::string_view recebido, const TParametrizacaoPeriferico& atuais) {
    // Works in stages, each resting on the one before: count bytes, pick delimiters, cut frames,
    // find the digit run, find the motion mark, compose the suggestion. A stage that finds nothing
    // returns early, with the observations so far and no suggestion.
    TDiagnosticoBalanca d;
    if (recebido.empty()) {
        d.observacoes.push_back("Nada chegou do indicador: confira o cabo, a porta ou o endereço, e se o "
                                "indicador está ligado e em transmissão contínua.");
        return d;
    }

    // ---- the control characters that recur ----
    std::array<int, 256> conta{};
    // The cast keeps the index within 0 to 255; where char is signed, a byte above 127 would
    // otherwise index before the array.
    for (char c : recebido) ++conta[static_cast<unsigned char>(c)];
    std::string controles;
    for (int c = 0; c < 256; ++c) {
        // A code seen just once may be noise or a cut-off frame, so two is the least that counts
        // as recurring.
        if ((c < 32 || c == 127) && conta[static_cast<std::size_t>(c)] >= 2) {
            if (!controles.empty()) controles += "; ";
            controles += codigo(c) + " " + std::to_string(conta[static_cast<std::size_t>(c)]) + " vezes";
        }
    }
    d.observacoes.push_back(controles.empty() ? "Nenhum caractere de controle se repete no que chegou."
                                              : "Caracteres de controle que se repetem: " + controles + ".");
    int altos = 0;
    for (int c = 128; c < 256; ++c) altos += conta[static_cast<std::size_t>(c)];
    // True above one byte in ten, kept in integers: in 100 bytes, 11 high ones trigger the remark
    // and 10 do not.
    if (altos * 10 > static_cast<int>(recebido.size()))
        d.observacoes.push_back("Muitos bytes acima de 127 (" + std::to_string(altos) +
                                "): a velocidade, a paridade ou os bits de dados da porta podem não ser os do "
                                "indicador (BITS_SEGUNDOS, PARIDADE, BITS_DADOS).");

    // ---- the likely start and end codes ----
    auto recorre = [&](int c) { return conta[static_cast<std::size_t>(c)] >= 2; };
    int inicio = 0, fim = 0;
    for (int c : kInicios)
        if (!inicio && recorre(c)) inicio = c;
    if (inicio) {
        // the end that most often closes what a start opened
        int melhor = 0;
        for (int c : kFins) {
            if (!recorre(c)) continue;
            // Counts the starts that are followed by this end code before the next start comes.
            // The last start has no next one, so any later end closes it.
            int fechados = 0;
            std::size_t a = recebido.find(static_cast<char>(inicio));
            while (a != std::string_view::npos) {
                const std::size_t proximo = recebido.find(static_cast<char>(inicio), a + 1);
                const std::size_t f = recebido.find(static_cast<char>(c), a + 1);
                if (f != std::string_view::npos && (proximo == std::string_view::npos || f < proximo)) ++fechados;
                a = proximo;
            }
            // Strictly greater, so the earlier entry of kFins wins a tie: with two frames that
            // each end in ETX CR, both codes close 2 and ETX stays. If no candidate closes a
            // frame, fim remains 0.
            if (fechados > melhor) melhor = fechados, fim = c;
        }
    } else if (recorre('[') && recorre(']')) {
        // Brackets are considered only when neither STX nor SOH recurs, since they are printable
        // and could be part of a frame's text.
        inicio = '[';
        fim = ']';
    } else {
        for (int c : kFins)
            if (!fim && recorre(c)) fim = c;
    }
    if (!inicio && !fim) {
        d.observacoes.push_back("Nenhum caractere marca o começo ou o fim dos quadros: confira a velocidade e "
                                "a paridade da porta, ou se o indicador envia o peso continuamente.");
        return d;
    }
    d.observacoes.push_back("Início provável: " + codigo(inicio) + "; fim provável: " + codigo(fim) + ".");

    // ---- the frames those codes cut ----
    devices::PacketSplitter cortador;
    // A code that was not found is passed as an empty string, not as a NUL character, which would
    // be a delimiter of its own.
    cortador.setDelimiters(inicio ? std::string(1, static_cast<char>(inicio)) : std::string(),
                           fim ? std::string(1, static_cast<char>(fim)) : std::string());
    // The whole sample goes in with one feed, so the limit is set above its size.
    cortador.setMaxBufferSize(recebido.size() + 1);
    std::vector<std::string> quadros;
    for (std::string& q : cortador.feed(recebido)) {
        // a line cut at CR begins with the LF of the line before
        if (!inicio)
            while (!q.empty() && (q.front() == '\n' || q.front() == '\r')) q.erase(0, 1);
        if (!q.empty()) quadros.push_back(std::move(q));
    }
    if (quadros.empty()) {
        d.observacoes.push_back("Nenhum quadro completo entre esses caracteres ainda.");
        return d;
    }

    // ---- where the weight sits: the longest run of digits of each frame ----
    struct Corrida {
        int pos, tam;
    };
    // Runs parallel to quadros: entry i belongs to frame i. Frames without digits are stored too,
    // with length 0, because the loops below use one index for both.
    std::vector<Corrida> corridas;
    std::map<std::pair<int, int>, int> frequencia;
    for (const std::string& q : quadros) {
        auto [pos, tam] = digitosMaisLongos(q);
        corridas.push_back({pos, tam});
        if (tam > 0) ++frequencia[{pos, tam}];
    }
    if (frequencia.empty()) {
        d.observacoes.push_back("Os quadros não trazem dígitos: o peso pode vir em outro formato (confira o "
                                "manual do indicador) ou a porta lê lixo (velocidade, paridade).");
        return d;
    }
    // The most frequent pair of position and length wins, so a few damaged frames do not move the
    // result. On a tie max_element keeps the first in map order, the lowest position and then the
    // shortest run.
    const auto moda = std::max_element(frequencia.begin(), frequencia.end(), [](const auto& a, const auto& b) {
                          return a.second < b.second;
                      })->first;
    const int pos = moda.first;
    int tam = moda.second;
    // The search cannot fail, because the winning pair was counted from these same entries.
    const std::string& exemplo = quadros[static_cast<std::size_t>(
        std::find_if(corridas.begin(), corridas.end(), [&](const Corrida& c) { return c.pos == pos && c.tam == tam; }) -
        corridas.begin())];

    // the digits that change from frame to frame are the weight's
    std::vector<bool> muda(static_cast<std::size_t>(tam), false);
    // Each frame is compared with the previous one of the same shape, passing over the others, so
    // equal indexes mean equal places. From "00120" to "00125" only k = 4 is marked.
    const std::string* anterior = nullptr;
    for (std::size_t i = 0; i < quadros.size(); ++i) {
        if (corridas[i].pos != pos || corridas[i].tam != tam) continue;
        if (anterior)
            for (int k = 0; k < tam; ++k)
                if ((*anterior)[static_cast<std::size_t>(pos - 1 + k)] !=
                    quadros[i][static_cast<std::size_t>(pos - 1 + k)])
                    muda[static_cast<std::size_t>(k)] = true;
        anterior = &quadros[i];
    }
    const bool algumaMuda = std::find(muda.begin(), muda.end(), true) != muda.end();
    bool metade = false;
    // Ten digits going from "0125000030" to "0126000030" change only at k = 3, in the first half,
    // so the weight is taken as five digits. Some change is required, because a still sample would
    // also show an unchanging second half.
    if (tam >= 10 && tam % 2 == 0 && algumaMuda && std::find(muda.begin() + tam / 2, muda.end(), true) == muda.end()) {
        // two fields of the same width side by side, only the first moving: weight and tare
        metade = true;
        // The stored runs keep their full length, which is why the later loops test for at least
        // tam digits and not for exactly tam.
        tam /= 2;
    }
    d.observacoes.push_back(
        "Sequência de dígitos com jeito de peso: posição " + std::to_string(pos) + " do quadro, " +
        std::to_string(tam) + " caracteres (\"" +
        TextoVisivel(exemplo.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(tam))) + "\" em \"" +
        TextoVisivel(exemplo) + "\")" + (metade ? "; os dígitos seguintes não mudam (a tara?)" : "") +
        (algumaMuda ? "."
                    : "; o peso não mudou na amostra: coloque peso em movimento para "
                      "confirmar onde ele termina."));

    // ---- what changes with motion ----
    // A letter in front of the digits in some frames only (the bracketed "U"), or a character
    // before the weight that takes two values.
    int comLetra = 0;
    char letra = 0;
    // Frames per start position. With "[01250]" the digits start at 2 and with "[U01250]" at 3, so
    // the second kind is recognised by position 2 also being in use and by the letter just before
    // its digits.
    std::map<int, int> porPosicao;
    for (const Corrida& c : corridas)
        if (c.tam > 0) ++porPosicao[c.pos];
    for (std::size_t i = 0; i < quadros.size(); ++i) {
        const Corrida& c = corridas[i];
        // the same digits one place further on, behind a letter, than in other frames
        if (c.tam == 0 || c.pos < 2 || !porPosicao.count(c.pos - 1)) continue;
        const char antes = quadros[i][static_cast<std::size_t>(c.pos - 2)];
        if ((antes >= 'A' && antes <= 'Z') || (antes >= 'a' && antes <= 'z')) {
            ++comLetra;
            letra = antes;
        }
    }
    const bool colchetes = inicio == '[' && fim == ']';
    if (comLetra > 0)
        d.observacoes.push_back(std::string("Alguns quadros trazem '") +
                                CaractereVisivel(static_cast<unsigned char>(letra)) + "' antes dos dígitos (" +
                                std::to_string(comLetra) + " de " + std::to_string(quadros.size()) +
                                "): é a marca de peso em movimento.");

    int posMarca = 0;
    std::string marcaEstavel;
    // Walks back from the character next to the weight and stops at the first one that varies.
    // When the digits open the frame there is nothing to walk and posMarca stays 0.
    for (int k = pos - 1; k >= 1 && !posMarca; --k) {
        std::map<char, int> valores;
        for (std::size_t i = 0; i < quadros.size(); ++i)
            if (corridas[i].pos == pos && corridas[i].tam >= tam)
                ++valores[quadros[i][static_cast<std::size_t>(k - 1)]];
        if (valores.size() < 2) continue;
        posMarca = k;
        // stable: the mark of frames whose weight is the one of the frame before
        std::map<char, int> votos;
        // Starts empty, so the first frame never votes. For weights 00100, 00120, 00125, 00125
        // with marks D, D, S, S, only the fourth frame repeats its predecessor, and S gets the
        // single vote.
        std::string pesoAntes;
        for (std::size_t i = 0; i < quadros.size(); ++i) {
            if (corridas[i].pos != pos || corridas[i].tam < tam) continue;
            const std::string peso =
                quadros[i].substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(tam));
            if (peso == pesoAntes) ++votos[quadros[i][static_cast<std::size_t>(k - 1)]];
            pesoAntes = peso;
        }
        // without a repeated weight, the mark of the last frame (the weight settles at the end)
        char estavel = 0;
        for (std::size_t i = 0; i < quadros.size(); ++i)
            if (corridas[i].pos == pos && corridas[i].tam >= tam) estavel = quadros[i][static_cast<std::size_t>(k - 1)];
        // Votes replace the last frame's mark whenever there is at least one; on a tie the lower
        // character is kept.
        if (!votos.empty())
            estavel = std::max_element(votos.begin(), votos.end(), [](const auto& a, const auto& b) {
                          return a.second < b.second;
                      })->first;
        marcaEstavel = std::string(1, estavel);
        std::string vistos;
        for (const auto& [c, n] : valores) {
            if (!vistos.empty()) vistos += ", ";
            vistos += "'" + CaractereVisivel(static_cast<unsigned char>(c)) + "' " + std::to_string(n) + " vezes";
        }
        d.observacoes.push_back("O caractere da posição " + std::to_string(k) + " muda com o movimento (" + vistos +
                                "); com o peso parado ele é '" + CaractereVisivel(static_cast<unsigned char>(estavel)) +
                                "'.");
    }
    if (!posMarca && comLetra == 0)
        d.observacoes.push_back("Nenhum caractere muda com o movimento na amostra: ou o peso esteve parado o tempo "
                                "todo, ou a estabilidade deve ser pelas leituras repetidas.");

    // ---- what to try ----
    const bool generica = atuais.TipoRotinaBalanca.empty() || atuais.TipoRotinaBalanca == "G" || colchetes;
    TSugestaoBalanca s;
    if (colchetes) {
        // 91 and 93 are the codes of '[' and ']'. No position or length is given, as the value is
        // whatever stands between the brackets; those parameters keep their present values.
        s.opcoes = {"--rotina", "G", "--protocolo", "2", "--inicio", "91", "--fim", "93", "--verificacoes", "0"};
        s.descricao = "Quadros entre colchetes (com 'U' no peso em movimento): rotina genérica com o protocolo de "
                      "captura 2 (ROTINA G, PROTOCOLO_CAPTURA_PESO 2, INICIO_STRING 91, FIM_STRING 93, "
                      "UTILIZA_ESTABILIZACAO_BALANCA 1).";
    } else {
        // the generic routine counts from the first character of the frame, the model routine
        // from its start character
        const int desloca = generica ? 0 : (inicio ? 1 : 0);
        // The model branch of ler knows TOLEDO and LIDER only. A station already set to one of
        // them keeps it; any other gets LIDER when both codes were found and TOLEDO when one is
        // missing.
        if (generica)
            s.opcoes = {"--rotina", "G"};
        else if (atuais.Balanca != "TOLEDO" && atuais.Balanca != "LIDER")
            s.opcoes = {"--modelo", inicio && fim ? "LIDER" : "TOLEDO"};
        auto mais = [&](const char* o, int v) {
            s.opcoes.push_back(o);
            s.opcoes.push_back(std::to_string(v));
        };
        mais("--inicio", inicio);
        mais("--fim", fim);
        // Digits at position 2, right behind an STX, give 2 for the generic routine and 1 for a
        // model: ler subtracts one from the first and uses the second directly as an offset.
        mais("--pos-peso", pos - desloca);
        mais("--tam-peso", tam);
        std::string estab;
        // The mark has to be a visible character, because it is typed as an option. A space, a
        // control code or a high byte falls through to repeated readings.
        if (posMarca && marcaEstavel.size() == 1 && marcaEstavel[0] > ' ' && marcaEstavel[0] < 127) {
            mais("--pos-estab", posMarca - desloca);
            s.opcoes.push_back("--estab");
            s.opcoes.push_back(marcaEstavel);
            mais("--verificacoes", 0);
            estab = ", POSICOES_ESTAB " + std::to_string(posMarca - desloca) + ", CARACTER_ESTAB '" + marcaEstavel +
                    "' (estabilidade pelo caractere do indicador)";
        } else {
            mais("--verificacoes", 2);
            estab = ", QUANTIDADE_VERIFICACAO_PESO 2 (estabilidade por três leituras iguais)";
        }
        s.descricao = std::string(generica ? "Rotina genérica" : "Rotina do modelo") + ": INICIO_STRING " +
                      std::to_string(inicio) + ", FIM_STRING " + std::to_string(fim) + ", POSICOES_PESO " +
                      std::to_string(pos - desloca) + ", TAMANHO_STRING " + std::to_string(tam) + estab + ".";
    }
    s.parametros = atuais;
    // Going through the option parser gives the same parameters as typing the options shown.
    // Whatever no option names stays as the station has it.
    AplicarOpcoesBalanca(s.opcoes, s.parametros);
    d.sugestoes.push_back(std::move(s));
    return d;
}

// ---- what each frame gives -------------------------------------------------------------------

TLeitorQuadrosBalanca::TLeitorQuadrosBalanca(const TParametrizacaoPeriferico& p) : p_(p) {
    // The generic parser is set up once, from the reader's own copy; if the caller changes its
    // parameters later, a new reader is needed.
    AjustarBalancaGenerica(balanca_, p_);
}

// The generic routine uses balanca_ and the model routine pesagem_, both kept between calls, so
// the verdict on a frame can depend on those before it. Hints are collected along the way and do
// not stop the reading.
TQuadroBalanca TLeitorQuadrosBalanca::ler(const std::string& s) {
    TQuadroBalanca a;
    std::vector<std::string>& dicas = a.dicas;
    const char ini = static_cast<char>(p_.CaracterInicio), fim = static_cast<char>(p_.CaracterFim);
    // The code is tested before the search, since 0 means that no start character is configured.
    if (p_.CaracterInicio && s.find(ini) == std::string::npos)
        dicas.push_back("início " + codigo(p_.CaracterInicio) + " não veio: confira INICIO_STRING");
    if (p_.CaracterFim && s.find(fim) == std::string::npos)
        dicas.push_back("fim " + codigo(p_.CaracterFim) + " não veio: confira FIM_STRING");
    std::string campo;
    if (p_.TipoRotinaBalanca == "G") {
        a.quadro = s;
        balanca_.processarString(rtl::Variant(s));
        a.peso = balanca_.Peso();
        a.estavel = balanca_.PesoEstavel() && balanca_.StringProcessada();
        if (p_.protocoloCapturaPeso == 2) {
            // a bracketed frame counts as read when its own value is; the parser takes a new
            // value once it has come in three times
            const std::optional<double> v = valorColchetes(s);
            // For protocol 2 the weight shown is this frame's own, while the stability verdict
            // above still comes from the parser; the two can refer to different moments.
            a.leu = v.has_value();
            if (v)
                a.peso = *v;
            else
                dicas.push_back("quadro sem um valor entre colchetes: confira INICIO_STRING e FIM_STRING "
                                "(91 e 93) ou PROTOCOLO_CAPTURA_PESO");
        } else {
            const std::string limpo = semFimDeLinha(s);
            // The position counts from 1: position 3 and length 5 on "AB01250" give "01250".
            // Clamping to the text size keeps substr from throwing on a short frame, and max keeps
            // a negative setting from turning into a huge unsigned number.
            campo = limpo.substr(
                std::min<std::size_t>(limpo.size(), static_cast<std::size_t>(std::max(0, p_.PosicoesInicioPeso - 1))),
                static_cast<std::size_t>(std::max(0, p_.TamanhoString)));
            a.leu = numerico(campo);
            if (!a.leu) {
                auto [pos, tam] = digitosMaisLongos(limpo);
                dicas.push_back("campo do peso '" + TextoVisivel(campo) + "' não é número");
                if (tam > 0)
                    dicas.push_back("dígitos na posição " + std::to_string(pos) + ", " + std::to_string(tam) +
                                    " caracteres: confira POSICOES_PESO / TAMANHO_STRING");
            }
            // a mark of motion is normal; a digit or a control character there means the
            // position is wrong
            const unsigned char marca =
                p_.PosicoesInicioEstab >= 1 && static_cast<std::size_t>(p_.PosicoesInicioEstab) <= s.size()
                    ? static_cast<unsigned char>(s[static_cast<std::size_t>(p_.PosicoesInicioEstab - 1)])
                    : 0;
            // A position outside the frame leaves marca at 0, which counts as a control character
            // and so raises the hint too. The configured stable character is let through even if
            // it is a digit.
            if (p_.UtilizaEstabilizacaoBalanca == 1 && (marca < 32 || digito(static_cast<char>(marca))) &&
                std::string(1, static_cast<char>(marca)) != p_.CaracterEstab)
                dicas.push_back("posição " + std::to_string(p_.PosicoesInicioEstab) + " traz '" +
                                CaractereVisivel(marca) + "', não uma marca de estabilidade ('" + p_.CaracterEstab +
                                "'): confira POSICOES_ESTAB");
        }
    } else {
        // Has to be put together before ProcessarLeituraBalanca runs, because that call updates
        // pesagem_, and StringLida with it could already be different.
        std::string buffer = (p_.ArmazenaBuffer ? pesagem_.StringLida : std::string()) + s;
        if (p_.Balanca == "LIDER") {
            a.quadro = ExtrairUltimoPacote(ini, fim, buffer);
        } else if (p_.Balanca == "TOLEDO") {
            // Without a start code the frame begins at 0. The end is searched from the start
            // character on, so one left over from an earlier frame is passed over, and j > i
            // refuses a frame in which both fall on the same character.
            auto i = p_.CaracterInicio ? buffer.find(ini) : 0, j = buffer.find(fim, i == std::string::npos ? 0 : i);
            if (i != std::string::npos && j != std::string::npos && j > i) a.quadro = buffer.substr(i, j - i + 1);
        } else {
            dicas.push_back("modelo '" + p_.Balanca +
                            "' não é lido pela rotina de modelos (TOLEDO, LIDER); use a rotina G");
        }
        ProcessarLeituraBalanca(pesagem_, p_, s);
        a.leu = pesagem_.LeuString;
        a.peso = pesagem_.Peso;
        // With the flag at 1 the indicator's own mark decides, otherwise the system's comparison
        // of readings.
        a.estavel = p_.UtilizaEstabilizacaoBalancao == 1 ? pesagem_.EstabilizadoModulo : pesagem_.EstabilizadoSistema;
        if (!a.quadro.empty()) {
            // Here the position is an offset from the start character, with no 1 subtracted: in
            // "<STX>01250<ETX>" the weight is at 1, where the generic routine would say 2.
            campo = a.quadro.substr(
                std::min<std::size_t>(a.quadro.size(), static_cast<std::size_t>(std::max(0, p_.PosicoesInicioPeso))),
                static_cast<std::size_t>(std::max(0, p_.TamanhoString)));
            if (!numerico(campo)) {
                auto [pos, tam] = digitosMaisLongos(a.quadro);
                dicas.push_back("campo do peso '" + TextoVisivel(campo) + "' não é número");
                if (tam > 0)
                    dicas.push_back("dígitos a " + std::to_string(pos - 1) + " caracteres do início, " +
                                    std::to_string(tam) + " caracteres: confira POSICOES_PESO / TAMANHO_STRING");
            }
        }
    }
    // Without an end code CR is counted instead. Two ends in one reception mean that frames
    // arrived together, which the technician should know even when a weight was read.
    if (std::count(s.begin(), s.end(), fim ? fim : '\r') > 1) dicas.push_back("mais de um quadro numa só recepção");
    return a;
}
