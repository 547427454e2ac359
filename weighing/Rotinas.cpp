/*
 * Turns raw scale strings into weights and loads the station settings that say how to do it.
 * CarregarParametrizacaoPeriferico fills a parameter record from one database row;
 * ProcessarLeituraBalanca applies such a record to each string received, buffering the text,
 * finding a frame, cutting out the weight field and updating the stability flags. The TPesagem
 * passed in carries the unread text, the last weight and the count of matching readings from call
 * to call, so each scale needs its own object and its strings must arrive in order. The text
 * helpers keep no state.
 */
#include "weighing/Rotinas.h"
#include "data/BancoDados.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>

#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/PrivateFiles.h"
#include "platform/rtl/Strings.h"
#include "weighing/TextoBalanca.h"

using namespace balanca_texto;

// ---------------------------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------------------------

std::string SomenteNumeros(std::string_view texto) {
    // Compares bytes with '0' to '9' directly, so the locale plays no part and the bytes of
    // accented characters drop out. Signs and separators are lost too: "-12.50" becomes "1250",
    // and the caller has to restore sign and decimals itself.
    std::string r;
    r.reserve(texto.size());
    for (char c : texto)
        if (c >= '0' && c <= '9') r.push_back(c);
    return r;
}

std::string ReplicarCaractere(char c, int n) {
    // The test on n matters: a negative count cast to size_t would ask for an enormous string.
    return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string();
}

namespace {

// Text longer than the width is not cut, since the fill count then falls to zero or below. Because
// blanks count before they are trimmed, " 42" at width 6 with '0' gives three zeros and "42", five
// characters in all.
std::string alinhar(std::string_view texto, int largura, char preenchimento) {
    // the count of fill characters comes from the text as given, blanks included
    std::string r = ReplicarCaractere(preenchimento, largura - static_cast<int>(rtl::Length(texto)));
    r.append(rtl::Trim(texto));
    return r;
}

} // namespace

std::string AlinharDireita(std::string_view texto, int largura) { return alinhar(texto, largura, ' '); }

std::string PreencherZerosEsquerda(std::string_view texto, int largura) { return alinhar(texto, largura, '0'); }

std::string DigitoModulo11(std::string_view digitos, int pesoMaximo, bool restoSimples) {
    const int resultado =
        restoSimples ? rtl::Modulo11Remainder(digitos, pesoMaximo) : rtl::Modulo11Digit(digitos, pesoMaximo);
    // A negative result stands for a character that is not a digit. The search below dereferences
    // what it finds without a test, so it relies on such a character being present.
    if (resultado < 0) {
        // the first character that is not a digit, reading from the right as the weights go
        const auto c = *std::find_if(digitos.rbegin(), digitos.rend(), [](char d) { return d < '0' || d > '9'; });
        throw rtl::ConvertError("'" + std::string(1, c) + "' não é um dígito válido");
    }
    return std::to_string(resultado);
}

// The path is the one rtl::userFolder gives, not the system's temporary directory.
std::string DiretorioTemporario() { return rtl::userFolder(); }

// ---------------------------------------------------------------------------------------------
// Model parser
// ---------------------------------------------------------------------------------------------

namespace {

// The last complete frame of a buffer and the offset just past its end character
// (std::string_view::npos when there is none).
struct Pacote {
    // A view into the buffer that was searched, delimiters included; it must not outlive that
    // buffer or any change to it.
    std::string_view quadro;
    std::size_t fim = std::string_view::npos;
};

// Walks the buffer from the left and keeps overwriting the result, so the last complete frame
// wins. With '<' and '>' in "12><34><5", the end at offset 2 has no start before it and is
// skipped, "<34>" is taken with fim = 7, and the search stops at "<5", which has no end yet.
Pacote ultimoPacote(char inicio, char fim, std::string_view buffer) {
    Pacote r;
    std::size_t base = 0; // the working copy is buffer[base..]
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
bool delimitador(int codigo, char& c) {
    if (codigo < 1 || codigo > 255) return false;
    // Goes through unsigned char so that codes 128 to 255 give the intended byte even where char
    // is signed. When the function returns false, c is left as it was.
    c = static_cast<char>(static_cast<unsigned char>(codigo));
    return true;
}

// Drops the oldest bytes and keeps the newest, so a line that never delivers a complete frame
// cannot make the buffer grow without limit.
void limitarBuffer(std::string& buffer) {
    if (buffer.size() > TamanhoMaximoBufferLeitura) buffer.erase(0, buffer.size() - TamanhoMaximoBufferLeitura);
}

} // namespace

// Returns its own copy, so the result does not depend on the caller's buffer; it is empty when
// there is no complete frame.
std::string ExtrairUltimoPacote(char inicio, char fim, std::string_view buffer) {
    return std::string(ultimoPacote(inicio, fim, buffer).quadro);
}

void ProcessarLeituraBalanca(TPesagem& p, const TParametrizacaoPeriferico& params, std::string_view s) {
    // The flags are cleared before anything else, so each early return below reports no reading
    // and no stability. Peso, PesoTela and LeiturasIdenticas keep their earlier values in that
    // case, and the text stays in StringLida.
    p.EstabilizadoModulo = false;
    p.EstabilizadoSistema = false;
    p.LeuString = false;

    // With buffering on, a frame split over two strings is joined here; with it off, each string
    // has to hold a whole frame by itself.
    if (params.ArmazenaBuffer)
        p.StringLida.append(s);
    else
        p.StringLida.assign(s);
    // Must come before the view below is taken, because erasing from the string would shift the
    // bytes under it.
    limitarBuffer(p.StringLida);

    // Find the frame. `texto` is where the weight and the stability character are read,
    // `inicio`/`fim` are 1-based positions in it (0 = absent), `resto` what stays in the buffer
    // once the frame has been accepted.
    std::string_view buffer = p.StringLida;
    // Stays a view into StringLida in both branches, so StringLida may not change until the last
    // use of it.
    std::string_view texto;
    std::size_t inicio = 0, fim = 0;
    std::string resto;
    char ci = 0, cf = 0;
    const bool temInicio = delimitador(params.CaracterInicio, ci);
    const bool temFim = delimitador(params.CaracterFim, cf);

    if (params.Balanca == "TOLEDO") {
        texto = buffer;
        // The raw code is tested, not temInicio: 0 means no start character and leaves inicio at
        // 0, so offsets count from the beginning of the text. A nonzero code outside the byte
        // range is refused instead.
        if (params.CaracterInicio != 0) {
            // A start character is configured: without it in the buffer there is only the tail
            // of a frame, whose digits are not a weight.
            if (!temInicio) return;
            inicio = posicao(buffer, ci);
            if (inicio == 0) return;
        }
        // The end that closes this frame, not a stray one left before it.
        if (temFim) fim = posicao(buffer, cf, inicio);
    } else if (params.Balanca == "LIDER") {
        // Both delimiters are required here, unlike the branch above, where the start may be
        // absent.
        if (!temInicio || !temFim) return;
        Pacote pacote = ultimoPacote(ci, cf, buffer);
        if (pacote.fim == std::string_view::npos) return;
        texto = pacote.quadro;
        // Positions are now relative to the frame, not the buffer. The frame begins with its start
        // character, so this gives 1.
        inicio = posicao(texto, ci);
        fim = posicao(texto, cf, inicio);
        // A frame begun after the last complete one is completed by the next string.
        resto.assign(buffer.substr(pacote.fim));
    } else {
        // Another model name is not parsed: the flags stay false and the weight is untouched.
        return;
    }
    // Also catches a missing end character, where fim is 0. The incomplete text is kept, so with
    // buffering on the next string can complete it.
    if (fim <= inicio) return;

    // Offsets are added to the position of the start character: with the start at 1, an offset of
    // 1 is the character right after it. The sum is made in long long so that a large configured
    // offset cannot overflow int.
    const long long posEstab = static_cast<long long>(inicio) + params.PosicoesInicioEstab;
    const long long posPeso = static_cast<long long>(inicio) + params.PosicoesInicioPeso;
    const std::string_view campo = aparar(copiar(texto, posPeso, params.TamanhoString));

    double valor = 0;
    // Filtering removes any decimal point, so the scale is applied afterwards from the settings:
    // "12.50" becomes 1250, and two decimals make it 12.5.
    const std::string digitos = SomenteNumeros(campo);
    if (!digitos.empty()) {
        double numero = 0;
        // If the conversion fails, valor stays 0 and LeuString false. The frame is still consumed
        // and recorded as weight 0, which also restarts the stability count.
        if (lerDigitos(digitos, numero)) {
            numero /= std::pow(10.0, params.NumeroDecimais);
            // An extreme number of decimals in the settings can make the division infinite or
            // undefined; such a value is not accepted as a reading. Further in, campo.front() is
            // valid because digits were found, so the field cannot be empty.
            if (std::isfinite(numero)) {
                // Indicators that send a sign put it before the digits: below zero is not a
                // weight to read as positive.
                valor = (campo.front() == '-') ? -numero : numero;
                p.LeuString = true;
            }
        }
    }

    // Compares with the weight of the previous frame, so Peso may be replaced only after this
    // block. The reference moves with each frame: with a tolerance of 1, the sequence 100, 101,
    // 102 counts as matching throughout. Zero and negative weights restart the count.
    const double var = params.VariacaoVerificacaoPeso;
    if (p.Peso - var <= valor && valor <= p.Peso + var && valor > 0)
        ++p.LeiturasIdenticas;
    else
        p.LeiturasIdenticas = 0;
    // The count holds repeats, not readings. With a limit of 3, a new weight starts at 0 and the
    // flag comes on at the third match, that is, at the fourth frame.
    p.EstabilizadoSistema = p.LeiturasIdenticas >= params.QuantidadeVerificacaoPeso;

    // The indicator's own verdict, independent of the count above; both flags are filled in and
    // the choice between them is left to the caller.
    p.EstabilizadoModulo = caracterEm(texto, posEstab, params.CaracterEstab);

    p.Peso = valor;
    // The mask is free text from the settings, so one that the formatter rejects must not lose the
    // reading; the plain number is shown instead.
    try {
        p.PesoTela = rtl::FormatFloat(params.MascaraStringPeso, valor);
    } catch (const std::exception&) {
        p.PesoTela = rtl::FloatToStr(valor);
    }
    // Has to be the last step, because texto and campo look into the old StringLida. For "LIDER"
    // the start of the next frame is kept; for "TOLEDO" resto is empty, so the whole buffer is
    // discarded.
    p.StringLida = std::move(resto);
}

// ---------------------------------------------------------------------------------------------
// Station scale parameters
// ---------------------------------------------------------------------------------------------

TParidadePeriferico ParidadePorTexto(std::string_view texto) {
    // The comparison ignores case but not the accent. Text that matches none of the names, empty
    // text included, ends as ppEspaco and not as ppNenhum.
    const std::string t = rtl::UpperCase(texto);
    if (t == "NENHUM") return ppNenhum;
    if (t == "PAR") return ppPar;
    if (t == "ÍMPAR") return ppImpar;
    if (t == "MARCA") return ppMarca;
    return ppEspaco;
}

TControleFluxo ControleFluxoPorTexto(std::string_view texto) {
    // Here unknown or empty text means no flow control, unlike the parity fallback above.
    const std::string t = rtl::UpperCase(texto);
    if (t == "HARDWARE") return cfHardware;
    if (t == "SOFTWARE") return cfSoftware;
    return cfNenhum;
}

namespace {

// The station's columns, and for most of them the item's column of the same name that
// overrides it, as one SELECT. Only the first row counts; the item marked default comes first.
const char* const SqlParametrizacao[] = {
    "SELECT /*ROTINASBALANCA*/",
    "       COALESCE(PBI.ARMAZENA_BUFFER, P.ARMAZENA_BUFFER) ARMAZENA_BUFFER,",
    "       COALESCE(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA,",
    "       COALESCE(B.ROTINA, 'G') ROTINA,",
    "       COALESCE(PBI.PORTA, P.PORTA) PORTA,",
    "       COALESCE(PBI.SLEEP, P.SLEEP) SLEEP,",
    "       COALESCE(PBI.CARACTER_ESTAB, P.CARACTER_ESTAB) CARACTER_ESTAB,",
    "       COALESCE(PBI.CARACTER_ZERADA, P.CARACTER_ZERADA) CARACTER_ZERADA,",
    "       COALESCE(PBI.MASCARA_STRING_PESO, P.MASCARA_STRING_PESO) MASCARA_STRING_PESO,",
    "       COALESCE(PBI.UTILIZA_ESTABILIZACAO_BALANCA, P.UTILIZA_ESTABILIZACAO_BALANCA) "
    "UTILIZA_ESTABILIZACAO_BALANCA,",
    "       P.UTILIZA_ESTABILIZACAO_BALANCAO,",
    "       COALESCE(PBI.TAMANHO_BUFFER,0) TAMANHO_BUFFER,",
    "       COALESCE(PBI.TAMANHO_STRING, P.TAMANHO_STRING) TAMANHO_STRING,",
    "       COALESCE(PBI.NUMERO_DECIMAIS, P.NUMERO_DECIMAIS) NUMERO_DECIMAIS,",
    "       COALESCE(PBI.INICIO_STRING, P.INICIO_STRING) INICIO_STRING,",
    "       COALESCE(PBI.FIM_STRING, P.FIM_STRING) FIM_STRING,",
    "       COALESCE(PBI.POSICOES_PESO, P.POSICOES_PESO) POSICOES_PESO,",
    "       COALESCE(PBI.POSICOES_ESTAB, P.POSICOES_ESTAB) POSICOES_ESTAB,",
    "       COALESCE(PBI.QUANTIDADE_VERIFICACAO_PESO, P.QUANTIDADE_VERIFICACAO_PESO) QUANTIDADE_VERIFICACAO_PESO,",
    "       COALESCE(PBI.VARIACAO_VERIFICACAO_PESO, P.VARIACAO_VERIFICACAO_PESO) VARIACAO_VERIFICACAO_PESO,",
    "       COALESCE(PBI.BITS_SEGUNDOS, P.BITS_SEGUNDOS) BITS_SEGUNDOS,",
    "       COALESCE(PBI.BITS_DADOS, P.BITS_DADOS) BITS_DADOS,",
    "       COALESCE(PBI.BITS_PARADA, P.BITS_PARADA) BITS_PARADA,",
    "       COALESCE(PBI.PARIDADE, P.PARIDADE) PARIDADE,",
    "       COALESCE(PBI.CONTROLE_FLUXO, P.CONTROLE_FLUXO) CONTROLE_FLUXO,",
    "       COALESCE(PBI.INTERVALO_PESO, P.INTERVALO_PESO) INTERVALO_PESO,",
    "       P.PORTA_LEITOR, P.TIPO_LEITOR, P.STRING_INICIO_LEITOR, P.STRING_FIM_LEITOR,",
    "       P.BITS_SEGUNDOS_LEITOR, P.BITS_DADOS_LEITOR, P.BITS_PARADA_LEITOR,",
    "       P.PARIDADE_LEITOR, P.CONTROLE_FLUXO_LEITOR, P.ENVIAR_FEEDBACK_LEITOR_SERIAL,",
    "       COALESCE(PBI.FORMA_ENVIO_PESO, B.FORMA_ENVIO_PESO) FORMA_ENVIO_PESO,",
    "       COALESCE(PBI.POSICAO_INICIO_SEQ_PESAGEM, B.POSICAO_INICIO_SEQ_PESAGEM) POSICAO_INICIO_SEQ_PESAGEM,",
    "       COALESCE(PBI.TAMANHO_SEQ_PESAGEM, B.TAMANHO_SEQ_PESAGEM) TAMANHO_SEQ_PESAGEM,",
    "       P.ATIVA_LEITOR_2,",
    "       P.PORTA_LEITOR_2, P.TIPO_LEITOR_2, P.STRING_INICIO_LEITOR_2, P.STRING_FIM_LEITOR_2,",
    "       P.BITS_SEGUNDOS_LEITOR_2, P.BITS_DADOS_LEITOR_2, P.BITS_PARADA_LEITOR_2,",
    "       P.PARIDADE_LEITOR_2, P.CONTROLE_FLUXO_LEITOR_2, P.ENV_FEEDBACK_LEITOR_SERIAL_2,",
    "       P.TAMANHO_STRING_LEITOR_2,",
    "       P.PORTA_LEITOR_PH, P.TIPO_LEITOR_PH, P.BITS_SEGUNDOS_LEITOR_PH, P.BITS_DADOS_LEITOR_PH,",
    "       P.BITS_PARADA_LEITOR_PH, P.PARIDADE_LEITOR_PH, P.CONTROLE_FLUXO_LEITOR_PH,",
    "       P.UTILIZA_LEITOR_PH, P.STRING_INICIO_LEITOR_PH, P.STRING_FIM_LEITOR_PH,",
    "       P.TAMANHO_MEDICAO_PH, P.POSICAO_INICIO_MEDICAO_PH, P.NUMERO_DECIMAIS_MEDICAO_PH,",
    "       P.TAMANHO_STRING_LEITOR_PH,",
    "       P.USA_SPOOL_IMPRESSAO_ETIQUETA, P.TERMINAL_SEM_PORTA_SERIAL, P.UTILIZA_RFID,",
    "       P.CASAS_DECIMAIS_ARREDONDA_PESO, P.EQUIP_CLAS_UTILIZA,",
    "       P.EQUIP_CLAS_CONFIRMACAO_AUTO, P.EQUIP_CLAS_CARC_INI_STR, P.EQUIP_CLAS_CARC_FIM_STR,",
    "       P.EQUIP_CLAS_PORTA, P.EQUIP_CLAS_BITS_SEGUNDOS, P.EQUIP_CLAS_BITS_DADOS,",
    "       P.EQUIP_CLAS_BITS_PARADA, P.EQUIP_CLAS_PARIDADE, P.EQUIP_CLAS_CONTROLE_FLUXO,",
    "       P.EQUIP_CLAS_INICIO_TOUCINHO, P.EQUIP_CLAS_TAMANHO_TOUCINHO,",
    "       P.EQUIP_CLAS_INICIO_LOMBO, P.EQUIP_CLAS_TAMANHO_LOMBO,",
    "       P.EQUIP_CLAS_INICIO_PCM, P.EQUIP_CLAS_TAMANHO_PCM,",
    "       PBI.COMANDO_LEITURA_BALANCA, PBI.PROTOCOLO_CAPTURA_PESO,",
    "       P.TROCAR_PROD_BALANCA_ZERADA,",
    "       P.PORTA_IMPRESSORA_1, P.PORTA_IMPRESSORA_2,",
    "       PBI.COMUNICACAO, PBI.IP, PBI.IP_PORTA,",
    "       P.TERMINAL_DIF,",
    "       PBI.detectar_porta_serial,",
    "       PBI.id_parametro_balanca_item,",
    "       P.id_parametro_balanca",
    "  FROM TALVO_PCP.PARAMETRO_BALANCA P",
    "  LEFT JOIN TALVO_PCP.PARAMETRO_BALANCA_ITEM PBI ON P.ID_PARAMETRO_BALANCA     = PBI.ID_PARAMETRO_BALANCA",
    "  LEFT JOIN TALVO_PCP.BALANCA B                  ON PBI.ID_BALANCA             = B.ID_BALANCA",
    " WHERE P.ESTACAO                  = :NOME_ESTACAO",
    "   AND P.CODIGO_EMPRESA           = :CODIGO_EMPRESA",
};

int inteiro(const db::Query& q, const char* coluna) { return static_cast<int>(q.fieldByName(coluna).asInteger()); }

double real(const db::Query& q, const char* coluna) { return q.fieldByName(coluna).asFloat(); }

std::string texto(const db::Query& q, const char* coluna) { return q.fieldByName(coluna).asString(); }

// For settings that are compared with uppercase names, such as the model name tested in
// ProcessarLeituraBalanca.
std::string maiusculas(const db::Query& q, const char* coluna) { return rtl::UpperCase(texto(q, coluna)); }

// The first character of the column (a whole character, accented ones included).
std::string primeiroCaractere(const db::Query& q, const char* coluna) { return rtl::Copy(texto(q, coluna), 1, 1); }

// Only a stored 1 is true; other numbers count as false.
bool um(const db::Query& q, const char* coluna) { return inteiro(q, coluna) == 1; }

// A column whose null means "use the default".
int inteiroOu(const db::Query& q, const char* coluna, int padrao) {
    // Null is tested on the field itself so that a stored 0 stays 0 and is not replaced by the
    // default.
    const db::Field& f = q.fieldByName(coluna);
    return f.isNull() ? padrao : static_cast<int>(f.asInteger());
}

TParidadePeriferico paridade(const db::Query& q, const char* coluna) { return ParidadePorTexto(texto(q, coluna)); }

TControleFluxo fluxo(const db::Query& q, const char* coluna) { return ControleFluxoPorTexto(texto(q, coluna)); }

} // namespace

TParametrizacaoPeriferico CarregarParametrizacaoPeriferico(int codigoEmpresa, const std::string& nomeEstacao,
                                                           int idItem) {
    TParametrizacaoPeriferico r; // every field at its initial value

    db::Query q(kNomeBanco);
    q.sql().beginUpdate();
    for (const char* linha : SqlParametrizacao) q.sql().add(linha);
    // A station without items still yields a row through the left join, with PADRAO null; the
    // COALESCE to 1 keeps that row. Items whose own PADRAO is null pass as well, and the ordering
    // below puts them after a marked one.
    if (idItem == 0) {
        // the item marked default, or the station alone when it has no items
        q.sql().add("   AND COALESCE(PBI.PADRAO,1)            = 1");
        // A condition that holds for the bound 0. It keeps the placeholder in the text, so the
        // parameter can be set below in the same way for both branches.
        q.sql().add("   AND :ITEM_BALANCA = :ITEM_BALANCA");
    } else {
        // Testing an item column removes the row of a station without items, so an id that does
        // not belong to this station and company finds nothing.
        q.sql().add("   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA");
    }
    // Here null counts as 0, so an item marked 1 with id 9 comes before an unmarked one with id 4.
    // Among equals the lowest id wins, which makes the chosen row predictable.
    q.sql().add(" ORDER BY COALESCE(PBI.PADRAO,0) DESC, PBI.ID_PARAMETRO_BALANCA_ITEM");
    q.sql().endUpdate();
    q.paramByName("NOME_ESTACAO").setAsString(nomeEstacao);
    q.paramByName("CODIGO_EMPRESA").setAsInteger(codigoEmpresa);
    q.paramByName("ITEM_BALANCA").setAsInteger(idItem);
    q.open();
    // No matching row is not an error: the caller gets the initial values with Parametrizado still
    // at its default and has to look at that field.
    if (q.isEmpty()) return r;

    r.Parametrizado = true;
    r.ArmazenaBuffer = um(q, "ARMAZENA_BUFFER");
    // The name from the linked scale record wins over the one stored on the station. Uppercase is
    // needed because the parser compares it exactly.
    r.Balanca = maiusculas(q, "NOME_MODELO_BALANCA");
    // The query supplies 'G' when no scale record is linked or its routine is null.
    r.TipoRotinaBalanca = maiusculas(q, "ROTINA");
    r.PortaComunicacao = maiusculas(q, "PORTA");
    r.TempoEspera = inteiro(q, "SLEEP");
    r.CaracterEstab = primeiroCaractere(q, "CARACTER_ESTAB");
    r.CaracterOsc = primeiroCaractere(q, "CARACTER_ZERADA");
    r.MascaraStringPeso = texto(q, "MASCARA_STRING_PESO");
    // unset stability options keep their default: by the indicator's character
    r.UtilizaEstabilizacaoBalanca = inteiroOu(q, "UTILIZA_ESTABILIZACAO_BALANCA", 1);
    r.UtilizaEstabilizacaoBalancao = inteiroOu(q, "UTILIZA_ESTABILIZACAO_BALANCAO", 1);
    // Comes from the item alone, and is 0 without one; unlike the columns around it, it has no
    // station value to fall back on.
    r.TamanhoBuffer = inteiro(q, "TAMANHO_BUFFER");
    r.TamanhoString = inteiro(q, "TAMANHO_STRING");
    r.NumeroDecimais = inteiro(q, "NUMERO_DECIMAIS");
    // These are character codes, not text: 2 stands for the byte 0x02. They become bytes only when
    // a string is parsed.
    r.CaracterInicio = inteiro(q, "INICIO_STRING");
    r.CaracterFim = inteiro(q, "FIM_STRING");
    // Both positions are distances from the start character, not from the beginning of the buffer.
    r.PosicoesInicioPeso = inteiro(q, "POSICOES_PESO");
    r.PosicoesInicioEstab = inteiro(q, "POSICOES_ESTAB");
    // The limit and the tolerance of the repeat count in ProcessarLeituraBalanca. The tolerance is
    // compared with the weight after its decimals have been applied.
    r.QuantidadeVerificacaoPeso = inteiro(q, "QUANTIDADE_VERIFICACAO_PESO");
    r.VariacaoVerificacaoPeso = inteiro(q, "VARIACAO_VERIFICACAO_PESO");
    r.BitsSegundos = inteiro(q, "BITS_SEGUNDOS");
    r.BitsDados = inteiro(q, "BITS_DADOS");
    // Read as a real number because serial lines also allow 1.5 stop bits.
    r.BitsParada = real(q, "BITS_PARADA");
    r.Paridade = paridade(q, "PARIDADE");
    r.ControleFluxo = fluxo(q, "CONTROLE_FLUXO");
    r.IntervaloPeso = inteiro(q, "INTERVALO_PESO");

    // The reader settings from here on come from the station row only, so choosing another scale
    // item does not change them.
    r.PortaComunicacaoLeitor = maiusculas(q, "PORTA_LEITOR");
    r.TipoLeitor = texto(q, "TIPO_LEITOR");
    r.StringInicioLeitor = texto(q, "STRING_INICIO_LEITOR");
    r.StringFimLeitor = texto(q, "STRING_FIM_LEITOR");
    r.BitsSegundosLeitor = inteiro(q, "BITS_SEGUNDOS_LEITOR");
    r.BitsDadosLeitor = inteiro(q, "BITS_DADOS_LEITOR");
    r.BitsParadaLeitor = real(q, "BITS_PARADA_LEITOR");
    r.ParidadeLeitor = paridade(q, "PARIDADE_LEITOR");
    r.ControleFluxoLeitor = fluxo(q, "CONTROLE_FLUXO_LEITOR");
    r.EnviarFeedBackLeitorSerial = inteiro(q, "ENVIAR_FEEDBACK_LEITOR_SERIAL");

    // For these three, the fallback behind the item is the linked scale record, not the station.
    r.FormaEnvioPeso = inteiro(q, "FORMA_ENVIO_PESO");
    r.PosicaoInicioIndicadorPesagem = inteiro(q, "POSICAO_INICIO_SEQ_PESAGEM");
    r.TamanhoIndicadorPesagem = inteiro(q, "TAMANHO_SEQ_PESAGEM");
    r.AtivaLeitor2 = inteiro(q, "ATIVA_LEITOR_2");

    r.PortaComunicacaoLeitor2 = texto(q, "PORTA_LEITOR_2");
    r.TipoLeitor2 = texto(q, "TIPO_LEITOR_2");
    r.StringInicioLeitor2 = texto(q, "STRING_INICIO_LEITOR_2");
    r.StringFimLeitor2 = texto(q, "STRING_FIM_LEITOR_2");
    r.BitsSegundosLeitor2 = inteiro(q, "BITS_SEGUNDOS_LEITOR_2");
    r.BitsDadosLeitor2 = inteiro(q, "BITS_DADOS_LEITOR_2");
    r.BitsParadaLeitor2 = real(q, "BITS_PARADA_LEITOR_2");
    r.ParidadeLeitor2 = paridade(q, "PARIDADE_LEITOR_2");
    r.ControleFluxoLeitor2 = fluxo(q, "CONTROLE_FLUXO_LEITOR_2");
    r.EnviarFeedBackLeitorSerial2 = inteiro(q, "ENV_FEEDBACK_LEITOR_SERIAL_2");

    r.PortaComunicacaoLeitorPH = texto(q, "PORTA_LEITOR_PH");
    r.TipoLeitorPH = texto(q, "TIPO_LEITOR_PH");
    r.BitsSegundosLeitorPH = inteiro(q, "BITS_SEGUNDOS_LEITOR_PH");
    r.BitsDadosLeitorPH = inteiro(q, "BITS_DADOS_LEITOR_PH");
    r.BitsParadaLeitorPH = real(q, "BITS_PARADA_LEITOR_PH");
    r.ParidadeLeitorPH = paridade(q, "PARIDADE_LEITOR_PH");
    r.ControleFluxoLeitorPH = fluxo(q, "CONTROLE_FLUXO_LEITOR_PH");
    r.TerminalPossuiLeitorPH = inteiro(q, "UTILIZA_LEITOR_PH");
    r.StringInicioLeitorPH = texto(q, "STRING_INICIO_LEITOR_PH");
    r.StringFimLeitorPH = texto(q, "STRING_FIM_LEITOR_PH");
    r.TamanhoMedicaoPH = inteiro(q, "TAMANHO_MEDICAO_PH");
    r.PosicaoInicioMedicaoPH = inteiro(q, "POSICAO_INICIO_MEDICAO_PH");
    r.NumeroDecimaisMedicaoPH = inteiro(q, "NUMERO_DECIMAIS_MEDICAO_PH");

    r.UsaSpoolImpressaoEtiqueta = um(q, "USA_SPOOL_IMPRESSAO_ETIQUETA");
    r.TerminalSemPortaSerial = inteiro(q, "TERMINAL_SEM_PORTA_SERIAL");
    r.utilizaRFID = inteiro(q, "UTILIZA_RFID");

    // Settings of the classification equipment, again from the station row alone; each measure is
    // described by a start position and a length.
    r.EquipClasConfirmacaoAuto = um(q, "EQUIP_CLAS_CONFIRMACAO_AUTO");
    r.EquipClasCarcIniStr = texto(q, "EQUIP_CLAS_CARC_INI_STR");
    r.EquipClasCarcFimStr = texto(q, "EQUIP_CLAS_CARC_FIM_STR");
    r.EquipClasPortaComunicacao = maiusculas(q, "EQUIP_CLAS_PORTA");
    r.EquipClasBitsSegundos = inteiro(q, "EQUIP_CLAS_BITS_SEGUNDOS");
    r.EquipClasBitsDados = inteiro(q, "EQUIP_CLAS_BITS_DADOS");
    r.EquipClasBitsParada = inteiro(q, "EQUIP_CLAS_BITS_PARADA");
    r.EquipClasParidade = paridade(q, "EQUIP_CLAS_PARIDADE");
    r.EquipClasControleFluxo = fluxo(q, "EQUIP_CLAS_CONTROLE_FLUXO");
    r.PosicaoInicialToucinho = inteiro(q, "EQUIP_CLAS_INICIO_TOUCINHO");
    r.TamanhoToucinho = inteiro(q, "EQUIP_CLAS_TAMANHO_TOUCINHO");
    r.PosicaoInicialLombo = inteiro(q, "EQUIP_CLAS_INICIO_LOMBO");
    r.TamanhoLombo = inteiro(q, "EQUIP_CLAS_TAMANHO_LOMBO");
    r.PosicaoCarneMagra = inteiro(q, "EQUIP_CLAS_INICIO_PCM");
    r.TamanhoCarneMagra = inteiro(q, "EQUIP_CLAS_TAMANHO_PCM");

    // This and the capture protocol exist only on the item, so they are null in the row of a
    // station without items.
    r.ComandoLeituraPrix = inteiro(q, "COMANDO_LEITURA_BALANCA");
    r.protocoloBalancaPrix = inteiro(q, "PROTOCOLO_CAPTURA_PESO");
    r.trocarProdBalancaZerada = inteiro(q, "TROCAR_PROD_BALANCA_ZERADA");
    // The same column as protocoloBalancaPrix above, so the two fields hold equal values after a
    // load.
    r.protocoloCapturaPeso = inteiro(q, "PROTOCOLO_CAPTURA_PESO");
    r.portaImpressora1 = texto(q, "PORTA_IMPRESSORA_1");
    r.portaImpressora2 = texto(q, "PORTA_IMPRESSORA_2");

    // The connection type, address and port belong to the item; the station has no fallback for
    // them.
    r.balancaComunicacao = texto(q, "COMUNICACAO");
    r.balancaIP = texto(q, "IP");
    r.balancaIpPorta = inteiro(q, "IP_PORTA");
    r.terminalDIF = inteiro(q, "TERMINAL_DIF");
    r.detectar_porta_serial = inteiro(q, "detectar_porta_serial");
    // Kept as a variant and not converted to a number, so a station without items shows a Null
    // item id that cannot be mistaken for an id of 0.
    r.id_parametro_balanca_item = q.fieldByName("id_parametro_balanca_item").value();
    r.id_parametro_balanca = q.fieldByName("id_parametro_balanca").value();
    return r;
}
