// The weighing page of the reception record: the order's truck weighings, the truck weighing
// form for each change, and the weighing ticket.
#include <QtCore/QScopeGuard>

#include "data/U_TALVO.h"
#include "platform/db/Errors.h"
#include "platform/ui/Dialogs.h"
#include "platform/print/TicketPage.h"
#include "platform/rtl/Format.h"
#include "reception/U_RecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "weighing/Rotinas.h"
#include "weighing/U_RecebimentoGadoDetalhePesagem.h"

namespace {

// The rule under the captions.
const char* const kTracoTicket = "______________________________________________________";
// Characters of the observation on each of its three lines.
constexpr int kLarguraObservacao = 52;

// The weights end at column 43, a blank before their "Kg"; they may take the columns back to
// 33, a blank after the date of the line (13 to 31).
constexpr int kFimPeso = 43;
constexpr int kLarguraPeso = 11;

// A weight as the ticket writes it ("1.250,00").
std::string PesoTicket(double peso) { return rtl::FormatFloat("##,###,##0.00", peso); }

// A value too wide for its field would print over its neighbour: the ticket is refused before
// anything is printed, saying which value does not fit.
void CabeNoTicket(const std::string& valor, int largura, const std::string& campo) {
    if (static_cast<int>(valor.size()) <= largura) return;
    ui::messageDlg("Atenção! O valor " + valor + " de \"" + campo + "\" não cabe no ticket (até " +
                       std::to_string(largura) + " caracteres). O ticket não foi impresso.",
                   ui::Icon::Warning, ui::mbOK);
    db::Abort();
}

} // namespace

void TF_RecebimentoGadoDetalhe::LigaPaginaPesagem() {
    b_IncluiPesagem->onClick = [this](QObject* s) { b_IncluiPesagemClick(s); };
    b_AlteraPesagem->onClick = [this](QObject* s) { b_IncluiPesagemClick(s); };
    b_ExcluiPesagem->onClick = [this](QObject* s) { b_IncluiPesagemClick(s); };
    DBGrid1->onDblClick = [this](QObject* s) { b_IncluiPesagemClick(s); };
    const std::vector<ui::MenuItem*> itens = PopupMenu4->items();
    ui::SpeedButton* botoes[] = {b_IncluiPesagem, b_AlteraPesagem, b_ExcluiPesagem};
    for (std::size_t i = 0; i < itens.size() && i < 3; ++i)
        itens[i]->onClick = [this, b = botoes[i]](QObject*) { b_IncluiPesagemClick(b); };
    b_ImprimeTicket->onClick = [this](QObject* s) { b_ImprimeTicketClick(s); };
    PageControl1->onChange = [this](QObject* s) { PageControl1Change(s); };
    Q_Pesagem.afterInsert = [this](db::Query& q) { Q_PesagemAfterInsert(q); };
    Q_Pesagem.afterScroll = [this](db::Query& q) { Q_PesagemAfterScroll(q); };
    RDprint1.setPageLength(36);
    RDprint1.setTitle("Ticket Pesagem");
    RDprint1.onNewPage = [this] { RDprint1NewPage(); };
}

void TF_RecebimentoGadoDetalhe::ReabrePesagens() {
    Q_Pesagem.close();
    Q_Pesagem.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(OrdemAtual());
    Q_Pesagem.paramByName("ID_PESAGEM_GADO").setAsFloat(0);
    Q_Pesagem.open();
}

void TF_RecebimentoGadoDetalhe::PageControl1Change(QObject*) {
    if (PageControl1->activePageIndex() == 0) ReabrePesagens();
}

void TF_RecebimentoGadoDetalhe::HabilitaImpressaoTicket() {
    b_ImprimeTicket->setEnabled(Q_Pesagem.active() && !Q_Pesagem.isEmpty() &&
                                Q_Pesagem.fieldByName("Peso Líquido").asFloat() > 0);
}

void TF_RecebimentoGadoDetalhe::Q_PesagemAfterScroll(db::Query&) { HabilitaImpressaoTicket(); }

void TF_RecebimentoGadoDetalhe::Q_PesagemAfterInsert(db::Query& DataSet) {
    if (Q_Parametro.fieldByName("pesagem_recebimento").asInteger() != 0)
        DataSet.fieldByName("ID_PESAGEM_GADO").setAsFloat(ProximoSequencial("TALVO_PEC.SQ_PESAGEM_GADO"));
    else
        DataSet.fieldByName("ID_PESAGEM_GADO").setValue(Q_Recebimento.fieldByName("Código Pesagem Gado").value());
    DataSet.fieldByName("ID_ORDEM_COMPRA_GADO").setValue(MainTable->fieldByName("Número Ordem Compra").value());
    DataSet.fieldByName("Balanceiro").setAsString(RetornaUsuario());
    for (const char* f : {"Peso Líquido", "Peso Bruto", "Tara"}) DataSet.fieldByName(f).setAsFloat(0);
    DataSet.fieldByName("Data Chegada").setAsDateTime(Relogio.Agora());
    DataSet.fieldByName("Km Rodado").setValue(MainTable->fieldByName("Distância Total").value());
}

void TF_RecebimentoGadoDetalhe::b_IncluiPesagemClick(QObject* Sender) {
    if (!b_IncluiPesagem->isEnabled()) return;
    const bool inclui = Sender == b_IncluiPesagem;
    const bool altera = Sender == b_AlteraPesagem || Sender == DBGrid1;
    // nothing to change or delete on an order without weighings
    if (!inclui && Q_Pesagem.isEmpty()) return;
    const auto depois = qScopeGuard([this] { HabilitaImpressaoTicket(); });
    auto pesagem = ui::make<TF_RecebimentoGadoDetalhePesagem>(this);
    F_RecebimentoGadoDetalhePesagem = pesagem.get();
    if (inclui)
        pesagem->NovoRegistro(Q_Pesagem);
    else if (altera)
        pesagem->AlteraRegistro(Q_Pesagem);
    else
        pesagem->ExcluiRegistro(Q_Pesagem, true);
    // The grid and the ticket show the row as saved, with what the database filled in (the
    // weighing's date).
    if (Q_Pesagem.state() == db::DataSetState::Browse && !Q_Pesagem.updatesPending()) {
        const rtl::Variant id = Q_Pesagem.isEmpty() ? rtl::Variant() : Q_Pesagem.fieldByName("ID_PESAGEM_GADO").value();
        ReabrePesagens();
        if (!id.isNull()) Q_Pesagem.locate("ID_PESAGEM_GADO", id);
    }
}

void TF_RecebimentoGadoDetalhe::RDprint1NewPage() { ImprimeCabecalhoTicket(); }

void TF_RecebimentoGadoDetalhe::ImprimeCabecalhoTicket() {
    using print::Bold;
    struct Legenda {
        int linha, coluna;
        const char* texto;
        print::TicketFonts fonte;
    };
    const Legenda legendas[] = {
        {12, 1, "  Pesagem", Bold},
        {12, 25, "Data", Bold},
        {13, 1, "Categoria", Bold},
        {14, 1, "    Placa", Bold},
        {15, 1, kTracoTicket, print::Plain},
        {16, 20, "Data", Bold},
        {16, 28, "Hora", Bold},
        {16, 38, "Peso", Bold},
        {17, 1, kTracoTicket, print::Plain},
        {18, 1, "Peso Bruto", Bold},
        {18, 45, "Kg", Bold},
        {19, 1, "", print::Plain},
        {20, 1, "      Tara", Bold},
        {20, 45, "Kg", Bold},
        {21, 1, kTracoTicket, print::Plain},
        {22, 1, "Liquido", Bold},
        {22, 45, "Kg", Bold},
    };
    for (const Legenda& l : legendas) RDprint1.print(l.linha, l.coluna, l.texto, l.fonte);
}

void TF_RecebimentoGadoDetalhe::b_ImprimeTicketClick(QObject*) {
    RDprint1.setPageLength(36);
    RDprint1.open();
    // a ticket that failed half-way is not sent
    auto descarta = qScopeGuard([this] { RDprint1.discard(); });
    const db::Query& p = Q_Pesagem;
    // Each weight fits its field, or no printer is even asked for.
    auto peso = [&p](const char* campo) {
        const std::string texto = PesoTicket(p.fieldByName(campo).asFloat());
        CabeNoTicket(texto, kLarguraPeso, campo);
        return texto;
    };
    const std::string pesoBruto = peso("Peso Bruto");
    const std::string pesoTara = peso("Tara");
    const std::string pesoLiquido = peso("Peso Líquido");
    if (RDprint1.setup()) {
        const bool metodoC = LeConfiguracao("CALCULO_FATURAMENTO").toString() == "METODO_C";
        const print::TicketFonts valor = metodoC ? print::Condensed17 : print::Plain;
        const print::TicketFonts liquido = metodoC ? (print::Condensed17 | print::Bold) : print::Plain;
        RDprint1.print(12, 11, p.fieldByName("ID_PESAGEM_GADO").asString(), valor);
        RDprint1.print(12, 31, p.fieldByName("Data").asString(), valor);
        RDprint1.print(13, 11, " ", valor);
        RDprint1.print(14, 11, p.fieldByName("Placa").asString(), valor);
        RDprint1.print(18, 13, p.fieldByName("Data Peso Bruto").asString(), valor);
        RDprint1.printRight(18, kFimPeso, pesoBruto, valor);
        RDprint1.print(20, 13, p.fieldByName("Data Tara").asString(), valor);
        RDprint1.printRight(20, kFimPeso, pesoTara, valor);
        RDprint1.printRight(22, kFimPeso, pesoLiquido, liquido);
        // the observation as the printer writes it, one character to a column
        const std::string observacao = print::printableText(p.fieldByName("Observação").asString());
        for (int i = 0; i < 3; ++i) {
            const std::size_t inicio = static_cast<std::size_t>(i * kLarguraObservacao);
            if (inicio >= observacao.size()) break;
            RDprint1.print(26 + i, 1, observacao.substr(inicio, kLarguraObservacao), valor);
        }
        RDprint1.print(31, 12, p.fieldByName("Balanceiro").asString(), valor);
    }
    descarta.dismiss();
    RDprint1.close();
}
