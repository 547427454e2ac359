#pragma once
// The queries behind the integration service client: the production line's integration
// flags, the open contingency, the rows of each document sent, one log row, and the log
// routine. Every query runs on the shared database handed to the constructor; the log
// routine runs wherever the client points it (its own logging connection).
#include "platform/db/Query.h"

class TDMMorvantaAPI {
public:
    explicit TDMMorvantaAPI(db::Database& banco);

    db::Query Q_LinhaProducaoOrdemCompra;
    db::Query Q_LinhaProducao;
    db::Query Q_MorvantaApi_Contingencia;
    db::Query Q_OrdemCompraGado;
    db::Query Q_recebimento_cnpj;
    db::Query q_recebimento_gado;
    db::Query q_recebimento_gado_item;
    db::Query q_recebimento_curral;
    db::Query q_recebimento_balancao;
    db::Query q_recebimento_nota_produtor;
    db::Query q_recebimento_nota_produtor_item;
    db::Query q_lote_abate;
    db::Query q_lote_abate_curral;
    db::Query q_lote_abate_cnpj;
    db::Query q_carcaca_pesagem_lote;
    db::Query q_carcaca_pesagem;
    db::Query q_log_integracao;
    db::Query Q_InsereLog;
};

// The one data module of the client, while a client exists.
extern TDMMorvantaAPI* DMMorvantaAPI;
