// The user's message for the server's failure texts, from real failures of the database.
#include "tests/data/sql/SqlApoio.h"

namespace MensagemErroTest {

using namespace sqltest;

namespace {

// The tests get a genuine failure text from the database by running a bad statement, then pass
// that text to the translator through mensagem(). The seeded rows exist so that a statement breaks
// the one rule it is aimed at and not an earlier one.
class MensagemErro : public TransacaoTest {
protected:
    // The base SetUp has to come first, because the seeding already uses the connection c. The
    // inserts follow their references: the nature of operation before the invoice that names it,
    // and the invoice before its certificate.
    void SetUp() override {
        TransacaoTest::SetUp();
        // Order 1001, reception 2001 and entity 501 are used below without being inserted here, so
        // they have to come from this call.
        criarPlanta(c);
        run(c, "INSERT INTO talvo_mat.natureza_operacao VALUES (1101, 'Compra para industrialização')");
        run(c, "INSERT INTO talvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_ordem_compra_gado, id_entidade,"
               " codigo_natureza_operacao, numero_nota_fiscal_produtor, modelo_documento_fiscal, valor_total)"
               " VALUES (3001, 1001, 501, 1101, 123, 4, 1000)");
        // Item 4001 is the valid parent for the weighing of type 'X', which leaves the type as the
        // failure. The case with item 999999 covers the missing parent.
        run(c, "INSERT INTO talvo_pec.item_recebimento_gado (id_item_recebimento_gado, id_recebimento_gado,"
               " id_especie_gado, quantidade) VALUES (4001, 2001, 1, 10)");
        // The first case inserts this same pair again, and that is what makes it a duplicate.
        run(c, "INSERT INTO talvo_pec.atestado_sanitario (id_nota_fiscal_produtor, numero_atestado) VALUES (3001, "
               "'GTA-1')");
    }
    // The text goes in as a quoted SQL literal, since server messages carry quotation marks of
    // their own around constraint and column names.
    std::string mensagem(const std::string& texto) {
        return val(c, "SELECT talvo.pkg_erro__mensagem_erro(" + quote(texto) + ")");
    }
};

// Each failure, as the server's primary message and as the client library's whole text,
// gives the same message for the user.
TEST_F(MensagemErro, FalhasDoBancoViramMensagensEmPortugues) {
    struct Caso {
        const char* sql;
        // An empty string marks a statement that must succeed; the loop then checks for the
        // absence of an error and translates nothing.
        const char* esperado;
    } casos[] = {
        {"INSERT INTO talvo_pec.atestado_sanitario (id_nota_fiscal_produtor, numero_atestado) VALUES (3001, 'GTA-1')",
         "Registro duplicado! Este atestado sanitário já foi informado nesta nota fiscal."},
        {"INSERT INTO talvo_ven.tipo_entidade (codigo_tipo_entidade) VALUES (77), (77)",
         "Registro duplicado! Já existe Tipo de Entidade com o mesmo valor em: Tipo Entidade."},
        {"INSERT INTO talvo_pec.item_recebimento_gado (id_recebimento_gado, id_especie_gado, quantidade, id_raca)"
         " VALUES (2001, 1, 5, 999)",
         "Não foi possível gravar Item do Recebimento de Gado: o valor informado em Raça não está cadastrado em Raça."},
        {"UPDATE talvo_pec.recebimento_gado SET codigo_tipo_frota = 55 WHERE id_recebimento_gado = 2001",
         "Não foi possível gravar Recebimento de Gado: o valor informado em Tipo de Frota não está cadastrado em Tipo "
         "de Frota."},
        {"DELETE FROM talvo_pec.nota_fiscal_produtor WHERE id_nota_fiscal_produtor = 3001 AND false",
         ""}, // no failure: nothing to translate
        {"INSERT INTO talvo_pec.lote_abate_pesagem (id_item_recebimento_gado, quantidade, peso, tipo_pesagem)"
         " VALUES (999999, 1, 10, 'V')",
         "Não foi possível gravar Pesagem por Curral: o valor informado em Item do Recebimento não está cadastrado em"
         " Item do Recebimento de Gado."},
        {"DELETE FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = 1001",
         "Não é possível excluir ou alterar o registro de Ordem de Compra de Gado: existem registros de Recebimento de "
         "Gado"
         " vinculados a ele. Exclua-os primeiro."},
        {"INSERT INTO talvo_pec.raca (codigo_raca, descricao) VALUES ('ANG', NULL)",
         "O campo Descrição de Raça deve ser informado."},
        {"INSERT INTO talvo_pec.nota_fiscal_produtor (id_ordem_compra_gado, id_entidade, codigo_natureza_operacao,"
         " numero_nota_fiscal_produtor, modelo_documento_fiscal, valor_total) VALUES (1001, 501, 1101, 124, 4, NULL)",
         "O campo Valor Total de Nota Fiscal de Produtor deve ser informado."},
        {"INSERT INTO talvo_pec.lote_abate_pesagem (id_item_recebimento_gado, quantidade, peso, tipo_pesagem)"
         " VALUES (4001, 1, 10, 'X')",
         "Valor inválido em Pesagem por Curral: O tipo da pesagem deve ser Vivos (V), Mortos (M), Rejeitados (R) ou"
         " Emergência (E)."},
        {"UPDATE talvo_pec.nota_fiscal_produtor SET chave_acesso = '123' WHERE id_nota_fiscal_produtor = 3001",
         "Valor inválido em Nota Fiscal de Produtor: A chave de acesso deve possuir 44 dígitos."},
        {"UPDATE talvo_pec.recebimento_gado SET uf_placa = 'MSX' WHERE id_recebimento_gado = 2001",
         "Valor informado maior que o permitido para o campo (máximo de 2 caracteres)."},
    };
    // Every statement runs twice, once for each form of the error text. This works because a
    // failed statement leaves no rows behind and the one that succeeds deletes nothing. It also
    // relies on both helpers leaving the transaction usable after a failure, as PostgreSQL refuses
    // further commands in an aborted one.
    for (const auto& k : casos) {
        std::string primaria = errorOf(c, k.sql);
        std::string inteira = fullErrorOf(c, k.sql);
        if (*k.esperado == 0) {
            EXPECT_EQ(primaria, "") << k.sql;
            continue;
        }
        // An assertion ends the test here, because a statement that unexpectedly succeeded would
        // leave no failure text to translate.
        ASSERT_NE(primaria, "") << k.sql;
        EXPECT_EQ(mensagem(primaria), k.esperado) << primaria;
        EXPECT_EQ(mensagem(inteira), k.esperado) << inteira;
    }
}

// A text the translator does not recognise comes back unchanged, including the empty one. NULL
// stays NULL and does not turn into an empty text.
TEST_F(MensagemErro, TextoDesconhecidoPassaComoVeio) {
    for (const char* t : {"Sequence talvo_pec.sq_nao_existe não existe!", "Atenção! Operação não permitida.", "",
                          "ERROR:  syntax error at or near \"selec\""}) {
        EXPECT_EQ(mensagem(t), t);
    }
    EXPECT_TRUE(isNull(c, "SELECT talvo.pkg_erro__mensagem_erro(NULL)"));
    // the routines' own failures reach the user in their words
    std::string erro = errorOf(c, "CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc(1001, 'Z')");
    // Operation 'Z' is refused by the routine itself, in wording already meant for the user, so
    // translation must leave it alone.
    EXPECT_EQ(mensagem(erro), erro);
}

TEST_F(MensagemErro, SemPermissaoNomeiaATabela) {
    // The refusal depends on the ordinary role, which may not read this table. The role is reset
    // before the translation, so the translator runs with the connection's own rights.
    run(c, "SET ROLE talvo_user");
    std::string erro = errorOf(c, "SELECT * FROM talvo.papel_senha");
    run(c, "RESET ROLE");
    EXPECT_EQ(mensagem(erro), "Usuário sem permissão de acesso a Senhas de Papéis.");
}

} // namespace

} // namespace MensagemErroTest
