/*
 * Gives each test program a database of its own, cloned from talvo_template on the first call that
 * needs a connection string, and drops it after the last test. conninfo() sets this going: it
 * finds the cluster, makes the database and prepares the clerk's login, and the connection
 * functions build on it. One State holds the cached settings and the two shared connections,
 * without a lock beyond the one around creation. The helpers at the end run SQL and load the demo
 * files against the same database.
 */
#include "tests/support/TestDb.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testdb {
namespace {

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// Returns the command's standard output without trailing blanks and throws when it exits with an
// error. Standard error is not captured and goes to the test's own.
std::string runCapture(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int rc = pclose(p);
    if (rc != 0) throw std::runtime_error("'" + cmd + "' failed:\n" + out);
    return trim(out);
}

struct State {
    std::string cluster;
    std::string dbName;
    PGconn* shared = nullptr;
    PGconn* clerk = nullptr;
    bool created = false;
};

// The clerk's login is the cluster's, shared by every test program: its name and password are
// fixed, so that programs making it at the same moment agree. The role's password belongs to
// each program's database.
constexpr const char* kClerkLogin = "talvo_teste_conferente";
// Goes unquoted into the connection string and between single quotes into SQL, so keep it to
// letters and digits.
constexpr const char* kClerkPassword = "cobsmslvsk9qs2icsbw3ix8oqbckcp";
// 29 upper-case letters and digits, as the workstations' setting holds it.
constexpr const char* kRolePassword = "TAEVR8YEVQ5EQXVE3LNKWS5JHCKI8";

State& state() {
    static State s;
    return s;
}

// The kernel cuts this name to 15 characters: test_recebimento_item is seen as test_recebiment.
// Lower case and underscores make it usable as a database name without quotes.
std::string programName() {
    std::string exe;
    std::ifstream in("/proc/self/comm");
    std::getline(in, exe);
    std::string clean;
    for (char ch : exe) clean += (isalnum(static_cast<unsigned char>(ch)) ? static_cast<char>(tolower(ch)) : '_');
    return clean.empty() ? "test" : clean;
}

// libpq hands back a connection object on failure too, so it is freed here, after its message has
// been copied. On success the caller owns it.
PGconn* connectTo(const std::string& info) {
    PGconn* c = PQconnectdb(info.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot connect (" + info + "): " + msg);
    }
    return c;
}

// Works from the "postgres" database because the server does not drop a database from a session
// connected to it. CREATE and DROP DATABASE refuse to run in a transaction block, so send each in
// a call of its own.
void runAdmin(const std::string& sql) {
    PGconn* c = connectTo(clusterConninfo() + " dbname=postgres");
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(c, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string msg = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    if (!ok) throw std::runtime_error(sql + ": " + msg);
}

// The clerk's login, as the suite's logins are made: NOINHERIT, so that it has no rights of
// its own until it takes the role on.
void createClerkLogin() {
    const std::string login = kClerkLogin;
    // The role is created if missing, and its attributes and password are set again in either
    // case, so a login left by an earlier run ends up the same. Sent as one string, the statements
    // succeed or fail together.
    const std::string sql = "DO $$ BEGIN "
                            "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" +
                            login +
                            "') THEN "
                            "CREATE ROLE " +
                            kClerkLogin + " LOGIN NOINHERIT IN ROLE talvo_user; END IF; END $$; ALTER ROLE " +
                            kClerkLogin + " LOGIN NOINHERIT PASSWORD '" + kClerkPassword + "'; GRANT talvo_user TO " +
                            kClerkLogin;
    // Another program may be making it at this very moment: try again for a while.
    for (int attempt = 0;; ++attempt) {
        try {
            runAdmin(sql);
            return;
        } catch (const std::exception&) {
            // The first try and 50 more, with pauses growing from 50 to 540 ms: close to 15
            // seconds in all. Any error is retried, so a lasting one shows up after that time.
            if (attempt >= 50) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(50 + 10 * attempt));
        }
    }
}

void createDatabase() {
    State& s = state();
    std::string prog = programName();
    // The process id keeps programs running side by side apart: "ticket" as process 4321 gets
    // test_ticket_4321. Ids are reused, hence the drop of a leftover with the same name.
    s.dbName = (prog.rfind("test_", 0) == 0 ? prog : "test_" + prog) + "_" + std::to_string(getpid());
    runAdmin("drop database if exists " + s.dbName + " with (force)");
    // Another program may be cloning the template at this very moment: the server refuses a
    // second clone while the first holds it, so try again for a while.
    for (int attempt = 0;; ++attempt) {
        try {
            runAdmin("create database " + s.dbName + " template talvo_template");
            break;
        } catch (const std::exception&) {
            // Up to 101 tries, with pauses adding up to about one minute.
            if (attempt >= 100) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + 10 * attempt));
        }
    }
    // Set as soon as the database exists, so that it is dropped at the end even if a later step
    // here throws.
    s.created = true;
    createClerkLogin();
    // conninfo() cannot be used here: this runs inside its call_once, which would wait for itself.
    PGconn* c = connectTo(clusterConninfo() + " dbname=" + s.dbName);
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    // The clerk works for every company of the plant: each company a test makes (also inside
    // the test's own transaction, as the clerk) is one he works for. A test that needs him not
    // to work for one takes it away with public.teste_conferente_deixa_empresa(code).
    const std::string login = kClerkLogin;
    // Both functions run with their owner's rights, so they work when the clerk's session sets
    // them off without rights on usuario_empresa. The trigger sees new companies; the closing
    // INSERT covers those that came with the template.
    const std::string empresas =
        "CREATE FUNCTION public.teste_conferente_trabalha_para_empresa() RETURNS trigger LANGUAGE plpgsql"
        " SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$BEGIN"
        " INSERT INTO talvo.usuario_empresa (username, codigo_empresa) VALUES ('" +
        login +
        "', NEW.codigo_empresa) ON CONFLICT DO NOTHING; RETURN NULL; END$$;"
        "CREATE TRIGGER teste_conferente_trabalha_para_empresa AFTER INSERT ON talvo_fis.empresa"
        " FOR EACH ROW EXECUTE FUNCTION public.teste_conferente_trabalha_para_empresa();"
        "CREATE FUNCTION public.teste_conferente_deixa_empresa(p_codigo_empresa numeric) RETURNS void"
        " LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$"
        " DELETE FROM talvo.usuario_empresa WHERE username = '" +
        login +
        "' AND codigo_empresa = p_codigo_empresa $$;"
        "GRANT EXECUTE ON FUNCTION public.teste_conferente_deixa_empresa(numeric) TO talvo_user;"
        "INSERT INTO talvo.usuario_empresa (username, codigo_empresa) SELECT '" +
        login + "', codigo_empresa FROM talvo_fis.empresa ON CONFLICT DO NOTHING;";
    // The whole string runs as one transaction and the result is the last command's, or the error
    // that stopped it.
    PGresult* e = PQexec(c, empresas.c_str());
    const bool okEmpresas = PQresultStatus(e) == PGRES_COMMAND_OK;
    const std::string msgEmpresas = PQresultErrorMessage(e);
    PQclear(e);
    if (!okEmpresas) {
        PQfinish(c);
        throw std::runtime_error("cannot let the clerk work for the plant's companies: " + msgEmpresas);
    }
    PGresult* r = PQexec(c, (std::string("call talvo.definir_senha_papel('TALVO_USER', '") + kRolePassword + "')").c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const std::string msg = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    if (!ok) throw std::runtime_error("cannot set the role's password: " + msg);
}

// googletest calls this once all tests have run. The cached connections are closed first; sessions
// tests left open are ended by the forced drop. A failed drop is a warning and does not fail the
// run. TALVO_KEEP_TEST_DB keeps the database.
class DropDatabase : public ::testing::Environment {
public:
    void TearDown() override {
        State& s = state();
        for (PGconn** c : {&s.clerk, &s.shared})
            if (*c) {
                PQfinish(*c);
                *c = nullptr;
            }
        if (s.created && !std::getenv("TALVO_KEEP_TEST_DB")) {
            try {
                runAdmin("drop database if exists " + s.dbName + " with (force)");
            } catch (const std::exception& e) {
                std::fprintf(stderr, "warning: %s\n", e.what());
            }
            s.created = false;
        }
    }
};

// Registers before main runs; googletest takes ownership of the object, so it must not be deleted
// here.
const bool registered = (::testing::AddGlobalTestEnvironment(new DropDatabase), true);

} // namespace

// A non-empty TALVO_PG_CONNINFO wins over the script. It must be in the keyword=value form, since
// callers append " dbname=" and more to it.
std::string clusterConninfo() {
    State& s = state();
    if (s.cluster.empty()) {
        if (const char* env = std::getenv("TALVO_PG_CONNINFO"); env && *env) {
            s.cluster = env;
        } else {
            std::string script = std::string(TALVO_SOURCE_DIR) + "/scripts/pg";
            // The script's output goes to standard error; its "url" call then supplies the string
            // to keep.
            runCapture(script + " start >&2");
            s.cluster = runCapture(script + " url");
        }
    }
    return s.cluster;
}

std::string conninfo() {
    static std::once_flag once;
    // If creation throws, the flag stays unset and the next call starts over, dropping a half-made
    // database first.
    std::call_once(once, [] { createDatabase(); });
    (void)registered;
    return clusterConninfo() + " dbname=" + state().dbName;
}

// The connection is shared and closed at teardown: a caller must not finish it, and session
// settings changed on it stay for later tests.
PGconn* conn() {
    State& s = state();
    if (!s.shared) s.shared = connectTo(conninfo());
    return s.shared;
}

// A new connection on each call, which the caller must finish.
PGconn* connect() { return connectTo(conninfo()); }

const std::string& clerkLogin() {
    static const std::string login = kClerkLogin;
    return login;
}
const std::string& clerkPassword() {
    static const std::string senha = kClerkPassword;
    return senha;
}
const std::string& rolePassword() {
    static const std::string senha = kRolePassword;
    return senha;
}

std::string clerkConninfo() {
    return conninfo() + " user=" + kClerkLogin + " password=" + kClerkPassword;
}

// Two steps in this order: the procedure checks in with the role's password, then SET ROLE
// switches the session, which a NOINHERIT login needs before it has the role's rights. `error` may
// be null.
bool takeRole(PGconn* c, std::string* error) {
    const char* senha[] = {kRolePassword};
    PGresult* r = PQexecParams(c, "call talvo.set_role('TALVO_USER', $1)", 1, nullptr, senha, nullptr, nullptr, 0);
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok && error) *error = PQresultErrorMessage(r);
    PQclear(r);
    if (!ok) return false;
    r = PQexec(c, "set role talvo_user");
    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok && error) *error = PQresultErrorMessage(r);
    PQclear(r);
    return ok;
}

// The caller owns the connection and finishes it; clerkConn() is the shared counterpart.
PGconn* connectClerk() {
    PGconn* c = connectTo(clerkConninfo());
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    std::string error;
    if (!takeRole(c, &error)) {
        PQfinish(c);
        throw std::runtime_error("the clerk cannot take the suite's role on: " + error);
    }
    return c;
}

PGconn* clerkConn() {
    State& s = state();
    if (!s.clerk) s.clerk = connectClerk();
    return s.clerk;
}

// The result is freed before the assertion, which returns from here on failure. That return leaves
// this function alone: the calling test goes on unless it checks for a fatal failure.
void exec(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    auto st = PQresultStatus(r);
    std::string msg = PQresultErrorMessage(r);
    PQclear(r);
    ASSERT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << sql << "\n" << msg;
}

// The first column of the first row as text. No row, a NULL and a failed statement all give an
// empty string, the last with a test failure added. An INSERT needs RETURNING to count as a
// success.
std::string scalar(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    std::string out;
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        ADD_FAILURE() << sql << "\n" << msg;
        return out;
    }
    if (PQntuples(r) > 0 && !PQgetisnull(r, 0, 0)) out = PQgetvalue(r, 0, 0);
    PQclear(r);
    return out;
}

namespace {

// Closes the quotes, adds an escaped quote and opens them again, so it's becomes 'it'\''s'.
std::string aspasShell(const std::string& s) {
    std::string out = "'";
    for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

// Returns an empty string on success, otherwise what psql printed. ON_ERROR_STOP turns an SQL
// error into a failing exit code. `variaveis` is pasted in unquoted, so that it can carry several
// options.
std::string psqlFile(const std::string& arquivo, const std::string& variaveis) {
    const std::string cmd = "psql " + aspasShell(conninfo()) + " -X -q -v ON_ERROR_STOP=1 " + variaveis + " -f " +
                            aspasShell(testpaths::sourceDir() + "/" + arquivo) + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "cannot run psql";
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    return pclose(p) == 0 ? "" : arquivo + ": " + out;
}

} // namespace

std::string loadDemo(const std::string& variables) {
    // The demo's logins belong to the whole cluster: another program loading the demo at the
    // same moment can make the first try fail. Loading again is harmless.
    for (const char* f : {"data/sql/demo/10_demo.sql", "data/sql/demo/60_conferencia.sql"}) {
        std::string erro = psqlFile(f, variables);
        // Three tries for each file at most; when the first file still fails, the second is not
        // loaded.
        for (int tentativa = 0; !erro.empty() && tentativa < 2; ++tentativa) erro = psqlFile(f, variables);
        if (!erro.empty()) return erro;
    }
    return {};
}

} // namespace testdb

namespace testpaths {
// These paths are fixed when the program is built, so they point to where the build saw the files.
std::string sourceDir() { return TALVO_SOURCE_DIR; }
std::string fixture(const std::string& name) { return std::string(TALVO_FIXTURES_DIR) + "/" + name; }
std::string modulePath() { return TALVO_MODULE_PATH; }
std::string hostPath() { return TALVO_HOST_PATH; }
} // namespace testpaths
