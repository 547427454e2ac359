#pragma once
// An arrival's item dataset as the arrival entry hands it to the item forms, on a small plant
// committed to this program's database: company 81 (lot numbers typed by hand, pens called
// "Baia"), an order with an open reception and an order whose reception is closed, two
// species (one inactive), a breed, a slaughter lot per order, and the test's login as an
// employee who may type weights by hand.
//
// The item forms write at once and commit what they write, so the suite's Database runs on a
// connection of its own, outside any test transaction; what the tests leave is removed after
// each test.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <libpq-fe.h>

#include <memory>
#include <string>

#include "data/BancoDados.h"
#include "data/U_TALVO.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/TestDb.h"

namespace itemrecebimento {

constexpr int EMPRESA = 81;
constexpr int ORDEM = 810001;         // reception 8401 open, lot 8501 number 55
constexpr int ORDEM_FECHADA = 810002; // reception 8402 closed, lot 8502
constexpr int RECEBIMENTO = 8401;
constexpr int RECEBIMENTO_FECHADO = 8402;
constexpr int BOI = 8101;
constexpr int VACA_INATIVA = 8102;

inline const char* const kPlanta = R"sql(
INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social) VALUES (81, 'Frigorífico Oitenta e Um');
INSERT INTO talvo_pec.parametros (codigo_empresa, tipo_lote_abate, local_recebimento_animais) VALUES (81, 'M', 'Baia');
INSERT INTO talvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo,
                                      pesagem_item_recebimento) VALUES (8101, 81, 'Abate', 1, 'M', 1);
INSERT INTO talvo_pec.especie_gado (id_especie_gado, descricao, sexo, ativo) VALUES
  (8101, 'Boi', 'M', 1), (8102, 'Vaca Velha', 'F', 0);
INSERT INTO talvo_pec.raca (id_raca, codigo_raca, descricao) VALUES (8101, 'NEL81', 'Nelore');
INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_abate,
                                         situacao, rastreado) VALUES
  (810001, 81, 8101, current_date + 1, 'AP', 1), (810002, 81, 8101, current_date + 1, 'RE', NULL);
INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, data_fechamento) VALUES
  (8401, 810001, NULL), (8402, 810002, LOCALTIMESTAMP(0));
INSERT INTO talvo_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, sequencia, numero_lote) VALUES
  (8501, 810001, current_date + 1, 1, 55), (8502, 810002, current_date + 1, 1, 56);
-- the employee row of the clerk's login (testdb::clerkLogin), who works through the screens
INSERT INTO talvo_rh.funcionario (codigo_funcionario, nome, username, permite_pesomanual_recebimento)
  VALUES (8101, 'Operador da Balança', 'talvo_teste_conferente', 1);
)sql";

inline const char* const kLimpeza = R"sql(
DELETE FROM talvo_pec.carcaca_pesagem WHERE id_lote_abate IN (8501, 8502);
DELETE FROM talvo_pec.lote_abate_pesagem WHERE id_item_recebimento_gado IN
  (SELECT id_item_recebimento_gado FROM talvo_pec.item_recebimento_gado WHERE id_recebimento_gado IN (8401, 8402));
DELETE FROM talvo_pec.lote_abate_curral WHERE id_item_recebimento_gado IN
  (SELECT id_item_recebimento_gado FROM talvo_pec.item_recebimento_gado WHERE id_recebimento_gado IN (8401, 8402));
DELETE FROM talvo_pec.item_recebimento_gado WHERE id_recebimento_gado IN (8401, 8402);
DELETE FROM talvo_pec.lote_abate WHERE id_ordem_compra_gado IN (810001, 810002);
DELETE FROM talvo_pec.recebimento_gado WHERE id_recebimento_gado IN (8401, 8402);
DELETE FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado IN (810001, 810002);
DELETE FROM talvo_pec.raca WHERE id_raca = 8101;
DELETE FROM talvo_pec.especie_gado WHERE id_especie_gado IN (8101, 8102);
DELETE FROM talvo_pcp.linha_producao WHERE id_linha_producao = 8101;
DELETE FROM talvo_pec.parametros WHERE codigo_empresa = 81;
DELETE FROM talvo_fis.empresa WHERE codigo_empresa = 81;
DELETE FROM talvo_rh.funcionario WHERE codigo_funcionario = 8101;
)sql";

// The arrival's items, as the arrival entry reads and writes them.
inline void PreparaItens(db::Query& q, db::UpdateSQL& upd) {
    q.setName("Q_Item");
    q.sql().setLines({
        "SELECT E.ID_ESPECIE_GADO \"Código Espécie\",",
        "       E.DESCRICAO \"Espécie\",",
        "       I.QUANTIDADE \"Quantidade\",",
        "       I.ID_RECEBIMENTO_GADO,",
        "       I.ID_ITEM_RECEBIMENTO_GADO,",
        "       I.ID_RACA,",
        "       R.CODIGO_RACA,",
        "       R.DESCRICAO DESCRICAO_RACA,",
        "       RE.ID_ORDEM_COMPRA_GADO",
        "  FROM TALVO_PEC.ITEM_RECEBIMENTO_GADO I",
        "  JOIN TALVO_PEC.RECEBIMENTO_GADO RE ON RE.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO",
        "  JOIN TALVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO",
        "  LEFT JOIN TALVO_PEC.RACA R ON R.ID_RACA = I.ID_RACA",
        " WHERE I.ID_RECEBIMENTO_GADO = :ID_RECEBIMENTO_GADO",
        " ORDER BY I.ID_ITEM_RECEBIMENTO_GADO",
    });
    q.paramByName("ID_RECEBIMENTO_GADO").setDataType(db::FieldType::Float);
    q.setCachedUpdates(true);
    upd.insertSQL().setLines({
        "INSERT INTO TALVO_PEC.ITEM_RECEBIMENTO_GADO",
        "  (ID_ESPECIE_GADO, QUANTIDADE, ID_RECEBIMENTO_GADO, ID_ITEM_RECEBIMENTO_GADO, ID_RACA)",
        "VALUES (:\"Código Espécie\", :\"Quantidade\", :ID_RECEBIMENTO_GADO, :ID_ITEM_RECEBIMENTO_GADO,",
        "  (SELECT ID_RACA FROM TALVO_PEC.RACA WHERE CODIGO_RACA = :CODIGO_RACA))",
    });
    upd.modifySQL().setLines({
        "UPDATE TALVO_PEC.ITEM_RECEBIMENTO_GADO",
        "   SET ID_ESPECIE_GADO = :\"Código Espécie\",",
        "       QUANTIDADE = :\"Quantidade\",",
        "       ID_RACA = (SELECT ID_RACA FROM TALVO_PEC.RACA WHERE CODIGO_RACA = :CODIGO_RACA)",
        " WHERE ID_ITEM_RECEBIMENTO_GADO = :OLD_ID_ITEM_RECEBIMENTO_GADO",
    });
    upd.deleteSQL().setLines({
        "DELETE FROM TALVO_PEC.ITEM_RECEBIMENTO_GADO WHERE ID_ITEM_RECEBIMENTO_GADO = :OLD_ID_ITEM_RECEBIMENTO_GADO",
    });
    q.setUpdateObject(&upd);
}

// Types into a cell of a grid as a person does: F2, the text, Enter.
inline void DigitaCelula(ui::DBGrid* grade, int linha, const std::string& campo, const std::string& texto) {
    grade->selectCell(linha, grade->columnOf(campo));
    QTest::keyClick(grade, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grade->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e; // an editor closed before waits to be deleted
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QString::fromStdString(texto));
    QTest::keyClick(editor, Qt::Key_Return);
}

class Planta : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ScriptedDialogs::setDefaultFailureHook([](const std::string& w) { ADD_FAILURE() << w; });
        testdb::exec(testdb::conn(), kLimpeza);
        testdb::exec(testdb::conn(), kPlanta);
        conexao_ = testdb::connectClerk();
        banco_ = std::make_unique<db::Database>(kNomeBanco);
        banco_->attach(conexao_);
        banco_->execScript("select set_config('talvo.empresa', '81', false)");
        dialogos = std::make_unique<ui::ScriptedDialogs>();
        PreparaItens(Q_Item, Upd_Item);
        Q_Item.afterInsert = [this](db::Query& q) {
            q.fieldByName("ID_ITEM_RECEBIMENTO_GADO")
                .setAsFloat(ProximoSequencial("talvo_pec.sq_item_recebimento_gado"));
            q.fieldByName("ID_RECEBIMENTO_GADO").setAsFloat(recebimento_);
        };
    }
    void TearDown() override {
        Q_Item.close();
        dialogos.reset();
        if (banco_->inTransaction()) banco_->rollback();
        banco_->detach();
        banco_.reset();
        PQfinish(conexao_);
        testdb::exec(testdb::conn(), kLimpeza);
    }

    // The items of a reception, as the arrival entry opens them.
    void abreItens(int recebimento) {
        recebimento_ = recebimento;
        Q_Item.close();
        Q_Item.paramByName("ID_RECEBIMENTO_GADO").setAsFloat(recebimento);
        Q_Item.open();
    }
    // An item already received.
    double itemGravado(int recebimento, int quantidade) {
        return std::stod(valor("INSERT INTO talvo_pec.item_recebimento_gado (id_recebimento_gado, id_especie_gado,"
                               " quantidade) VALUES (" +
                               std::to_string(recebimento) + ", 8101, " + std::to_string(quantidade) +
                               ") RETURNING id_item_recebimento_gado"));
    }

    static void comitado(const std::string& sql) { testdb::exec(testdb::conn(), sql); }
    static std::string valor(const std::string& sql) { return testdb::scalar(testdb::conn(), sql); }

    db::Query Q_Item{kNomeBanco};
    db::UpdateSQL Upd_Item;
    std::unique_ptr<ui::ScriptedDialogs> dialogos;

private:
    PGconn* conexao_ = nullptr;
    std::unique_ptr<db::Database> banco_;
    int recebimento_ = RECEBIMENTO;
};

} // namespace itemrecebimento
