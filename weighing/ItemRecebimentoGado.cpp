/*
 * Reads and writes the species and breed of a cattle arrival's item, and holds database helpers
 * for its reception, order, lot and pen allocation. MontaEspecieRaca builds the controls and ties
 * their events to the exit and search functions below, so a typed code and a searched one go
 * through the same name lookup. Those functions change the current row of the item query they are
 * given and put it in edit just before a field is written. Lookups run on short-lived queries of
 * their own, while GravaAgora sends a query's cached changes to the database in one transaction.
 */
#include "weighing/ItemRecebimentoGado.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "data/BancoDados.h"
#include "data/U_TALVO.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/LayoutFormulario.h"
#include "platform/db/Errors.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Dialogs.h"
#include "reception/SqlRecebimentoGadoDetalhe.h"
#include "weighing/SqlItemRecebimentoGado.h"

using namespace sql::ItemRecebimentoGado;

namespace {

// The message for a species code that no species has.
std::string EspecieNaoCadastrada(double codigo) {
    // Codes travel as double; "%.0f" writes 12 as "12", without decimals.
    char numero[32];
    std::snprintf(numero, sizeof numero, "%.0f", codigo);
    return std::string("Atenção! Não existe espécie cadastrada com o código ") + numero + "!";
}

bool editandoItem(const db::Query& q) {
    return q.state() == db::DataSetState::Edit || q.state() == db::DataSetState::Insert;
}

// A row already in Edit or Insert keeps its state, so this can be called before each field write.
void emEdicao(db::Query& q) {
    if (!editandoItem(q)) q.edit();
}

// A closed query, an absent field and a null field all give 0, so LeRecebimentoDoItem runs its
// query with 0 instead of failing.
double campoNumeroItem(const db::Query& q, const char* nome) {
    const db::Field* f = q.active() ? q.findField(nome) : nullptr;
    return f && !f->isNull() ? f->asFloat() : 0;
}

// The search dialog on `linhas`; the chosen column `resultado` goes into the item's `campo`.
// False when the user gave up.
bool pesquisa(db::Query& item, const std::vector<std::string>& linhas, int resultado, int colunaInicial,
              const char* campo) {
    // Without the search form the result is the same as a cancelled search.
    if (!F_PesquisaGlobal5) return false;
    std::string sql;
    for (const std::string& l : linhas) sql += l + "\n";
    const rtl::Variant escolhido = F_PesquisaGlobal5->Open(sql, resultado, colunaInicial, 3, pgWordSearch);
    if (escolhido.isNull()) return false;
    // The row enters edit only after a choice was made; giving up leaves it as it was.
    emEdicao(item);
    item.fieldByName(campo).setValue(escolhido);
    return true;
}

} // namespace

TRecebimentoDoItem LeRecebimentoDoItem(const db::Query& item) {
    TRecebimentoDoItem r;
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlRecebimentoDoItem());
    q.paramByName("ID_RECEBIMENTO_GADO").setAsFloat(campoNumeroItem(item, "ID_RECEBIMENTO_GADO"));
    q.open();
    if (q.isEmpty()) return r;
    r.IdOrdemCompraGado = q.fieldByName("ID_ORDEM_COMPRA_GADO").asFloat();
    r.Aberto = q.fieldByName("DATA_FECHAMENTO").isNull();
    r.TipoLoteAbate = q.fieldByName("TIPO_LOTE_ABATE").asString();
    r.LocalRecebimentoAnimais = q.fieldByName("LOCAL_RECEBIMENTO_ANIMAIS").asString();
    return r;
}

// An order without a row in the result counts as not closed, and so does an EXISTE other than 1.
bool EscalaAbateFechada(double idOrdemCompraGado) {
    db::Query q(kNomeBanco);
    q.sql().setLines(sql::RecebimentoGadoDetalhe::SqlEscalaAbateFechada());
    q.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(idOrdemCompraGado);
    q.open();
    return !q.isEmpty() && q.fieldByName("EXISTE").asInteger() == 1;
}

// Takes both values from the allocation's current row at the moment of the call, so the caller
// must still be on the row it means. The update runs at once through execSQL, not through cached
// changes.
void AtualizaSituacaoLote(const db::Query& alocacao) {
    const db::Field& lote = alocacao.fieldByName("ID_LOTE_ABATE");
    if (lote.isNull()) return;
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlSituacaoLoteAbate());
    q.paramByName("SITUACAO").setAsString(alocacao.fieldByName("SITUACAO").asString());
    q.paramByName("ID_LOTE_ABATE").setAsFloat(lote.asFloat());
    q.execSQL();
}

// The order matters: applyUpdates sends the cached rows, `junto` adds its own writes, and commit
// closes both. If any of the three throws, `t` is already destroyed when the catch body starts, so
// the rows are put right outside the transaction.
void GravaAgora(db::Query& q, const std::function<void()>& junto, bool mantemDigitado) {
    try {
        db::Transaction t(q.database());
        q.applyUpdates();
        if (junto) junto();
        t.commit();
    } catch (...) {
        // With the set closed or empty, for example after its last row was deleted, there is no
        // row to put back in edit, so the cached change is cancelled even with `mantemDigitado`.
        if (mantemDigitado && q.active() && !q.isEmpty())
            q.edit();
        else
            q.cancelUpdates();
        throw;
    }
    // The cache is let go only after the commit; done earlier, a failed commit would leave nothing
    // to cancel or to edit again.
    q.commitUpdates();
}

TPainelEspecieRaca MontaEspecieRaca(QWidget* pai, db::DataSource* item, int y) {
    TPainelEspecieRaca p;
    // Lays out one line and fills four pointers of `p` through the reference parameters. With y =
    // 40 the species stands at 40 and the breed at 68.
    const auto linha = [&](const std::string& rotulo, const std::string& nomeEdit, const std::string& campo,
                           const std::string& nomeBotao, const std::string& dica, const std::string& campoNome, int yy,
                           ui::Label*& l, ui::DBEdit*& e, ui::SpeedButton*& b, ui::DBText*& t) {
        const TLayoutFormulario layout;
        l = layout.rotulo(pai, rotulo, 12, yy, 80);
        e = layout.edicao(pai, nomeEdit, campo, 96, yy, 70);
        e->setDataSource(item);
        b = layout.pesquisa(pai, nomeBotao, dica, 168, yy);
        t = layout.texto(pai, "", campoNome, 198, yy, 300, true, item);
    };
    linha("Espécie", "DBEdit1", "Código Espécie", "SpeedButton12", "Pesquisa Espécie de Gado", "Espécie", y,
          p.LabelEspecie, p.DBEdit1, p.SpeedButton12, p.DBTextEspecie);
    linha("Raça", "DBEdit5", "CODIGO_RACA", "b_raca", "Pesquisa Raça", "DESCRICAO_RACA", y + 28, p.LabelRaca, p.DBEdit5,
          p.b_raca, p.DBTextRaca);

    // The query is looked up at each event, not now, so the handlers follow whatever data set the
    // source has by then. They keep the `item` pointer, which must therefore live as long as the
    // controls.
    const auto tabela = [item]() -> db::Query& {
        db::Query* q = item->dataSet();
        if (!q) throw std::logic_error("item form without its item query");
        return *q;
    };
    // The handlers outlive this function, so they capture copies of these pointers and not the
    // local `p`.
    ui::DBEdit* especie = p.DBEdit1;
    ui::DBEdit* raca = p.DBEdit5;
    ui::SpeedButton* botaoRaca = p.b_raca;
    ui::SpeedButton* botaoEspecie = p.SpeedButton12;
    especie->onExit = [tabela, especie](QObject*) { EspecieItemExit(tabela(), especie); };
    // F3 searches only where the code may be typed: a read-only edit opens nothing.
    especie->onKeyDown = [especie, botaoEspecie](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && !especie->isReadOnly() && botaoEspecie->isEnabled()) botaoEspecie->click();
    };
    botaoEspecie->onClick = [tabela, especie](QObject*) { PesquisaEspecieItem(tabela(), especie); };
    // No edit is passed here: a breed code is not refused, so there is no focus to pull back.
    raca->onExit = [tabela](QObject*) { RacaItemExit(tabela()); };
    raca->onKeyDown = [raca, botaoRaca](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && !raca->isReadOnly() && botaoRaca->isEnabled()) botaoRaca->click();
    };
    botaoRaca->onClick = [tabela, raca](QObject*) { PesquisaRacaItem(tabela(), raca); };
    return p;
}

void EspecieItemExit(db::Query& item, QWidget* codigo) {
    if (!item.active()) return;
    const db::Field& campo = item.fieldByName("Código Espécie");
    // A null code and a code of 0 both mean no species: the name is cleared without a message.
    const double id = campo.isNull() ? 0 : campo.asFloat();
    db::Field& nome = item.fieldByName("Espécie");
    if (id == 0) {
        // A name that is already null is left alone, so passing through an empty code does not put
        // the row in edit.
        if (!nome.isNull()) {
            emEdicao(item);
            nome.clear();
        }
        return;
    }
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlEspecieGado());
    q.paramByName("ID_ESPECIE_GADO").setAsFloat(id);
    q.open();
    // A missing species and one with ATIVO 0 are both refused; only the message differs.
    const bool ativa = !q.isEmpty() && q.fieldByName("ATIVO").asInteger() != 0;
    const std::string descricao = q.isEmpty() ? std::string() : q.fieldByName("DESCRICAO").asString();
    if (!ativa) {
        // A code no species has is said as such: there is no name to show.
        ui::messageDlg(q.isEmpty() ? EspecieNaoCadastrada(id)
                                   : "Atenção! Esta espécie " + descricao + " está inativado no sistema!",
                       ui::Icon::Information, ui::mbOK);
        // Only the name is cleared. The refused code stays in the field for the user to correct.
        emEdicao(item);
        nome.clear();
        // The focus must move before db::Abort, which ends the handler here.
        if (codigo && ui::canFocus(codigo)) ui::setFocus(codigo);
        db::Abort();
    }
    // Writing only a changed name keeps the row out of edit when the user merely tabs through the
    // code.
    if (nome.asString() != descricao) {
        emEdicao(item);
        nome.setAsString(descricao);
    }
}

void PesquisaEspecieItem(db::Query& item, QWidget* codigo) {
    // A chosen code gets the same check as a typed one, including the refusal.
    if (pesquisa(item, SqlPesquisaEspecie(), 2, 1, "Código Espécie")) EspecieItemExit(item, codigo);
}

void RacaItemExit(db::Query& item) {
    if (!item.active()) return;
    const db::Field& codigo = item.fieldByName("CODIGO_RACA");
    const rtl::Variant descricao = BuscaValor("talvo_pec.raca", "descricao", "codigo_raca", codigo.value());
    db::Field& nome = item.fieldByName("DESCRICAO_RACA");
    // Text alone would not tell a null name from an empty one, so nullness is compared too. When
    // both agree the row is not put in edit.
    if (nome.asString() == descricao.toString() && nome.isNull() == descricao.isNull()) return;
    emEdicao(item);
    nome.setValue(descricao);
}

// The focus goes to the code only after a choice; a cancelled search leaves it where it is.
void PesquisaRacaItem(db::Query& item, QWidget* codigo) {
    if (!pesquisa(item, SqlPesquisaRaca(), 1, 2, "CODIGO_RACA")) return;
    RacaItemExit(item);
    if (codigo && ui::canFocus(codigo)) ui::setFocus(codigo);
}
