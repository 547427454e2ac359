/*
 * Builds the set of queries the integration client works with, giving each its name and SQL text
 * once, at construction. No query is opened here: the code that uses one binds its parameters and
 * runs it.
 */
#include "integration/U_DataModuleMorvantaAPI.h"

#include "integration/SqlMorvantaAPI.h"

using namespace sql::MorvantaAPI;

// Null until assigned from outside: the constructor does not set it, so creating a module is not
// enough to make this pointer usable.
TDMMorvantaAPI* DMMorvantaAPI = nullptr;

// Q_InsereLog starts on the shared database like the others, so it must be pointed at the logging
// connection before it runs there.
TDMMorvantaAPI::TDMMorvantaAPI(db::Database& banco)
    : Q_LinhaProducaoOrdemCompra(banco), Q_LinhaProducao(banco), Q_MorvantaApi_Contingencia(banco),
      Q_OrdemCompraGado(banco), Q_recebimento_cnpj(banco), q_recebimento_gado(banco), q_recebimento_gado_item(banco),
      q_recebimento_curral(banco), q_recebimento_balancao(banco), q_recebimento_nota_produtor(banco),
      q_recebimento_nota_produtor_item(banco), q_lote_abate(banco), q_lote_abate_curral(banco),
      q_lote_abate_cnpj(banco), q_carcaca_pesagem_lote(banco), q_carcaca_pesagem(banco), q_log_integracao(banco),
      Q_InsereLog(banco) {
    // A query added to the class needs a row here too, or it is left without name and SQL.
    struct {
        db::Query& q;
        const char* nome;
        std::vector<std::string> (*sql)();
    } const consultas[] = {
        {Q_LinhaProducaoOrdemCompra, "Q_LinhaProducaoOrdemCompra", &SqlLinhaProducaoOrdemCompra},
        {Q_LinhaProducao, "Q_LinhaProducao", &SqlLinhaProducao},
        {Q_MorvantaApi_Contingencia, "Q_MorvantaApi_Contingencia", &SqlMorvantaApiContingencia},
        {Q_OrdemCompraGado, "Q_OrdemCompraGado", &SqlOrdemCompraGado},
        {Q_recebimento_cnpj, "Q_recebimento_cnpj", &SqlRecebimentoCnpj},
        {q_recebimento_gado, "q_recebimento_gado", &SqlRecebimentoGado},
        {q_recebimento_gado_item, "q_recebimento_gado_item", &SqlRecebimentoGadoItem},
        {q_recebimento_curral, "q_recebimento_curral", &SqlRecebimentoCurral},
        {q_recebimento_balancao, "q_recebimento_balancao", &SqlRecebimentoBalancao},
        {q_recebimento_nota_produtor, "q_recebimento_nota_produtor", &SqlRecebimentoNotaProdutor},
        {q_recebimento_nota_produtor_item, "q_recebimento_nota_produtor_item", &SqlRecebimentoNotaProdutorItem},
        {q_lote_abate, "q_lote_abate", &SqlLoteAbate},
        {q_lote_abate_curral, "q_lote_abate_curral", &SqlLoteAbateCurral},
        {q_lote_abate_cnpj, "q_lote_abate_cnpj", &SqlLoteAbateCnpj},
        {q_carcaca_pesagem_lote, "q_carcaca_pesagem_lote", &SqlCarcacaPesagemLote},
        {q_carcaca_pesagem, "q_carcaca_pesagem", &SqlCarcacaPesagem},
        {q_log_integracao, "q_log_integracao", &SqlLogIntegracao},
        {Q_InsereLog, "Q_InsereLog", &SqlInsereLog},
    };
    // The rows are const, but q is a reference, so the members themselves are changed: for
    // q_lote_abate, SqlLoteAbate() is called and its lines become that query's statement.
    for (const auto& c : consultas) {
        c.q.setName(c.nome);
        c.q.sql().setLines(c.sql());
    }
}
