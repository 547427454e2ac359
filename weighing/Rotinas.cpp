#include "weighing/Rotinas.h"

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/rtl/Errors.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "weighing/TextoBalanca.h"

using namespace balanca_texto;

// ---------------------------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------------------------

std::string SomenteNumeros(std::string_view texto)
{
    std::string r;
    r.reserve(texto.size());
    for (char c : texto)
        if (c >= '0' && c <= '9')
            r.push_back(c);
    return r;
}

std::string ReplicarCaractere(char c, int n)
{
    return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string();
}

namespace {

std::string alinhar(std::string_view texto, int largura, char preenchimento)
{
    // the count of fill characters comes from the text as given, blanks included
    std::string r = ReplicarCaractere(
        preenchimento, largura - static_cast<int>(rtl::Length(texto)));
    r.append(rtl::Trim(texto));
    return r;
}

} // namespace

std::string AlinharDireita(std::string_view texto, int largura)
{
    return alinhar(texto, largura, ' ');
}

std::string PreencherZerosEsquerda(std::string_view texto, int largura)
{
    return alinhar(texto, largura, '0');
}

std::string DigitoModulo11(std::string_view digitos, int pesoMaximo, bool restoSimples)
{
    long long soma = 0;
    int peso = 2;
    for (auto it = digitos.rbegin(); it != digitos.rend(); ++it) {
        char c = *it;
        if (c < '0' || c > '9')
            throw rtl::ConvertError("'" + std::string(1, c) + "' não é um dígito válido");
        soma += static_cast<long long>(c - '0') * peso;
        if (peso < pesoMaximo)
            ++peso;
        else
            peso = 2;
    }
    int resto = static_cast<int>(soma % 11);
    if (restoSimples)
        return std::to_string(resto);
    int digito = 11 - resto;
    if (digito >= 10)
        digito = 0;
    return std::to_string(digito);
}

std::string DiretorioTemporario()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const char* tmp = std::getenv("TMPDIR");
    fs::path pasta = fs::path(tmp && *tmp ? tmp : "/tmp") / "MORVANTA";
    if (!fs::create_directories(pasta, ec) && !fs::is_directory(pasta, ec)) {
        pasta = "/tmp/TALVO";
        fs::create_directories(pasta, ec);
    }
    std::string r = pasta.string();
    if (r.back() != '/')
        r.push_back('/');
    return r;
}

// ---------------------------------------------------------------------------------------------
// Model parser
// ---------------------------------------------------------------------------------------------

namespace {

// The last complete frame of a buffer and the offset just past its end character
// (std::string_view::npos when there is none).
struct Pacote {
    std::string_view quadro;
    std::size_t fim = std::string_view::npos;
};

Pacote ultimoPacote(char inicio, char fim, std::string_view buffer)
{
    Pacote r;
    std::size_t base = 0;  // the working copy is buffer[base..]
    while (base < buffer.size()) {
        std::size_t i = buffer.find(inicio, base);
        std::size_t j = buffer.find(fim, base);
        if (i != std::string_view::npos && j != std::string_view::npos && j >= i) {
            r.quadro = buffer.substr(i, j - i + 1);
            r.fim = j + 1;
            base = j + 1;
        } else if (i != std::string_view::npos && j != std::string_view::npos && j < i) {
            // an end character with no start before it: the tail of a frame cut off earlier
            base = j + 1;
        } else {
            break;
        }
    }
    return r;
}

// A delimiter code as the byte that carries it; codes outside 1..255 mean "none".
bool delimitador(int codigo, char& c)
{
    if (codigo < 1 || codigo > 255)
        return false;
    c = static_cast<char>(static_cast<unsigned char>(codigo));
    return true;
}

void limitarBuffer(std::string& buffer)
{
    if (buffer.size() > TamanhoMaximoBufferLeitura)
        buffer.erase(0, buffer.size() - TamanhoMaximoBufferLeitura);
}

} // namespace

std::string ExtrairUltimoPacote(char inicio, char fim, std::string_view buffer)
{
    return std::string(ultimoPacote(inicio, fim, buffer).quadro);
}

void ProcessarLeituraBalanca(TPesagem& p, const TParametrizacaoPeriferico& params,
                             std::string_view s)
{
    p.EstabilizadoModulo = false;
    p.EstabilizadoSistema = false;
    p.LeuString = false;

    if (params.ArmazenaBuffer)
        p.StringLida.append(s);
    else
        p.StringLida.assign(s);
    limitarBuffer(p.StringLida);

    // Find the frame. `texto` is where the weight and the stability character are read,
    // `inicio`/`fim` are 1-based positions in it (0 = absent), `resto` what stays in the buffer
    // once the frame has been accepted.
    std::string_view buffer = p.StringLida;
    std::string_view texto;
    std::size_t inicio = 0, fim = 0;
    std::string resto;
    char ci = 0, cf = 0;
    const bool temInicio = delimitador(params.CaracterInicio, ci);
    const bool temFim = delimitador(params.CaracterFim, cf);

    if (params.Balanca == "TOLEDO") {
        texto = buffer;
        if (params.CaracterInicio != 0) {
            // A start character is configured: without it in the buffer there is only the tail
            // of a frame, whose digits are not a weight.
            if (!temInicio)
                return;
            inicio = posicao(buffer, ci);
            if (inicio == 0)
                return;
        }
        // The end that closes this frame, not a stray one left before it.
        if (temFim)
            fim = posicao(buffer, cf, inicio);
    } else if (params.Balanca == "LIDER") {
        if (!temInicio || !temFim)
            return;
        Pacote pacote = ultimoPacote(ci, cf, buffer);
        if (pacote.fim == std::string_view::npos)
            return;
        texto = pacote.quadro;
        inicio = posicao(texto, ci);
        fim = posicao(texto, cf, inicio);
        // A frame begun after the last complete one is completed by the next string.
        resto.assign(buffer.substr(pacote.fim));
    } else {
        return;
    }
    if (fim <= inicio)
        return;

    const long long posEstab = static_cast<long long>(inicio) + params.PosicoesInicioEstab;
    const long long posPeso = static_cast<long long>(inicio) + params.PosicoesInicioPeso;
    const std::string_view campo = aparar(copiar(texto, posPeso, params.TamanhoString));

    double valor = 0;
    const std::string digitos = SomenteNumeros(campo);
    if (!digitos.empty()) {
        double numero = 0;
        if (lerDigitos(digitos, numero)) {
            numero /= std::pow(10.0, params.NumeroDecimais);
            if (std::isfinite(numero)) {
                // Indicators that send a sign put it before the digits: below zero is not a
                // weight to read as positive.
                valor = (campo.front() == '-') ? -numero : numero;
                p.LeuString = true;
            }
        }
    }

    const double var = params.VariacaoVerificacaoPeso;
    if (p.Peso - var <= valor && valor <= p.Peso + var && valor > 0)
        ++p.LeiturasIdenticas;
    else
        p.LeiturasIdenticas = 0;
    p.EstabilizadoSistema = p.LeiturasIdenticas >= params.QuantidadeVerificacaoPeso;

    p.EstabilizadoModulo = caracterEm(texto, posEstab, params.CaracterEstab);

    p.Peso = valor;
    try {
        p.PesoTela = rtl::FormatFloat(params.MascaraStringPeso, valor);
    } catch (const std::exception&) {
        p.PesoTela = rtl::FloatToStr(valor);
    }
    p.StringLida = std::move(resto);
}
