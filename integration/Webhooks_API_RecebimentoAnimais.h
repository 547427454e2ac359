#pragma once
// The reception webhook: when a reception is closed or reopened, one JSON document per
// producer invoice of the purchase order is posted to the endpoint configured under the API
// "MorvantaWebhooks" and the resource "RecebimentoAnimais", through the webhook connection,
// which logs each attempt.
//
// The webhook connection (its logging session and its HTTP connection) is opened at the
// first post and kept while the data module lives; each post reads the configuration anew.
//
// The order counts as delivered only when the endpoint accepted every invoice's document.
// When it did not, the result names each invoice that was refused, failed or was not sent,
// so the caller's close fails; every attempt stays in the log.
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "integration/Entrega.h"
#include "platform/db/Query.h"
#include "platform/json/JsonText.h"

namespace db {
class Database;
}
class TConexao;

class TRecebimentoAnimais {
public:
    explicit TRecebimentoAnimais(db::Database& dataBase);
    ~TRecebimentoAnimais();
    TRecebimentoAnimais(const TRecebimentoAnimais&) = delete;
    TRecebimentoAnimais& operator=(const TRecebimentoAnimais&) = delete;

    // Posts the order's invoices (`AId_Recebimento_Gado`: the purchase order id as text) with
    // "operacao" "insert" for `AOperacao` "I" (reception closed) and "delete" for "D"
    // (reopened), always by POST. `AJsonRetorno` "N": each answer's "status" is what counts.
    // "OK" when every document was accepted or the webhook is not configured; otherwise the
    // invoices that were not delivered, one line each with the reason.
    std::string Post_RecebimentoAnimais(const std::string& AId_Recebimento_Gado, const std::string& AOperacao,
                                        const std::string& AJsonRetorno);

    // The longest wait for each answer (120 s).
    void DefineTempoLimiteLeitura(std::chrono::milliseconds tempo) { FTempoLimiteLeitura = tempo; }

    // One invoice's document in the last post: its id, how the user knows it ("Nota fiscal
    // 1001/1") and what became of it.
    struct TEntregaNota {
        std::string id;
        std::string nome;
        TEntrega entrega = TEntrega::NaoEnviada;
    };
    // The invoices of the last post, in the order they were (or would have been) sent.
    const std::vector<TEntregaNota>& Entregas() const { return FEntregas; }
    // Limits the next posts to these invoices (ids as text); empty: every invoice of the order.
    void SomenteNotas(std::set<std::string> ids) { FSomenteNotas = std::move(ids); }

    // The invoices of the order, and the items of all of them.
    db::Query QRecebimentoAnimais;
    db::Query TRecebimentoAnimaisItem;

private:
    // The document of the current invoice row.
    json::Json Documento(const std::string& AOperacao, const std::map<std::string, json::Json>& itens);
    // The item rows of the order (TRecebimentoAnimaisItem, open) by invoice id (as text).
    std::map<std::string, json::Json> Itens();

    db::Database& FDataBase;
    std::unique_ptr<TConexao> FConexao;
    std::chrono::milliseconds FTempoLimiteLeitura{120000};
    std::vector<TEntregaNota> FEntregas;
    std::set<std::string> FSomenteNotas;
};
