/*
 * Runs a fixed series of checks on a weighing station and gathers a verdict, a finding and a
 * remedy for each one in a single result. The public entry point puts a recording dialog handler
 * in place, runs the checks in order and restores the previous handler. The order matters: later
 * checks look up the verdicts of earlier ones by key and mark themselves unchecked when what they
 * need did not pass. They also share one database session and its open transaction, the scale
 * parameters, and a scale reader that one check opens and the next listens to and closes. The
 * result then decides whether the station is ready and renders itself as text or JSON.
 */
#include "tools/verifica/VerificaEstacao.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QDateTime>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <libpq-fe.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "data/BancoDados.h"
#include "data/ConfiguracaoImplantacao.h"
#include "data/U_TALVO.h"
#include "integration/SqlMorvantaAPI.h"
#include "integration/SqlWebhooks.h"
#include "platform/db/Database.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/devices/ClientSocket.h"
#include "platform/devices/SerialPort.h"
#include "platform/json/JsonText.h"
#include "platform/net/HttpClient.h"
#include "platform/print/EscP.h"
#include "platform/print/PrintDestination.h"
#include "platform/print/TicketPrinter.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PrivateFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Dialogs.h"
#include "weighing/DiagnosticoBalanca.h"
#include "weighing/LeitorBalanca.h"
#include "weighing/Rotinas.h"

namespace verifica {

namespace {

// The titles the module's tickets are remembered under on the workstation.
const char* const kTitulosTicket[] = {"Ticket Pesagem Recebimento", "Ticket Pesagem"};

// The module's warnings (a port that does not exist, a setting the port refused) are kept as
// findings instead of being shown.
class DialogosRegistrados : public ui::Dialogs {
public:
    // Answers every message with mrOk, so the module's code goes on with nobody at the screen. The
    // texts pile up in arrival order; porta() empties the list before opening the serial port and
    // reads it afterwards, so what it finds there belongs to that opening.
    int message(const ui::Message& m) override {
        mensagens.push_back(m.text);
        return ui::mrOk;
    }
    // The setup dialogs report that nothing was chosen and forms are not run: the checks work
    // without a display, and a modal window would hold them up for good.
    bool printerSetup(ui::PrinterSetup&) override { return false; }
    bool portSetup(ui::PortSetup&) override { return false; }
    void runModal(ui::Form&) override {}
    // Texts of the messages raised since the list was last cleared, oldest first.
    std::vector<std::string> mensagens;
};

// Joins the parts with the separator between them. The separator is added once the result holds
// text, so empty parts at the front leave no stray one: {"", "a", "b"} with "; " gives "a; b". An
// empty list gives "".
std::string juntar(const std::vector<std::string>& partes, const std::string& sep) {
    std::string r;
    for (const auto& p : partes) r += (r.empty() ? "" : sep) + p;
    return r;
}

// Makes an error text fit the one-line findings of the report. Each CR or LF becomes a space of
// its own, so "a\r\nb" ends up with two spaces between the letters; the ends are trimmed.
std::string umaLinha(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return rtl::Trim(s);
}

// Formats a weight with thousands separators and exactly the station's number of decimals: 2 gives
// the pattern "#,##0.00", while 0 or a negative number gives "#,##0".
std::string kg(double peso, int decimais) {
    std::string padrao = "#,##0";
    if (decimais > 0) padrao += "." + std::string(static_cast<std::size_t>(decimais), '0');
    try {
        return rtl::FormatFloat(padrao, peso) + " kg";
    } catch (...) {
        // A formatting error must not cost the finding, so the weight is written plainly instead,
        // with the six decimals of std::to_string.
        return std::to_string(peso) + " kg";
    }
}

// Writes a span of seconds in its two largest units: 45 gives "45 s", 125 gives "2 min 5 s", 3661
// gives "1 h 1 min". The sign is dropped, so a caller that cares about the direction has to word
// it itself, as relogio() does with "adiantado" and "atrasado".
std::string duracao(long long segundos) {
    const long long s = std::llabs(segundos);
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    // From one hour up the leftover seconds are cut, not rounded: 3719 s is "1 h 1 min".
    return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
}

// The user's own folder of the module, as the module names it, without creating it.
std::string pastaDoUsuario() { return rtl::userFolderPath(); }

// Strips trailing slashes but leaves a lone "/" as it is. pastaUsuario() needs this because lstat
// on a path ending in a slash follows a symbolic link, and the check for a link in place of the
// folder would then miss it.
std::string semBarraFinal(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Host, port, database and user of a connection string; never the password.
std::string enderecoSemSenha(const std::string& conninfo) {
    // libpq allocates both the option array and the error text. They go back through
    // PQconninfoFree and PQfreemem, not through free or delete.
    char* erro = nullptr;
    PQconninfoOption* opcoes = PQconninfoParse(conninfo.c_str(), &erro);
    // A null result means that libpq could not parse the string. The text is then echoed just when
    // it has no "@", "=" or space, since with one of those it could carry a user and password pair
    // or a password option.
    if (!opcoes) {
        if (erro) PQfreemem(erro);
        // host[:port]/database or a socket folder: nothing secret in it
        return conninfo.find_first_of("@= ") == std::string::npos ? conninfo : std::string("(endereço ilegível)");
    }
    std::string host, porta, banco, usuario;
    // The array ends at an entry with a null keyword. It lists every option libpq knows, and those
    // the string does not name have a null value, which the loop skips; defaults are not filled
    // in. Copying just the wanted keywords is what keeps the password out of the result.
    for (PQconninfoOption* o = opcoes; o->keyword; ++o) {
        if (!o->val) continue;
        const std::string k = o->keyword;
        if (k == "host" || k == "hostaddr")
            host = o->val;
        else if (k == "port")
            porta = o->val;
        else if (k == "dbname")
            banco = o->val;
        else if (k == "user")
            usuario = o->val;
    }
    PQconninfoFree(opcoes);
    // With everything given the result reads "srv:5432/banco como ana". An empty connection string
    // parses without error and gives "(servidor padrão)", which is what a failed connection
    // through the PG* variables shows.
    std::string r = host.empty() ? "(servidor padrão)" : host;
    if (!porta.empty()) r += ":" + porta;
    if (!banco.empty()) r += "/" + banco;
    if (!usuario.empty()) r += " como " + usuario;
    return r;
}

// One run of the checks. It holds a reference to the options, so they must outlive it, and the
// result is moved out at the end, so executar() is meant to be called once per object.
class Verificacao {
public:
    // The connection takes the name kNomeBanco, the same name the db::Query objects below are
    // created with, so that their queries run in this session.
    explicit Verificacao(const Opcoes& o) : o_(o), banco_(kNomeBanco) {}

    // Where the module's message boxes go while the checks run.
    DialogosRegistrados& dialogos() { return dialogos_; }

    // The call order is both the order of the report and the order of dependencies: a check can
    // only see the verdict of one that has already run. Moving papel() after parametros(), for
    // instance, would leave the parameters unchecked on every station.
    Resultado executar() {
        // The name is upper-cased whichever source it comes from, and the parameter lookup and the
        // printed hints use this same form.
        r_.estacao = rtl::UpperCase(o_.estacao.empty() ? NomeComputadorCliente() : o_.estacao);
        configuracoes();
        conexao();
        papel();
        relogio();
        parametros();
        pastaUsuario();
        porta();
        leitura();
        arquivoPeso();
        impressora();
        servico("integracao", "Serviço de integração", "MORVANTAAPI");
        servico("webhook", "Webhook de recebimento", "MORVANTAWEBHOOKS");
        // The role and whatever the session marked go with the transaction.
        if (banco_.connected()) {
            // The rollback undoes the role and session settings made in papel(). An error here is
            // swallowed so that the connection is still closed and the findings gathered so far
            // still reach the caller.
            try {
                if (banco_.inTransaction()) banco_.rollback();
            } catch (...) {
            }
            banco_.close();
        }
        return std::move(r_);
    }

private:
    // Adds an item that starts as unchecked, so a check that returned without a verdict would
    // count against the station. The reference points into a vector and the next novo() may
    // invalidate it; each check therefore adds a single item and does not call another check while
    // holding it.
    Item& novo(const char* chave, const char* titulo) {
        r_.itens.push_back(Item{chave, titulo, Veredito::NaoVerificado, {}, {}, {}});
        return r_.itens.back();
    }
    // Tells whether an earlier item passed. A warning counts as passed; "not applicable",
    // "unchecked" and an item that has not run yet do not.
    bool ok(const char* chave) const {
        const Item* i = r_.item(chave);
        return i && (i->veredito == Veredito::Ok || i->veredito == Veredito::Aviso);
    }
    // An item left unchecked because `antes` did not pass.
    void dependeDe(Item& i, const char* antes) {
        // Names the blocking item by its title, or by its key if it has not been added. The
        // blocked item ends as NaoVerificado, which pronta() treats like a failure, so skipped
        // checks can never make a station look ready.
        const Item* a = r_.item(antes);
        i.veredito = Veredito::NaoVerificado;
        i.achado = std::string("não verificado: depende de \"") + (a ? a->titulo : antes) + "\"";
        i.correcao = "corrija antes o item \"" + std::string(a ? a->titulo : antes) + "\"";
    }
    // The path shown in hints: the file that was read, or the system-wide one as a place to create
    // it when none was found.
    std::string arquivoConfig() const {
        return cfg_.arquivo.empty() ? std::string("/etc/talvo/recebimento_gado.ini") : cfg_.arquivo;
    }

    // ---- the workstation's settings ----------------------------------------------------------

    void configuracoes() {
        // Reads the settings the other checks rely on. When they are refused, cfg_ keeps its empty
        // defaults and cfgLido_ stays false: the database check still runs, from the option or the
        // environment, but the role check is held back.
        Item& i = novo("configuracoes", "Configurações da estação");
        try {
            cfg_ = LeConfiguracaoImplantacao();
            cfgLido_ = true;
        } catch (const std::exception& e) {
            i.veredito = Veredito::Falha;
            i.achado = umaLinha(e.what());
            // the refusal says how to put it right
            const std::string marca = "Corrija com: ";
            // Takes the remedy out of the refusal's own text, between "Corrija com: " (13
            // characters) and ". Depois". With the mark at 20 and the end at 44, it copies 44 - 20
            // - 13 = 11 characters from position 33, such as "chmod 600 x". Without the end mark
            // it takes the rest of the text. The wording of the exception and these two marks have
            // to stay in step.
            if (const auto p = i.achado.find(marca); p != std::string::npos) {
                const auto fim = i.achado.find(". Depois", p);
                i.correcao = i.achado.substr(p + marca.size(),
                                             fim == std::string::npos ? std::string::npos : fim - p - marca.size());
            } else {
                i.correcao = "guarde o arquivo numa pasta do usuário ou do root, fechada aos outros, e deixe-o só "
                             "para o dono (chmod 600)";
            }
            return;
        }
        i.veredito = Veredito::Ok;
        i.achado = cfg_.arquivo.empty() ? "nenhum arquivo de configuração (TALVO_SETTINGS, "
                                          "~/.config/talvo/recebimento_gado.ini, /etc/talvo/recebimento_gado.ini); "
                                          "só as variáveis TALVO_*"
                                        : "arquivo " + cfg_.arquivo;
        // The finding says whether a role password is set, never what it is; the report may be
        // printed or sent to monitoring.
        i.achado += std::string("; senha do papel ") + (cfg_.senhaPapel.empty() ? "não definida" : "definida") +
                    "; certificados: " + (cfg_.arquivoCA.empty() ? "os do sistema" : cfg_.arquivoCA);
        i.dados = {{"arquivo", cfg_.arquivo}, {"ca_file", cfg_.arquivoCA}};
    }

    // ---- the database and the suite's role -----------------------------------------------------

    void conexao() {
        // Opens the one session that the following checks use. The address comes from the first
        // source that is set: the option, TALVO_PG_CONNINFO, the settings file, then the PG*
        // variables. Just the settings file brings a user and password of its own here, and origem
        // records the source so the hint can point at the right place.
        Item& i = novo("banco", "Banco de dados");
        std::string servidor, usuario, senha, origem;
        if (!o_.conninfo.empty()) {
            servidor = o_.conninfo;
            origem = "--conninfo";
        } else if (const char* v = std::getenv("TALVO_PG_CONNINFO"); v && *v) {
            servidor = v;
            origem = "TALVO_PG_CONNINFO";
        } else if (!cfg_.servidor.empty()) {
            servidor = cfg_.servidor;
            usuario = cfg_.usuario;
            senha = cfg_.senha;
            origem = "server_name em [database] de " + arquivoConfig() + " (ou TALVO_SERVER_NAME)";
        } else {
            origem = "variáveis PGHOST, PGPORT, PGDATABASE e PGUSER do ambiente";
        }
        // The timeout is passed in whole seconds, rounded up: 1500 ms gives 2. The floor of 1
        // keeps out 0, which libpq's connect_timeout takes as no limit, so that an unreachable
        // server cannot hold the program for ever.
        std::vector<std::string> params = {
            "SERVER NAME=" + servidor,
            "CONNECT TIMEOUT=" + std::to_string(std::max<long long>(1, (o_.tempoConexao.count() + 999) / 1000)),
            "APPLICATION NAME=verifica-estacao"};
        if (!usuario.empty()) params.push_back("USER NAME=" + usuario);
        if (!senha.empty()) params.push_back("PASSWORD=" + senha);
        banco_.setParams(std::move(params));
        // This copy of the password is overwritten as soon as it has been put in the parameters.
        // The connection's own list is wiped on both outcomes of connect().
        std::fill(senha.begin(), senha.end(), '\0');
        try {
            banco_.connect();
        } catch (const std::exception& e) {
            // Wiped here as well as after a successful connection, because the list contains the
            // password.
            banco_.wipeParams();
            const std::string msg = umaLinha(e.what());
            i.veredito = Veredito::Falha;
            i.achado = "sem conexão (" + origem + ", " + enderecoSemSenha(servidor) + "): " + msg;
            // The advice is picked from the message text: a mention of the password, in English or
            // Portuguese, means the server was reached and refused the login, and anything else is
            // treated as an address or network matter. A message in another language gets the
            // second advice.
            if (msg.find("password") != std::string::npos || msg.find("senha") != std::string::npos)
                i.correcao = "o login ou a senha do banco foram recusados: confira o usuário da estação e a senha "
                             "(PGPASSWORD ou password em [database] de " +
                             arquivoConfig() + ", com chmod 600)";
            else
                i.correcao = "confira se o servidor PostgreSQL está no ar e se o endereço está certo (" + origem +
                             "); teste com: pg_isready -h <servidor> -p <porta>";
            return;
        }
        banco_.wipeParams();
        PGconn* c = banco_.handle();
        // The version comes as one number, major times 10000 plus minor: 150004 is shown as 15.4.
        // The accessors that follow can return null, hence the "?" in their place.
        const int versao = PQserverVersion(c);
        i.veredito = Veredito::Ok;
        i.achado = std::string("conectado a ") + (PQhost(c) ? PQhost(c) : "?") + ":" + (PQport(c) ? PQport(c) : "?") +
                   "/" + (PQdb(c) ? PQdb(c) : "?") + " como " + (PQuser(c) ? PQuser(c) : "?") + " (PostgreSQL " +
                   std::to_string(versao / 10000) + "." + std::to_string(versao % 10000) + ")";
        i.dados = {{"usuario", PQuser(c) ? PQuser(c) : ""}, {"origem", origem}};
    }

    void papel() {
        // Takes on the suite's role in a transaction that stays open when this method returns. The
        // parameter and service queries depend on it, so committing or rolling back before
        // executar() ends would take their rights away.
        Item& i = novo("papel", "Papel da suíte (TALVO_USER)");
        if (!ok("banco")) return dependeDe(i, "banco");
        if (!cfgLido_) return dependeDe(i, "configuracoes");
        if (cfg_.senhaPapel.empty()) {
            i.veredito = Veredito::Falha;
            i.achado = "a senha do papel TALVO_USER não está nas configurações da estação: o login sozinho não tem "
                       "direitos";
            i.correcao = "defina role_password em [database] de " + arquivoConfig() +
                         " (chmod 600) ou a variável TALVO_ROLE_PASSWORD";
            return;
        }
        // As the host and the module's connect handler do, inside a transaction that the end
        // of the check rolls back: the database keeps nothing of it.
        try {
            // The transaction comes first so that both the procedure's effects and SET ROLE fall
            // under the final rollback. The password travels as a bound parameter and does not
            // become part of the SQL text.
            banco_.startTransaction();
            db::Params p;
            p.add("senha").setAsString(cfg_.senhaPapel);
            banco_.execSQL("CALL talvo.set_role('TALVO_USER', :senha)", &p);
            banco_.execSQL("SET ROLE talvo_user");
        } catch (const db::DatabaseError& e) {
            i.veredito = Veredito::Falha;
            i.achado = "papel recusado: " + umaLinha(e.what());
            // The SQLSTATE separates causes that need different people: 28P01 is a wrong role
            // password in the station's settings, 28000 a role without a password in the database,
            // and 42501 a login that is not a member of the role. Any other state suggests that
            // the database is not the suite's.
            if (e.sqlState() == "28P01")
                i.correcao = "a senha do papel está errada: corrija role_password em [database] de " + arquivoConfig() +
                             " ou TALVO_ROLE_PASSWORD (a senha definida na implantação)";
            else if (e.sqlState() == "28000")
                i.correcao = "o banco não tem a senha do papel: o administrador a define com "
                             "data/sql/tools/senha_papel.sql";
            else if (e.sqlState() == "42501")
                i.correcao = "o login da estação não pertence ao papel: GRANT talvo_user TO <login>;";
            else
                i.correcao = "confira se o banco é o da suíte (esquema TALVO com talvo.set_role)";
            return;
        }
        i.veredito = Veredito::Ok;
        i.achado = "papel TALVO_USER aceito e assumido (SET ROLE talvo_user)";
        // The company, as the host chooses it: the option, the login's own, else 1.
        empresa_ = o_.empresa;
        // current_setting with true yields null instead of an error when the setting does not
        // exist, and coalesce turns that into "". atoi gives 0 for an empty or non-numeric text,
        // and the fallback makes it 1. A failing query ends in company 1 too.
        if (empresa_ <= 0) {
            try {
                db::Query q(kNomeBanco);
                q.sql().setLines({"SELECT coalesce(current_setting('talvo.empresa', true), '') EMPRESA"});
                q.open();
                empresa_ = std::atoi(q.fieldByName("EMPRESA").asString().c_str());
            } catch (...) {
            }
            if (empresa_ <= 0) empresa_ = 1;
        }
        r_.empresa = empresa_;
    }

    // ---- the clock ---------------------------------------------------------------------------------

    void relogio() {
        // Compares the two clocks in two steps: first the instants, which do not depend on time
        // zones, then the wall-clock times, which reveal a wrong zone once the instants agree.
        Item& i = novo("relogio", "Relógio da estação");
        if (!ok("banco")) return dependeDe(i, "banco");
        using namespace std::chrono;
        double servidor = 0;
        std::string paredeServidor;
        // The local clock is read before and after the query so that the time spent on the network
        // can be split between the two.
        const auto antes = system_clock::now();
        try {
            // clock_timestamp() gives the real current time. now() would give the start of the
            // transaction, which papel() opened earlier, and the station would seem ahead by the
            // time passed since.
            auto res = banco_.execSQL("SELECT extract(epoch FROM clock_timestamp())::float8, "
                                      "to_char(clock_timestamp(), 'YYYY-MM-DD\"T\"HH24:MI:SS')");
            servidor = std::atof(PQgetvalue(res.get(), 0, 0));
            paredeServidor = PQgetvalue(res.get(), 0, 1);
        } catch (const std::exception& e) {
            i.veredito = Veredito::Falha;
            i.achado = "hora do servidor não lida: " + umaLinha(e.what());
            i.correcao = "confira a conexão com o banco";
            return;
        }
        const auto depois = system_clock::now();
        // The server's reading is taken to lie midway between the two local ones. With 100.0
        // before, 100.4 after and 95.1 from the server, the difference is 100.2 - 95.1 = 5.1,
        // rounded to 5 s ahead. desvioRelogio shifts the local clock by whole seconds.
        const double local = duration<double>((antes + (depois - antes) / 2).time_since_epoch()).count() +
                             static_cast<double>(o_.desvioRelogio.count());
        const long long diferenca = std::llround(local - servidor); // > 0: the workstation is ahead
        const long long tolerancia = o_.toleranciaRelogio.count();
        i.dados = {{"diferenca_s", std::to_string(diferenca)}, {"tolerancia_s", std::to_string(tolerancia)}};
        // The limit is inclusive: with a tolerance of 120 s, a difference of 120 passes and 121
        // fails, in either direction.
        if (std::llabs(diferenca) > tolerancia) {
            i.veredito = Veredito::Falha;
            i.achado = "o relógio desta estação está " + duracao(diferenca) +
                       (diferenca > 0 ? " adiantado" : " atrasado") + " em relação ao servidor (tolerância " +
                       duracao(tolerancia) + ")";
            i.correcao = "acerte o relógio pela rede: timedatectl set-ntp true (ou o servidor NTP da planta); as "
                         "pesagens e os tickets levam a hora do servidor";
            return;
        }
        // The wall clocks as the module compares them (the server's local time against the
        // workstation's): with the clocks agreeing, a difference here is the time zone.
        const QDateTime paredeSrv = QDateTime::fromString(QString::fromStdString(paredeServidor), Qt::ISODate);
        // The same shift is applied as in the first comparison; otherwise it would turn up below
        // as a time zone difference.
        const QDateTime agora = QDateTime::currentDateTime().addSecs(o_.desvioRelogio.count());
        // Both wall times are relabelled as UTC so that secsTo() subtracts the digits on the
        // clocks, with no conversion between zones and no daylight saving.
        const QDateTime paredeLocal(agora.date(), agora.time(), Qt::UTC);
        // What remains after taking off the clock difference is the zone. Server 12:00:00, station
        // 11:00:05 and a difference of 5 s give -3595 - 5 = -3600, one hour. If the server's text
        // cannot be parsed the value is 0 and the zone is not judged.
        const long long fuso =
            paredeSrv.isValid() ? QDateTime(paredeSrv.date(), paredeSrv.time(), Qt::UTC).secsTo(paredeLocal) - diferenca
                                : 0;
        if (std::llabs(fuso) > tolerancia) {
            i.veredito = Veredito::Falha;
            i.achado = "o relógio está certo, mas o fuso horário desta estação difere do servidor em " + duracao(fuso) +
                       " (hora do servidor: " + paredeServidor + ")";
            i.correcao = "ajuste o fuso horário da estação ao da planta: timedatectl set-timezone <fuso>";
            return;
        }
        i.veredito = Veredito::Ok;
        i.achado = "diferença de " + duracao(diferenca) + " para o servidor (tolerância " + duracao(tolerancia) + ")";
    }

    // ---- the station's scale parameters --------------------------------------------------------

    void parametros() {
        // Loads the station's parameters and settles how the weight reaches it. The mode is fixed
        // before the parameters are judged, so the later checks can tell "does not apply here"
        // from "blocked by a failure".
        Item& i = novo("parametros", "Parâmetros da balança");
        if (!ok("papel")) return dependeDe(i, "papel");
        try {
            p_ = CarregarParametrizacaoPeriferico(empresa_, r_.estacao);
            arquivo_ = LeConfiguracao("arquivo_balancao");
        } catch (const std::exception& e) {
            i.veredito = Veredito::Falha;
            i.achado = "parâmetros não lidos: " + umaLinha(e.what());
            i.correcao = "confira os direitos do papel TALVO_USER nas tabelas talvo_pcp.parametro_balanca";
            return;
        }
        // Set even if the parameters turn out incomplete below. arquivoPeso() relies on this to
        // check a configured weight file although this item failed.
        parametrosLidos_ = true;
        const std::string onde = "estação " + r_.estacao + ", empresa " + std::to_string(empresa_);
        // A configured weight file takes precedence over any indicator settings; a null or blank
        // value counts as not configured. After that, "I" is a network indicator and "S" a serial
        // one, unless TerminalSemPortaSerial is non-zero, which means typed weights.
        if (!arquivo_.isNull() && !rtl::Trim(arquivo_.toString()).empty()) {
            modo_ = Modo::Arquivo;
            r_.modo = "arquivo de peso " + arquivo_.toString();
        } else if (p_.balancaComunicacao == "I") {
            modo_ = Modo::Rede;
            r_.modo = "indicador em rede " + p_.balancaIP + ":" + std::to_string(p_.balancaIpPorta);
        } else if (p_.balancaComunicacao == "S" && p_.TerminalSemPortaSerial == 0) {
            modo_ = Modo::Serial;
            r_.modo = "indicador na porta serial " + p_.PortaComunicacao;
        } else if (p_.balancaComunicacao == "S") {
            modo_ = Modo::Digitado;
            r_.modo = "sem balança (TERMINAL_SEM_PORTA_SERIAL): pesos digitados";
        } else {
            modo_ = Modo::Nenhum;
            r_.modo = "comunicação \"" + p_.balancaComunicacao + "\" desconhecida";
        }
        if (!p_.Parametrizado) {
            i.veredito = Veredito::Falha;
            i.achado = "nenhum parâmetro de balança para a " + onde;
            i.correcao = "cadastre a estação " + r_.estacao +
                         " em Parâmetros da Produção (talvo_pcp.parametro_balanca, ESTACAO e CODIGO_EMPRESA), ou "
                         "confira o nome da estação (ClientName ou o nome do computador) e --empresa";
            return;
        }
        // Gathers all the gaps before failing, so that one visit to the parameters screen can fill
        // them. The file and typed modes need none of these fields.
        std::vector<std::string> faltas;
        if (modo_ == Modo::Nenhum) faltas.push_back("COMUNICACAO deve ser S (serial) ou I (rede)");
        if (modo_ == Modo::Rede &&
            (rtl::Trim(p_.balancaIP).empty() || p_.balancaIpPorta < 1 || p_.balancaIpPorta > 65535))
            faltas.push_back("IP e IP_PORTA do indicador");
        if (modo_ == Modo::Serial && rtl::Trim(p_.PortaComunicacao).empty()) faltas.push_back("PORTA (COM1...)");
        // Routine G needs a start position and a length for the weight, both above zero, unless
        // protocoloCapturaPeso is 2. Any other routine goes by the model name, which must be
        // exactly TOLEDO or LIDER.
        if (modo_ == Modo::Rede || modo_ == Modo::Serial) {
            if (p_.TipoRotinaBalanca == "G") {
                if (p_.protocoloCapturaPeso != 2 && (p_.PosicoesInicioPeso <= 0 || p_.TamanhoString <= 0))
                    faltas.push_back("POSICOES_PESO e TAMANHO_STRING");
            } else if (p_.Balanca != "TOLEDO" && p_.Balanca != "LIDER") {
                faltas.push_back("modelo \"" + p_.Balanca +
                                 "\" não é lido pela rotina de modelos (TOLEDO, LIDER): "
                                 "use a rotina G");
            }
        }
        const std::string resumo =
            onde + ": " + r_.modo + "; rotina " + p_.TipoRotinaBalanca +
            (p_.TipoRotinaBalanca == "G" ? std::string() : " (modelo " + p_.Balanca + ")") + "; início " +
            std::to_string(p_.CaracterInicio) + ", fim " + std::to_string(p_.CaracterFim) + "; peso na posição " +
            std::to_string(p_.PosicoesInicioPeso) + " com " + std::to_string(p_.TamanhoString) + " caracteres";
        // Put in place before the gaps are judged, so the data names the mode for a failed item
        // too.
        i.dados = {{"modo", r_.modo}};
        if (!faltas.empty()) {
            i.veredito = Veredito::Falha;
            i.achado = resumo + "; faltando: " + juntar(faltas, "; ");
            i.correcao = "complete os parâmetros da " + onde + " em Parâmetros da Produção";
            return;
        }
        i.veredito = Veredito::Ok;
        i.achado = resumo;
    }

    // ---- the user's own folder ---------------------------------------------------------------------

    void pastaUsuario() {
        Item& i = novo("pasta_usuario", "Pasta do usuário");
        const std::string pasta = semBarraFinal(pastaDoUsuario());
        i.dados = {{"pasta", pasta}};
        struct stat st {};
        // lstat looks at the entry itself and not at what a link points to. st holds real data
        // only when this succeeds, which is why the hints below rule out a missing folder before
        // they read its mode or owner.
        const bool existe = ::lstat(pasta.c_str(), &st) == 0;
        // The one place where this check changes the disk, and just on request. A folder that
        // already exists is not altered by the option; it goes through the ordinary checks.
        if (!existe && o_.criarPasta) {
            try {
                rtl::userFolder();
                i.veredito = Veredito::Ok;
                i.achado = pasta + " criada agora, só para o usuário (modo 0700)";
            } catch (const std::exception& e) {
                i.veredito = Veredito::Falha;
                i.achado = umaLinha(e.what());
                i.correcao = "crie a pasta só para o usuário da estação (mkdir -m 700 " + pasta + ")";
            }
            return;
        }
        // The verdict rests on this function's answer, where an empty text means no objection. The
        // tests further down merely choose the advice, from the coarsest cause to the finest:
        // missing, not a folder, wrong owner, open mode. For example, mode 0750 leaves 050 under
        // the mask 077 and leads to chmod 700. If none fits, the folders above it are to blame.
        const std::string problema = rtl::privateFolderProblem(pasta);
        if (problema.empty()) {
            i.veredito = Veredito::Ok;
            i.achado = pasta + " só do usuário, modo " + rtl::modeText(st.st_mode);
            return;
        }
        i.veredito = Veredito::Falha;
        i.achado = umaLinha(problema);
        if (!existe)
            i.correcao = "crie-a só para o usuário: verifica-estacao --criar-pasta (modo 0700), ou abra a tela do "
                         "recebimento uma vez";
        else if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
            i.correcao = "apague-o (rm " + pasta + ") e rode verifica-estacao --criar-pasta";
        else if (st.st_uid != ::geteuid())
            i.correcao = "apague a pasta (como root: rm -r " + pasta +
                         ") e rode verifica-estacao --criar-pasta como o usuário da estação";
        else if ((st.st_mode & 077) != 0)
            i.correcao = "chmod 700 " + pasta;
        else
            i.correcao = "feche as pastas acima dela a outros usuários (veja o que foi achado)";
    }

    // ---- the indicator's port and its frames ---------------------------------------------------------

    bool leBalanca() const { return modo_ == Modo::Rede || modo_ == Modo::Serial; }

    // Marks an item that this station's way of weighing does not need. Unlike an unchecked item,
    // it does not keep the station from being ready.
    void naoSeAplica(Item& i, const std::string& porque) {
        i.veredito = Veredito::NaoSeAplica;
        i.achado = porque;
    }

    void porta() {
        // Opens the indicator's line with the module's own reader and leaves it open: leitura()
        // listens on the same reader and closes it. Both the serial and the network side hang on
        // that one object.
        Item& i = novo("porta", "Porta do indicador");
        if (!ok("parametros")) return dependeDe(i, "parametros");
        if (!leBalanca()) return naoSeAplica(i, "o peso não vem do indicador nesta estação (" + r_.modo + ")");
        leitor_ = std::make_unique<TLeitorBalanca>(nullptr);
        // every string at once: the count of frames, readings and stable readings stays in step
        p_.TempoEspera = 0;
        // The parameters go in after TempoEspera has been changed and before the reader is
        // configured. The counters are attached next, ahead of any opening, so that no frame
        // arrives without being counted.
        leitor_->Parametros = p_;
        leitor_->ConfigurarLeitorGenerico();
        ligarContadores();
        if (modo_ == Modo::Rede) return portaRede(i);
        // The COM names are mapped in the settings file of the user's folder.
        if (!ok("pasta_usuario")) return dependeDe(i, "pasta_usuario");
        // Joined without a separator, so this counts on the folder's path ending in a slash. That
        // is also why the path is not passed through semBarraFinal() here.
        const std::string arquivoEstacao = pastaDoUsuario() + "ESTACAO.INI";
        std::string porque;
        const std::string dispositivo = devices::devicePath(p_.PortaComunicacao, arquivoEstacao, &porque);
        i.dados = {{"porta", p_.PortaComunicacao}, {"dispositivo", dispositivo}};
        if (dispositivo.empty()) {
            i.veredito = Veredito::Falha;
            i.achado = "a porta " + p_.PortaComunicacao + " não tem dispositivo nesta estação" +
                       (porque.empty() ? std::string() : ": " + umaLinha(porque));
            i.correcao = "mapeie-a em " + arquivoEstacao + ": [SerialPorts] " + p_.PortaComunicacao +
                         "=/dev/ttyUSB0 (o dispositivo do cabo do indicador), ou corrija PORTA nos parâmetros";
            return;
        }
        // Asked before opening so that the finding can tell a missing device from one that exists
        // but is busy or closed to this user; access() with F_OK makes that distinction.
        if (!devices::portExists(dispositivo)) {
            i.veredito = Veredito::Falha;
            i.achado =
                "a porta " + p_.PortaComunicacao + " (" + dispositivo + ") " +
                (::access(dispositivo.c_str(), F_OK) != 0 ? "não existe"
                                                          : "existe, mas não abre: está em uso ou sem permissão");
            i.correcao = "ligue o cabo ou o conversor USB-serial do indicador; confira [SerialPorts] " +
                         p_.PortaComunicacao + "=... em " + arquivoEstacao +
                         " (ls -l /dev/ttyUSB* /dev/ttyS*); o usuário precisa do grupo dialout; feche outro "
                         "programa que use a porta";
            return;
        }
        // Clears older messages: after a successful opening, anything in this list is read as a
        // setting the port refused and fails the item.
        dialogos_.mensagens.clear();
        bool aberta = false;
        try {
            aberta = ConfigurarPortaBalanca(leitor_->ComPortBalanca, p_);
        } catch (const std::exception& e) {
            // An exception is filed with the dialog messages and leaves aberta false, so both
            // kinds of trouble come out through the same finding.
            dialogos_.mensagens.push_back(e.what());
        }
        if (!aberta) {
            i.veredito = Veredito::Falha;
            i.achado = "a porta " + p_.PortaComunicacao + " (" + dispositivo +
                       ") não abriu: " + leitor_->ComPortBalanca->errorString() +
                       (dialogos_.mensagens.empty() ? "" : " " + umaLinha(dialogos_.mensagens.front()));
            i.correcao = "confira as permissões de " + dispositivo + " (grupo dialout) e se outro programa a usa";
            return;
        }
        // A delimiter code of 0 means none and becomes an empty string, not a string holding a NUL
        // byte. Code 2 becomes the single byte 0x02.
        leitor_->ComPortBalanca->setPacketDelimiters(
            p_.CaracterInicio ? std::string(1, static_cast<char>(p_.CaracterInicio)) : std::string(),
            p_.CaracterFim ? std::string(1, static_cast<char>(p_.CaracterFim)) : std::string());
        const std::string linha = std::to_string(p_.BitsSegundos) + " bps, " + std::to_string(p_.BitsDados) +
                                  " bits, parada " + rtl::FloatToStr(p_.BitsParada);
        if (!dialogos_.mensagens.empty()) {
            // a setting the port refused: the line runs on other settings than the indicator's
            i.veredito = Veredito::Falha;
            i.achado = "a porta " + p_.PortaComunicacao + " abriu em " + dispositivo +
                       ", mas: " + umaLinha(juntar(dialogos_.mensagens, " "));
            i.correcao = "use nos parâmetros valores que a porta aceita (BITS_SEGUNDOS, BITS_DADOS, BITS_PARADA)";
            return;
        }
        i.veredito = Veredito::Ok;
        i.achado = "porta " + p_.PortaComunicacao + " aberta em " + dispositivo + " (" + linha + ")";
    }

    // Connects to a network indicator, waiting in a local event loop that ends on connection, on
    // error or at the time limit. The handlers are attached before open() so that an early signal
    // is not lost.
    void portaRede(Item& i) {
        const std::string endereco = p_.balancaIP + ":" + std::to_string(p_.balancaIpPorta);
        i.dados = {{"endereco", endereco}};
        devices::ClientSocket* s = leitor_->ssClientBalanca;
        s->setPacketDelimiters(p_.CaracterInicio ? std::string(1, static_cast<char>(p_.CaracterInicio)) : std::string(),
                               p_.CaracterFim ? std::string(1, static_cast<char>(p_.CaracterFim)) : std::string());
        s->setHost(p_.balancaIP);
        s->setPort(p_.balancaIpPorta);
        QString erro;
        QEventLoop espera;
        QTimer limite;
        limite.setSingleShot(true);
        QObject::connect(&limite, &QTimer::timeout, &espera, &QEventLoop::quit);
        QObject::connect(s, &devices::ClientSocket::connected, &espera, &QEventLoop::quit);
        auto c = QObject::connect(s, &devices::ClientSocket::error, &espera, [&](const QString& e) {
            erro = e;
            espera.quit();
        });
        // Three cases: refused at once, with the reason taken from the socket; under way, so wait;
        // or already active, in which case waiting would only use up the whole time limit.
        if (!s->open()) {
            erro = QString::fromStdString(s->errorString());
        } else if (!s->active()) {
            limite.start(static_cast<int>(o_.tempoConexao.count()));
            espera.exec();
        }
        // The handler writes to local variables of this call, while the socket lives on in the
        // reader for leitura(). It has to be detached before they go out of scope.
        QObject::disconnect(c);
        // The socket's state decides, not the way the loop ended. An empty erro means that the
        // time ran out without any error being reported.
        if (!s->active()) {
            i.veredito = Veredito::Falha;
            i.achado = "sem conexão com o indicador em " + endereco + ": " +
                       (erro.isEmpty() ? std::string("não respondeu em ") + duracao(o_.tempoConexao.count() / 1000)
                                       : erro.toStdString());
            i.correcao = "confira se o indicador (ou o conversor serial-rede) está ligado e na rede (ping " +
                         p_.balancaIP + ") e o IP e IP_PORTA nos parâmetros da estação";
            return;
        }
        i.veredito = Veredito::Ok;
        i.achado = "conectado ao indicador em " + endereco;
    }

    // Bytes kept for the diagnosis of what the indicator sends when nothing can be read.
    static constexpr std::size_t kAmostraMaxima = 4096;

    // Hooks the counters to both the serial port and the socket; only the one that gets opened
    // delivers anything. For each frame the module's reader yields the weight and a second reader,
    // quadrosLidos_, says whether the frame was readable and gives hints about it.
    void ligarContadores() {
        TLeitorBalanca* l = leitor_.get();
        quadrosLidos_ = std::make_unique<TLeitorQuadrosBalanca>(p_);
        // The module's reader (connected first) takes each frame; then the frame is counted,
        // with what the commissioning monitor says of it.
        QObject::connect(l, &TLeitorBalanca::leitura, l, [this](double peso, bool estavel) {
            // Merely notes the reading. The frame handler picks it up right afterwards, since Qt
            // calls directly connected slots in the order of their connection. Attaching the frame
            // handler ahead of the reader's own would pair each frame with the previous weight.
            ultimoPeso_ = peso;
            ultimaEstavel_ = estavel;
        });
        auto quadro = [this](const QByteArray& b) {
            ++quadros_;
            const TQuadroBalanca q = quadrosLidos_->ler(b.toStdString());
            // The counts are nested, so quadros_ >= lidos_ >= estaveis_ holds throughout.
            // leitura() finds the first stage that stands at zero and reports that one.
            if (q.leu) {
                ++lidos_;
                peso_ = ultimoPeso_;
                temPeso_ = true;
                if (ultimaEstavel_) {
                    ++estaveis_;
                    pesoEstavel_ = ultimoPeso_;
                }
            } else {
                naoLido_ = b.toStdString();
                dicasNaoLido_ = q.dicas;
            }
            ultimoQuadro_ = b.toStdString();
            dicasUltimo_ = q.dicas;
        };
        auto bytes = [this](const QByteArray& b) {
            bytes_ += b.size();
            // bytes_ counts everything, while the sample stops at its limit: with 4000 bytes held
            // and 300 arriving, 96 are added to reach 4096. A chatty indicator cannot make it grow
            // further, and the sample keeps the start of the transmission.
            if (amostra_.size() < kAmostraMaxima)
                amostra_.append(b.constData(), std::min<std::size_t>(b.size(), kAmostraMaxima - amostra_.size()));
        };
        QObject::connect(l->ComPortBalanca, &devices::SerialPort::received, l, bytes);
        QObject::connect(l->ComPortBalanca, &devices::SerialPort::packet, l, quadro);
        QObject::connect(l->ssClientBalanca, &devices::ClientSocket::received, l, bytes);
        QObject::connect(l->ssClientBalanca, &devices::ClientSocket::packet, l, quadro);
    }

    // What the bytes received show, and the parameters the monitor would try first.
    void diagnostico(Item& i, const std::string& monitor) {
        // Enriches a finding and a remedy that the caller has already written, since the text is
        // appended to both. At most three observations are used, and of the suggestions just the
        // first.
        const TDiagnosticoBalanca d = DiagnosticarBalanca(amostra_, p_);
        std::vector<std::string> vistos(d.observacoes.begin(),
                                        d.observacoes.begin() + std::min<std::size_t>(3, d.observacoes.size()));
        if (!vistos.empty()) i.achado += ". " + juntar(vistos, " ");
        if (!d.sugestoes.empty())
            i.correcao += "; tente: " + d.sugestoes.front().descricao + " (balanca-monitor ... " +
                          TextoOpcoesBalanca(d.sugestoes.front().opcoes) + ")";
        // Goes last, so that the command for watching the frames closes the remedy. The text
        // passed in brings its own leading "; ".
        i.correcao += monitor;
    }

    void leitura() {
        // Listens for the configured time and judges what arrived. If the parameters were read and
        // the station does not weigh through an indicator, the item does not apply; otherwise it
        // needs the port that porta() left open.
        Item& i = novo("leitura", "Leitura da balança");
        if (parametrosLidos_ && p_.Parametrizado && !leBalanca())
            return naoSeAplica(i, "o peso não vem do indicador nesta estação (" + r_.modo + ")");
        if (!ok("porta")) return dependeDe(i, "porta");
        QEventLoop espera;
        // Runs for the full time even if a stable weight comes early, because the counts are part
        // of the report. The bytes and frames are delivered while this loop is running.
        QTimer::singleShot(static_cast<int>(o_.tempoBalanca.count()), &espera, &QEventLoop::quit);
        espera.exec();
        // Closed without storing PORT.INI: the station's files stay as they were.
        leitor_->ComPortBalanca->close();
        leitor_->ssClientBalanca->close();
        const std::string tempo = rtl::FloatToStr(static_cast<double>(o_.tempoBalanca.count()) / 1000.0) + " s";
        // The reported weight is the last stable one when there was one, otherwise the last one
        // read, and empty when no frame could be read.
        i.dados = {{"bytes", std::to_string(bytes_)},
                   {"quadros", std::to_string(quadros_)},
                   {"lidos", std::to_string(lidos_)},
                   {"estaveis", std::to_string(estaveis_)},
                   {"peso", temPeso_ ? rtl::FloatToStrPlain(estaveis_ > 0 ? pesoEstavel_ : peso_) : std::string()}};
        const std::string contagem = std::to_string(bytes_) + " bytes, " + std::to_string(quadros_) + " quadros, " +
                                     std::to_string(lidos_) + " lidos, " + std::to_string(estaveis_) + " estáveis em " +
                                     tempo;
        const std::string monitor = "; veja cada quadro com: balanca-monitor --empresa " + std::to_string(empresa_) +
                                    " --estacao " + r_.estacao;
        // From here the stages are tested in the order the data passes through them: bytes,
        // frames, weights, stable weights. For example, 1200 bytes, 80 frames, 80 read and 0
        // stable get past the first three tests and fail at stability, so the advice does not send
        // anyone to check the cable.
        if (bytes_ == 0) {
            i.veredito = Veredito::Falha;
            i.achado = "nada chegou do indicador em " + tempo;
            // Silence on a serial line may come from the cable or the line settings. On the
            // network the connection has already been made, so what is left to suspect is the
            // indicator's transmission mode.
            i.correcao = modo_ == Modo::Serial
                             ? "confira se o indicador está ligado e transmitindo, o cabo e se a porta é a dele; "
                               "velocidade, bits e paridade iguais aos do indicador (BITS_SEGUNDOS, BITS_DADOS, "
                               "PARIDADE)" +
                                   monitor
                             : "confira se o indicador está configurado para transmitir continuamente" + monitor;
            return;
        }
        if (quadros_ == 0) {
            i.veredito = Veredito::Falha;
            i.achado = contagem + ": os bytes não formam quadros com início " + std::to_string(p_.CaracterInicio) +
                       " e fim " + std::to_string(p_.CaracterFim);
            i.correcao = "confira INICIO_STRING e FIM_STRING nos parâmetros";
            diagnostico(i, monitor);
            return;
        }
        // With no frame read, naoLido_ and its hints belong to the last frame received.
        if (lidos_ == 0) {
            i.veredito = Veredito::Falha;
            i.achado = contagem + ": nenhum quadro dá um peso com estes parâmetros (último: " + TextoVisivel(naoLido_) +
                       (dicasNaoLido_.empty() ? "" : "; " + juntar(dicasNaoLido_, "; ")) + ")";
            i.correcao = p_.TipoRotinaBalanca == "G"
                             ? "confira POSICOES_PESO e TAMANHO_STRING (a posição conta do primeiro caractere do "
                               "quadro)"
                             : "confira o modelo, INICIO_STRING, FIM_STRING, POSICOES_PESO e TAMANHO_STRING (a "
                               "posição conta do caractere de início)";
            diagnostico(i, monitor);
            return;
        }
        if (estaveis_ == 0) {
            i.veredito = Veredito::Falha;
            i.achado = contagem + ": o peso (" + kg(peso_, p_.NumeroDecimais) +
                       ") nunca ficou estável (último: " + TextoVisivel(ultimoQuadro_) +
                       (dicasUltimo_.empty() ? "" : "; " + juntar(dicasUltimo_, "; ")) + ")";
            // The stability flag sits in a different field for each kind of routine:
            // UtilizaEstabilizacaoBalanca for G, UtilizaEstabilizacaoBalancao for the others. The
            // value 1 means that a character in the frame marks a stable weight; otherwise
            // stability is judged by repeated readings and their variation, so the advice names
            // other parameters.
            i.correcao = "com a balança parada, confira a estabilidade nos parâmetros: " +
                         std::string((p_.TipoRotinaBalanca == "G" ? p_.UtilizaEstabilizacaoBalanca
                                                                  : p_.UtilizaEstabilizacaoBalancao) == 1
                                         ? "CARACTER_ESTAB e POSICOES_ESTAB (o caractere de peso estável)"
                                         : "QUANTIDADE_VERIFICACAO_PESO e VARIACAO_VERIFICACAO_PESO") +
                         monitor;
            return;
        }
        i.veredito = Veredito::Ok;
        i.achado = contagem + "; peso estável " + kg(pesoEstavel_, p_.NumeroDecimais);
    }

    // ---- the weight file ----------------------------------------------------------------------------------

    void arquivoPeso() {
        Item& i = novo("arquivo_peso", "Pasta do arquivo de peso");
        // Goes on when the parameters were read even if that item failed, as the weight file is
        // configured apart from the indicator's fields.
        if (!ok("parametros") && !parametrosLidos_) return dependeDe(i, "parametros");
        if (modo_ != Modo::Arquivo)
            return naoSeAplica(i, "arquivo_balancao não está configurado: o peso vem do indicador");
        const std::string arquivo = rtl::Trim(arquivo_.toString());
        const auto barra = arquivo.rfind('/');
        // The folder is whatever precedes the last slash: "/mnt/peso/p.txt" gives "/mnt/peso",
        // "/p.txt" gives "/", and a bare "p.txt" gives ".", the working directory.
        const std::string pasta = barra == std::string::npos ? "." : barra == 0 ? "/" : arquivo.substr(0, barra);
        i.dados = {{"arquivo", arquivo}, {"pasta", pasta}};
        struct stat st {};
        // stat follows links here, unlike the lstat used for the user's folder: a link to a shared
        // or mounted folder is acceptable for the weight file.
        if (::stat(pasta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            i.veredito = Veredito::Falha;
            i.achado = "a pasta " + pasta + " do arquivo de peso não existe";
            i.correcao = "monte ou crie a pasta onde o programa da balança grava o arquivo, ou corrija "
                         "arquivo_balancao em talvo.config_talvo";
            return;
        }
        // The weighing forms read the file and then delete it.
        if (::access(pasta.c_str(), R_OK | W_OK | X_OK) != 0) {
            i.veredito = Veredito::Falha;
            i.achado = "a pasta " + pasta + " não pode ser lida e alterada por este usuário (modo " +
                       rtl::modeText(st.st_mode) + "): " + std::strerror(errno);
            i.correcao = "dê ao usuário da estação leitura e gravação na pasta (o arquivo é apagado depois de lido)";
            return;
        }
        // A missing file is normal between weighings and passes; one that is there but unreadable
        // would stop the next weighing.
        if (::access(arquivo.c_str(), F_OK) == 0 && ::access(arquivo.c_str(), R_OK) != 0) {
            i.veredito = Veredito::Falha;
            i.achado = "o arquivo " + arquivo + " existe mas não pode ser lido";
            i.correcao = "dê ao usuário da estação leitura no arquivo gravado pelo programa da balança";
            return;
        }
        i.veredito = Veredito::Ok;
        i.achado = "a pasta " + pasta + " pode ser lida e alterada; o arquivo " +
                   (::access(arquivo.c_str(), F_OK) == 0 ? "está lá" : "ainda não existe (é gravado a cada pesagem)");
    }

    // ---- the ticket printer -----------------------------------------------------------------------------

    void impressora() {
        Item& i = novo("impressora", "Impressora dos tickets");
        std::string destino = o_.impressora;
        std::string origem = "--impressora";
        // An explicit option skips the search. Otherwise the first title with a remembered
        // destination wins, and origem moves along with it so that the finding names the right
        // source.
        for (const char* titulo : kTitulosTicket) {
            if (!destino.empty()) break;
            destino = print::TicketPrinter::rememberedDestination(titulo);
            origem = std::string("lembrada para \"") + titulo + "\" em " + print::TicketPrinter::settingsFile();
        }
        // Nothing chosen yet is a failure if the print server has no queue either. With queues
        // available it is just a warning, since the operator can choose one at the first ticket,
        // and the station still counts as ready.
        if (destino.empty()) {
            const auto filas = print::printQueues();
            if (filas.empty()) {
                i.veredito = Veredito::Falha;
                i.achado = "nenhuma impressora escolhida nesta estação e nenhuma fila no servidor de impressão";
                i.correcao = "instale a fila da impressora matricial sem filtro (lpadmin -p TICKET -E -v <uri> -m raw) "
                             "e escolha-a no primeiro ticket, ou rode com --impressora FILA";
                return;
            }
            i.veredito = Veredito::Aviso;
            i.achado = "nenhuma impressora escolhida ainda nesta estação; filas: " + juntar(filas, ", ");
            i.correcao = "no primeiro ticket, escolha a fila da impressora matricial; ou confira uma com "
                         "--impressora FILA";
            return;
        }
        const print::Destination d = print::Destination::parse(destino);
        i.dados = {{"destino", destino}};
        if (d.kind == print::Destination::Kind::Preview) {
            // a station that shows its tickets works, but prints none
            i.veredito = Veredito::Aviso;
            i.achado = "os tickets são mostrados na tela, não impressos (" + origem + ")";
            i.correcao = "no próximo ticket, escolha a fila da impressora matricial no diálogo de impressão; ou "
                         "confira uma com --impressora FILA";
            return;
        }
        // An empty answer means ready. The choice of advice for a queue searches this text for
        // "não está aceitando", so rewording that message would switch the hint from enabling the
        // queue to creating it.
        const std::string porque = print::readiness(d);
        if (!porque.empty()) {
            i.veredito = Veredito::Falha;
            i.achado = destino + " (" + origem + "): " + porque;
            if (d.kind == print::Destination::Kind::Queue)
                i.correcao = porque.find("não está aceitando") != std::string::npos
                                 ? "libere a fila: cupsaccept " + destino + " && cupsenable " + destino
                                 : "crie a fila (lpadmin -p " + destino +
                                       " -E -v <uri> -m raw) ou escolha outra no diálogo de impressão do ticket";
            else
                i.correcao = "ligue a impressora ou escolha outro destino no diálogo de impressão do ticket";
            return;
        }
        i.veredito = Veredito::Ok;
        i.achado = destino + " (" + origem + ") pronta para receber tickets";
        // The test ticket is printed on request only, and after the destination proved ready; a
        // destination that shows tickets on screen has already returned above.
        if (!o_.imprimir) return;
        // A page of 3 rows by 80 columns with a single line of text, encoded as ESC/P like the
        // printer expects, with the station's name and the local time to recognise the paper by.
        print::TicketPage pagina(3, 80);
        pagina.put(1, 1,
                   print::printableText("TESTE DE IMPRESSAO - estacao " + r_.estacao + " - " +
                                        QDateTime::currentDateTime().toString("dd/MM/yyyy HH:mm").toStdString()),
                   print::Plain);
        const print::SendResult envio = print::send(d, print::escp::encode({pagina}), "Teste da estação");
        if (!envio.ok) {
            // Takes back the Ok given above: a printer can look ready and still refuse the job.
            i.veredito = Veredito::Falha;
            i.achado = destino + ": o ticket de teste não foi impresso: " + envio.error;
            i.correcao = "confira a impressora (papel, ligada, cabo) e a fila";
            return;
        }
        i.achado += "; ticket de teste enviado";
    }

    // ---- the integration service and the webhook -------------------------------------------------------

    void servico(const char* chave, const char* titulo, const std::string& nomeApi) {
        // Shared by the integration service and the webhook: it finds the URL under the given API
        // name and tries to connect. The item's key and title come from the caller, and the URL is
        // read with the rights of the suite's role.
        Item& i = novo(chave, titulo);
        if (!ok("papel")) return dependeDe(i, "papel");
        std::string url;
        try {
            db::Query q(kNomeBanco);
            q.sql().setLines(sql::Webhooks::SqlDadosAPI());
            q.paramByName("nome_api").setAsString(nomeApi);
            q.open();
            // No row, a null and a blank URL all leave url empty, which later means "not
            // configured" and not a failure.
            if (!q.isEmpty() && !q.fieldByName("url").isNull()) url = rtl::Trim(q.fieldByName("url").asString());
            if (!url.empty() && nomeApi == "MORVANTAAPI") {
                // The service is reached through its host and port, which the URL must name.
                db::Query c(kNomeBanco);
                c.sql().setLines(sql::MorvantaAPI::SqlConfiguracaoMorvantaAPI());
                c.open();
                int porta = 0;
                // Accepts a whole number from 1 to 65535. The webhook is not put through this
                // test, so its URL may leave the port out.
                if (!rtl::TryStrToInt(rtl::Trim(c.fieldByName("porta").asString()), porta) || porta < 1 ||
                    porta > 65535) {
                    i.veredito = Veredito::Falha;
                    i.achado = "a URL " + net::urlForDisplay(url) + " não diz a porta do serviço";
                    i.correcao = "corrija URL em talvo_mat.integracao_api (NOME = '" + nomeApi +
                                 "') para http(s)://servidor:porta";
                    return;
                }
            }
        } catch (const std::exception& e) {
            i.veredito = Veredito::Falha;
            i.achado = "configuração não lida: " + umaLinha(e.what());
            i.correcao = "confira os direitos do papel TALVO_USER em talvo_mat.integracao_api";
            return;
        }
        if (url.empty())
            return naoSeAplica(i, "não configurado (sem URL em talvo_mat.integracao_api, NOME = '" + nomeApi + "')");
        // The form made for display is used in the findings and the data; the stored URL itself
        // goes just to the client.
        const std::string mostrada = net::urlForDisplay(url);
        i.dados = {{"url", mostrada}};
        net::HttpSettings s;
        // The CA file comes from the station's settings, so a server certificate signed by the
        // plant's own authority can be verified. The time limit is the same one the database and
        // the indicator get.
        s.caFile = cfg_.arquivoCA;
        s.connectTimeout = o_.tempoConexao;
        try {
            // Returning without an exception is the whole test: no status or content is examined,
            // so "responde" in the finding speaks of the connection and not of the service's
            // answers.
            net::HttpClient(s).connectOnly(url);
        } catch (const net::HttpError& e) {
            i.veredito = Veredito::Falha;
            i.achado = mostrada + ": " + umaLinha(e.what());
            // A certificate problem is fixed on the station and a malformed URL in the database
            // table, while the remaining kinds point to the network or the service, so each gets
            // its own advice.
            if (e.kind() == net::HttpError::Kind::Tls)
                i.correcao = "o certificado do servidor não é confiável nesta estação: ponha a AC que o assina em "
                             "ca_file de [http] em " +
                             arquivoConfig() +
                             " (ou TALVO_CA_FILE), ou no repositório do sistema (update-ca-certificates); confira "
                             "também se o nome do servidor na URL é o do certificado";
            else if (e.kind() == net::HttpError::Kind::InvalidRequest)
                i.correcao = "corrija URL em talvo_mat.integracao_api (NOME = '" + nomeApi + "')";
            else
                i.correcao = "confira se o serviço está no ar e se a rede chega a ele, e a URL em "
                             "talvo_mat.integracao_api (NOME = '" +
                             nomeApi + "')";
            return;
        }
        i.veredito = Veredito::Ok;
        // The certificate is mentioned when the URL starts with "https"; a plain http address has
        // none to verify.
        i.achado = mostrada + (url.rfind("https", 0) == 0 ? " responde; certificado verificado" : " responde");
    }

    // Where the weight comes from. Serial and Rede are the two that open and read an indicator;
    // Nenhum is both the value before parametros() has run and the result for an unknown
    // communication code.
    enum class Modo { Nenhum, Serial, Rede, Arquivo, Digitado };

    // A reference to the caller's options, not a copy.
    const Opcoes& o_;
    Resultado r_;
    db::Database banco_;
    TConfiguracaoImplantacao cfg_;
    // Tells settings that were read but hold no password from settings that could not be read at
    // all.
    bool cfgLido_ = false;
    int empresa_ = 1;
    // Handed to the reader, to the frame parser and to the diagnosis. porta() changes TempoEspera
    // in it before the first two are built, so all of them work from the same values.
    TParametrizacaoPeriferico p_;
    bool parametrosLidos_ = false;
    rtl::Variant arquivo_;
    Modo modo_ = Modo::Nenhum;
    DialogosRegistrados dialogos_;
    // Created in porta(), and only for a station with an indicator; it remains null otherwise. The
    // counters' handlers use it as their context and capture this object, so the two have to live
    // together.
    std::unique_ptr<TLeitorBalanca> leitor_;
    qint64 bytes_ = 0;
    int quadros_ = 0, lidos_ = 0, estaveis_ = 0;
    std::unique_ptr<TLeitorQuadrosBalanca> quadrosLidos_;
    // The first bytes received, raw and undivided into frames, for the diagnosis when no weight
    // can be read.
    std::string amostra_;
    std::vector<std::string> dicasNaoLido_, dicasUltimo_;
    bool ultimaEstavel_ = false, temPeso_ = false;
    // ultimoPeso_ is what the module's reader last reported. It is copied to peso_ for a readable
    // frame, and to pesoEstavel_ as well when the reading was stable.
    double ultimoPeso_ = 0, peso_ = 0, pesoEstavel_ = 0;
    std::string ultimoQuadro_, naoLido_;
};

// The labels are all seven characters wide, so the titles line up in the text report.
const char* rotulo(Veredito v) {
    switch (v) {
    case Veredito::Ok: return "[ OK  ]";
    case Veredito::Aviso: return "[AVISO]";
    case Veredito::Falha: return "[FALHA]";
    case Veredito::NaoSeAplica: return "[ --  ]";
    case Veredito::NaoVerificado: return "[  ?  ]";
    }
    return "";
}

} // namespace

// The names written to the JSON document. They are separate from the labels above, so the text
// report can change without disturbing whoever reads the JSON.
const char* NomeVeredito(Veredito v) {
    switch (v) {
    case Veredito::Ok: return "ok";
    case Veredito::Aviso: return "aviso";
    case Veredito::Falha: return "falha";
    case Veredito::NaoSeAplica: return "nao_se_aplica";
    case Veredito::NaoVerificado: return "nao_verificado";
    }
    return "";
}

// Finds an item by key, or returns null. The pointer leads into the list and is no longer good
// once an item is added.
const Item* Resultado::item(const std::string& chave) const {
    for (const Item& i : itens)
        if (i.chave == chave) return &i;
    return nullptr;
}

// Ready means that nothing failed and nothing was left unchecked; warnings and items that do not
// apply are accepted. An empty list is not ready, so a result on which no check ran cannot pass.
bool Resultado::pronta() const {
    for (const Item& i : itens)
        if (i.veredito == Veredito::Falha || i.veredito == Veredito::NaoVerificado) return false;
    return !itens.empty();
}

// Condenses the verdicts into one line. A serial station where all is well has 12 items, of which
// the weight file does not apply, and reads "PRONTA: 11 itens certos, 1 não se aplica". When it is
// not ready, the titles of the failed items are listed, and counts of zero for warnings, unchecked
// and inapplicable items are left out.
std::string Resultado::resumo() const {
    int certos = 0, avisos = 0, falhas = 0, pulados = 0, foraDoModo = 0;
    std::vector<std::string> quais;
    for (const Item& i : itens) {
        switch (i.veredito) {
        case Veredito::Ok: ++certos; break;
        case Veredito::Aviso: ++avisos; break;
        case Veredito::Falha:
            ++falhas;
            quais.push_back(i.titulo);
            break;
        case Veredito::NaoVerificado: ++pulados; break;
        case Veredito::NaoSeAplica: ++foraDoModo; break;
        }
    }
    const std::string nome = "estação " + estacao + (modo.empty() ? "" : " (" + modo + ")");
    std::string r;
    if (pronta())
        r = "RESUMO: " + nome + " PRONTA: " + std::to_string(certos) + " itens certos";
    else
        r = "RESUMO: " + nome + " NÃO PRONTA: " + std::to_string(falhas) + (falhas == 1 ? " falha" : " falhas") +
            (quais.empty() ? "" : " (" + juntar(quais, ", ") + ")") + ", " + std::to_string(certos) + " certos";
    if (avisos) r += ", " + std::to_string(avisos) + (avisos == 1 ? " aviso" : " avisos");
    if (pulados) r += ", " + std::to_string(pulados) + " não verificados";
    if (foraDoModo) r += ", " + std::to_string(foraDoModo) + (foraDoModo == 1 ? " não se aplica" : " não se aplicam");
    return r;
}

std::string Resultado::texto() const {
    std::string t;
    for (const Item& i : itens) {
        t += std::string(rotulo(i.veredito)) + " " + i.titulo + ": " + i.achado + "\n";
        // The remedy is printed for failures and warnings. Unchecked items have one too, but it
        // only points at the blocking item, whose own remedy is already in the report. The eight
        // spaces bring the text under the title, past the label and its space.
        if ((i.veredito == Veredito::Falha || i.veredito == Veredito::Aviso) && !i.correcao.empty())
            t += "        O que fazer: " + i.correcao + "\n";
    }
    return t + resumo() + "\n";
}

// Unlike the text report, this keeps the remedy of every item, even an empty one, together with
// the item's data, whose values are all strings, numbers included. A consumer finds the same
// fields in each item.
std::string Resultado::json() const {
    json::Json d = json::Json::object();
    d["estacao"] = estacao;
    d["empresa"] = empresa;
    d["modo"] = modo;
    d["pronta"] = pronta();
    json::Json lista = json::Json::array();
    for (const Item& i : itens) {
        json::Json j = json::Json::object();
        j["item"] = i.chave;
        j["titulo"] = i.titulo;
        j["veredito"] = NomeVeredito(i.veredito);
        j["achado"] = i.achado;
        j["correcao"] = i.correcao;
        json::Json dados = json::Json::object();
        for (const auto& [k, v] : i.dados) dados[k] = v;
        j["dados"] = std::move(dados);
        lista.push_back(std::move(j));
    }
    d["itens"] = std::move(lista);
    d["resumo"] = resumo();
    return json::compactText(d);
}

// Runs the checks with the module's dialogs diverted to the recorder. The handler is global to the
// program, so two runs must not overlap.
Resultado Verificar(const Opcoes& opcoes) {
    Verificacao v(opcoes);
    ui::Dialogs* antes = ui::setDialogs(&v.dialogos());
    // Puts the previous handler back on every way out, exceptions included. It is declared after v
    // and so destroyed before it; the program is never left pointing at a recorder that no longer
    // exists.
    struct Devolve {
        ui::Dialogs* d;
        ~Devolve() { ui::setDialogs(d); }
    } devolve{antes};
    return v.executar();
}

} // namespace verifica
