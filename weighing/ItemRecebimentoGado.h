#pragma once
// What the two forms that edit an item of an arrival share: the typed head counts
// distributed over pens (reception/U_RecebimentoGadoDetalheRecebimentoDetalhe) and the pen
// weighing (weighing/U_RecebimentoGadoDetalheRecebimentoPesagem).
//
// Both edit the current row of the arrival's item query (fields "Código Espécie",
// "Espécie", "Quantidade", CODIGO_RACA, DESCRICAO_RACA, ID_RECEBIMENTO_GADO,
// ID_ITEM_RECEBIMENTO_GADO), show the species and breed of the item with their searches, and
// read from the item's reception the order, whether the reception is still open and the
// company's lot and pen settings.
#include <functional>
#include <string>

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"

class QWidget;
namespace ui {
class DBEdit;
class DBText;
class Label;
class SpeedButton;
} // namespace ui

// The reception an item belongs to.
struct TRecebimentoDoItem {
    double IdOrdemCompraGado = 0;
    // The reception has no closing date.
    bool Aberto = true;
    // The company's TIPO_LOTE_ABATE ("M": slaughter lot numbers typed by hand).
    std::string TipoLoteAbate;
    // The company's word for a pen (LOCAL_RECEBIMENTO_ANIMAIS), empty when it has none.
    std::string LocalRecebimentoAnimais;
};

// Read by the item's ID_RECEBIMENTO_GADO; a reception not found reads as open, without order.
TRecebimentoDoItem LeRecebimentoDoItem(const db::Query& item);

// The order has a slaughter lot on a closed slaughter schedule.
bool EscalaAbateFechada(double idOrdemCompraGado);

// A slaughter lot follows the situation of its pen allocation (the current row of
// `alocacao`, fields ID_LOTE_ABATE and SITUACAO); nothing for an allocation without a lot.
void AtualizaSituacaoLote(const db::Query& alocacao);

// Writes the cached change of `q` (an allocation or weighing just posted or deleted) at once,
// together with `junto`, in one transaction. A refused write is raised again after bringing
// the rows back as they were read or, with `mantemDigitado`, after putting the row back in
// edit with what was typed (its change stays cached until it is written or cancelled).
void GravaAgora(db::Query& q, const std::function<void()>& junto = {}, bool mantemDigitado = false);

// The species and breed of the item, as both forms lay them out and handle them: the codes,
// their search buttons (also F3 in the code) and the names.
struct TPainelEspecieRaca {
    ui::Label* LabelEspecie = nullptr;
    ui::DBEdit* DBEdit1 = nullptr; // "Código Espécie"
    ui::SpeedButton* SpeedButton12 = nullptr;
    ui::DBText* DBTextEspecie = nullptr;
    ui::Label* LabelRaca = nullptr;
    ui::DBEdit* DBEdit5 = nullptr; // CODIGO_RACA
    ui::SpeedButton* b_raca = nullptr;
    ui::DBText* DBTextRaca = nullptr;
};

// Builds the controls on `pai`, the species on line `y` and the breed on `y + 28`, bound to
// `item`, with their handlers.
TPainelEspecieRaca MontaEspecieRaca(QWidget* pai, db::DataSource* item, int y);

// Leaving the species code: an inactive or unknown species is refused (shown, the name
// cleared, the focus back in the code, aborted); otherwise the name follows the code.
void EspecieItemExit(db::Query& item, QWidget* codigo);
// The search of the active species; the chosen code goes into the item and is checked.
void PesquisaEspecieItem(db::Query& item, QWidget* codigo);
// Leaving the breed code: the breed's name follows it.
void RacaItemExit(db::Query& item);
// The search of the breeds; the chosen code goes into the item.
void PesquisaRacaItem(db::Query& item, QWidget* codigo);
