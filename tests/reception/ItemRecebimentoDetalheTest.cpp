// The item detail of an arrival as a user lives it: the head count typed and distributed over
// pens, the over-allocation check on closing, the pending-allocation question, the slaughter
// lot number and the read-only states, on the real database with scripted dialogs.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <cstdlib>

#include "platform/ui/Action.h"
#include "platform/ui/Render.h"
#include "framework/C_PesquisaGlobal5.h"
#include "reception/U_RecebimentoGadoDetalheRecebimentoDetalhe.h"
#include "tests/support/ItemRecebimento.h"
#include "tests/support/QtAppEnv.h"

namespace ItemRecebimentoDetalheTest {

namespace {

using namespace itemrecebimento;
using Form = TF_RecebimentoGadoDetalheRecebimentoDetalhe;

// Compared word for word with the message log, so a change to the wording in the form has to be
// made here too.
const char* const kExcesso =
    "A quantidade de cabeças distribuídas nos currais não pode ultrapassar a quantidade recebida!";
// The space at the end belongs to the expected text; trimming it here would break the comparisons.
const char* const kPendente = "Existem alterações pendentes na Alocação de Currais! Deseja gravar? ";

// Each test gets its own form instance and shows it through form_->AlteraRegistro or
// form_->NovoRegistro. The script for the modal showing has to be queued first, because those
// calls run it before they return; the checks after them then read what the form left in the
// tables.
class ItemDetalhe : public Planta {
protected:
    void SetUp() override {
        Planta::SetUp();
        form_ = ui::create<Form>();
        // The global has to point at the instance under test, so that code reaching the form by
        // its global name finds the same object as form_.
        F_RecebimentoGadoDetalheRecebimentoDetalhe = form_;
    }
    void TearDown() override {
        // The form goes before Planta::TearDown, the reverse of SetUp. The null check covers a
        // SetUp that stopped before the form was created, since googletest runs TearDown even
        // then.
        if (form_) form_->release();
        form_ = nullptr;
        Planta::TearDown();
    }

    // Types into an edit and leaves it.
    static void digita(QWidget* edit, const std::string& texto) {
        // The edit still has the focus after the last key. A test that needs the value taken over
        // moves the focus itself, as the first one does by going to DBEdit5.
        ui::setFocus(edit);
        QTest::keyClicks(edit, QString::fromStdString(texto));
    }
    // Gives one entry per pen, ordered by pen number, as pen:live/dead/rejected/emergency;
    // "3:0/0/5/1" is pen 3 with 5 rejected and 1 emergency head. An empty count in the last three
    // columns prints "-", so it can be told from a zero, and an item without allocations gives "".
    // The id arrives as a double and is cast, because std::to_string would otherwise put decimals
    // into the SQL.
    std::string alocacoes(double item) {
        return valor(
            "SELECT coalesce(string_agg(numero_curral || ':' || quantidade || '/' || coalesce(quantidade_morto::text, "
            "'-') ||"
            " '/' || coalesce(quantidade_rejeitado::text, '-') || '/' || coalesce(quantidade_emergencia::text, '-'),"
            " ' ' ORDER BY numero_curral), '') FROM talvo_pec.lote_abate_curral WHERE id_item_recebimento_gado = " +
            std::to_string(static_cast<long long>(item)));
    }
    // The counts are pasted into the SQL as text, so "NULL" leaves a column empty. Writing
    // straight to the table goes round the form, which is how the tests start from an item that is
    // already over-allocated.
    void alocacao(double item, int curral, const std::string& vivo, const std::string& morto,
                  const std::string& rejeitado, const std::string& emergencia) {
        comitado("INSERT INTO talvo_pec.lote_abate_curral (id_item_recebimento_gado, numero_curral, quantidade,"
                 " quantidade_morto, quantidade_rejeitado, quantidade_emergencia) VALUES (" +
                 std::to_string(static_cast<long long>(item)) + ", " + std::to_string(curral) + ", " + vivo + ", " +
                 morto + ", " + rejeitado + ", " + emergencia + ")");
    }
    // Shows the form for the item `item` of the open reception.
    void altera(double item, const std::function<void(Form&)>& script) {
        // Order matters here: the items are opened, Q_Item is placed on the wanted one, the script
        // is queued, and the form is shown last. A failed ASSERT leaves this helper only, and the
        // calling test goes on.
        abreItens(RECEBIMENTO);
        ASSERT_TRUE(Q_Item.locate("ID_ITEM_RECEBIMENTO_GADO", {rtl::Variant(item)}));
        // Without this flag a form that was not shown would skip every expectation in the script
        // and the test would still pass.
        bool mostrou = false;
        dialogos->modal<Form>([&](Form& f) {
            mostrou = true;
            script(f);
        });
        form_->AlteraRegistro(Q_Item);
        EXPECT_TRUE(mostrou);
    }

    // The close went through (the modal showing ends once the click is handled).
    static bool fechando(const Form& f) { return f.modalResult() != ui::mrNone; }

    Form* form_ = nullptr;
};

// Works on a new item, so the item and its pens are both created from the form. The numbers are
// chosen to sit on the limit: 20 + 5 + 5 fills the 30 heads received, and one emergency head more
// makes 31.
TEST_F(ItemDetalhe, ThirtyHeadsOverThreePensAndOneEmergencyHeadTooMany) {
    abreItens(RECEBIMENTO);
    // Declared outside the script because the id is known only after the form has saved the item,
    // while the last check needs it once NovoRegistro has returned.
    double item = 0;
    dialogos->modal<Form>([&](Form& f) {
        EXPECT_EQ(f.cxGrid1->column(0).title, "Baia");
        EXPECT_EQ(f.edtNumeroLote->value(), 55);
        digita(f.DBEdit1, "8101");
        digita(f.DBEdit2, "30");
        ui::setFocus(f.DBEdit5); // leaving the head count writes it
        EXPECT_EQ(f.MainTable->fieldByName("Espécie").asString(), "Boi");

        // one pen per category: the item is saved before its first allocation
        const struct {
            const char* campo;
            const char* cabecas;
        } pens[] = {{"Quantidade", "20"}, {"QUANTIDADE_MORTO", "5"}, {"QUANTIDADE_REJEITADO", "5"}};
        // Pen i + 1 is typed in grid row i, which holds because the item starts without pens and
        // each click adds one row at the end. The first two rows get no post() of their own, yet
        // the check below expects them in the table with the third.
        for (int i = 0; i < 3; ++i) {
            f.SpeedButton4->click();
            ASSERT_EQ(f.Q_Curral.state(), db::DataSetState::Insert);
            DigitaCelula(f.cxGrid1, i, "Número Curral", std::to_string(i + 1));
            DigitaCelula(f.cxGrid1, i, pens[i].campo, pens[i].cabecas);
        }
        f.Q_Curral.post();
        item = f.MainTable->fieldByName("ID_ITEM_RECEBIMENTO_GADO").asFloat();
        EXPECT_EQ(valor("SELECT quantidade FROM talvo_pec.item_recebimento_gado WHERE id_item_recebimento_gado = " +
                        std::to_string(static_cast<long long>(item))),
                  "30");
        // written at once, traced as the order is, with no live head where none was typed
        EXPECT_EQ(alocacoes(item), "1:20/0/0/0 2:0/5/0/0 3:0/0/5/0");
        // DISTINCT folds equal rows into one, so "1C" proves that the three pens agree; a pen with
        // another value would add a second entry after a comma.
        EXPECT_EQ(valor("SELECT string_agg(DISTINCT rastreado || situacao, ',') FROM talvo_pec.lote_abate_curral"
                        " WHERE id_item_recebimento_gado = " +
                        std::to_string(static_cast<long long>(item))),
                  "1C");

        // Draws a picture of the filled form only when the environment variable is set; no
        // expectation depends on it.
        if (const char* d = std::getenv("TALVO_SCREENSHOT_DIR"))
            ui::renderToPng(&f, std::string(d) + "/item_recebimento_detalhe.png");

        // one emergency head more in pen 3, still being typed when the user closes
        f.b_alteraAlocacao->click();
        DigitaCelula(f.cxGrid1, 2, "QUANTIDADE_EMERGENCIA", "1");
        // Puts the dataset in edit state, so that the close finds an allocation still pending and
        // has to ask about it.
        f.Q_Curral.edit();
        // The answers are queued in the order the dialogs come: Yes saves the pending allocation,
        // then OK dismisses the refusal, because the pens now add up to 31 of 30.
        dialogos->answer(ui::mrYes).answer(ui::mrOk);
        f.B_Sair->click();
        EXPECT_FALSE(fechando(f));
        EXPECT_EQ(dialogos->messageTexts(), (std::vector<std::string>{kPendente, kExcesso}));
        EXPECT_EQ(alocacoes(item), "1:20/0/0/0 2:0/5/0/0 3:0/0/5/1") << "what was posted stays written";

        // taking it back lets the form close
        dialogos->clearLog();
        DigitaCelula(f.cxGrid1, 2, "QUANTIDADE_EMERGENCIA", "0");
        // Posted before closing, so nothing is pending; the empty message list below shows that
        // neither the question nor the refusal came up.
        f.Q_Curral.post();
        f.B_Sair->click();
        EXPECT_TRUE(fechando(f));
        EXPECT_TRUE(dialogos->messageTexts().empty());
    });
    form_->NovoRegistro(Q_Item);
    EXPECT_EQ(alocacoes(item), "1:20/0/0/0 2:0/5/0/0 3:0/0/5/0");
}

// In SQL a sum with a NULL term is NULL, and a comparison with NULL is not true, so an
// over-allocation could slip through unnoticed. The cases hold the form to counting an empty
// column as zero, against 10 heads received: 8 + 3 is refused, 8 + 2 closes.
TEST_F(ItemDetalhe, AnEmptyHeadCountColumnCountsAsNoneNotAsNoCheck) {
    // Every pen of the item has its emergency count empty: the other columns still count.
    const struct {
        const char* vivo;
        const char* morto;
        const char* rejeitado;
        const char* emergencia;
        bool fecha;
    } casos[] = {
        {"8", "3", "NULL", "NULL", false}, // 11 of 10
        {"8", "2", "NULL", "NULL", true},  // exactly 10
        {"8", "NULL", "NULL", "3", false},
        {"10", "0", "0", "0", true},
    };
    for (const auto& c : casos) {
        // A new item for each case keeps the pens of one case out of the total of the next.
        const double item = itemGravado(RECEBIMENTO, 10);
        alocacao(item, 1, c.vivo, c.morto, c.rejeitado, c.emergencia);
        altera(item, [&](Form& f) {
            if (!c.fecha) dialogos->answer(ui::mrOk);
            f.B_Sair->click();
            EXPECT_EQ(fechando(f), c.fecha) << c.vivo << "/" << c.morto << "/" << c.rejeitado << "/" << c.emergencia;
            if (!c.fecha) {
                EXPECT_EQ(dialogos->messageTexts(), std::vector<std::string>{kExcesso});
                // The form is still open after the refusal, so the counts are cleared in the
                // table, which brings the total to 0 of 10 before the script ends. The rejected
                // column needs no reset, as it is NULL in both refused cases.
                comitado("UPDATE talvo_pec.lote_abate_curral SET quantidade = 0, quantidade_morto = 0,"
                         " quantidade_emergencia = 0 WHERE id_item_recebimento_gado = " +
                         std::to_string(static_cast<long long>(item)));
            }
        });
        // The log collects messages over several showings, and the next refused case expects
        // exactly one.
        dialogos->clearLog();
    }
}

TEST_F(ItemDetalhe, NoToThePendingAllocationDropsItsChanges) {
    const double item = itemGravado(RECEBIMENTO, 10);
    alocacao(item, 4, "6", "0", "0", "0");
    // No has to come first: it must find the 6 heads unchanged, while Yes writes 9 to the same
    // item for good.
    for (int resposta : {ui::mrNo, ui::mrYes}) {
        altera(item, [&](Form& f) {
            DigitaCelula(f.cxGrid1, 0, "Quantidade", "9");
            f.Q_Curral.edit();
            ASSERT_EQ(f.Q_Curral.state(), db::DataSetState::Edit);
            dialogos->answer(resposta);
            f.B_Sair->click();
            EXPECT_TRUE(fechando(f));
        });
        EXPECT_EQ(dialogos->messageTexts(), std::vector<std::string>{kPendente});
        dialogos->clearLog();
        // the next showing writes nothing behind the user's back
        altera(item, [&](Form& f) { f.B_Sair->click(); });
        // Read only after a second showing that just closes, so a dropped 9 that was merely kept
        // for later would show up here.
        EXPECT_EQ(alocacoes(item), resposta == ui::mrNo ? "4:6/0/0/0" : "4:9/0/0/0");
        dialogos->clearLog();
    }
}

// The number can be typed only in the case with tipo_lote_abate 'M' and no weighed carcass in the
// lot. Either a carcass or type 'A' disables the edit, though it still shows 55.
TEST_F(ItemDetalhe, TheLotNumberIsTypedOnlyWhereAndWhileTheCompanyNumbersItsLots) {
    const struct {
        const char* tipo;
        bool carcaca;
        bool digitavel;
    } casos[] = {{"M", false, true}, {"M", true, false}, {"A", false, false}};
    for (const auto& c : casos) {
        comitado(std::string("UPDATE talvo_pec.parametros SET tipo_lote_abate = '") + c.tipo +
                 "' WHERE codigo_empresa = 81");
        // The first case leaves 77 in the lots, so both numbers are put back in every turn. The
        // second lot, 8503, is inserted or, if it is there, updated to 57.
        comitado("UPDATE talvo_pec.lote_abate SET numero_lote = 55 WHERE id_lote_abate = 8501");
        comitado("INSERT INTO talvo_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, numero_lote)"
                 " VALUES (8503, 810001, 57) ON CONFLICT (id_lote_abate) DO UPDATE SET numero_lote = 57");
        comitado("DELETE FROM talvo_pec.carcaca_pesagem WHERE id_lote_abate = 8501");
        if (c.carcaca) comitado("INSERT INTO talvo_pec.carcaca_pesagem (id_lote_abate) VALUES (8501)");
        const double item = itemGravado(RECEBIMENTO, 10);
        altera(item, [&](Form& f) {
            EXPECT_EQ(f.edtNumeroLote->isEnabled(), c.digitavel) << c.tipo << c.carcaca;
            EXPECT_EQ(f.edtNumeroLote->value(), 55);
            if (c.digitavel) {
                // With empty text this just moves the focus. The selection that follows makes 77
                // replace the 55 shown instead of being added to it.
                digita(f.edtNumeroLote, "");
                f.edtNumeroLote->selectAll();
                QTest::keyClicks(f.edtNumeroLote, "77");
            }
            f.B_Sair->click();
        });
        // Listed by lot id, 8501 and then 8503. A typed number goes to both lots of the order,
        // giving "77,77"; otherwise each keeps its own, "55,57".
        EXPECT_EQ(valor("SELECT string_agg(numero_lote::text, ',' ORDER BY id_lote_abate) FROM talvo_pec.lote_abate"
                        " WHERE id_ordem_compra_gado = 810001"),
                  c.digitavel ? "77,77" : "55,57");
        comitado("DELETE FROM talvo_pec.carcaca_pesagem WHERE id_lote_abate = 8501;"
                 " DELETE FROM talvo_pec.lote_abate WHERE id_lote_abate = 8503");
    }
}

// Two different locks are checked. A closed reception makes the edits read-only and disables the
// grid; a closed schedule disables the edits and leaves the grid enabled for reading but
// read-only.
TEST_F(ItemDetalhe, ClosedReceptionAndClosedScheduleShowTheItemReadOnly) {
    // closed reception: nothing can be typed or added
    const double fechado = itemGravado(RECEBIMENTO_FECHADO, 5);
    abreItens(RECEBIMENTO_FECHADO);
    ASSERT_TRUE(Q_Item.locate("ID_ITEM_RECEBIMENTO_GADO", {rtl::Variant(fechado)}));
    // (the searches are there: one opened by mistake would show up as an unexpected dialog)
    auto pesquisa = ui::make<TF_PesquisaGlobal5>();
    F_PesquisaGlobal5 = pesquisa.get();
    dialogos->modal<Form>([&](Form& f) {
        EXPECT_TRUE(f.DBEdit2->readOnlyFlag());
        EXPECT_TRUE(f.DBEdit1->readOnlyFlag());
        EXPECT_TRUE(f.DBEdit5->readOnlyFlag());
        EXPECT_FALSE(f.cxGrid1->isEnabled());
        for (QWidget* w : std::initializer_list<QWidget*>{f.SpeedButton4, f.SpeedButton7, f.edtNumeroLote,
                                                          f.SpeedButton12, f.b_raca, f.B_Novo, f.B_Grava})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_FALSE(f.Novo1->isEnabled());
        EXPECT_FALSE(f.Grava1->isEnabled());
        // F3 in the read-only code edits searches nothing; "&Grava" writes nothing
        const size_t janelas = dialogos->log().size();
        for (QWidget* w : std::initializer_list<QWidget*>{f.DBEdit1, f.DBEdit5}) {
            ui::setFocus(w);
            QTest::keyClick(w, Qt::Key_F3);
        }
        f.B_Grava->click();
        EXPECT_EQ(dialogos->log().size(), janelas);
        EXPECT_FALSE(fechando(f));
        f.B_Sair->click();
    });
    form_->AlteraRegistro(Q_Item);
    // Cleared before the search form is destroyed, so the global does not point at a freed object.
    F_PesquisaGlobal5 = nullptr;
    pesquisa.reset();

    // the same form, an open reception whose slaughter schedule is closed: the item, the lot
    // number and the pens stay as they are; an allocation of a lot with carcasses cannot go
    const double item = itemGravado(RECEBIMENTO, 10);
    alocacao(item, 1, "4", "0", "0", "0");
    // The closing date on the lot is the only change made to an open reception, and it is removed
    // again further down, where the same item turns editable.
    comitado("UPDATE talvo_pec.lote_abate SET data_fechamento = LOCALTIMESTAMP(0) WHERE id_lote_abate = 8501");
    altera(item, [&](Form& f) {
        for (QWidget* w : std::initializer_list<QWidget*>{f.DBEdit1, f.SpeedButton12, f.DBEdit5, f.b_raca, f.DBEdit2,
                                                          f.edtNumeroLote, f.B_Novo, f.SpeedButton4, f.SpeedButton7})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(f.cxGrid1->readOnly());
        f.B_Sair->click();
    });
    comitado("UPDATE talvo_pec.lote_abate SET data_fechamento = NULL WHERE id_lote_abate = 8501");
    altera(item, [&](Form& f) {
        EXPECT_TRUE(f.DBEdit2->isEnabled());
        EXPECT_FALSE(f.DBEdit2->readOnlyFlag());
        EXPECT_TRUE(f.SpeedButton4->isEnabled());
        EXPECT_TRUE(f.SpeedButton7->isEnabled());
        EXPECT_FALSE(f.cxGrid1->readOnly());
        // deleting asks first, then writes at once
        dialogos->answer(ui::mrYes);
        // The question comes up inside this click, which is why its answer is already queued.
        f.SpeedButton7->click();
        EXPECT_EQ(dialogos->messageTexts(), std::vector<std::string>{"Deseja excluir registro?"});
        f.B_Sair->click();
    });
    EXPECT_EQ(alocacoes(item), "");
}

TEST_F(ItemDetalhe, AnInactiveOrUnknownSpeciesIsRefusedAndTheBreedNameFollowsItsCode) {
    const struct {
        const char* codigo;
        const char* mensagem;
    } casos[] = {{"8102", "Atenção! Esta espécie Vaca Velha está inativado no sistema!"},
                 {"9999", "Atenção! Não existe espécie cadastrada com o código 9999!"}};
    abreItens(RECEBIMENTO);
    dialogos->modal<Form>([&](Form& f) {
        for (const auto& c : casos) {
            dialogos->clearLog();
            digita(f.DBEdit1, c.codigo);
            dialogos->answer(ui::mrOk);
            // Leaving the code edit is what starts the check, so the message appears during this
            // change of focus.
            ui::guarded(f.DBEdit1, [&] { ui::setFocus(f.DBEdit2); });
            EXPECT_EQ(dialogos->messageTexts(), std::vector<std::string>{c.mensagem});
            EXPECT_TRUE(f.MainTable->fieldByName("Espécie").isNull());
            // Selects the refused code so that the next one typed replaces it.
            f.DBEdit1->selectAll();
        }
        QTest::keyClicks(f.DBEdit1, "8101");
        ui::setFocus(f.DBEdit2);
        EXPECT_EQ(f.MainTable->fieldByName("Espécie").asString(), "Boi");
        // the breed's name follows its code, and goes with an unknown one
        for (const auto& [codigo, nome] : {std::pair{"NEL81", "Nelore"}, std::pair{"XYZ", ""}}) {
            // The known breed comes first on purpose: the empty name after the unknown code then
            // proves that the earlier name was removed.
            ui::setFocus(f.DBEdit5);
            f.DBEdit5->selectAll();
            QTest::keyClicks(f.DBEdit5, codigo);
            ui::setFocus(f.DBEdit2);
            EXPECT_EQ(f.MainTable->fieldByName("DESCRICAO_RACA").asString(), nome);
        }
        dialogos->answer(ui::mrNo); // the new item is not kept
        f.B_Sair->click();
    });
    form_->NovoRegistro(Q_Item);
}

// A refused pen must not cost the user what was typed: the row stays in edit state with its 3
// heads, and correcting the pen number from 1 to 2 is enough to post it.
TEST_F(ItemDetalhe, APenTheItemAlreadyHasIsRefusedAndStaysAsTypedToBeCorrected) {
    const double item = itemGravado(RECEBIMENTO, 10);
    alocacao(item, 1, "4", "0", "0", "0");
    altera(item, [&](Form& f) {
        f.SpeedButton4->click();
        // Row 1 is the new one, since the item already has pen 1 in row 0.
        DigitaCelula(f.cxGrid1, 1, "Número Curral", "1");
        DigitaCelula(f.cxGrid1, 1, "Quantidade", "3");
        dialogos->answer(ui::mrOk);
        ui::guarded(f.cxGrid1, [&] { f.Q_Curral.post(); });
        ASSERT_EQ(dialogos->messages().size(), 1u);
        EXPECT_EQ(dialogos->messages()[0].icon, ui::Icon::Error);
        EXPECT_EQ(f.Q_Curral.state(), db::DataSetState::Edit);
        EXPECT_EQ(f.Q_Curral.fieldByName("Quantidade").asInteger(), 3);
        DigitaCelula(f.cxGrid1, 1, "Número Curral", "2");
        f.Q_Curral.post();
        f.B_Sair->click();
    });
    EXPECT_EQ(alocacoes(item), "1:4/0/0/0 2:3/0/0/0");

    // given up: nothing of it is written later
    altera(item, [&](Form& f) {
        f.SpeedButton4->click();
        DigitaCelula(f.cxGrid1, 2, "Número Curral", "1");
        dialogos->clearLog();
        // OK dismisses the error for the repeated pen, and No answers the second message, which
        // comes while closing.
        dialogos->answer(ui::mrOk).answer(ui::mrNo);
        ui::guarded(f.cxGrid1, [&] { f.Q_Curral.post(); });
        f.B_Sair->click();
        EXPECT_EQ(dialogos->messages().size(), 2u);
        EXPECT_TRUE(fechando(f));
    });
    altera(item, [&](Form& f) {
        f.SpeedButton4->click();
        // The new pen is in row 2 again, the place the abandoned one had, which shows that no
        // trace of it came back with the item.
        DigitaCelula(f.cxGrid1, 2, "Número Curral", "5");
        f.Q_Curral.post();
        f.B_Sair->click();
    });
    // No count was typed for pen 5, and it is stored with zeros, not with empty columns.
    EXPECT_EQ(alocacoes(item), "1:4/0/0/0 2:3/0/0/0 5:0/0/0/0");
}

} // namespace

} // namespace ItemRecebimentoDetalheTest
