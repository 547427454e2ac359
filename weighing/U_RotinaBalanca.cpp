/*
 * Cuts complete messages out of the text a scale sends and turns each into a weight and a
 * stability flag. geraStringLeitura gathers the incoming pieces in FStringSerial and hands back
 * one message of fixed length. processarString takes one message and reads it either by fixed
 * positions or, under protocol 2, as a bracketed value, leaving the result in FPeso and
 * FPesoEstavel. Stability and acceptance depend on counters and previous weights kept between
 * calls, so messages have to come in the order they arrived.
 */
#include "weighing/U_RotinaBalanca.h"

#include <cmath>
#include <exception>

#include "platform/rtl/Format.h"
#include "weighing/Rotinas.h"
#include "weighing/TextoBalanca.h"

using namespace balanca_texto;

namespace {

std::string semQuebrasDeLinha(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (c != '\r' && c != '\n') r.push_back(c);
    return r;
}

// Removes just the first occurrence. Callers rely on this: a mark still present afterwards was
// there twice.
void apagarPrimeiro(std::string& s, char c) {
    std::size_t i = s.find(c);
    if (i != std::string::npos) s.erase(i, 1);
}

bool contem(const std::string& s, char c) { return s.find(c) != std::string::npos; }

} // namespace

TBalanca::TBalanca() = default;

// ---------------------------------------------------------------------------------------------

std::string TBalanca::LerCaracterEstabilizacao(std::string_view s) const {
    // The position is 1-based and counts in the string as received, line breaks included, whereas
    // the weight positions count after line breaks are taken out. A position outside the string
    // gives an empty result, which processarString treats as not stable.
    const long long pos = FPosicaoCaracterEstabilizacao;
    if (pos < 1 || pos > static_cast<long long>(s.size())) return {};
    return std::string(1, s[static_cast<std::size_t>(pos - 1)]);
}

double TBalanca::DivisorDecimais() const { return std::pow(10.0, FCasasDecimaisPeso); }

// A numeric field of the fixed-position format: one "," and one "." may stand among the digits
// and are dropped (the decimals are implied); a sign, a letter, a second mark or a blank inside
// the digits make it unreadable.
bool TBalanca::lerCampoNumerico(std::string campo, double& valor) const {
    apagarPrimeiro(campo, ',');
    apagarPrimeiro(campo, '.');
    std::string verificacao;
    verificacao.reserve(campo.size());
    for (char c : campo)
        if (c != '.' && c != ' ') verificacao.push_back(c);
    // The comparison leaves out points and blanks, so a second point or an inner blank is left for
    // lerDigitos to refuse.
    if (SomenteNumeros(campo) != verificacao) return false;
    return lerDigitos(aparar(campo), valor);
}

double TBalanca::ExtrairPeso(std::string_view s) const {
    const std::string t = semQuebrasDeLinha(s);
    double v = 0;
    // An unreadable field returns the current FPeso, so the weight does not change. With
    // FCasasDecimaisPeso at 1, the field "01250" is read as 1250 and divided by 10, giving 125.
    if (!lerCampoNumerico(std::string(copiar(t, FPosicaoInicioPeso, FTamanhoPeso)), v)) return FPeso;
    v /= DivisorDecimais();
    return std::isfinite(v) ? v : FPeso;
}

// Besides returning the number, this moves FPosicaoInicioPeso to just behind it, so it has to run
// before ExtrairPeso on the same string. An unreadable number returns the previous one, which
// processarString takes as no new weighing.
double TBalanca::ExtrairSequenciaPesagem(std::string_view s) {
    const std::string t = semQuebrasDeLinha(s);
    // The sequence number runs from its position to the first blank, the weight follows it.
    const std::string_view resto = copiar(t, FPosicaoInicioIndicadorPesagem, static_cast<long long>(t.size()) + 1);
    FTamanhoIndicadorPesagem = static_cast<std::int16_t>(posicao(resto, ' '));
    FPosicaoInicioPeso = static_cast<std::int16_t>(FPosicaoInicioIndicadorPesagem + FTamanhoIndicadorPesagem);
    double seq = 0;
    if (!lerCampoNumerico(std::string(copiar(t, FPosicaoInicioIndicadorPesagem, FTamanhoIndicadorPesagem)), seq))
        return vSeqPesagemAnterior;
    return seq;
}

// Protocol 2: "[01250]" or "[-00010]" is a stable reading, "[U01250]" a moving one; the value
// carries its own decimal point.
bool TBalanca::ExtrairPesoProtocolo2(std::string_view s, double& peso) {
    std::string t = semQuebrasDeLinha(s);
    apagarPrimeiro(t, '[');
    apagarPrimeiro(t, ']');
    const char decimal = rtl::formatSettings().decimalSeparator;
    for (char& c : t)
        if (c == '.') c = decimal;
    // Has to be tested before the "U" is removed, since afterwards a moving reading would also
    // start with a digit or a minus sign.
    const bool estavel = !t.empty() && (t[0] == '-' || (t[0] >= '0' && t[0] <= '9'));
    if (!t.empty() && t[0] == 'U') t.erase(0, 1);
    double x = 0;
    if (!rtl::TryStrToFloat(t, x) || !std::isfinite(x))
        return false; // unreadable: the reading shown before stays, stability included
    FPesoEstavel = estavel;
    // The count compares with FPesoAnterior before it is overwritten further down; swapping the
    // two would compare with another weight.
    if (x == FPesoAnterior)
        ++QuantidadeVezesPesoVerificado;
    else
        QuantidadeVezesPesoVerificado = 0;
    // When the scale's own stability signal is not used, a reading without "U" is not enough: the
    // weight must also have repeated FQuantidadeVerificacoesPeso times.
    if (FUtilizaEstabilizacaoBalanca == 0 && QuantidadeVezesPesoVerificado < FQuantidadeVerificacoesPeso)
        FPesoEstavel = false;
    if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0) FPesoEstavel = false;
    FPesoAnterior = FPeso; // the weight before this reading
    peso = x;
    return true;
}

// ---------------------------------------------------------------------------------------------

void TBalanca::processarString(const rtl::Variant& stringBalanca) {
    FStringProcessada = false;
    std::string s;
    switch (stringBalanca.type()) {
    case rtl::Variant::Type::Text:
    case rtl::Variant::Type::Bytes: s.assign(stringBalanca.textView()); break;
    default: s = stringBalanca.toString();
    }

    // Where a string cannot be read below, the weight and stability shown before simply stay.
    if (FTamanhoBuffer > 0) {
        // A longer string is cut to the configured length; a shorter one is incomplete and dropped
        // with FStringProcessada still false.
        const auto n = static_cast<std::size_t>(FTamanhoBuffer);
        if (s.size() > n)
            s.resize(n);
        else if (s.size() < n)
            return;
    }

    if (FFormaEnvioPeso == 1) {
        const double seq = ExtrairSequenciaPesagem(s);
        if (seq != vSeqPesagemAnterior) {
            // a new weighing on the indicator: report zero as stable once
            FPesoAnterior = FPeso;
            // The weight in this string is not read; it is taken from the next one with the same
            // sequence number.
            FPesoEstavel = true;
            FPeso = 0;
            QuantidadeVezesPesoVerificado = 0;
            FStringProcessada = true;
            vSeqPesagemAnterior = seq;
            return;
        }
    }

    if (FProtocoloCapturaPeso == 2) {
        // exactly one bracketed value, one decimal point, "U" only in front
        std::string t = s;
        // Two readings run together, such as "[01250][01300]", still hold a bracket after one of
        // each is removed and are dropped whole.
        apagarPrimeiro(t, '[');
        apagarPrimeiro(t, ']');
        if (contem(t, '[') || contem(t, ']')) return;
        apagarPrimeiro(t, '.');
        if (contem(t, '.')) return;
        const std::size_t u = t.find('U');
        if (u != std::string::npos && u != 0) return;
        apagarPrimeiro(t, 'U');
        if (contem(t, 'U')) return;
    }

    const double pesoMostrado = FPeso;
    const bool estavelMostrado = FPesoEstavel;
    try {
        if (FProtocoloCapturaPeso == 2) {
            double x = 0;
            if (!ExtrairPesoProtocolo2(s, x)) {
                FPeso = pesoMostrado;
                FPesoEstavel = estavelMostrado;
                return;
            }
            // With 480 shown, three readings of 500 bring the counter to 0, 1 and 2: the first two
            // put 480 back and the third shows 500.
            FPeso = x;
            // a new value counts once it has come in three times running
            if (FPeso == FPesoAnteriorChecagem)
                ++QuantidadeChecagemPeso;
            else
                QuantidadeChecagemPeso = 0;
            FPesoAnteriorChecagem = FPeso;
            if (QuantidadeChecagemPeso >= 2) {
                FStringProcessada = true;
            } else {
                // not confirmed yet: the weight shown before, with its own stability
                FPeso = FPesoAnterior;
                FPesoEstavel = estavelMostrado;
                FPesoEstavelAnterior = FPesoEstavel;
                FStringProcessada = false;
            }
            return;
        }

        FPeso = ExtrairPeso(s);
        // The first reading of a new weight sets the count to 0. With FQuantidadeVerificacoesPeso
        // at 3, the fourth equal reading in a row is the first to count as stable.
        if (FPeso == FPesoAnterior)
            ++QuantidadeVezesPesoVerificado;
        else
            QuantidadeVezesPesoVerificado = 0;

        bool estavel = false;
        if (FFormaEnvioPeso == 1) {
            estavel = true;
        } else if (FUtilizaEstabilizacaoBalanca == 1) {
            unsigned char esperado = 0;
            const std::string lido = LerCaracterEstabilizacao(s);
            estavel = !lido.empty() && byteConfigurado(FCaracterPesoEstavel, esperado) &&
                      static_cast<unsigned char>(lido[0]) == esperado;
        } else if (FUtilizaEstabilizacaoBalanca == 0) {
            estavel = QuantidadeVezesPesoVerificado >= FQuantidadeVerificacoesPeso;
        }
        // With neither a stability character nor a number of repeats configured, nothing can prove
        // stability, so the flag is cleared even for FFormaEnvioPeso 1. FUtilizaProtocoloPrt1
        // comes after this and overrides it.
        if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0) estavel = false;
        if (FUtilizaProtocoloPrt1) estavel = true;
        FPesoEstavel = estavel;
        FPesoAnterior = FPeso;
        FPesoEstavelAnterior = FPesoEstavel;
        FStringProcessada = true;
    } catch (const std::exception&) {
        FPeso = pesoMostrado;
        FPesoEstavel = estavelMostrado;
        FStringProcessada = false;
    }
}

// Returns at most one message per call, without its start character, or an empty string while none
// is complete. Further messages wait in FStringSerial for later calls.
std::string TBalanca::geraStringLeitura(std::string_view str) {
    try {
        const std::size_t n = FTamanhoBuffer > 0 ? static_cast<std::size_t>(FTamanhoBuffer) : 25;
        FStringSerial.append(str);
        if (FStringSerial.size() < n) return {};
        std::string resultado;
        if (FCaracterInicioString >= 0 && FCaracterInicioString <= 255) {
            const char inicio = static_cast<char>(static_cast<unsigned char>(FCaracterInicioString));
            const std::size_t a = FStringSerial.find(inicio);
            if (a != std::string::npos) {
                // With "[" as start character and n at 5, "xx[01250]" has 6 characters after the
                // bracket: "01250" is returned and "]" stays in the buffer.
                if (FStringSerial.size() - (a + 1) >= n) {
                    resultado = FStringSerial.substr(a + 1, n);
                    FStringSerial.erase(0, a + 1 + n);
                } else {
                    // The message is still arriving: what stands before the start character is
                    // dropped, but the character itself is kept so the next call finds it again.
                    FStringSerial.erase(0, a);
                }
            }
        }
        // Without a start character the text would grow without limit, so the oldest part is
        // dropped and the newest kept.
        if (FStringSerial.size() > TamanhoMaximoStringSerial)
            FStringSerial.erase(0, FStringSerial.size() - TamanhoMaximoStringSerial);
        return resultado;
    } catch (const std::exception&) {
        FStringSerial.clear();
        return {};
    }
}
