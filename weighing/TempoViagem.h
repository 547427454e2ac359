#pragma once
// The travel time of a cattle truck, from its departure at the farm (DATA_EMBARQUE) to its
// arrival at the plant (DATA_CHEGADA), as the database's hour routines compute it and as the
// reception stores it in TEMPO_VIAGEM: hours and minutes, "hh:mm" (eight and a half hours is
// "08:30"). The arrival entry and the checks before an arrival is saved both take it from here.
#include <optional>
#include <string>

#include "platform/rtl/TDateTime.h"
#include "platform/rtl/Variant.h"

namespace db {
class Query;
}

// From the HORAS and MINUTOS columns of an open statement that computed them; nothing when the
// statement has no row or one of the times was missing.
std::optional<std::string> TempoViagem(const db::Query& q);
// Between two moments.
std::optional<std::string> TempoViagemDatas(rtl::TDateTime chegada, rtl::TDateTime embarque);
// Of a truck weighing (TALVO_PEC.PESAGEM_GADO); nothing for a Null id, a weighing that does not
// exist or one without both times.
std::optional<std::string> TempoViagemPesagem(const rtl::Variant& idPesagemGado);
