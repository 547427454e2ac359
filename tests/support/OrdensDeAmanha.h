#pragma once
// The reception list's orders of one production line slaughtering tomorrow, as the record form
// finds them (its current order is the list's).
#include <memory>
#include <string>

#include "data/BancoDados.h"
#include "platform/db/Query.h"
#include "platform/rtl/TDateTime.h"
#include "reception/SqlRecebimentoGado.h"
#include "tests/support/TestDb.h"

inline std::unique_ptr<db::Query> OrdensDeAmanha(double idLinhaProducao) {
    auto ordens = std::make_unique<db::Query>(kNomeBanco);
    ordens->setReadOnly(true);
    ordens->sql().setLines(sql::RecebimentoGado::SqlOrdensCompraRecebimento());
    ordens->paramByName("ID_LINHA_PRODUCAO").setAsFloat(idLinhaProducao);
    ordens->paramByName("DATA_ABATE").setDataType(db::FieldType::Date);
    const std::string amanha = testdb::scalar(testdb::conn(), "select (current_date + 1 - DATE '1899-12-30')::text");
    ordens->paramByName("DATA_ABATE").setAsDate(rtl::TDateTime(std::stod(amanha)));
    ordens->open();
    return ordens;
}
