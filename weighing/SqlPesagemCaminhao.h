#pragma once
// Statements of the truck weighing operations (PesagemCaminhao.h).
#include <string>
#include <vector>

namespace sql::PesagemCaminhao {

// The general weighbridge weighings offered to the reception: categories marked for it,
// created at most three days before the slaughter date (or later), newest first. The date
// arrives as the text of a date literal, written by PesagemCaminhao from a date value;
// `somenteNaoCanceladas` leaves the cancelled weighings out.
std::vector<std::string> SqlPesagensGerais(const std::string& literalDataAbate, bool somenteNaoCanceladas);
// One general weighing by :ID_PESAGEM; with `comUfPlaca` its plate's state too.
std::vector<std::string> SqlPesagemGeral(bool comUfPlaca);

} // namespace sql::PesagemCaminhao
