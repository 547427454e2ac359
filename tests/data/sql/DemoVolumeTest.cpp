// The demo plant and the volume generator, each loaded into a database of its own cloned
// from the suite's template (their companies would clash with the other tests' plant).
#include <unistd.h>

#include <cstdio>

#include "tests/data/sql/SqlApoio.h"

namespace DemoVolumeTest {

using namespace sqltest;

namespace {

PGconn* conectar(const std::string& info) {
    PGconn* c = PQconnectdb(info.c_str());
    if (PQstatus(c) != CONNECTION_OK) ADD_FAILURE() << PQerrorMessage(c);
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    return c;
}

// A database of the test cloned from the suite's template, dropped at the end.
class BancoProprio : public ::testing::Test {
protected:
    std::string nome;
    PGconn* c = nullptr;

    void SetUp() override {
        nome = "test_data_sql_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid());
        for (auto& ch : nome) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        PGconn* adm = conectar(testdb::clusterConninfo() + " dbname=postgres");
        run(adm, "DROP DATABASE IF EXISTS " + nome + " WITH (FORCE)");
        // another program may be cloning the template right now
        std::string erro;
        for (int i = 0; i < 100; ++i) {
            erro = errorOf(adm, "CREATE DATABASE " + nome + " TEMPLATE talvo_template");
            if (erro.empty()) break;
            usleep(100000);
        }
        ASSERT_EQ(erro, "");
        PQfinish(adm);
        c = conectar(info());
    }
    void TearDown() override {
        if (c) PQfinish(c);
        PGconn* adm = conectar(testdb::clusterConninfo() + " dbname=postgres");
        run(adm, "DROP DATABASE IF EXISTS " + nome + " WITH (FORCE)");
        PQfinish(adm);
    }
    std::string info() const { return testdb::clusterConninfo() + " dbname=" + nome; }

    // Runs a file with psql as the loader does; returns psql's output when it fails.
    std::string psql(const std::string& arquivo, const std::string& variaveis) {
        std::string cmd = "psql " + quoteShell(info()) + " -X -q -v ON_ERROR_STOP=1 " + variaveis + " -f " +
                          quoteShell(testpaths::sourceDir() + "/" + arquivo) + " 2>&1";
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return "cannot run psql";
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        int rc = pclose(p);
        return rc == 0 ? "" : "psql failed (" + std::to_string(rc) + "): " + out;
    }
    static std::string quoteShell(const std::string& s) {
        std::string out = "'";
        for (char ch : s) {
            if (ch == '\'')
                out += "'\\''";
            else
                out += ch;
        }
        return out + "'";
    }
};

// The purchase orders the reception list shows, with their line, slaughter day (days from
// today) and the state of their reception: A to receive, P partly received, R fully received
// and open, F closed, E slaughter schedule closed, S settled.
const char* kListadas = R"SQL(
  SELECT c.id_ordem_compra_gado AS id, c.situacao, c.id_linha_producao AS linha, c.data_abate::date - CURRENT_DATE AS dia,
         CASE WHEN EXISTS (SELECT 1 FROM talvo_pec.acerto a WHERE a.id_ordem_compra_gado = c.id_ordem_compra_gado
                              AND a.encerrado = 1 AND a.cancelado <> 1) THEN 'S'
              WHEN EXISTS (SELECT 1 FROM talvo_pec.lote_abate l WHERE l.id_ordem_compra_gado = c.id_ordem_compra_gado
                              AND l.data_fechamento IS NOT NULL) THEN 'E'
              WHEN (SELECT min(r.id_recebimento_gado) FROM talvo_pec.recebimento_gado r
                     WHERE r.id_ordem_compra_gado = c.id_ordem_compra_gado AND r.data_fechamento IS NOT NULL) IS NOT NULL THEN 'F'
              WHEN NOT EXISTS (SELECT 1 FROM talvo_pec.recebimento_gado r WHERE r.id_ordem_compra_gado = c.id_ordem_compra_gado)
                THEN 'A'
              WHEN (SELECT sum(i.quantidade) FROM talvo_pec.item_ordem_compra_gado i
                     WHERE i.id_ordem_compra_gado = c.id_ordem_compra_gado)
                   > (SELECT coalesce(sum(i.quantidade), 0) FROM talvo_pec.item_recebimento_gado i
                        JOIN talvo_pec.recebimento_gado r USING (id_recebimento_gado)
                       WHERE r.id_ordem_compra_gado = c.id_ordem_compra_gado) THEN 'P'
              ELSE 'R' END AS estado
    FROM talvo_pec.ordem_compra_gado c
    JOIN talvo_pec.parametro_ordem_compra_gado pa ON pa.codigo_empresa = c.codigo_empresa
    JOIN talvo_pec.parametros r ON r.codigo_empresa = c.codigo_empresa
   WHERE (((r.aprovacao_ordem_compra = 1) AND (c.situacao IN ('AP','RE')))
       OR ((r.aprovacao_ordem_compra = 0) AND (c.situacao IN ('FE','RE')))))SQL";

// The orders listed for a line and a slaughter day, "id:situation" in id order.
std::string listadas(PGconn* c, int linha, int dia, const char* condicao = "true") {
    return rows(c, std::string("SELECT string_agg(id || ':' || situacao, ' ' ORDER BY id) FROM (") + kListadas +
                       ") o WHERE linha = " + std::to_string(linha) + " AND dia = " + std::to_string(dia) + " AND " +
                       condicao);
}

// Every sequence continues after the largest key of its table.
const char* kSequenciasAtrasadas = R"SQL(
  SELECT count(*) FROM (
    SELECT format('%I.%I', sn.nspname, sc.relname) AS seq, tn.nspname AS esq, t.relname AS tab, a.attname AS col
      FROM pg_class sc
      JOIN pg_namespace sn ON sn.oid = sc.relnamespace
      JOIN pg_depend d ON d.objid = sc.oid AND d.classid = 'pg_class'::regclass AND d.deptype = 'a'
      JOIN pg_class t ON t.oid = d.refobjid
      JOIN pg_namespace tn ON tn.oid = t.relnamespace
      JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = d.refobjsubid
     WHERE sc.relkind = 'S' AND sn.nspname LIKE 'talvo%') s
   WHERE (xpath('/row/m/text()', query_to_xml(format('SELECT max(%I) AS m FROM %I.%I', s.col, s.esq, s.tab), false, false, '')))[1]::text::numeric
         >= nextval(s.seq))SQL";

// Head counts, pens and weighings agree: every item's head are in its pens, every pen fed by
// weighings holds exactly their head.
const char* kCurraisDivergentes = R"SQL(
  SELECT (SELECT count(*) FROM talvo_pec.lote_abate_curral c
           WHERE EXISTS (SELECT 1 FROM talvo_pec.lote_abate_pesagem p WHERE p.id_lote_abate_curral = c.id_lote_abate_curral)
             AND ROW(c.quantidade, c.quantidade_morto, c.quantidade_rejeitado, c.quantidade_emergencia) IS DISTINCT FROM
                 (SELECT ROW(coalesce(sum(quantidade) FILTER (WHERE tipo_pesagem = 'V'), 0),
                             coalesce(sum(quantidade) FILTER (WHERE tipo_pesagem = 'M'), 0),
                             coalesce(sum(quantidade) FILTER (WHERE tipo_pesagem = 'R'), 0),
                             coalesce(sum(quantidade) FILTER (WHERE tipo_pesagem = 'E'), 0))
                    FROM talvo_pec.lote_abate_pesagem p WHERE p.id_lote_abate_curral = c.id_lote_abate_curral))
       + (SELECT count(*) FROM talvo_pec.item_recebimento_gado i
           WHERE EXISTS (SELECT 1 FROM talvo_pec.lote_abate_curral c WHERE c.id_item_recebimento_gado = i.id_item_recebimento_gado)
             AND i.quantidade <> (SELECT sum(c.quantidade + c.quantidade_morto + c.quantidade_rejeitado + c.quantidade_emergencia)
                                    FROM talvo_pec.lote_abate_curral c
                                   WHERE c.id_item_recebimento_gado = i.id_item_recebimento_gado)))SQL";

class Demo : public BancoProprio {};

TEST_F(Demo, CarregaDuasVezesComDatasEmTornoDeAmanha) {
    ASSERT_EQ(psql("data/sql/demo/10_demo.sql", "-v workstation=estacao-teste"), "");
    const char* kContagem = "SELECT (SELECT count(*) FROM talvo_pec.ordem_compra_gado) || ' ' ||"
                            " (SELECT count(*) FROM talvo_pec.recebimento_gado) || ' ' ||"
                            " (SELECT count(*) FROM talvo_pec.lote_abate_curral) || ' ' ||"
                            " (SELECT sum(quantidade) FROM talvo_pec.lote_abate_curral) || ' ' ||"
                            " (SELECT count(*) FROM talvo_pec.nota_fiscal_produtor)";
    const std::string primeira = val(c, kContagem);
    ASSERT_EQ(psql("data/sql/demo/10_demo.sql", "-v workstation=estacao-teste"), "");
    // the second load rebuilds the same plant: nothing doubled, no pen left over
    EXPECT_EQ(val(c, kContagem), primeira);

    // The special orders: line 1 of the company that receives approved orders, tomorrow:
    // approved and received orders, not the one only closed by the buyer (1004).
    EXPECT_EQ(listadas(c, 1, 1, "id < 10000"), "1001:AP 1002:AP 1003:RE 1008:AP");
    // Line 4 of the company that receives closed orders: closed and received, not approved (2003).
    EXPECT_EQ(listadas(c, 4, 1, "id < 10000"), "2001:FE 2002:RE");
    EXPECT_EQ(listadas(c, 1, 0, "id < 10000"), "1005:AP");
    EXPECT_EQ(listadas(c, 1, -1, "id < 10000"), "1007:RE");

    // The week around today: 10 to 20 orders a line and day on the three slaughter lines...
    EXPECT_EQ(rows(c, std::string("SELECT linha || ':' || count(*) || ':' || bool_and(n BETWEEN 10 AND 20) FROM"
                                  " (SELECT linha, dia, count(*) AS n FROM (") +
                          kListadas + ") o WHERE dia BETWEEN -3 AND 3 GROUP BY 1, 2) d GROUP BY linha ORDER BY linha"),
              "1:7:true\n2:7:true\n4:7:true");
    // ...with every state of the reception today on each line, and the open ones tomorrow
    EXPECT_EQ(rows(c, std::string("SELECT linha || ':' || dia || ':' || string_agg(DISTINCT estado, '') FROM (") +
                          kListadas + ") o WHERE dia IN (0, 1) GROUP BY linha, dia ORDER BY linha, dia"),
              "1:0:AEFPRS\n1:1:AEFPR\n2:0:AEFPRS\n2:1:AEFPR\n4:0:AEFPRS\n4:1:AEFPR");
    // every truck in has its weighing, head counts, pens, invoice with items and certificate,
    // and the document check its destination asks for
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_pec.recebimento_gado r"
                     "  JOIN talvo_pec.ordem_compra_gado o USING (id_ordem_compra_gado)"
                     "  JOIN talvo_pec.destino_abate d ON d.id_destino_abate = o.id_destino_abate"
                     " WHERE r.id_ordem_compra_gado > 10000 AND (NOT EXISTS"
                     " (SELECT 1 FROM talvo_pec.pesagem_gado p WHERE p.id_pesagem_gado = r.id_pesagem_gado"
                     "    AND p.id_ordem_compra_gado = r.id_ordem_compra_gado AND p.peso_liquido > 0)"
                     " OR NOT EXISTS (SELECT 1 FROM talvo_pec.item_recebimento_gado i WHERE i.id_recebimento_gado = "
                     "r.id_recebimento_gado)"
                     " OR EXISTS (SELECT 1 FROM talvo_pec.item_recebimento_gado i WHERE i.id_recebimento_gado = "
                     "r.id_recebimento_gado"
                     "    AND NOT EXISTS (SELECT 1 FROM talvo_pec.lote_abate_curral c"
                     "                     WHERE c.id_item_recebimento_gado = i.id_item_recebimento_gado))"
                     " OR NOT EXISTS (SELECT 1 FROM talvo_pec.nota_fiscal_produtor n"
                     "    JOIN talvo_pec.item_nota_fiscal_produtor i USING (id_nota_fiscal_produtor)"
                     "    JOIN talvo_pec.atestado_sanitario a USING (id_nota_fiscal_produtor)"
                     "   WHERE n.id_recebimento_gado = r.id_recebimento_gado)"
                     " OR (d.exige_conferencia_assinatura = 1) <> (r.id_recebimento_gado_assinatura IS NOT NULL)"
                     " OR r.data_embarque >= r.data_chegada OR r.data_chegada > LOCALTIMESTAMP)"),
              "0");
    // what came in matches what was bought, but for the orders still waiting for a truck
    EXPECT_EQ(
        val(c,
            std::string("SELECT count(*) FROM (") + kListadas +
                ") o WHERE id > 10000 AND (estado <> 'P') <> ("
                " (SELECT sum(quantidade) FROM talvo_pec.item_ordem_compra_gado i WHERE i.id_ordem_compra_gado = o.id)"
                " = (SELECT coalesce(sum(i.quantidade), 0) FROM talvo_pec.item_recebimento_gado i"
                "     JOIN talvo_pec.recebimento_gado r USING (id_recebimento_gado)"
                "    WHERE r.id_ordem_compra_gado = o.id) OR estado = 'A')"),
        "0");
    // pens on a closed schedule are on their order's lot
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_pec.lote_abate_curral c"
                     "  JOIN talvo_pec.item_recebimento_gado i USING (id_item_recebimento_gado)"
                     "  JOIN talvo_pec.recebimento_gado r USING (id_recebimento_gado)"
                     "  JOIN talvo_pec.lote_abate l ON l.id_ordem_compra_gado = r.id_ordem_compra_gado"
                     " WHERE l.data_fechamento IS NOT NULL AND c.id_lote_abate IS DISTINCT FROM l.id_lote_abate"),
              "0");
    // trucks already weighed today on the weighbridge wait for their reception's import
    EXPECT_NE(
        val(c,
            "SELECT count(*) FROM talvo_pec.pesagem p JOIN talvo_pec.categoria_pesagem g USING (id_categoria_pesagem)"
            " WHERE p.data_criacao = CURRENT_DATE AND g.visualiza_recebimento = 1 AND p.cancelado = 0"
            "   AND p.placa IN (SELECT numero_placa FROM talvo_fro.equipamento)"),
        "0");
    // electronic invoices carry their access key
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_pec.nota_fiscal_produtor WHERE especie = 'NFe'"
                     " AND (chave_acesso IS NULL OR length(chave_acesso) <> 44)"),
              "0");

    // the workstation's scale, for both companies, over TCP to the simulator on 127.0.0.1
    EXPECT_EQ(rows(c, "SELECT p.codigo_empresa || ':' || i.comunicacao || ':' || i.ip || ':' || i.ip_porta || ':' ||"
                      " coalesce(b.rotina, 'G') FROM talvo_pcp.parametro_balanca p"
                      " JOIN talvo_pcp.parametro_balanca_item i ON i.id_parametro_balanca = p.id_parametro_balanca"
                      " LEFT JOIN talvo_pcp.balanca b ON b.id_balanca = i.id_balanca"
                      " WHERE p.estacao = 'ESTACAO-TESTE' AND coalesce(i.padrao, 1) = 1 ORDER BY 1"),
              "1:I:127.0.0.1:4001:G\n2:I:127.0.0.1:4001:G");
    // and the station the demo runs as, whatever machine loaded it
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_pcp.parametro_balanca p JOIN talvo_pcp.parametro_balanca_item i"
                     " USING (id_parametro_balanca) WHERE p.estacao = 'DEMO' AND i.ip = '127.0.0.1'"),
              "2");
    EXPECT_EQ(val(c, "SELECT codigo_pais_empresa FROM talvo.config_talvo"), "55");
    EXPECT_EQ(val(c, "SELECT url FROM talvo_mat.integracao_api WHERE nome = 'MORVANTAAPI'"), "http://127.0.0.1:8091");

    EXPECT_EQ(val(c, kCurraisDivergentes), "0");
    EXPECT_EQ(val(c, kSequenciasAtrasadas), "0");
    // closed receptions carry who closed them; open orders have none
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_pec.recebimento_gado r JOIN talvo_pec.ordem_compra_gado o"
                     " USING (id_ordem_compra_gado) WHERE (o.situacao = 'RE') <> (r.data_fechamento IS NOT NULL)"),
              "0");
    // the demo's invoice totals match their items
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_pec.nota_fiscal_produtor n WHERE n.valor_total <>"
                     " (SELECT sum(valor) FROM talvo_pec.item_nota_fiscal_produtor i"
                     "   WHERE i.id_nota_fiscal_produtor = n.id_nota_fiscal_produtor)"),
              "0");
}

TEST_F(Demo, ChaveDoPaisEVariaveisDoCarregador) {
    ASSERT_EQ(psql("data/sql/demo/10_demo.sql",
                   "-v workstation=posto7 -v codigo_pais=5860 -v balanca_porta=5123 -v api_url=http://127.0.0.1:9001 "
                   "-v senha_papel=SENHA0DO0PAPEL0DE0TESTE0ABCDE"),
              "");
    EXPECT_EQ(val(c, "SELECT codigo_pais_empresa FROM talvo.config_talvo"), "5860");
    EXPECT_EQ(
        val(c, "SELECT DISTINCT i.ip_porta FROM talvo_pcp.parametro_balanca p JOIN talvo_pcp.parametro_balanca_item i"
               " USING (id_parametro_balanca) WHERE p.estacao = 'POSTO7'"),
        "5123");
    EXPECT_EQ(val(c, "SELECT url FROM talvo_mat.integracao_api WHERE nome = 'MORVANTAAPI'"), "http://127.0.0.1:9001");
    EXPECT_EQ(errorOf(c, "CALL talvo.set_role('TALVO_USER', 'SENHA0DO0PAPEL0DE0TESTE0ABCDE')"), "");
}

class Volume : public BancoProprio {};

TEST_F(Volume, GeraUmaPlantaCoerente) {
    ASSERT_EQ(psql("data/sql/volume/volume.sql", "-v dias=6 -v ordens_dia=16"), "");
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_pec.ordem_compra_gado"), "96");
    // past days received, coming days waiting for reception by company rule
    EXPECT_EQ(
        val(c,
            "SELECT count(*) FROM talvo_pec.ordem_compra_gado WHERE (data_abate < CURRENT_DATE) <> (situacao = 'RE')"),
        "0");
    EXPECT_NE(val(c, "SELECT count(*) FROM talvo_pec.lote_abate_pesagem"), "0");
    EXPECT_EQ(val(c, kCurraisDivergentes), "0");
    EXPECT_EQ(val(c, kSequenciasAtrasadas), "0");
    // every reception of a received order has its weighing, items, invoice
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_pec.recebimento_gado r WHERE NOT EXISTS"
                     " (SELECT 1 FROM talvo_pec.pesagem_gado p WHERE p.id_pesagem_gado = r.id_pesagem_gado"
                     "    AND p.id_ordem_compra_gado = r.id_ordem_compra_gado)"
                     " OR NOT EXISTS (SELECT 1 FROM talvo_pec.item_recebimento_gado i WHERE i.id_recebimento_gado = "
                     "r.id_recebimento_gado)"
                     " OR NOT EXISTS (SELECT 1 FROM talvo_pec.nota_fiscal_produtor n WHERE n.id_recebimento_gado = "
                     "r.id_recebimento_gado)"),
              "0");
    // received head match what the orders bought
    EXPECT_EQ(
        val(c, "SELECT count(*) FROM talvo_pec.ordem_compra_gado o WHERE o.situacao = 'RE' AND"
               " (SELECT sum(quantidade) FROM talvo_pec.item_ordem_compra_gado i WHERE i.id_ordem_compra_gado = "
               "o.id_ordem_compra_gado)"
               " <> (SELECT sum(i.quantidade) FROM talvo_pec.item_recebimento_gado i JOIN talvo_pec.recebimento_gado r"
               "      USING (id_recebimento_gado) WHERE r.id_ordem_compra_gado = o.id_ordem_compra_gado)"),
        "0");
    // the database's own rules hold on the generated rows: a pen weighing still moves its pen
    std::string item = val(c, "SELECT min(id_item_recebimento_gado) FROM talvo_pec.lote_abate_pesagem");
    run(c, "INSERT INTO talvo_pec.lote_abate_pesagem (id_item_recebimento_gado, numero_curral, quantidade, peso, "
           "tipo_pesagem)"
           " VALUES (" +
               item + ", 999, 2, 900, 'V')");
    EXPECT_EQ(val(c, "SELECT quantidade FROM talvo_pec.lote_abate_curral WHERE id_item_recebimento_gado = " + item +
                         " AND numero_curral = 999"),
              "2");
    // a second run adds more orders after the first ones
    ASSERT_EQ(psql("data/sql/volume/volume.sql", "-v dias=2 -v ordens_dia=5"), "");
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_pec.ordem_compra_gado"), "106");
    EXPECT_EQ(val(c, kSequenciasAtrasadas), "0");
}

} // namespace

} // namespace DemoVolumeTest
