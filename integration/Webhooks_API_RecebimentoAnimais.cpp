#include "integration/Webhooks_API_RecebimentoAnimais.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "integration/SqlWebhooks.h"
#include "integration/Webhooks_API_Conn.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

using namespace sql::Webhooks;

namespace {

const char* const kApi = "MorvantaWebhooks";
const char* const kRecurso = "RecebimentoAnimais";
const char* const kLogNaoGravado = "Registro de integração não gravado: ";

// A column's value as the endpoint reads it: text as a string (null as ""), numbers as
// numbers (null as 0), date-times as "yyyy-mm-dd hh:nn:ss", dates as "YYYY-MM-DD" (null
// dates as null).
json::Json Valor(const db::Field& f) {
    switch (f.dataType()) {
    case db::FieldType::Integer: return f.isNull() ? std::int64_t{0} : static_cast<std::int64_t>(f.asInteger());
    case db::FieldType::Float: return f.isNull() ? 0.0 : f.asFloat();
    case db::FieldType::Boolean: return f.isNull() ? false : f.asBoolean();
    case db::FieldType::Date:
        return f.isNull() ? json::Json() : json::Json(rtl::FormatDateTime("yyyy-mm-dd", f.asDateTime()));
    case db::FieldType::DateTime:
        return f.isNull() ? json::Json() : json::Json(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", f.asDateTime()));
    default: return f.isNull() ? std::string() : f.asString();
    }
}

// The current row as an object, members named after the columns in lower case.
json::Json Linha(const db::Query& q, const char* sem = nullptr) {
    json::Json o = json::Json::object();
    for (int i = 0; i < q.fieldCount(); ++i) {
        const db::Field& f = q.field(i);
        const std::string nome = rtl::LowerCase(f.fieldName());
        if (sem && nome == sem) continue;
        o[nome] = Valor(f);
    }
    return o;
}

} // namespace

TRecebimentoAnimais::TRecebimentoAnimais(db::Database& dataBase)
    : QRecebimentoAnimais(dataBase), TRecebimentoAnimaisItem(dataBase), FDataBase(dataBase) {
    QRecebimentoAnimais.setName("TRecebimentoAnimais");
    QRecebimentoAnimais.sql().setLines(SqlRecebimentoAnimais());
    TRecebimentoAnimaisItem.setName("TRecebimentoAnimaisItem");
    TRecebimentoAnimaisItem.sql().setLines(SqlRecebimentoAnimaisItem());
    // Read at every close: planned once per connection.
    QRecebimentoAnimais.setPrepared(true);
    TRecebimentoAnimaisItem.setPrepared(true);
}

TRecebimentoAnimais::~TRecebimentoAnimais() = default;

std::map<std::string, json::Json> TRecebimentoAnimais::Itens() {
    std::map<std::string, json::Json> porNota;
    const db::Field& nota = TRecebimentoAnimaisItem.fieldByName("id_nota_fiscal_produtor");
    for (TRecebimentoAnimaisItem.first(); !TRecebimentoAnimaisItem.eof(); TRecebimentoAnimaisItem.next())
        porNota[nota.asString()].push_back(Linha(TRecebimentoAnimaisItem, "id_nota_fiscal_produtor"));
    return porNota;
}

json::Json TRecebimentoAnimais::Documento(const std::string& AOperacao,
                                          const std::map<std::string, json::Json>& itens) {
    const std::string id = QRecebimentoAnimais.fieldByName("id_nota_fiscal_produtor").asString();
    json::Json doc = TConexao::RetornaHeadJson(kRecurso, TConexao::RetornaOperacao(AOperacao), id);
    json::Json dados = Linha(QRecebimentoAnimais, "id_nota_fiscal_produtor");
    if (const auto it = itens.find(id); it != itens.end()) dados["itens"] = it->second;
    doc["dados"] = std::move(dados);
    return doc;
}

std::string TRecebimentoAnimais::Post_RecebimentoAnimais(const std::string& AId_Recebimento_Gado,
                                                         const std::string& AOperacao,
                                                         const std::string& AJsonRetorno) {
    FEntregas.clear();
    if (!FConexao) FConexao = std::make_unique<TConexao>(FDataBase);
    TConexao* conexao = FConexao.get();
    // The configuration as it is now, read once for the whole order on the logging
    // connection while the invoices and their items are read together on the shared one:
    // the click waits for the database once.
    conexao->EsqueceConfiguracao();
    conexao->EnviaConfiguracao(kApi, kRecurso);
    std::exception_ptr falhaLeitura;
    double idOrdem = 0;
    try {
        if (!rtl::TryStrToFloatAny(rtl::Trim(AId_Recebimento_Gado), idOrdem))
            throw rtl::ConvertError("'" + AId_Recebimento_Gado + "' is not a valid number");
        QRecebimentoAnimais.close();
        QRecebimentoAnimais.paramByName("id_ordem_compra_gado").setAsFloat(idOrdem);
        TRecebimentoAnimaisItem.close();
        TRecebimentoAnimaisItem.paramByName("id_ordem_compra_gado").setAsFloat(idOrdem);
        db::Query::openTogether({&QRecebimentoAnimais, &TRecebimentoAnimaisItem});
    } catch (...) {
        // Told below, once the resource is known to be enabled.
        falhaLeitura = std::current_exception();
    }
    conexao->RecebeConfiguracao();
    conexao->DefineTempoLimiteLeitura(FTempoLimiteLeitura);
    if (!conexao->RecursoHabilitado(kApi, kRecurso)) return "OK";

    // Each invoice that was not delivered, with the reason.
    std::vector<std::string> falhas;
    // The log rows of the invoices are waited for together, at the end.
    conexao->IniciaLote();
    auto nomeNota = [this] {
        const std::string serie = rtl::Trim(QRecebimentoAnimais.fieldByName("serie").asString());
        return "Nota fiscal " + QRecebimentoAnimais.fieldByName("documento").asString() +
               (serie.empty() ? std::string() : "/" + serie);
    };
    try {
        if (falhaLeitura) std::rethrow_exception(falhaLeitura);
        if (QRecebimentoAnimais.isEmpty())
            throw std::runtime_error("Não foi encontrado nenhuma nota fiscal para o recebimento " +
                                     AId_Recebimento_Gado);

        const std::map<std::string, json::Json> itens = Itens();
        const std::string servico = conexao->RetornaNomeServico(kApi, kRecurso);
        auto escolhida = [this] {
            return FSomenteNotas.empty() ||
                   FSomenteNotas.count(QRecebimentoAnimais.fieldByName("id_nota_fiscal_produtor").asString()) > 0;
        };
        for (QRecebimentoAnimais.first(); !QRecebimentoAnimais.eof(); QRecebimentoAnimais.next())
            if (escolhida())
                FEntregas.push_back(
                    {QRecebimentoAnimais.fieldByName("id_nota_fiscal_produtor").asString(), nomeNota(), {}});
        std::size_t n = 0;
        for (QRecebimentoAnimais.first(); !QRecebimentoAnimais.eof(); QRecebimentoAnimais.next()) {
            if (!escolhida()) continue;
            TEntregaNota& entrega = FEntregas[n++];
            int status = 0;
            std::string resposta;
            try {
                // A log row of an earlier invoice that could not be written stops the order.
                try {
                    conexao->VerificaLote();
                } catch (const std::exception& e) {
                    throw std::runtime_error(std::string(kLogNaoGravado) + e.what());
                }
                resposta = conexao->RequestJson(kApi, "I", servico, AId_Recebimento_Gado, Documento(AOperacao, itens),
                                                status, AOperacao, AJsonRetorno);
                entrega.entrega = conexao->UltimaEntrega();
            } catch (const std::exception& e) {
                entrega.entrega = conexao->UltimaEntrega();
                // The endpoint cannot take documents now: the others are not sent.
                falhas.push_back(nomeNota() + ": " + e.what());
                for (; n < FEntregas.size(); ++n) falhas.push_back(FEntregas[n].nome + ": não enviada");
                break;
            }
            const bool aceita = status >= 200 && status <= 299 && (AJsonRetorno != "N" || resposta == "OK");
            if (!aceita) {
                if (entrega.entrega == TEntrega::Aceita) entrega.entrega = TEntrega::Incerta;
                falhas.push_back(nomeNota() + ": " + resposta);
            }
        }
    } catch (const std::exception& e) {
        falhas.push_back(e.what());
    }
    // "OK" only once every row of the log is written: an attempt the user is told about is
    // on record.
    try {
        conexao->ConcluiLote();
    } catch (const std::exception& e) {
        falhas.push_back(std::string(kLogNaoGravado) + e.what());
    }
    if (falhas.empty()) return "OK";
    std::string resultado;
    for (const std::string& f : falhas) resultado += (resultado.empty() ? "" : "\r\n") + f;
    return resultado;
}
