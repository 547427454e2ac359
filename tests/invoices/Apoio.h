/*
 * Gives the invoice tests a fixture that commits a small set of registers and orders, drives the
 * real forms through scripted dialogs and removes the rows again. Control nests as the windows do:
 * the reception record is opened on an order, its script opens an invoice, and that script may
 * open an item. Rows are written and checked on the test's own connection while the forms work on
 * a second one, so a check sees only what a form has committed. Each dialog's script must be
 * registered before the click or call that opens the dialog.
 */
#pragma once
// Test support of the producer invoices: a plant of its own, committed (the invoice forms
// commit their saves) and removed after each test, on a connection of the screens' own.
//
// Company 84 (MS) buys from rancher 98410 (a firm, CNPJ 45678901000123) whose property 8430
// lies in Mato Grosso (region CO, tax office 51; its CNPJ 45678901000204). Buying from
// another state (nature 8201) is taxed; buying inside it (8101) is deferred, not taxed. The
// city's id differs from its official code, as in the suite's registers.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <string>

#include "data/U_TALVO.h"
#include "invoices/U_OrdemCompraDetalheNFP.h"
#include "invoices/U_OrdemCompraDetalheNFPItem.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/rtl/Format.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reception/SqlRecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "tests/support/OrdensDeAmanha.h"
#include "tests/support/TestDb.h"

namespace apoio_nf {

// Its items are 35 head at 300 and 10 at 250, so items generated from them come to 10500 + 2500 =
// 13000. The order's own valor_total is 100000 and does not match that sum.
constexpr int OC = 840001;          // approved, one open reception
// Has the same situacao 'AP' as the other order; what sets it apart is its acerto row, with
// encerrado 1 and cancelado 0.
constexpr int OC_ACERTADA = 840002; // settled with the rancher
// This is codigo_entidade; the tables refer to the same rancher by id_entidade 8410, so the two
// numbers are not interchangeable in SQL.
constexpr int PECUARISTA = 98410;
constexpr int PECUARISTA_INATIVO = 98411;
// An id_propriedade_rural, belonging to entity 8410. Property 8431 belongs to the inactive rancher
// and has no CNPJ.
constexpr int PROPRIEDADE = 8430;
constexpr int BOI = 8401, VACA = 8402, TOURO_INATIVO = 8403;
// Whether a nature is taxed comes from the rows of ICMS group 8401 for destination CO: 8101 leads
// to situation D84 of taxation type 3, 8201 to T84 of type 1. Changing those rows changes what the
// forms allow on the items.
constexpr int NATUREZA_DENTRO = 8101; // not taxed
constexpr int NATUREZA_FORA = 8201;   // taxed

// Parents come before the rows that refer to them. State MT and entity type 5 may already exist
// and are not removed by the cleanup, hence their ON CONFLICT clauses; the type's id is then
// looked up by its code 5, because an existing row may carry an id other than 8405. Dates that
// matter are relative to the day of the run: both orders have data_abate tomorrow, and the two
// timbrados expire yesterday and today, one on each side of the limit.
inline const char* const kDados = R"sql(
INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social, cgc, uf) VALUES (84, 'Frigorífico Notas Ltda', '12.345.678/0001-90', 'MS');
INSERT INTO talvo_mat.natureza_operacao (codigo_natureza_operacao, nome) VALUES
  (8101, 'Compra para industrialização - dentro do estado'), (8201, 'Compra para industrialização - fora do estado');
INSERT INTO talvo_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, codigo_tipo_tributacao) VALUES
  ('T84', 'Tributada integralmente', 1), ('D84', 'Diferimento', 3);
INSERT INTO talvo_ven.grupo_icms (sequencial_grupo_icms, descricao) VALUES (8401, 'Compra de gado');
INSERT INTO talvo_ven.item_grupo_icms (sequencial_grupo_icms, destino, codigo_natureza_operacao, codigo_situacao_tributaria)
  VALUES (8401, 'CO', 8201, 'T84'), (8401, 'CO', 8101, 'D84');
INSERT INTO talvo_pec.parametros (codigo_empresa, aprovacao_ordem_compra, pesagem_recebimento, itens_recebido_automatico,
                                  sequencial_grupo_icms, natureza_dentro_estado, natureza_fora_estado)
  VALUES (84, 1, 0, 1, 8401, 8101, 8201);
INSERT INTO talvo_pec.parametro_ordem_compra_gado (codigo_empresa, exibicao_assessor_recebimento) VALUES (84, 'R');
INSERT INTO talvo_mat.nota_entrada_parametros (codigo_empresa, mascara_numero_documento) VALUES (84, '000-000-0000000;0;_');
INSERT INTO talvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo)
  VALUES (8401, 84, 'Abate Notas', 1, 'M');
INSERT INTO talvo_mat.estado (uf, nome, codigo_regiao_uf, codigo_orgao_sefaz) VALUES ('MT', 'Mato Grosso', 'CO', 51)
  ON CONFLICT (uf) DO UPDATE SET codigo_regiao_uf = excluded.codigo_regiao_uf, codigo_orgao_sefaz = excluded.codigo_orgao_sefaz;
INSERT INTO talvo_fin.cidade (id_cidade, codigo, descricao, uf) VALUES (8450, 5107602, 'Rondonópolis', 'MT');
INSERT INTO talvo_fin.cep (cep, codigo_cidade) VALUES ('78700-084', 8450);
INSERT INTO talvo_ven.tipo_entidade (id_tipo_entidade, codigo_tipo_entidade, descricao) VALUES (8405, 5, 'Pecuarista')
  ON CONFLICT DO NOTHING;
INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj, ativa) VALUES
  (8410, 98410, 'Agropecuária Córrego Fundo S.A.', '45.678.901/0001-23', 1),
  (8411, 98411, 'Geraldo Nunes (inativo)', '222.333.444-05', 0);
INSERT INTO talvo_ven.relacionamento_entidade (id_entidade, id_tipo_entidade)
  SELECT e, t.id_tipo_entidade FROM (VALUES (8410), (8411)) v(e), talvo_ven.tipo_entidade t WHERE t.codigo_tipo_entidade = 5;
INSERT INTO talvo_pec.pecuarista (id_pecuarista, id_entidade, cpf_cnpj, cnpj, possui_cnpj, utiliza_cnpj_sefaz) VALUES
  (8410, 8410, '45678901000123', '45678901000123', 1, 1);
INSERT INTO talvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, descricao, cep, cnpj_propriedade) VALUES
  (8430, 8410, 'Fazenda Córrego Fundo', '78700-084', '45678901000204'),
  (8431, 8411, 'Fazenda Esperança', '78700-084', NULL);
INSERT INTO talvo_mat.fornecedor (codigo_fornecedor, razao_social, id_entidade) VALUES (8440, 'Agropecuária Córrego Fundo S.A.', 8410);
INSERT INTO talvo_fis.controle_timbrado (id_controle_timbrado, codigo_fornecedor, numero_timbrado, data_validade) VALUES
  (8441, 8440, '845001', current_date - 1), (8442, 8440, '845002', current_date);
INSERT INTO talvo_pec.especie_gado (id_especie_gado, descricao, sexo, ativo) VALUES
  (8401, 'Boi', 'M', 1), (8402, 'Vaca', 'F', 1), (8403, 'Touro velho', 'M', 0);
INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_compra,
    data_abate, usuario, id_entidade_proprietario, id_propriedade_rural, valor_total, situacao) VALUES
  (840001, 84, 8401, DATE '2031-01-10', current_date + 1, 'COMPRADOR', 8410, 8430, 100000, 'AP'),
  (840002, 84, 8401, DATE '2031-01-10', current_date + 1, 'COMPRADOR', 8410, 8430, 100000, 'AP');
INSERT INTO talvo_pec.item_ordem_compra_gado (id_ordem_compra_gado, id_especie_gado, quantidade, valor_unitario) VALUES
  (840001, 8401, 35, 300), (840001, 8402, 10, 250), (840002, 8401, 5, 300);
INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, conferente, data_emissao,
    id_entidade_proprietario, id_propriedade_rural, km_recebimento, meio_transporte) VALUES
  (8461, 840001, 'ANA', current_date, 8410, 8430, 120, 'CA'), (8462, 840002, 'ANA', current_date, 8410, 8430, 120, 'CA');
INSERT INTO talvo_pec.item_recebimento_gado (id_item_recebimento_gado, id_recebimento_gado, id_especie_gado, quantidade)
  VALUES (8471, 8461, 8401, 35), (8472, 8461, 8402, 10), (8473, 8462, 8401, 5);
INSERT INTO talvo_pec.acerto (id_ordem_compra_gado, data, encerrado, cancelado) VALUES (840002, current_date, 1, 0);
)sql";

// Everything the tests commit, in the order it can be removed.
inline const char* const kLimpeza = R"sql(
UPDATE talvo.config_talvo SET codigo_pais_empresa = 55;
DELETE FROM talvo_pec.atestado_sanitario WHERE id_nota_fiscal_produtor IN
  (SELECT id_nota_fiscal_produtor FROM talvo_pec.nota_fiscal_produtor WHERE id_ordem_compra_gado IN (840001, 840002));
DELETE FROM talvo_pec.item_nota_fiscal_produtor WHERE id_nota_fiscal_produtor IN
  (SELECT id_nota_fiscal_produtor FROM talvo_pec.nota_fiscal_produtor WHERE id_ordem_compra_gado IN (840001, 840002));
DELETE FROM talvo_mat.nota_entrada WHERE codigo_empresa = 84;
DELETE FROM talvo_pec.nota_fiscal_produtor WHERE id_ordem_compra_gado IN (840001, 840002);
DELETE FROM talvo_pec.acerto WHERE id_ordem_compra_gado IN (840001, 840002);
DELETE FROM talvo_pec.item_recebimento_gado WHERE id_recebimento_gado IN (8461, 8462);
DELETE FROM talvo_pec.recebimento_gado WHERE id_ordem_compra_gado IN (840001, 840002);
DELETE FROM talvo_pec.item_ordem_compra_gado WHERE id_ordem_compra_gado IN (840001, 840002);
DELETE FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado IN (840001, 840002);
DELETE FROM talvo_pec.especie_gado WHERE id_especie_gado IN (8401, 8402, 8403);
DELETE FROM talvo_fis.controle_timbrado WHERE codigo_fornecedor = 8440;
DELETE FROM talvo_mat.fornecedor WHERE codigo_fornecedor = 8440;
DELETE FROM talvo_pec.propriedade_rural WHERE id_propriedade_rural IN (8430, 8431);
DELETE FROM talvo_pec.pecuarista WHERE id_pecuarista = 8410;
DELETE FROM talvo_ven.entidade WHERE id_entidade IN (8410, 8411);
DELETE FROM talvo_fin.cep WHERE cep = '78700-084';
DELETE FROM talvo_fin.cidade WHERE id_cidade = 8450;
DELETE FROM talvo_pcp.linha_producao WHERE id_linha_producao = 8401;
DELETE FROM talvo_mat.nota_entrada_parametros WHERE codigo_empresa = 84;
DELETE FROM talvo_pec.parametro_ordem_compra_gado WHERE codigo_empresa = 84;
DELETE FROM talvo_pec.parametros WHERE codigo_empresa = 84;
DELETE FROM talvo_ven.item_grupo_icms WHERE sequencial_grupo_icms = 8401;
DELETE FROM talvo_ven.grupo_icms WHERE sequencial_grupo_icms = 8401;
DELETE FROM talvo_fis.situacao_tributaria WHERE codigo_situacao_tributaria IN ('T84', 'D84');
DELETE FROM talvo_mat.natureza_operacao WHERE codigo_natureza_operacao IN (8101, 8201);
DELETE FROM talvo_fis.empresa WHERE codigo_empresa = 84;
)sql";

// An electronic invoice's access key: the given parts and their modulus-11 check digit.
inline std::string chaveAcesso(const std::string& cnpj, int numero, int ajusteDigito = 0) {
    // The month comes from the database's clock, the same one that dates the receptions through
    // current_date, so both agree even if the test machine's clock differs.
    const std::string aamm = testdb::scalar(testdb::conn(), "select to_char(current_date, 'YYMM')");
    // Nine digits and the terminating null fill the buffer exactly, so numero must lie between 0
    // and 999999999; a longer one would be cut.
    char num[10];
    std::snprintf(num, sizeof num, "%09d", numero);
    // The parts add up to 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43 digits, which the check digit
    // completes to 44. That holds only when cnpj is passed as 14 bare digits, without punctuation.
    const std::string corpo = "51" + aamm + cnpj + "55" + "001" + num + "1" + "00012345";
    // An ajusteDigito of 1 to 9 yields a key that is wrong in its last digit alone: with 1, a
    // correct 4 becomes 5 and a correct 9 wraps to 0. It must not be negative, since the remainder
    // could then be negative and add a minus sign to the key.
    const int dv = (DigitoVerificadorChaveAcesso(corpo) + ajusteDigito) % 10;
    return corpo + std::to_string(dv);
}

// Base of the invoice tests. Each test gets a fresh plant, connection and reception record; the
// helpers below are meant to be nested, with naNota called inside abreRegistro's script and noItem
// inside naNota's.
class Notas : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure reported by the scripted dialogs becomes a non-fatal test failure, so the test
        // goes on and can still close its windows.
        ui::ScriptedDialogs::setDefaultFailureHook([](const std::string& w) { ADD_FAILURE() << w; });
        // Cleaning first as well as last lets a run start after one that was interrupted before
        // TearDown; its committed rows would otherwise collide with the fixed ids inserted next.
        testdb::exec(testdb::conn(), kLimpeza);
        testdb::exec(testdb::conn(), kDados);
        conexao_ = testdb::connectClerk();
        banco_ = std::make_unique<db::Database>("Data_Base");
        banco_->attach(conexao_);
        // The false makes the setting last for the whole session instead of one transaction, so it
        // survives the commits and rollbacks of the forms. It belongs to this connection only and
        // is set before the query and the record are created.
        banco_->execScript("select set_config('talvo.empresa', '84', false)");
        dialogos_ = std::make_unique<ui::ScriptedDialogs>();

        ordens_ = OrdensDeAmanha(8401);
        registro_ = ui::create<TF_RecebimentoGadoDetalhe>();
        // The global form pointer is set to this same record, so code that goes through the global
        // reaches the instance under test.
        F_RecebimentoGadoDetalhe = registro_;
    }

    void TearDown() override {
        // The record goes first because its MainTable points at the query in ordens_, which is
        // destroyed just after; the database object and its connection follow once nothing uses
        // them.
        if (registro_) registro_->release();
        registro_ = nullptr;
        ordens_.reset();
        dialogos_.reset();
        // A test that stopped halfway may leave a transaction open. Its row locks would make the
        // cleanup, which runs on another connection, wait.
        if (banco_->inTransaction()) banco_->rollback();
        // The connection was opened by SetUp, not by the database object, so it is detached here
        // and closed separately with PQfinish.
        banco_->detach();
        banco_.reset();
        PQfinish(conexao_);
        testdb::exec(testdb::conn(), kLimpeza);
    }

    // Shows the order's reception record and runs `script` while it is on screen.
    void abreRegistro(int ordem, const std::function<void(TF_RecebimentoGadoDetalhe&)>& script) {
        // Only an order present in ordens_ can be found. A failed assertion here returns from this
        // helper alone; the test that called it carries on.
        ASSERT_TRUE(ordens_->locate("Número Ordem Compra", rtl::Variant(ordem)));
        registro_->MainTable = ordens_.get();
        bool mostrou = false;
        // Registered ahead of ShowModal, which does not return until the form is closed.
        dialogos_->modal<TF_RecebimentoGadoDetalhe>([&](TF_RecebimentoGadoDetalhe& d) {
            mostrou = true;
            // The buttons passed to naNota are on this page, so it is made active before the
            // script runs.
            d.PageControl1->setActivePage(d.TabSheet3);
            script(d);
            // Pressed even when an assertion in the script fails, because that only returns from
            // the script; without it the modal loop would not end. Scripts for the record
            // therefore need not close it themselves.
            d.B_Sair->click();
        });
        registro_->ShowModal();
        // Catches a record that never appeared, in which case none of the script's checks would
        // have run.
        ASSERT_TRUE(mostrou);
    }

    // Clicks `botao` of the record's invoices page with the invoice form scripted.
    void naNota(ui::SpeedButton* botao, const std::function<void(TF_OrdemCompraDetalheNFP&)>& script) {
        bool mostrou = false;
        // Unlike abreRegistro, nothing here closes the form: the script has to do so, with B_Sair
        // or a successful B_Grava, or the click below does not return.
        dialogos_->modal<TF_OrdemCompraDetalheNFP>([&](TF_OrdemCompraDetalheNFP& f) {
            mostrou = true;
            script(f);
        });
        botao->click();
        EXPECT_TRUE(mostrou);
    }

    // Clicks `botao` of the invoice form's items with the item form scripted.
    void noItem(ui::SpeedButton* botao, const std::function<void(TF_OrdemCompraDetalheNFPItem&)>& script) {
        bool mostrou = false;
        // The script must close the item form itself, as with the invoice form.
        dialogos_->modal<TF_OrdemCompraDetalheNFPItem>([&](TF_OrdemCompraDetalheNFPItem& i) {
            mostrou = true;
            script(i);
        });
        botao->click();
        EXPECT_TRUE(mostrou);
    }

    // Types `texto` over what a control shows, as a person does: focus, select, keys.
    template <class W>
    static void digita(W* w, const std::string& texto) {
        // Taking the focus also makes the previously focused control lose it, and that is when the
        // forms work out dependent values. The text typed here is likewise still pending until
        // another control takes the focus.
        ASSERT_TRUE(w->SetFocus()) << w->objectName().toStdString();
        // Selecting everything makes the first key replace the old content instead of adding to
        // it.
        w->selectAll();
        QTest::keyClicks(w, QString::fromStdString(texto));
    }

    // An item typed into the item form and saved.
    void itemDigitado(TF_OrdemCompraDetalheNFP& f, int especie, const std::string& quantidade,
                      const std::string& valorLinha, const std::string& aliquota) {
        // Numbers are typed as on screen, with a decimal comma, such as "10000,00" or "12,3456".
        noItem(f.B_IncluiItem, [&](TF_OrdemCompraDetalheNFPItem& i) {
            digita(i.DBEditCodigo, std::to_string(especie));
            digita(i.DBNumQuantidade, quantidade);
            digita(i.DBNumValorTotal, valorLinha);
            digita(i.DBNumAliquota, aliquota);
            // Leaving the rate is what has the ICMS value worked out: a base of 8000,00 at 12,3456
            // gives 987.648, stored as 987.64. Saving straight from the rate field would skip that
            // step.
            i.DBNumValorIcms->SetFocus();
            i.B_Grava->click();
        });
    }

    // An invoice of the order with its items, as an earlier session left it.
    void notaComItens(int id, double total, const std::string& itens, int natureza = NATUREZA_FORA) {
        // The id doubles as the invoice number, and the order, rancher and property are fixed to
        // 840001, 8410 and 8430. The total is stored as given and is not derived from the items,
        // so a test can set up a mismatch.
        comitado("INSERT INTO talvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_ordem_compra_gado,"
                 " id_entidade, id_propriedade_rural, codigo_natureza_operacao, numero_nota_fiscal_produtor, serie,"
                 " data_emissao, data_entrada, modelo_documento_fiscal, especie, valor_total) VALUES (" +
                 std::to_string(id) + ", 840001, 8410, 8430, " + std::to_string(natureza) + ", " + std::to_string(id) +
                 ", '1', LOCALTIMESTAMP(0), LOCALTIMESTAMP(0), 4, 'NFP', " + std::to_string(total) + ")");
        // itens is raw VALUES text in the column order below, for example "(84101, 84001, 8401, 2,
        // 500)" for item 84101 of invoice 84001. With no items the statement is skipped, as VALUES
        // with nothing after it is a syntax error.
        if (!itens.empty())
            comitado("INSERT INTO talvo_pec.item_nota_fiscal_produtor (id_item_nota_fiscal_produtor,"
                     " id_nota_fiscal_produtor, id_especie_gado, quantidade, valor) VALUES " +
                     itens);
    }

    // Reads outside the forms' connection, so a change still held in their open transaction does
    // not show up here.
    static std::string valor(const std::string& sql) { return testdb::scalar(testdb::conn(), sql); }
    static void comitado(const std::string& sql) { testdb::exec(testdb::conn(), sql); }

    // Owned by the fixture: opened in SetUp, lent to banco_ and closed in TearDown after the
    // detach.
    PGconn* conexao_ = nullptr;
    std::unique_ptr<db::Database> banco_;
    // An expected message needs its answer queued before the action that raises it, because the
    // message is modal.
    std::unique_ptr<ui::ScriptedDialogs> dialogos_;
    std::unique_ptr<db::Query> ordens_;
    // A plain pointer because the form is disposed of through release() and not by delete.
    TF_RecebimentoGadoDetalhe* registro_ = nullptr;
};

} // namespace apoio_nf
