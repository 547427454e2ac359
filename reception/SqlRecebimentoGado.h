#pragma once
// The statements of the reception list: the production lines offered, the purchase orders of
// one line due on one slaughter date with what was ordered and received, the head totals of
// those orders by sex, and the company's default scale model.
//
// Each returns the statement as the lines the list's query holds. The order list ends with
// the filter and ordering markers, so that the filter dialog and a click on a column title
// rewrite only the lines after them.
#include <string>
#include <vector>

namespace sql::RecebimentoGado {

// Active slaughter lines ('M') of the companies the connected user may work for; the lines
// of the session's company first, then all by description.
std::vector<std::string> SqlLinhasProducao();

// Purchase orders of :ID_LINHA_PRODUCAO due on :DATA_ABATE that the gate receives: approved
// ('AP') where the company approves its orders, closed by the buyer ('FE') where it does not,
// and those already received ('RE').
std::vector<std::string> SqlOrdensCompraRecebimento();

// Head still on order for the same orders: "Total Vaca a Receber", "Total Boi a Receber",
// "Total Geral a Receber" (parameters :id_linha_producao and :data_abate).
std::vector<std::string> SqlTotalAReceber();

// Head received for the same orders: "Total Vaca Recebido", "Total Boi Recebido",
// "Total Geral Recebido".
std::vector<std::string> SqlTotalRecebidas();

// The company's default scale model (:codigo_empresa).
std::vector<std::string> SqlBalancaPec();

// The statement as one text (lines joined with "\n").
std::string JuntaLinhas(const std::vector<std::string>& linhas);

} // namespace sql::RecebimentoGado
