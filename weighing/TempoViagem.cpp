/*
 * Runs the travel-time queries, each on its own query object, and turns their hour and minute
 * columns into one text through a shared formatter.
 */
#include "weighing/TempoViagem.h"

#include "data/BancoDados.h"
#include "platform/db/Query.h"
#include "weighing/SqlRecebimentoGadoDetalheRecebimento.h"

std::optional<std::string> TempoViagem(const db::Query& q) {
    // The empty test comes first so that no field is read without a row.
    if (q.isEmpty() || q.fieldByName("HORAS").isNull() || q.fieldByName("MINUTOS").isNull()) return std::nullopt;
    // The SQL has already padded both parts, so "08" and "30" join directly into "08:30".
    return q.fieldByName("HORAS").asString() + ":" + q.fieldByName("MINUTOS").asString();
}

std::optional<std::string> TempoViagemDatas(rtl::TDateTime chegada, rtl::TDateTime embarque) {
    db::Query q(kNomeBanco);
    q.sql().setLines(sql::RecebimentoGadoDetalheRecebimento::SqlTempoViagemDatas());
    q.paramByName("DATA_CHEGADA").setAsDateTime(chegada);
    q.paramByName("DATA_EMBARQUE").setAsDateTime(embarque);
    q.open();
    return TempoViagem(q);
}

std::optional<std::string> TempoViagemPesagem(const rtl::Variant& idPesagemGado) {
    if (idPesagemGado.isNull()) return std::nullopt;
    db::Query q(kNomeBanco);
    q.sql().setLines(sql::RecebimentoGadoDetalheRecebimento::SqlTempoViagemPesagem());
    q.paramByName("ID_PESAGEM_GADO").setAsFloat(idPesagemGado.toDouble());
    q.open();
    return TempoViagem(q);
}
