// The suite database as the screens read it: tables with the columns they name, the
// sequences they draw keys from, privileges of the suite's role, loading twice.
#include <sstream>

#include "tests/data/sql/SqlApoio.h"

namespace EsquemaTest {

using namespace sqltest;

namespace {

// One expected table, checked against the database catalogue by TabelasTemAsColunasQueAsTelasUsam.
// Both fields point at string literals, so nothing here owns or frees memory.
struct Tabela {
    // The dot is required. The test cuts the name at the first dot, so "talvo_pec.raca" becomes
    // schema talvo_pec and table raca. Without a dot, find gives npos and npos + 1 wraps to 0, so
    // the whole name would serve as both schema and table. Write it in lower case, since the
    // comparison is exact.
    const char* nome;    // schema.table
    // Long lists are built from adjacent literals that the compiler joins with nothing between
    // them, so each piece but the last must end in a space. Without it, "uf_placa" followed by
    // "minuta" would be looked up as the single column "uf_placaminuta".
    const char* colunas; // space separated
};

// Columns that the screens' statements name, per table.
const Tabela kTabelas[] = {
    {"talvo.config_talvo",
     "codigo_pais_empresa lotes_abate_manual_reservados utiliza_ordem_recebimento arquivo_balancao "
     "permite_pecuarista_nulo_oc layout_ticket_balancao_receb calculo_faturamento"},
    {"talvo.talvo_session", "name c_value n_value"},
    {"talvo_pec.ordem_compra_gado",
     "id_ordem_compra_gado codigo_empresa id_linha_producao data_compra data_abate usuario id_entidade_acessor "
     "id_entidade_proprietario id_propriedade_rural id_propriedade_rural_receb id_entidade_proprietario_receb "
     "valor_total "
     "situacao usuario_fechamento data_fechamento usuario_aprovacao data_aprovacao pesar_balanca "
     "sequencial_transportadora "
     "observacao_recebimento id_ordem_compra_integracao peso_morto rastreado id_destino_abate"},
    {"talvo_pec.item_ordem_compra_gado", "id_ordem_compra_gado id_especie_gado quantidade"},
    {"talvo_pec.recebimento_gado",
     "id_recebimento_gado id_ordem_compra_gado conferente data_emissao id_propriedade_rural id_entidade_proprietario "
     "pecuarista_principal observacao id_pesagem_gado tempo_viagem meio_transporte sequencial_transportadora motorista "
     "codigo_motorista data_embarque data_chegada km_recebimento km_negociado km_negociado_terra placa_caminhao "
     "uf_placa "
     "minuta codigo_tipo_frota equipamento_codigo valor_frete cabecas_negociada id_recebimento_gado_assinatura "
     "id_recebimento_gado_integra usuario_fechamento data_fechamento"},
    {"talvo_pec.item_recebimento_gado",
     "id_item_recebimento_gado id_recebimento_gado id_especie_gado quantidade id_raca"},
    {"talvo_pec.especie_gado", "id_especie_gado descricao sexo ativo codigo_material_recebimento"},
    {"talvo_pec.raca", "id_raca codigo_raca descricao"},
    {"talvo_pec.pesagem_gado",
     "id_pesagem_gado id_ordem_compra_gado id_propriedade_rural peso_bruto tara peso_liquido data_peso_bruto data_tara "
     "data "
     "balanceiro quantidade_bovino placa_caminhao uf_placa km_rodado motorista data_embarque data_chegada observacao"},
    {"talvo_pec.pesagem",
     "id_pesagem placa uf_placa data_criacao peso_bruto data_peso_bruto tara data_tara peso_liquido "
     "observacao id_categoria_pesagem cancelado"},
    {"talvo_pec.categoria_pesagem", "id_categoria_pesagem visualiza_recebimento"},
    {"talvo_pec.lote_abate",
     "id_lote_abate id_ordem_compra_gado data sequencia numero_lote integral situacao_lote rastreado habilitado_ue "
     "qtde_graxa_boi qtde_graxa_vaca data_fechamento usuario_fechamento data_encerramento usuario_encerramento "
     "data_liberacao_fat usuario_liberacao_fat id_destino_abate"},
    {"talvo_pec.lote_abate_curral",
     "id_lote_abate_curral id_lote_abate id_item_recebimento_gado numero_curral quantidade quantidade_morto "
     "quantidade_rejeitado quantidade_emergencia observacao situacao rastreado"},
    {"talvo_pec.lote_abate_pesagem",
     "id_lote_abate_pesagem id_lote_abate_curral id_item_recebimento_gado numero_curral quantidade peso tara manual "
     "tipo_pesagem data_criacao usuario_criacao"},
    {"talvo_pec.lote_matanca",
     "id_lote_matanca id_item_recebimento_gado numero_lote quantidade sequencia_lote_abate data_abate"},
    {"talvo_pec.carcaca_pesagem",
     "id_carcaca_pesagem id_classificacao_pesagem carcaca1 carcaca2 peso1 peso2 id_qualidade_carcaca "
     "id_tipificacao_gado "
     "id_lote_abate id_especie_gado id_tipificacao_carcaca id_endereco_almoxarifado origem modificado tara "
     "id_ocorrencia_abate nome_terminal"},
    {"talvo_pec.nota_fiscal_produtor",
     "id_nota_fiscal_produtor id_ordem_compra_gado id_recebimento_gado id_propriedade_rural id_entidade "
     "codigo_natureza_operacao numero_nota_fiscal_produtor serie data_emissao data_entrada modelo_documento_fiscal "
     "especie "
     "chave_acesso base_calculo_icms aliquota_icms valor_icms valor_icms_frete_rec_origem valor_total "
     "id_controle_timbrado "
     "forma_pagamento"},
    {"talvo_pec.item_nota_fiscal_produtor", "id_item_nota_fiscal_produtor id_nota_fiscal_produtor id_especie_gado "
                                            "quantidade valor observacao base_calculo_icms "
                                            "aliquota_icms valor_icms"},
    {"talvo_pec.atestado_sanitario", "id_atestado_sanitario id_nota_fiscal_produtor numero_atestado"},
    {"talvo_pec.acerto", "id_ordem_compra_gado encerrado cancelado"},
    {"talvo_pec.parametros", "codigo_empresa balanca aprovacao_ordem_compra pesagem_recebimento "
                             "pesagem_item_recebimento itens_compra_automatico "
                             "itens_recebido_automatico tipo_lote_abate informar_veiculo_ponto1 sequencial_grupo_icms "
                             "local_recebimento_animais "
                             "natureza_dentro_estado natureza_fora_estado"},
    {"talvo_pec.parametro_ordem_compra_gado", "codigo_empresa exibicao_assessor_recebimento"},
    {"talvo_pec.propriedade_rural",
     "id_propriedade_rural id_entidade descricao cep inscricao_produtor cnpj_propriedade endereco numero telefone"},
    {"talvo_pec.historico_bloqueio_propriedade", "id_propriedade_rural data tipo motivo"},
    {"talvo_pec.pecuarista", "id_pecuarista id_entidade cpf_cnpj cnpj possui_cnpj utiliza_cnpj_sefaz"},
    {"talvo_pec.pecuarista_assinatura",
     "id_pecuarista_assinatura id_pecuarista cartao_assinatura_nome cartao_assinatura_arquivo data_vigencia"},
    {"talvo_pec.recebimento_gado_assinatura",
     "id_recebimento_gado_assinatura id_pecuarista_assinatura id_ordem_compra_gado data_conferencia "
     "usuario_conferencia "
     "responsavel_propriedade_nome responsavel_propriedade_cpf id_motivo_recusa_documentacao documentacao_aceita"},
    {"talvo_pec.motivo_recusa_documentacao", "id_motivo_recusa_documentacao motivo"},
    {"talvo_pec.destino_abate",
     "id_destino_abate exige_conferencia_assinatura rebaixa_procedencia_lote_aut prioridade tipo_destino ativo"},
    {"talvo_ven.entidade", "id_entidade codigo_entidade nome fantasia cpf_cnpj ativa"},
    {"talvo_ven.v_entidade", "id_entidade codigo_entidade nome cpf_cnpj"},
    {"talvo_ven.relacionamento_entidade", "id_entidade id_tipo_entidade"},
    {"talvo_ven.tipo_entidade", "id_tipo_entidade codigo_tipo_entidade"},
    {"talvo_ven.transportadora", "sequencial_transportadora id_entidade razao_social"},
    {"talvo_ven.item_grupo_icms", "sequencial_grupo_icms destino codigo_natureza_operacao codigo_situacao_tributaria"},
    {"talvo_ven.produto", "codigo_material"},
    {"talvo_fis.empresa", "codigo_empresa razao_social logotipo cgc uf"},
    {"talvo_fis.situacao_tributaria", "codigo_situacao_tributaria codigo_tipo_tributacao"},
    {"talvo_fis.controle_timbrado", "id_controle_timbrado codigo_fornecedor numero_timbrado data_validade"},
    {"talvo_fis.inconsistencia_contabilizacao", "codigo_empresa data chave especie documento descricao_erro"},
    {"talvo_fin.cep", "cep codigo_cidade"},
    {"talvo_fin.cidade", "id_cidade codigo descricao uf"},
    {"talvo_mat.estado", "uf codigo_regiao_uf codigo_orgao_sefaz"},
    {"talvo_mat.fornecedor", "codigo_fornecedor razao_social id_entidade"},
    {"talvo_mat.natureza_operacao", "codigo_natureza_operacao nome"},
    {"talvo_mat.nota_entrada", "sequencial_nota_entrada nota_entrada serie data_entrada codigo_empresa"},
    {"talvo_mat.nota_entrada_documentos", "sequencial_nota_entrada id_nota_fiscal_produtor"},
    {"talvo_mat.nota_entrada_parametros", "codigo_empresa mascara_numero_documento"},
    {"talvo_mat.integracao_api", "id_integracao_api nome url usuario senha"},
    {"talvo_mat.integracao_recurso",
     "id_integracao_recurso id_integracao_api nome_recurso stored_procedure frequencia id_job ponteiro_integracao "
     "ultima_mensagem resolve_automatico"},
    {"talvo_mat.integracao_log",
     "id_integracao_log id_integracao_recurso timestamp_log identificador chave chave_caracter situacao json_envio "
     "json_retorno mensagem_retorno resolve_integracao id_resolve_integracao id_morvantaapi_contingencia"},
    {"talvo_pcp.linha_producao", "id_linha_producao codigo_empresa descricao ativa tipo_processo "
                                 "pesagem_item_recebimento utiliza_integ_api_morvanta "
                                 "modo_operacao_integracao"},
    {"talvo_pcp.morvantaapi_contingencia", "id_morvantaapi_contingencia id_linha_producao data_fim"},
    {"talvo_pcp.balanca",
     "id_balanca nome_modelo_balanca rotina forma_envio_peso posicao_inicio_seq_pesagem tamanho_seq_pesagem"},
    {"talvo_pcp.parametro_balanca",
     "id_parametro_balanca estacao codigo_empresa balanca armazena_buffer bits_dados bits_parada bits_segundos "
     "caracter_estab caracter_zerada controle_fluxo fim_string inicio_string intervalo_peso mascara_string_peso "
     "numero_decimais paridade porta posicoes_estab posicoes_peso quantidade_verificacao_peso sleep tamanho_string "
     "utiliza_estabilizacao_balanca utiliza_estabilizacao_balancao variacao_verificacao_peso "
     "casas_decimais_arredonda_peso "
     "porta_leitor tipo_leitor string_inicio_leitor string_fim_leitor bits_segundos_leitor bits_dados_leitor "
     "bits_parada_leitor paridade_leitor controle_fluxo_leitor enviar_feedback_leitor_serial ativa_leitor_2 "
     "porta_leitor_2 "
     "tipo_leitor_2 string_inicio_leitor_2 string_fim_leitor_2 bits_segundos_leitor_2 bits_dados_leitor_2 "
     "bits_parada_leitor_2 paridade_leitor_2 controle_fluxo_leitor_2 env_feedback_leitor_serial_2 "
     "tamanho_string_leitor_2 "
     "utiliza_leitor_ph porta_leitor_ph tipo_leitor_ph bits_segundos_leitor_ph bits_dados_leitor_ph "
     "bits_parada_leitor_ph "
     "paridade_leitor_ph controle_fluxo_leitor_ph string_inicio_leitor_ph string_fim_leitor_ph tamanho_medicao_ph "
     "posicao_inicio_medicao_ph numero_decimais_medicao_ph tamanho_string_leitor_ph usa_spool_impressao_etiqueta "
     "terminal_sem_porta_serial utiliza_rfid porta_impressora_1 porta_impressora_2 terminal_dif "
     "trocar_prod_balanca_zerada "
     "equip_clas_utiliza equip_clas_confirmacao_auto equip_clas_carc_ini_str equip_clas_carc_fim_str equip_clas_porta "
     "equip_clas_bits_segundos equip_clas_bits_dados equip_clas_bits_parada equip_clas_paridade "
     "equip_clas_controle_fluxo "
     "equip_clas_inicio_toucinho equip_clas_tamanho_toucinho equip_clas_inicio_lombo equip_clas_tamanho_lombo "
     "equip_clas_inicio_pcm equip_clas_tamanho_pcm"},
    {"talvo_pcp.parametro_balanca_item",
     "id_parametro_balanca_item id_parametro_balanca id_balanca padrao armazena_buffer bits_dados bits_parada "
     "bits_segundos "
     "caracter_estab caracter_zerada controle_fluxo fim_string inicio_string intervalo_peso mascara_string_peso "
     "numero_decimais paridade porta posicoes_estab posicoes_peso quantidade_verificacao_peso sleep tamanho_string "
     "utiliza_estabilizacao_balanca variacao_verificacao_peso tamanho_buffer forma_envio_peso "
     "posicao_inicio_seq_pesagem "
     "tamanho_seq_pesagem comando_leitura_balanca protocolo_captura_peso comunicacao ip ip_porta "
     "detectar_porta_serial"},
    {"talvo_fro.equipamento", "codigo_equipamento numero_placa uf_placa carimbo_recepcao ativo_inativo codigo_tipo"},
    {"talvo_fro.tipo_frota", "codigo_tipo descricao visibilidade_compras"},
    {"talvo_rh.funcionario", "codigo_funcionario nome id_entidade situacao username permite_recepcionar_especie "
                             "permite_pesomanual_recebimento"},
    {"public.all_users", "username user_id"},
};

// Works in one direction only: a column in kTabelas must exist in the database, while extra
// columns in the database are accepted. Types are not compared. information_schema.columns covers
// views as well as tables, which is why entries such as talvo_ven.v_entidade can be listed too. It
// shows only what the connected role has some right to, so a table without any grant looks the
// same as a missing one.
TEST(Esquema, TabelasTemAsColunasQueAsTelasUsam) {
    PGconn* c = testdb::conn();
    for (const auto& t : kTabelas) {
        std::string nome = t.nome;
        auto ponto = nome.find('.');
        // One query per table fetches all its column names as a single space-separated string.
        // string_agg without GROUP BY returns one row even when nothing matches, and that row
        // holds a null.
        std::string existentes =
            rows(c, "SELECT string_agg(column_name::text, ' ') FROM information_schema.columns "
                    "WHERE table_schema = " +
                        quote(nome.substr(0, ponto)) + " AND table_name = " + quote(nome.substr(ponto + 1)));
        // A table that is not found arrives as the text "<null>", because the aggregate still
        // returns its one row. ASSERT leaves the test at once, so the tables after the first
        // missing one are not checked in that run.
        ASSERT_FALSE(existentes.empty() || existentes == "<null>") << "missing table " << nome;
        std::istringstream ss(t.colunas);
        std::string col;
        // Extraction skips any run of spaces, so a double or trailing space in the list does no
        // harm.
        while (ss >> col) {
            // The spaces around both strings make this a whole-word search. Without them "tara"
            // would be found inside "data_tara" and a missing column would pass. Padding the
            // catalogue's list lets its first and last names match as well. EXPECT keeps the loop
            // going, so one run reports all the missing columns of a table.
            EXPECT_NE((" " + existentes + " ").find(" " + col + " "), std::string::npos) << nome << "." << col;
        }
    }
}

// Two checks: the named sequences exist and move forward, then a catalogue query looks for tables
// that have no sequence. PostgreSQL never rolls back nextval, so each run uses up two values of
// every listed sequence and leaves gaps in the keys.
TEST(Esquema, ChavesNovasVemDasSequenciasDoEsquemaDaTabela) {
    PGconn* c = testdb::conn();
    // The sequences the screens draw keys from by name.
    const char* sequencias[] = {
        "talvo_pec.sq_recebimento_gado",
        "talvo_pec.sq_item_recebimento_gado",
        "talvo_pec.sq_pesagem_gado",
        "talvo_pec.sq_lote_abate_curral",
        "talvo_pec.sq_lote_abate_pesagem",
        "talvo_pec.sq_nota_fiscal_produtor",
        "talvo_pec.sq_item_nota_fiscal_produtor",
        "talvo_pec.sq_atestado_sanitario",
        "talvo_pec.sq_recebimento_gado_assinatura",
        "talvo_mat.sq_integracao_log",
    };
    for (const char* s : sequencias) {
        // The first literal is wrapped in std::string because two C strings cannot be added with
        // +. A missing sequence, or one the role may not use, makes this query fail.
        std::string a = val(c, std::string("SELECT nextval('") + s + "')");
        std::string b = val(c, std::string("SELECT nextval('") + s + "')");
        // The values arrive as text and are compared as numbers, since as strings "10" sorts
        // before "9". The check asks only for growth, not for b to be a + 1, so another session
        // drawing a key between the two calls does not break it.
        EXPECT_LT(std::stoll(a), std::stoll(b)) << s;
    }
    // Every table with a one-column numeric key has its SQ_ sequence in its own schema.
    std::string semSequencia = rows(c, R"SQL(
        SELECT string_agg(n.nspname || '.' || t.relname, ', ')
          FROM pg_constraint k
          JOIN pg_class t ON t.oid = k.conrelid
          JOIN pg_namespace n ON n.oid = t.relnamespace
         WHERE k.contype = 'p' AND n.nspname LIKE 'talvo%' AND array_length(k.conkey, 1) = 1
           AND t.relname NOT IN ('config_talvo', 'empresa', 'parametros', 'parametro_ordem_compra_gado',
                                 'nota_entrada_parametros', 'natureza_operacao', 'produto', 'estado', 'cep',
                                 'situacao_tributaria', 'usuario_direito', 'parametro_nls', 'papel_senha')
           AND NOT EXISTS (SELECT 1 FROM pg_class s WHERE s.relkind = 'S' AND s.relnamespace = t.relnamespace
                              AND s.relname = 'sq_' || t.relname))SQL");
    // "<null>" is the good result: string_agg had no table to list. Otherwise the failure message
    // shows the offending tables by name. The query counts key columns and does not look at their
    // type, so a new table with a one-column key needs either a sequence called sq_ plus the table
    // name in the same schema, or a place in the NOT IN list.
    EXPECT_EQ(semSequencia, "<null>");
}

// Adds nothing to TransacaoTest, which supplies the connection c; it only gives the reload test a
// suite name of its own.
class Carga : public TransacaoTest {};

// Loading every file of the suite database again on a database that has it all is harmless:
// nothing fails, data already there stays, nothing is added twice.
TEST_F(Carga, CarregarDuasVezesNaoAlteraNada) {
    // Drops the notices that the reloaded scripts raise, which libpq would otherwise print to
    // stderr. Errors are not affected, as they come back in the result of PQexec.
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    criarPlanta(c);
    // Changes a configuration value before the reload. Row counts alone would not notice a script
    // that overwrites the existing row, but the last part of contagem would then no longer read
    // 5860.
    run(c, "UPDATE talvo.config_talvo SET codigo_pais_empresa = 5860");
    // Joins four values with slashes into one string, so a single comparison covers them all. The
    // country code is read by a scalar subquery, so a second row in config_talvo would make the
    // whole statement fail instead of giving a longer result.
    const std::string contagem = "SELECT (SELECT count(*) FROM talvo.config_talvo) || '/' || (SELECT count(*) FROM "
                                 "talvo.parametro_nls) || '/' ||"
                                 " (SELECT count(*) FROM talvo_pec.ordem_compra_gado) || '/' || (SELECT "
                                 "codigo_pais_empresa FROM talvo.config_talvo)";
    std::string antes = val(c, contagem);
    // Reads as 1 configuration row, 3 NLS parameters, 2 purchase orders and country code 5860.
    // Fixing the starting values shows that the tables were filled, so the comparison at the end
    // is not between two empty states. A change to the plant's orders or to the NLS parameters
    // must be carried over here.
    EXPECT_EQ(antes, "1/3/2/5860");
    auto arquivos = arquivosBase();
    // Guards against a short or empty file list, with which the loop would load little or nothing
    // and the test would still pass.
    ASSERT_GE(arquivos.size(), 5u);
    for (const auto& f : arquivos) {
        // The whole file goes to the server as one string. PQexec stops at the first error and
        // returns only the last result, so one status check covers the file. psql is not involved,
        // so these files cannot use backslash commands or psql variables.
        PGresult* r = PQexec(c, lerArquivo(f).c_str());
        // COMMAND_OK means the last statement returned no rows; a file ending in a SELECT would
        // give TUPLES_OK and fail here. EXPECT rather than ASSERT lets PQclear run after a
        // failure. If c is inside an open transaction, one failing file makes the next ones fail
        // too, so read the first message.
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << f << ": " << PQresultErrorMessage(r);
        PQclear(r);
    }
    EXPECT_EQ(val(c, contagem), antes);
}

class Privilegios : public TransacaoTest {};

// The suite's role works with the business tables but cannot give itself rights, read the
// role passwords or change the session settings of everyone.
TEST_F(Privilegios, PapelDaSuiteTrabalhaMasNaoSeConcedeDireitos) {
    // Must come before SET ROLE, so that the plant is created with the rights of the connection's
    // own login and not with those being tested.
    criarPlanta(c);
    // From here on, privileges are checked as talvo_user. The login itself has to be a superuser
    // or a member of that role for this to work.
    run(c, "SET ROLE talvo_user");
    // errorOf gives an empty string when the statement succeeds. This one needs both INSERT on the
    // table and the right to draw from its sequence, and order 1001 must already exist in the
    // plant.
    EXPECT_EQ(errorOf(c, "INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado) "
                         "VALUES (nextval('talvo_pec.sq_recebimento_gado'), 1001)"),
              "");
    EXPECT_EQ(errorOf(c, "CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc(1001, 'F')"), "");
    EXPECT_EQ(errorOf(c, "SELECT talvo.pkg_talvo__get_no_insert(), talvo.permissao_empresa(1)"), "");
    // Reading the table of rights is allowed; the next statement shows that writing to it is not.
    EXPECT_EQ(errorOf(c, "SELECT count(*) FROM talvo.usuario_direito"), "");
    // Here and in the next three checks any error text counts as a refusal, so keep the table,
    // column and procedure names valid when the schema changes. A misspelt name would also give an
    // error, without testing the privilege.
    EXPECT_NE(errorOf(c, "INSERT INTO talvo.usuario_direito (username) VALUES ('intruso')"), "");
    // The UPDATE privilege is checked before any row is touched, so the refusal does not depend on
    // what the table holds.
    EXPECT_NE(errorOf(c, "UPDATE talvo.parametro_nls SET valor = 'x'"), "");
    // Unlike usuario_direito, this table may not even be read by the role.
    EXPECT_NE(errorOf(c, "SELECT * FROM talvo.papel_senha"), "");
    EXPECT_NE(errorOf(c, "CALL talvo.definir_senha_papel('TALVO_USER', 'x')"), "");
    // Coming after four refused statements, this also relies on errorOf leaving the session usable
    // after an error.
    EXPECT_EQ(errorOf(c, "SELECT 1 FROM dual"), "");
}

TEST(Dicionario, AllUsersListaOsLoginsComSeuId) {
    PGconn* c = testdb::conn();
    // Uses session_user, the login that opened the connection, which SET ROLE does not change. The
    // oid is cast to bigint to compare it with user_id as a number. The views are named without a
    // schema, so they must be reachable through the search path.
    std::string linha = rows(c, "SELECT user_id = (SELECT oid::bigint FROM pg_roles WHERE rolname = session_user) "
                                "FROM all_users WHERE username = session_user");
    // A bare boolean column prints as "t"; it would read "true" only if it were joined to text
    // with ||. A login missing from the view would give no row and fail here.
    EXPECT_EQ(linha, "t");
    EXPECT_EQ(val(c, "SELECT count(*) FROM all_users WHERE username = 'talvo_user'"), "0"); // a group, not a login
    EXPECT_EQ(val(c, "SELECT dummy FROM dual"), "X");
}

} // namespace

} // namespace EsquemaTest
