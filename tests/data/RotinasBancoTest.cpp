// Helper routines on the suite database: company, user, clock, one-value reads, sequences,
// entities, the integration configuration and the change check of a record.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QBuffer>
#include <QImage>

#include "data/U_TALVO.h"
#include "platform/db/Query.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/BancoCompartilhado.h"

namespace RotinasBancoTest {

namespace {

using Rotinas = testsupport::BancoCompartilhado;

// Zero and negative codes are answered without a query, which the unchanged statement count
// proves. Other codes are looked up; the name comes back in capitals, accented letters included,
// and an unknown company gives an empty text.
TEST_F(Rotinas, NomeEmpresaAllCompaniesWithoutTheDatabase) {
    const long long antes = banco_->statementCount();
    EXPECT_EQ(RetornaNomeEmpresa(0), "<Todas>");
    EXPECT_EQ(RetornaNomeEmpresa(-3), "<Todas>");
    EXPECT_EQ(banco_->statementCount(), antes);

    sql("insert into talvo_fis.empresa (codigo_empresa, razao_social) values (901, 'Frigorífico Água Boa Ltda')");
    EXPECT_EQ(RetornaNomeEmpresa(901), "FRIGORÍFICO ÁGUA BOA LTDA");
    EXPECT_EQ(RetornaNomeEmpresa(902), "");
}

// The company is the one set in the session, not an argument. The user is compared with
// session_user because that remains the login when a role has been taken on, while current_user
// would give the role.
TEST_F(Rotinas, EmpresaUsuarioERelogioDaSessao) {
    sql("insert into talvo_fis.empresa (codigo_empresa, razao_social) values (903, 'Matriz')");
    sql("call talvo.pkg_talvo__set_empresa(903)");
    EXPECT_EQ(RetornaEmpresa(), 903);
    EXPECT_EQ(RetornaUsuario(), valor("select session_user"));
    // The second form writes into the caller's variable and must replace what it held.
    std::string usuario = "x";
    RetornaUsuario(usuario);
    EXPECT_EQ(usuario, valor("select session_user"));
    // Inside a transaction the server's clock stands still: the routine reads that moment.
    const rtl::TDateTime servidor = DataHoraServidor();
    // Exact equality is possible because both readings are the start of the same transaction,
    // rounded to whole seconds.
    EXPECT_EQ(servidor, rtl::TDateTime::fromSql(valor("select localtimestamp(0)")));
}

// The clock a form keeps: a reading taken along with other reads is moved on by the time
// elapsed, without asking the server; a clock that holds no reading asks once, then keeps it.
TEST_F(Rotinas, RelogioGuardadoAndaSemPerguntarAoServidor) {
    // The shared database object is fetched by name to read its count of round trips, the measure
    // of whether a clock asked the server.
    db::Database& banco = *db::Database::find(kNomeBanco);
    // Inside the test's transaction the server's clock stands still: LOCALTIMESTAMP is its start.
    const rtl::TDateTime servidor = rtl::TDateTime::fromSql(valor("select localtimestamp(0)"));

    TRelogioServidor relogio;
    db::Query lido;
    ConsultaDataHoraServidor(lido);
    lido.open();
    // The clock takes over the moment from the open query, so the caller can fetch the time
    // together with other data.
    relogio.Acerta(lido);
    // seconds from the server's reading
    const auto segundos = [&](rtl::TDateTime t) { return (t.value() - servidor.value()) * 86400.0; };
    // Counted after the query was opened, so its own trip is not held against the clock.
    long long idas = banco.roundTrips();
    EXPECT_NEAR(segundos(relogio.Agora()), 0, 0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // After a sleep of 1.1 seconds the bounds accept a clock that steps in whole seconds, giving
    // 1, as well as a finer one, and leave almost a second for a slow machine.
    const double passou = segundos(relogio.Agora());
    EXPECT_GE(passou, 0.99);
    EXPECT_LE(passou, 2.01);
    EXPECT_EQ(banco.roundTrips(), idas);

    // Nothing read yet (a query not open is no reading): asked once, then kept.
    TRelogioServidor novo;
    // This query has its text but is never opened, so handing it over leaves the clock without a
    // reading.
    db::Query fechado;
    ConsultaDataHoraServidor(fechado);
    novo.Acerta(fechado);
    // The first call costs exactly one trip and the second none, since the answer is kept and
    // moved on from there.
    idas = banco.roundTrips();
    EXPECT_NEAR(segundos(novo.Agora()), 0, 0.01);
    EXPECT_EQ(banco.roundTrips(), idas + 1);
    novo.Agora();
    EXPECT_EQ(banco.roundTrips(), idas + 1);
}

TEST_F(Rotinas, LogotipoDaEmpresaCorrente) {
    sql("insert into talvo_fis.empresa (codigo_empresa, razao_social) values (904, 'Com logo'), (905, 'Sem logo')");
    // The routine takes no argument and reads the session's company, so the company is switched
    // before each kind of reading. Here the row exists but its logo is null.
    sql("call talvo.pkg_talvo__set_empresa(905)");
    EXPECT_FALSE(RetornaLogotipoEmpresa().has_value());

    // A small picture with unequal sides, so that the size check further down would notice swapped
    // dimensions.
    QImage imagem(3, 2, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    imagem.save(&b, "PNG");
    db::Query q;
    q.sql().add("update talvo_fis.empresa set logotipo = :logo where codigo_empresa = 904");
    // The picture goes as a parameter with an explicit length, because PNG data contains zero
    // bytes that would cut off a plain C string.
    q.paramByName("logo").setValue(rtl::Variant::fromBytes(std::string_view(png.constData(), png.size())));
    q.execSQL();
    sql("call talvo.pkg_talvo__set_empresa(904)");
    auto logo = RetornaLogotipoEmpresa();
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->size(), QSize(3, 2));

    // A picture the module cannot read is no picture.
    sql("update talvo_fis.empresa set logotipo = '\\x00010203'::bytea where codigo_empresa = 904");
    EXPECT_FALSE(RetornaLogotipoEmpresa().has_value());
}

// The arguments are table, wanted column, key column and key value, with an optional extra
// condition.
TEST_F(Rotinas, BuscaValorByKeyWithAndWithoutCondition) {
    sql("insert into talvo_pec.raca (id_raca, codigo_raca, descricao) values (9001, 'NEL', 'Nelore'), "
        "(9002, 'ANG', 'Angus')");
    EXPECT_EQ(BuscaValor("talvo_pec.raca", "descricao", "codigo_raca", "NEL"), rtl::Variant("Nelore"));
    // Names are accepted in capitals too.
    EXPECT_EQ(BuscaValor("TALVO_PEC.RACA", "ID_RACA", "CODIGO_RACA", "ANG").toInt(), 9002);
    // The same numeric key is given as integer, floating-point number and text, and all three must
    // find row 9001.
    EXPECT_EQ(BuscaValor("talvo_pec.raca", "codigo_raca", "id_raca", 9001).toString(), "NEL");
    EXPECT_EQ(BuscaValor("talvo_pec.raca", "codigo_raca", "id_raca", 9001.0).toString(), "NEL");
    EXPECT_EQ(BuscaValor("talvo_pec.raca", "codigo_raca", "id_raca", "9001").toString(), "NEL");
    // A missing row gives null rather than an error.
    EXPECT_TRUE(BuscaValor("talvo_pec.raca", "descricao", "codigo_raca", "XXX").isNull());
    // No key, no row: a number column compared with nothing finds nothing.
    EXPECT_TRUE(BuscaValor("talvo_pec.raca", "descricao", "id_raca", rtl::Variant()).isNull());
    EXPECT_TRUE(BuscaValor("talvo_pec.raca", "descricao", "id_raca", "").isNull());
    // The condition is added to the key, not used in its place: NEL is found with 'N%' and gives
    // null with 'A%', although the key still matches.
    EXPECT_EQ(BuscaValor("talvo_pec.raca", "descricao", "codigo_raca", "NEL", "descricao like 'N%'"),
              rtl::Variant("Nelore"));
    EXPECT_TRUE(BuscaValor("talvo_pec.raca", "descricao", "codigo_raca", "NEL", "descricao like 'A%'").isNull());
}

// Names cannot be sent as parameters, so they become part of the statement's text. They are
// checked first, and the equal statement counts before and after show that nothing was sent.
TEST_F(Rotinas, NamesThatAreNotPlainNamesNeverReachTheServer) {
    const long long antes = banco_->statementCount();
    struct {
        std::string tabela, coluna, chave;
    } casos[] = {
        {"talvo_pec.raca; delete from talvo_pec.raca", "descricao", "id_raca"},
        {"talvo_pec.raca", "descricao from talvo_pec.raca --", "id_raca"},
        {"talvo_pec.raca", "descricao", "1=1 or id_raca"},
        {"talvo_pec.raca", "talvo_pec.descricao", "id_raca"},
    };
    // One bad name per case: the table, the column, the key, and a column with a schema prefix.
    // The prefix is accepted on a table but not on a column.
    for (const auto& c : casos) {
        try {
            BuscaValor(c.tabela, c.coluna, c.chave, 1);
            ADD_FAILURE() << "accepted " << c.tabela << " / " << c.coluna << " / " << c.chave;
        } catch (const db::DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("inválido"), std::string::npos) << e.what();
        }
    }
    // The configuration reader puts its column name through the same kind of check.
    EXPECT_THROW(LeConfiguracao("codigo_pais_empresa from talvo.config_talvo union select 1 --"), db::DatabaseError);
    EXPECT_EQ(banco_->statementCount(), antes);
}

TEST_F(Rotinas, LeConfiguracaoByColumnName) {
    // Without a condition the update reaches every row, so it does not matter which one is read.
    sql("update talvo.config_talvo set codigo_pais_empresa = 5860, arquivo_balancao = null");
    EXPECT_EQ(LeConfiguracao("CODIGO_PAIS_EMPRESA").toInt(), 5860);
    EXPECT_TRUE(LeConfiguracao("arquivo_balancao").isNull());
    // An empty table gives null, just as a null column does, so callers cannot tell the two apart.
    sql("delete from talvo.config_talvo");
    EXPECT_TRUE(LeConfiguracao("codigo_pais_empresa").isNull());
    // A column the table does not have is the server's error, unchanged.
    EXPECT_THROW(LeConfiguracao("nao_existe"), db::DatabaseError);
}

TEST_F(Rotinas, ProximoSequencialTrimsAndNamesTheMissingSequence) {
    // (a sequence is the administrator's to make; the clerk draws from it. It stays until the
    // program's database goes: dropping it here would wait for the clerk's open transaction.)
    comoAdministrador("drop sequence if exists talvo_pec.sq_teste_proximo;"
                      "create sequence talvo_pec.sq_teste_proximo start with 41;"
                      "grant usage, select on sequence talvo_pec.sq_teste_proximo to talvo_user");
    // The sequence starts at 41. Spaces around the name and capitals make no difference, and the
    // next call draws 42 from the same sequence.
    EXPECT_EQ(ProximoSequencial("  TALVO_PEC.SQ_TESTE_PROXIMO  "), 41);
    EXPECT_EQ(ProximoSequencial("talvo_pec.sq_teste_proximo"), 42);
    // Three ways to fail with one message: a sequence that does not exist, a table in place of a
    // sequence, and text that is no name at all.
    for (const std::string nome : {" talvo_pec.sq_nao_existe ", "talvo_pec.raca", "x'); drop table t; --"}) {
        try {
            ProximoSequencial(nome);
            ADD_FAILURE() << nome;
        } catch (const db::DatabaseError& e) {
            // The message quotes the name without its outer spaces; inner ones stay. In PostgreSQL
            // a failed statement blocks the rest of its transaction unless it is contained, which
            // is why a further number, 43, is drawn after the loop.
            std::string aparado = nome;
            aparado.erase(0, aparado.find_first_not_of(' '));
            aparado.erase(aparado.find_last_not_of(' ') + 1);
            EXPECT_EQ(std::string(e.what()), "Sequence " + aparado + " não existe!");
        }
    }
    // The transaction is still usable after the failures.
    EXPECT_EQ(ProximoSequencial("talvo_pec.sq_teste_proximo"), 43);
}

TEST_F(Rotinas, EntidadeAtiva) {
    sql("insert into talvo_ven.entidade (id_entidade, codigo_entidade, nome, ativa) values "
        "(9101, 9101, 'Ativa', 1), (9102, 9102, 'Inativa', 0)");
    // An inactive entity and one that does not exist both give 0.
    EXPECT_EQ(EntidadeAtiva(9101), 1);
    EXPECT_EQ(EntidadeAtiva(9102), 0);
    EXPECT_EQ(EntidadeAtiva(9199), 0);
}

// The integration's configuration and the routines it names are the administrator's: set up
// committed, and taken away after each test.
class Integracao : public testsupport::BancoCompartilhado {
protected:
    // The base class runs first. Clearing before creating removes what an interrupted run may have
    // left committed; the create statements would otherwise fail on names already taken.
    void SetUp() override {
        BancoCompartilhado::SetUp();
        limpa();
        // The procedures record their arguments in a table, so the tests can see what was really
        // passed. They run with the caller's rights, hence the grants to the role, including one
        // on the sequence behind the serial column. The last procedure always raises an error.
        comoAdministrador(
            "create table talvo_mat.chamadas_teste (n serial, chave text, operacao text, extra text);"
            "grant select, insert on talvo_mat.chamadas_teste to talvo_user;"
            "grant usage on sequence talvo_mat.chamadas_teste_n_seq to talvo_user;"
            "create procedure talvo_mat.pkg_teste__recebimento(p_chave varchar, p_operacao varchar) "
            "language sql as $$ insert into talvo_mat.chamadas_teste (chave, operacao) values (p_chave, p_operacao) "
            "$$;"
            "create procedure talvo_mat.pkg_teste__reclassificacao(p_chave varchar, p_operacao varchar, p_extra "
            "varchar) "
            "language sql as $$ insert into talvo_mat.chamadas_teste (chave, operacao, extra) "
            "values (p_chave, p_operacao, p_extra) $$;"
            "create procedure talvo_mat.falha_teste(p_chave varchar, p_operacao varchar) language plpgsql as $$ "
            "begin raise exception 'Protheus fora do ar'; end $$");
    }
    // The reverse order of SetUp: the test's transaction has to end first, because dropping a
    // table waits for transactions that still hold it.
    void TearDown() override {
        BancoCompartilhado::TearDown();
        limpa();
    }
    // Resources are deleted before the APIs they point to by id. It runs before and after each
    // test, so it must work whether or not the objects exist. The argument types are part of a
    // procedure's identity in PostgreSQL and have to match the create statements.
    static void limpa() {
        comoAdministrador("delete from talvo_mat.integracao_recurso; delete from talvo_mat.integracao_api;"
                          "drop table if exists talvo_mat.chamadas_teste;"
                          "drop procedure if exists talvo_mat.pkg_teste__recebimento(varchar, varchar);"
                          "drop procedure if exists talvo_mat.pkg_teste__reclassificacao(varchar, varchar, varchar);"
                          "drop procedure if exists talvo_mat.falha_teste(varchar, varchar)");
    }
    // A null URL pointer is stored as SQL null, the state of an API that is registered but not
    // usable. The values are joined into the text, so they must not contain quotes.
    void api(int id, const char* nome, const char* url) {
        comoAdministrador("insert into talvo_mat.integracao_api (id_integracao_api, nome, url) values (" +
                          std::to_string(id) + ", '" + nome + "', " +
                          (url ? "'" + std::string(url) + "'" : std::string("null")) + ")");
    }
    void recurso(int id, int idApi, const char* nome, const char* procedimento) {
        comoAdministrador("insert into talvo_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, "
                          "nome_recurso, stored_procedure) values (" +
                          std::to_string(id) + ", " + std::to_string(idApi) + ", '" + nome + "', '" + procedimento +
                          "')");
    }
    // Gives the recorded calls in order as key|operation|extra, joined by semicolons. A null extra
    // is spelled out. A null key or operation would make the whole entry null and string_agg would
    // skip it, so an entry that appears had both.
    std::string chamadas() {
        return valor("select coalesce(string_agg(chave || '|' || operacao || '|' || coalesce(extra, '<null>'), ';' "
                     "order by n), '') from talvo_mat.chamadas_teste");
    }
};

// Three steps: no API at all, an API with a matching name but no URL, and one with both. The
// second name is in small letters with a suffix, so the match ignores case and accepts part of the
// name.
TEST_F(Integracao, ProtheusAtivaNeedsAUrl) {
    EXPECT_FALSE(IntegracaoProtheusAtiva());
    api(1, "Totvs Protheus", nullptr);
    EXPECT_FALSE(IntegracaoProtheusAtiva());
    api(2, "protheus-producao", "http://127.0.0.1:1/");
    EXPECT_TRUE(IntegracaoProtheusAtiva());
}

// The API is matched by any part of its name, even from the middle, and the resource by its name,
// both without regard to case. The resource must belong to the matched API: ABATE is registered,
// but under the other one.
TEST_F(Integracao, RecursoHabilitadoByApiNamePartAndResourceName) {
    api(1, "MORVANTAAPI", "http://127.0.0.1:1/");
    api(2, "PROTHEUS", nullptr);
    recurso(11, 1, "RecebimentoAnimais", "x");
    recurso(12, 2, "ABATE", "x");
    EXPECT_TRUE(RecursoIntegracaoHabilitado("morvanta", "RECEBIMENTOANIMAIS"));
    EXPECT_TRUE(RecursoIntegracaoHabilitado("ANTAA", "recebimentoanimais"));
    EXPECT_FALSE(RecursoIntegracaoHabilitado("morvanta", "ABATE"));
    EXPECT_FALSE(RecursoIntegracaoHabilitado("protheus", "ABATE")); // no URL
    EXPECT_FALSE(RecursoIntegracaoHabilitado("outra", "RECEBIMENTOANIMAIS"));
}

TEST_F(Integracao, ExecutaRecursoPassesKeyOperationAndForReclassificationTheExtra) {
    api(1, "PROTHEUS", "http://127.0.0.1:1/");
    // The procedure is configured in the dotted package form and must reach
    // pkg_teste__recebimento; the next resource already uses the name with two underscores.
    recurso(11, 1, "RECEBIMENTOANIMAIS", "TALVO_MAT.PKG_TESTE.RECEBIMENTO");
    recurso(12, 1, "RECLASSIFICACAO", "talvo_mat.pkg_teste__reclassificacao");
    ui::ScriptedDialogs d;
    // Operation 0 is recorded as I, 1 as U and 2 as D; any other number, here 7, is recorded as an
    // empty text. The extra argument is dropped for a reception, whose procedure takes two
    // parameters.
    EXPECT_TRUE(ExecutaRecursoProtheus(riRECEBIMENTOANIMAIS, "1234", 0, "ignored"));
    // The quote and the semicolon must arrive unchanged as data, which shows that the arguments
    // are not read as SQL.
    EXPECT_TRUE(ExecutaRecursoProtheus(riRECLASSIFICACAO, "O'Brien", 2, "lote 7; drop table x"));
    EXPECT_TRUE(ExecutaRecursoProtheus(riRECEBIMENTOANIMAIS, "55", 1));
    EXPECT_TRUE(ExecutaRecursoProtheus(riRECEBIMENTOANIMAIS, "56", 7));
    EXPECT_EQ(chamadas(), "1234|I|<null>;O'Brien|D|lote 7; drop table x;55|U|<null>;56||<null>");
    EXPECT_TRUE(d.log().empty());
}

TEST_F(Integracao, ExecutaRecursoReportsAndReturnsFalse) {
    api(1, "PROTHEUS", "http://127.0.0.1:1/");
    api(2, "OUTRA", "http://127.0.0.1:1/");
    recurso(11, 1, "ABATE", "talvo_mat.falha_teste");
    recurso(12, 2, "DESOSSA", "talvo_mat.pkg_teste__recebimento");
    // This procedure entry is not a plain name, so the call has to be refused before it is run.
    recurso(13, 1, "QUARTEIO", "talvo_mat.pkg_teste__recebimento(1); drop table talvo_mat.chamadas_teste; --");
    ui::ScriptedDialogs d;
    // One answer for each of the four calls, as each failure shows one message and then returns
    // false.
    d.answer(ui::mrOk).answer(ui::mrOk).answer(ui::mrOk).answer(ui::mrOk);
    EXPECT_FALSE(ExecutaRecursoProtheus(riGRUPO, "1", 0));
    EXPECT_FALSE(ExecutaRecursoProtheus(riDESOSSA, "1", 0)); // configured for another API only
    // The procedure itself raises an error, and its text must reach the user. The next call and
    // the count at the end still work, so the failure does not leave the transaction blocked.
    EXPECT_FALSE(ExecutaRecursoProtheus(riABATE, "1", 0));
    EXPECT_FALSE(ExecutaRecursoProtheus(riQUARTEIO, "1", 0));
    auto m = d.messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].text, "Recurso (GRUPO) não lozalizado no Console de Integração. Por favor verifique.");
    EXPECT_EQ(m[0].icon, ui::Icon::Information);
    EXPECT_EQ(m[0].buttons, ui::mbOK);
    EXPECT_EQ(m[1].text, "Recurso (DESOSSA) não lozalizado no Console de Integração. Por favor verifique.");
    EXPECT_NE(m[2].text.find("Protheus fora do ar"), std::string::npos) << m[2].text;
    EXPECT_EQ(m[2].icon, ui::Icon::Information);
    EXPECT_NE(m[3].text.find("inválido"), std::string::npos) << m[3].text;
    // The count can be read only if the table still exists, so it proves two things: the drop in
    // the entry did not run, and no procedure recorded a call.
    EXPECT_EQ(valor("select count(*) from talvo_mat.chamadas_teste"), "0");
}

TEST(NomeRecursoIntegracao, EnumeratorWithoutRi) {
    EXPECT_EQ(NomeRecursoIntegracao(riGRUPO), "GRUPO");
    EXPECT_EQ(NomeRecursoIntegracao(riRECEBIMENTOANIMAIS), "RECEBIMENTOANIMAIS");
    EXPECT_EQ(NomeRecursoIntegracao(riRECEPCAOPRODUTO), "RECEPCAOPRODUTO");
    // The number is checked as well as the name, so an enumerator inserted before this one makes
    // the test fail.
    EXPECT_EQ(static_cast<int>(riRECEPCAOPRODUTO), 13);
}

TEST_F(Rotinas, LinhaDeProducaoFlags) {
    db::Query q;
    // One row for each state of the flags: set, zero and null. A null flag counts as not used.
    q.sql().add("select 1 utiliza_integ_api_morvanta, 2 modo_operacao_integracao union all "
                "select 0, 0 union all select null, null");
    q.open();
    EXPECT_TRUE(UtilizaIntegApiMorvanta(q));
    EXPECT_EQ(ModoOperacaoIntegracao(q), 2);
    q.next();
    EXPECT_FALSE(UtilizaIntegApiMorvanta(q));
    EXPECT_EQ(ModoOperacaoIntegracao(q), 0);
    q.next();
    EXPECT_FALSE(UtilizaIntegApiMorvanta(q));
}

TEST_F(Rotinas, RegistroAlterado) {
    // The columns cover the kinds of value compared: number, text, binary and date with time.
    sql("create temporary table registro_teste (id numeric, nome varchar(20), foto bytea, data timestamp(0))");
    sql("insert into registro_teste values (1, 'Boi', null, '2026-12-15 06:00:00')");
    EXPECT_FALSE(RegistroAlterado(nullptr));

    db::Query q;
    // With cached updates the edits stay in the query and nothing is written to the table.
    q.setCachedUpdates(true);
    q.sql().add("select id, nome, foto, data from registro_teste where id = :id");
    // No row has id 99, so the opened query is empty.
    q.paramByName("id").setAsFloat(99);
    EXPECT_FALSE(RegistroAlterado(&q)); // closed
    q.open();
    EXPECT_FALSE(RegistroAlterado(&q)); // empty
    // The calculated field holds text in the new record, yet the record must still count as
    // unchanged: only fields that come from the table are compared.
    q.addCalculatedField("rotulo", db::FieldType::String);
    q.onCalcFields = [](db::Query& d) { d.fieldByName("rotulo").setAsString("calculado"); };
    q.insert();
    EXPECT_FALSE(RegistroAlterado(&q)); // a new record with every field null
    q.fieldByName("nome").setAsString("Vaca");
    EXPECT_TRUE(RegistroAlterado(&q));
    q.cancel();

    q.close();
    q.paramByName("id").setAsFloat(1);
    q.open();
    // An open row that is not being edited is unchanged, and entering edit mode alone does not
    // alter that. What counts is a value that differs from the stored one, so typing "Boi" over
    // "Boi" is no change.
    EXPECT_FALSE(RegistroAlterado(&q)); // browsing
    q.edit();
    EXPECT_FALSE(RegistroAlterado(&q));
    q.fieldByName("nome").setAsString("Boi");
    EXPECT_FALSE(RegistroAlterado(&q)); // the same text again
    // One second later than the stored 06:00:00, which is enough to count.
    q.fieldByName("data").setAsString("15/12/2026 06:00:01");
    EXPECT_TRUE(RegistroAlterado(&q));
    q.cancel();
    // Each change is cancelled before the next, so the binary field is tested alone: from null to
    // three bytes.
    q.edit();
    q.fieldByName("foto").setValue(rtl::Variant::fromBytes("abc"));
    EXPECT_TRUE(RegistroAlterado(&q));
    q.cancel();
}

} // namespace

} // namespace RotinasBancoTest
