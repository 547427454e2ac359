// The record form: the four entry operations, the one save routine and its failures, the
// read-only mode and its exact undoing, the close question, Enter, the languages.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <string>
#include <vector>

#include "framework/C_DetailGrid5.h"
#include "platform/db/Errors.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Render.h"
#include "platform/ui/Translation.h"
#include "tests/framework/C_EntryGrid5Apoio.h"

namespace C_DetailGrid5Test {

namespace {

// A speed button of a class of its own: the read-only mode leaves it alone.
class BotaoEspecial : public ui::SpeedButton {
public:
    using ui::SpeedButton::SpeedButton;
};

// A record form over the cattle table, as a descendant builds one.
class TF_RegistroTeste : public TF_DetailGrid5 {
public:
    // Builds the controls against the two data sources while these still have no data set; the
    // fixture connects the queries after the form exists.
    TF_RegistroTeste() {
        setCaption("Cadastro de Gado");
        setClientSize(560, 330);
        auto rotulo = [this](const char* t, int y) {
            auto* l = new ui::Label(this, t);
            ui::setBounds(l, 12, y + 3, 90, 16);
        };
        rotulo("Código", 44);
        E_Id = new ui::DBEdit(this);
        E_Id->setName("E_Id");
        E_Id->setDataSource(&DS_Gado);
        E_Id->setDataField("id");
        ui::setBounds(E_Id, 104, 44, 80, 22);
        rotulo("Pecuarista", 72);
        E_Pecuarista = new ui::DBEdit(this);
        E_Pecuarista->setName("E_Pecuarista");
        E_Pecuarista->setDataSource(&DS_Gado);
        E_Pecuarista->setDataField("pecuarista");
        ui::setBounds(E_Pecuarista, 104, 72, 300, 22);
        // The exit is counted before it can fail, so a refused exit counts as well. Abort throws,
        // and whatever called the handler must cope with being cut short after the message box.
        E_Pecuarista->onExit = [this](QObject*) {
            ++saidas;
            if (falhaNaSaida) {
                ui::messageDlg("Pecuarista inválido", ui::Icon::Error);
                db::Abort();
            }
        };
        rotulo("Peso", 100);
        E_Peso = new ui::DBEdit(this);
        E_Peso->setName("E_Peso");
        E_Peso->setDataSource(&DS_Gado);
        E_Peso->setDataField("peso");
        ui::setBounds(E_Peso, 104, 100, 120, 22);
        rotulo("Observação", 128);
        M_Obs = new ui::Memo(this);
        M_Obs->setName("M_Obs");
        ui::setBounds(M_Obs, 104, 128, 300, 50);
        Grade = new ui::DBGrid(this);
        Grade->setName("Grade");
        Grade->setDataSource(&DS_Lotes);
        Grade->addColumn("id", "Lote", 60);
        Grade->addColumn("gado_id", "Animal", 80);
        ui::setBounds(Grade, 12, 186, 260, 130);
        GradeTravada = new ui::DBGrid(this);
        GradeTravada->setName("GradeTravada");
        // Read-only from the start, unlike Grade. It shows whether leaving the read-only mode
        // restores the earlier value or simply makes every grid writable.
        GradeTravada->setReadOnly(true);
        ui::setBounds(GradeTravada, 284, 186, 260, 130);

        B_Extra = ToolBar1->insertButton(2, "B_Extra", "E&xtra");
        // Disabled beforehand, as Modifica1 is below, so that a restore which enables everything
        // would be noticed.
        B_Extra->setEnabled(false);
        B_Especial = new BotaoEspecial(ToolBar1, "Es&pecial");
        ToolBar1->addWidget(B_Especial);
        Modifica1->setEnabled(false);
        // Takes the place of the show handler and still calls FormShow, so the form behaves as
        // usual while mostras counts the calls. The read-only test also relies on this handler
        // being taken off and put back.
        onShow = [this] {
            ++mostras;
            FormShow();
        };
    }

    db::DataSource DS_Gado;
    db::DataSource DS_Lotes;
    ui::DBEdit* E_Id;
    ui::DBEdit* E_Pecuarista;
    ui::DBEdit* E_Peso;
    ui::Memo* M_Obs;
    ui::DBGrid* Grade;
    ui::DBGrid* GradeTravada;
    ui::SpeedButton* B_Extra;
    BotaoEspecial* B_Especial;
    int saidas = 0;
    int mostras = 0;
    bool falhaNaSaida = false;
};

// Holds a cattle query with cached updates, whose posted rows wait in memory until the save sends
// them through the three statements of upd, and a plain query of lots for the sub-grid. The form
// is created last, on top of the open queries.
class DetailGrid5Test : public FormulariosTest {
protected:
    void SetUp() override {
        // Must come first: the base class creates the tables that the next insert fills.
        FormulariosTest::SetUp();
        // Both lots point at animal 1 through a deferred foreign key. Deleting or renumbering that
        // animal is therefore accepted as a statement and refused only at commit.
        exec("INSERT INTO fw_lote VALUES (1, 1), (2, 1)");
        gado.setName("Q_Gado");
        gado.sql().setText("SELECT id, pecuarista, uf, peso FROM fw_gado ORDER BY id");
        gado.setCachedUpdates(true);
        gado.setUpdateObject(&upd);
        upd.insertSQL().setText("INSERT INTO fw_gado (id, pecuarista, uf, peso) VALUES (:id, :pecuarista, :uf, :peso)");
        // The row is looked up by OLD_id, the key before the edit, because id itself may be
        // changed: going from 1 to 99 must still find row 1.
        upd.modifySQL().setText(
            "UPDATE fw_gado SET id = :id, pecuarista = :pecuarista, uf = :uf, peso = :peso WHERE id = :OLD_id");
        upd.deleteSQL().setText("DELETE FROM fw_gado WHERE id = :OLD_id");
        gado.open();
        lotes.sql().setText("SELECT id, gado_id FROM fw_lote");
        lotes.open();
        f = ui::make<TF_RegistroTeste>();
        f->DS_Gado.setDataSet(&gado);
        f->DS_Lotes.setDataSet(&lotes);
    }
    void TearDown() override {
        // The form goes while the queries its data sources point to are still alive, and before
        // the base class resets the handlers.
        f.reset();
        FormulariosTest::TearDown();
    }
    std::string pecuarista(int id) { return scalar("SELECT pecuarista FROM fw_gado WHERE id = " + std::to_string(id)); }
    // Asks both the database object and the connection itself, so a transaction opened or left
    // failed behind the object's back is noticed too.
    bool semTransacao() { return !banco.inTransaction() && PQtransactionStatus(conn) == PQTRANS_IDLE; }

    db::Query gado{"Data_Base"};
    db::UpdateSQL upd;
    db::Query lotes{"Data_Base"};
    ui::FormPtr<TF_RegistroTeste> f;
};

TEST_F(DetailGrid5Test, NewRecordIsSavedInATransactionThatEnds) {
    std::vector<bool> emTransacao;
    // Notes whether a transaction is open each time the hook runs. The single true expected below
    // means one call, made before the commit.
    f->OnCommit = [&](bool excluindo) {
        EXPECT_FALSE(excluindo);
        emTransacao.push_back(banco.inTransaction());
    };
    // The script is only registered here. It runs once NovoRegistro shows the form, which is why
    // it can already expect the Insert state.
    dialogos.modal<TF_RegistroTeste>([&](TF_RegistroTeste& r) {
        EXPECT_EQ(gado.state(), db::DataSetState::Insert);
        gado.fieldByName("id").setAsInteger(10);
        ui::setFocus(r.E_Pecuarista);
        FormulariosTest::digita(r.E_Pecuarista, "Novo Pecuarista");
        r.B_Grava->click();
    });
    f->NovoRegistro(gado);
    EXPECT_EQ(pecuarista(10), "Novo Pecuarista");
    EXPECT_EQ(emTransacao, (std::vector<bool>{true}));
    EXPECT_EQ(gado.state(), db::DataSetState::Browse);
    EXPECT_FALSE(gado.updatesPending());
    EXPECT_TRUE(semTransacao());
    EXPECT_TRUE(erros.empty());
    EXPECT_TRUE(dialogos.messages().empty());
}

TEST_F(DetailGrid5Test, AFailingSaveLeavesTheRowInEditWithWhatWasTypedAndNoTransaction) {
    struct Caso {
        const char* nome;
        bool novo; // NovoRegistro; otherwise AlteraRegistro of row 1
        int id;
        const char* peso; // typed
        const char* erro; // part of the message
    };
    // The weight -5 breaks the check on peso, and id 2 already belongs to another row. Renumbering
    // animal 1 to 99 leaves both lots without their animal, which the server notices only at
    // commit, so this case fails after its UPDATE has already succeeded.
    const std::vector<Caso> casos = {
        {"check", true, 11, "-5", "ck_fw_gado_peso"},
        {"duplicate key", true, 2, "10", "pk"},
        {"deferred key at commit", false, 99, "10", "fw_lote"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        erros.clear();
        // Closing and opening again gives each case the rows as the database has them, without
        // what the previous case left in the query.
        gado.close();
        gado.open();
        if (!c.novo) gado.locate("id", 1);
        dialogos.modal<TF_RegistroTeste>([&](TF_RegistroTeste& r) {
            gado.fieldByName("id").setAsInteger(c.id);
            gado.fieldByName("pecuarista").setAsString("Digitado");
            // The focus stays in the weight box, so the failed save is also tried with a value
            // that was typed and not yet left.
            ui::setFocus(r.E_Peso);
            FormulariosTest::digita(r.E_Peso, c.peso);
            r.B_Grava->click();
            // A fatal check, since the next line reads the first entry of the list.
            ASSERT_EQ(erros.size(), 1u);
            EXPECT_NE(erros[0].find(c.erro), std::string::npos) << erros[0];
            EXPECT_TRUE(r.isVisible());
            // Edit is expected even for the two cases that began as Insert: after the failure the
            // row is handed back for correction, not started anew.
            EXPECT_EQ(gado.state(), db::DataSetState::Edit);
            EXPECT_EQ(gado.fieldByName("id").asInteger(), c.id);
            EXPECT_EQ(gado.fieldByName("pecuarista").asString(), "Digitado");
            EXPECT_EQ(gado.fieldByName("peso").asString(), c.peso);
            EXPECT_TRUE(semTransacao());
            // Corrected, the same row saves.
            gado.fieldByName("id").setAsInteger(c.novo ? 11 : 1);
            gado.fieldByName("peso").setAsFloat(7);
            r.B_Grava->click();
            // Still the one error of the first attempt, so the second save reported nothing.
            EXPECT_EQ(erros.size(), 1u);
        });
        if (c.novo)
            f->NovoRegistro(gado);
        else
            f->AlteraRegistro(gado);
        EXPECT_EQ(pecuarista(c.novo ? 11 : 1), "Digitado");
        // Five rows come from the set-up. A new record makes six, an altered one leaves five.
        EXPECT_EQ(scalar("SELECT count(*) FROM fw_gado"), c.novo ? "6" : "5");
        EXPECT_TRUE(semTransacao());
        // Takes away the row a new-record case saved, so that the next case counts from five again
        // and finds key 11 free.
        exec("DELETE FROM fw_gado WHERE id = 11");
    }
}

TEST_F(DetailGrid5Test, SaveCommitsATransactionTheCallerLeftOpen) {
    // The caller's own change to row 3 is still uncommitted when the form saves row 2. The save is
    // expected to end this transaction with a commit, so both changes must be in the table
    // afterwards.
    banco.startTransaction();
    banco.execSQL("UPDATE fw_gado SET uf = 'RS' WHERE id = 3");
    gado.locate("id", 2);
    dialogos.modal<TF_RegistroTeste>([&](TF_RegistroTeste& r) {
        gado.fieldByName("pecuarista").setAsString("Maria S.");
        r.B_Grava->click();
    });
    f->AlteraRegistro(gado);
    EXPECT_TRUE(semTransacao());
    EXPECT_EQ(pecuarista(2), "Maria S.");
    EXPECT_EQ(scalar("SELECT uf FROM fw_gado WHERE id = 3"), "RS");
}

TEST_F(DetailGrid5Test, AFailureOfOnCommitUndoesTheSave) {
    // The hook stands for an outside step that refuses the record. By throwing, it has to stop the
    // commit and bring the row back as it was typed.
    f->OnCommit = [](bool) { throw db::DatabaseError("integração recusou"); };
    gado.locate("id", 2);
    gado.edit();
    gado.fieldByName("pecuarista").setAsString("Outro");
    // No entry operation runs here, so the test itself names the table that Grava works on.
    f->MainTable = &gado;
    // Called directly and not through a button click, so the exception reaches the test instead of
    // the application's handler.
    EXPECT_THROW(f->Grava(), db::DatabaseError);
    EXPECT_EQ(pecuarista(2), "Maria Silveira");
    EXPECT_EQ(gado.state(), db::DataSetState::Edit);
    EXPECT_EQ(gado.fieldByName("pecuarista").asString(), "Outro");
    EXPECT_TRUE(semTransacao());
}

TEST_F(DetailGrid5Test, DeleteAsksOrTakesTheCallersAnswer) {
    struct Caso {
        bool pergunta;
        int retorno;
        int resposta; // the answer to the question, when asked
        bool exclui;
    };
    // Without the question only mrYes deletes; mrNo, 0 and even mrOk leave the row. With the
    // question the caller's value has no say: in the last case mrYes is passed, the answer is
    // mrNo, and the row stays.
    const std::vector<Caso> casos = {
        {false, ui::mrYes, 0, true}, {false, ui::mrNo, 0, false}, {false, 0, 0, false},
        {false, ui::mrOk, 0, false}, {true, 0, ui::mrYes, true},  {true, ui::mrYes, ui::mrNo, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::Message() << c.pergunta << " " << c.retorno << " " << c.resposta);
        // The cases that do not delete leave row 20 behind, so the insert must tolerate finding
        // it.
        exec("INSERT INTO fw_gado (id, pecuarista) VALUES (20, 'Para excluir') ON CONFLICT DO NOTHING");
        gado.close();
        gado.open();
        ASSERT_TRUE(gado.locate("id", 20));
        dialogos.clearLog();
        if (c.pergunta) dialogos.answer(c.resposta);
        auto form = ui::make<TF_RegistroTeste>();
        form->ExcluiRegistro(gado, c.pergunta, c.retorno);
        EXPECT_EQ(scalar("SELECT count(*) FROM fw_gado WHERE id = 20"), c.exclui ? "0" : "1");
        EXPECT_EQ(gado.locate("id", 20), !c.exclui);
        EXPECT_FALSE(gado.updatesPending());
        EXPECT_TRUE(semTransacao());
        // Fatal, because the text, icon and buttons are read from the first message.
        ASSERT_EQ(dialogos.messages().size(), c.pergunta ? 1u : 0u);
        if (c.pergunta) {
            EXPECT_EQ(dialogos.messages()[0].text, "Deseja excluir registro?");
            EXPECT_EQ(dialogos.messages()[0].icon, ui::Icon::Question);
            EXPECT_EQ(dialogos.messages()[0].buttons, ui::mbYesNo);
        }
        // Deleting must not bring up the record form; the question is the only dialog allowed.
        for (const auto& r : dialogos.log()) EXPECT_NE(r.kind, ui::ScriptedDialogs::Kind::Modal);
    }
}

TEST_F(DetailGrid5Test, AFailingDeleteBringsTheRowBack) {
    // Lots still point at animal 1: the key is checked at commit.
    ASSERT_TRUE(gado.locate("id", 1));
    bool chamado = false;
    // Stores the flag itself, so true proves two things: the hook was called, and it was told of a
    // delete. The failure therefore came after the hook.
    f->OnCommit = [&](bool excluindo) { chamado = excluindo; };
    EXPECT_THROW(f->ExcluiRegistro(gado, false, ui::mrYes), db::DatabaseError);
    EXPECT_TRUE(chamado);
    EXPECT_TRUE(semTransacao());
    EXPECT_EQ(pecuarista(1), "João da Silva");
    EXPECT_TRUE(gado.locate("id", 1));
    // The row must be back in the query as well as in the table, with nothing pending that a later
    // save would send again.
    EXPECT_EQ(gado.recordCount(), 5);
    EXPECT_FALSE(gado.updatesPending());
}

TEST_F(DetailGrid5Test, ReadOnlyWithoutTheUpdateRightAndItsExactUndoing) {
    // Withdraws the update right alone, so altering is read-only while the new record further down
    // still opens normally.
    direitos(0, 1, 0);
    gado.locate("id", 2);
    dialogos.modal<TF_RegistroTeste>([&](TF_RegistroTeste& r) {
        EXPECT_TRUE(r.NO_Update);
        EXPECT_FALSE(r.B_Novo->isEnabled());
        EXPECT_FALSE(r.B_Grava->isEnabled());
        EXPECT_FALSE(r.B_Extra->isEnabled());
        EXPECT_TRUE(r.B_Sair->isEnabled());
        EXPECT_TRUE(r.B_Especial->isEnabled()); // not exactly a speed button
        EXPECT_FALSE(r.Novo1->isEnabled());
        EXPECT_FALSE(r.Grava1->isEnabled());
        EXPECT_FALSE(r.Adiciona1->isEnabled());
        EXPECT_FALSE(r.Exclui1->isEnabled());
        EXPECT_TRUE(r.Sair1->isEnabled());
        EXPECT_TRUE(r.Grade->readOnly());
        EXPECT_TRUE(r.GradeTravada->readOnly());
        EXPECT_FALSE(r.onShow); // detached while read-only
        EXPECT_EQ(gado.state(), db::DataSetState::Edit);
        // The edit boxes stay editable, but nothing can be saved and closing does not ask.
        ui::setFocus(r.E_Pecuarista);
        FormulariosTest::digita(r.E_Pecuarista, " alterado");
        r.B_Sair->click();
    });
    f->AlteraRegistro(gado);
    EXPECT_EQ(gado.state(), db::DataSetState::Browse);
    // What was typed is dropped on closing: the query shows the old name again and the table never
    // received the new one.
    EXPECT_EQ(gado.fieldByName("pecuarista").asString(), "Maria Silveira");
    EXPECT_EQ(pecuarista(2), "Maria Silveira");
    EXPECT_TRUE(dialogos.messages().empty());
    // Taken after the first showing, so the +2 expected below stands for the second read-only
    // showing and the new record's.
    const int mostrasAntes = f->mostras;

    // A second read-only showing, then a new record: exactly what was disabled comes back.
    dialogos.modal<TF_RegistroTeste>([](TF_RegistroTeste& r) { r.B_Sair->click(); });
    f->AlteraRegistro(gado);
    dialogos.modal<TF_RegistroTeste>([&](TF_RegistroTeste& r) {
        EXPECT_EQ(r.mostras, mostrasAntes + 2); // the show handler is back (both showings)
        // Zero means that nothing remembered by the two read-only showings is still waiting to be
        // restored.
        EXPECT_EQ(r.SavedObjectsCount, 0);
        EXPECT_TRUE(r.B_Novo->isEnabled());
        EXPECT_TRUE(r.B_Grava->isEnabled());
        EXPECT_TRUE(r.Novo1->isEnabled());
        EXPECT_TRUE(r.Grava1->isEnabled());
        EXPECT_TRUE(r.Adiciona1->isEnabled());
        EXPECT_TRUE(r.Exclui1->isEnabled());
        EXPECT_FALSE(r.B_Extra->isEnabled());   // was disabled before
        EXPECT_FALSE(r.Modifica1->isEnabled()); // was disabled before
        EXPECT_FALSE(r.Grade->readOnly());
        EXPECT_TRUE(r.GradeTravada->readOnly()); // was read-only before
        EXPECT_EQ(gado.state(), db::DataSetState::Insert);
        r.B_Sair->click();
    });
    f->NovoRegistro(gado);
    EXPECT_EQ(gado.state(), db::DataSetState::Browse);
    // Leaving the new record without saving also takes its row out of the query, which is back to
    // five.
    EXPECT_EQ(gado.recordCount(), 5);
}

TEST_F(DetailGrid5Test, TheCloseQuestion) {
    struct Caso {
        const char* nome;
        bool digita;     // types into a box without leaving it
        bool postaAntes; // posts the row (pending in the cache) before closing
        std::vector<int> respostas;
        const char* final; // name in the database afterwards
    };
    // The number of answers is also the number of questions expected. Two answers mean that the
    // first click on exit is cancelled and a second one is needed. In the posted case nothing is
    // being edited any more, yet the pending row must still raise the question.
    const std::vector<Caso> casos = {
        {"unchanged", false, false, {}, "Maria Silveira"},
        {"typed, No", true, false, {ui::mrNo}, "Maria Silveira"},
        {"typed, Yes", true, false, {ui::mrYes}, "Maria Silveira!"},
        {"typed, Cancel then No", true, false, {ui::mrCancel, ui::mrNo}, "Maria Silveira"},
        {"posted, Yes", false, true, {ui::mrYes}, "Maria Silveira?"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases answered with Yes change the name in the table, so it is put back before each
        // one.
        exec("UPDATE fw_gado SET pecuarista = 'Maria Silveira' WHERE id = 2");
        gado.close();
        gado.open();
        gado.locate("id", 2);
        dialogos.clearLog();
        dialogos.modal<TF_RegistroTeste>([&](TF_RegistroTeste& r) {
            if (c.digita) {
                ui::setFocus(r.E_Pecuarista);
                // Puts the cursor after the last character without selecting, so the typed mark is
                // added to the name instead of replacing it.
                r.E_Pecuarista->end(false);
                FormulariosTest::digita(r.E_Pecuarista, "!");
            }
            if (c.postaAntes) {
                gado.fieldByName("pecuarista").setAsString("Maria Silveira?");
                gado.post();
            }
            // Answers must be waiting before the click, because the question comes up inside it.
            for (int resposta : c.respostas) dialogos.answer(resposta);
            r.B_Sair->click();
            if (c.respostas.size() > 1) {
                EXPECT_TRUE(r.isVisible()); // Cancel kept it open
                r.B_Sair->click();
            }
        });
        f->AlteraRegistro(gado);
        EXPECT_EQ(dialogos.messages().size(), c.respostas.size());
        for (const ui::Message& m : dialogos.messages()) {
            EXPECT_EQ(m.text, "Dados alterados. Deseja gravar o registro?");
            EXPECT_EQ(m.buttons, ui::mbYesNoCancel);
            EXPECT_EQ(m.icon, ui::Icon::Question);
        }
        EXPECT_EQ(pecuarista(2), c.final);
        EXPECT_FALSE(gado.updatesPending());
        EXPECT_EQ(gado.state(), db::DataSetState::Browse);
        EXPECT_TRUE(semTransacao());
    }
}

// A new row holds what the form put in it when shown (here the state, as a screen's defaults
// do): closing it untouched asks nothing and keeps nothing; once something is typed the
// question comes, also on the row "&Novo" prepares after a save.
TEST_F(DetailGrid5Test, ANewRowLeftUntouchedAsksNothing) {
    gado.afterInsert = [](db::Query& q) { q.fieldByName("uf").setAsString("MS"); };
    const struct {
        const char* nome;
        bool digita;
        bool depoisDeNovo;
    } casos[] = {{"untouched", false, false},
                 {"typed", true, false},
                 {"untouched after Novo", false, true},
                 {"typed after Novo", true, true}};
    // Raised before use, so the two cases that save a row first take keys 41 and 42 and do not
    // collide.
    int id = 40;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogos.clearLog();
        dialogos.modal<TF_RegistroTeste>([&](TF_RegistroTeste& r) {
            if (c.depoisDeNovo) {
                gado.fieldByName("id").setAsInteger(++id);
                gado.fieldByName("pecuarista").setAsString("Salvo antes");
                // Saves the row just filled in and starts another, so the rest of the script acts
                // on that second, still unsaved row.
                r.B_Novo->click();
            }
            if (c.digita) {
                ui::setFocus(r.E_Pecuarista);
                FormulariosTest::digita(r.E_Pecuarista, "Novo");
                // An answer is supplied only where a question is expected.
                dialogos.answer(ui::mrNo);
            }
            r.B_Sair->click();
        });
        f->NovoRegistro(gado);
        EXPECT_EQ(dialogos.messages().size(), c.digita ? 1u : 0u);
        EXPECT_EQ(gado.state(), db::DataSetState::Browse);
        EXPECT_FALSE(gado.updatesPending());
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM fw_gado WHERE pecuarista = 'Novo'"), "0");
    // One row from each of the two cases that pressed the button: the No given later discards only
    // the row that followed.
    EXPECT_EQ(scalar("SELECT count(*) FROM fw_gado WHERE pecuarista = 'Salvo antes'"), "2");
    gado.afterInsert = nullptr;
}

TEST_F(DetailGrid5Test, SaveAndNewPreparesTheNextRow) {
    dialogos.modal<TF_RegistroTeste>([&](TF_RegistroTeste& r) {
        const int mostras = r.mostras;
        gado.fieldByName("id").setAsInteger(30);
        gado.fieldByName("pecuarista").setAsString("Primeiro");
        r.B_Novo->click();
        // The form stays open between the two rows, yet its show handler runs again, which is
        // where a screen fills in its defaults.
        EXPECT_EQ(r.mostras, mostras + 1);
        EXPECT_EQ(gado.state(), db::DataSetState::Insert);
        gado.fieldByName("id").setAsInteger(31);
        gado.fieldByName("pecuarista").setAsString("Segundo");
        // The second row is saved through the menu item, so both ways of saving are covered.
        r.Grava1->click();
    });
    f->NovoRegistro(gado);
    EXPECT_EQ(pecuarista(30), "Primeiro");
    EXPECT_EQ(pecuarista(31), "Segundo");
}

TEST_F(DetailGrid5Test, ExitCheckRunsOnceAndAFailureKeepsHandlerAndFocus) {
    // This runs only when AlteraRegistro is called at the end, by which time row 2 has been
    // located.
    dialogos.modal<TF_RegistroTeste>([&](TF_RegistroTeste& r) {
        ui::setFocus(r.E_Pecuarista);
        r.E_Pecuarista->end(false);
        FormulariosTest::digita(r.E_Pecuarista, "X");
        r.ExecutaOnExit();
        EXPECT_EQ(r.saidas, 1);
        EXPECT_EQ(gado.fieldByName("pecuarista").asString(), "Maria SilveiraX");
        // The check has to leave the box for the typed text to reach the field, and then give the
        // focus back.
        EXPECT_EQ(r.activeControl(), r.E_Pecuarista);
        EXPECT_TRUE(r.E_Pecuarista->onExit);

        r.falhaNaSaida = true;
        // Answers the error box that the exit handler opens before it aborts.
        dialogos.answer(ui::mrOk);
        EXPECT_THROW(r.ExecutaOnExit(), db::EAbort);
        EXPECT_EQ(r.saidas, 2);
        EXPECT_TRUE(r.E_Pecuarista->onExit);
        EXPECT_EQ(r.activeControl(), r.E_Pecuarista);
        // Saving stops at the failing check.
        dialogos.answer(ui::mrOk);
        r.B_Grava->click();
        EXPECT_TRUE(r.isVisible());
        // The failing check comes before anything is sent, so the table keeps the old name.
        EXPECT_EQ(pecuarista(2), "Maria Silveira");
        r.falhaNaSaida = false;
        // The typed text is still unsaved, so closing asks; No lets the form go without writing
        // it.
        dialogos.answer(ui::mrNo);
        r.B_Sair->click();
    });
    gado.locate("id", 2);
    f->AlteraRegistro(gado);
    // The aborted save happened inside a click, yet nothing was reported: an abort stops the work
    // silently, the handler having already told the user why.
    EXPECT_TRUE(erros.empty());
}

TEST_F(DetailGrid5Test, EnterMovesOnExceptInAMemoAndWrapsInAGrid) {
    dialogos.modal<TF_RegistroTeste>([&](TF_RegistroTeste& r) {
        ui::setFocus(r.E_Pecuarista);
        char16_t k = u'\r';
        r.FormKeyPress(k);
        // A key set to zero has been used up, so the control does not receive it as well.
        EXPECT_EQ(k, 0);
        EXPECT_EQ(r.activeControl(), r.E_Peso);

        ui::setFocus(r.M_Obs);
        k = u'\r';
        r.FormKeyPress(k);
        // Left as it was, because in a memo Enter has to reach the text as a line break.
        EXPECT_EQ(k, u'\r');

        ui::setFocus(r.Grade);
        // Column 1 is the last of the two in this grid, so Enter has nowhere further to go and is
        // expected to return to column 0.
        r.Grade->setSelectedIndex(1);
        k = u'\r';
        r.FormKeyPress(k);
        EXPECT_EQ(k, 0);
        EXPECT_EQ(r.Grade->selectedIndex(), 0);
        EXPECT_TRUE(ui::renderToPng(&r, ::testing::TempDir() + "detail_grid5.png"));
        r.B_Sair->click();
    });
    gado.locate("id", 1);
    f->AlteraRegistro(gado);
}

TEST_F(DetailGrid5Test, ViewOnlyDisablesSavingAndPutsItBack) {
    // Both are disabled before the call, so the checks at the end can tell a true restore from
    // enabling everything.
    f->Novo1->setEnabled(false);
    f->B_Novo->setEnabled(false);
    dialogos.modal<TF_RegistroTeste>([&](TF_RegistroTeste& r) {
        EXPECT_FALSE(r.B_Grava->isEnabled());
        EXPECT_FALSE(r.Grava1->isEnabled());
        EXPECT_FALSE(r.B_Novo->isEnabled());
        // Viewing does not put the row into edit, unlike AlteraRegistro.
        EXPECT_EQ(gado.state(), db::DataSetState::Browse);
        r.B_Sair->click();
    });
    f->ConsultaRegistro(gado);
    EXPECT_TRUE(f->B_Grava->isEnabled());
    EXPECT_TRUE(f->Grava1->isEnabled());
    EXPECT_FALSE(f->B_Novo->isEnabled());
    EXPECT_FALSE(f->Novo1->isEnabled());
}

TEST_F(DetailGrid5Test, TitleClickOrdersASubGrid) {
    // The ordering uses the field name gado_id, not the title "Animal". This query has no markers,
    // so one of each is added before the ORDER BY line.
    f->CliqueTitulo(*f->Grade, f->Grade->column(1));
    EXPECT_EQ(lotes.sql().lines(), (std::vector<std::string>{"SELECT id, gado_id FROM fw_lote", "/* Clausula WHERE */",
                                                             "/* Clausula ORDER BY */", "ORDER BY \"gado_id\""}));
    EXPECT_TRUE(lotes.active());
}

TEST_F(DetailGrid5Test, QuestionsInTheThreeLanguages) {
    const char* textos[3] = {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"};
    for (int idioma = 1; idioma <= 3; ++idioma) {
        // The form was built in SetUp under language 1, so the question has to follow a language
        // changed afterwards. Languages count from 1 and the array from 0, hence the index below.
        ui::LangDispatcher::instance().setActiveLanguage(idioma);
        dialogos.clearLog();
        // Refusing keeps the row, so the next language can ask about it again.
        dialogos.answer(ui::mrNo);
        f->ExcluiRegistro(gado, true);
        ASSERT_EQ(dialogos.messages().size(), 1u);
        EXPECT_EQ(dialogos.messages()[0].text, textos[idioma - 1]);
    }
    ui::LangDispatcher::instance().setActiveLanguage(3);
    EXPECT_EQ(f->siLang_F_DetailGrid5->text("IDS_1"), "Do you save record?");
}

} // namespace

} // namespace C_DetailGrid5Test
