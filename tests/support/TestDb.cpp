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
    bool created = false;
};

State& state() {
    static State s;
    return s;
}

std::string programName() {
    std::string exe;
    std::ifstream in("/proc/self/comm");
    std::getline(in, exe);
    std::string clean;
    for (char ch : exe) clean += (isalnum(static_cast<unsigned char>(ch)) ? static_cast<char>(tolower(ch)) : '_');
    return clean.empty() ? "test" : clean;
}

PGconn* connectTo(const std::string& info) {
    PGconn* c = PQconnectdb(info.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot connect (" + info + "): " + msg);
    }
    return c;
}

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

void createDatabase() {
    State& s = state();
    std::string prog = programName();
    s.dbName = (prog.rfind("test_", 0) == 0 ? prog : "test_" + prog) + "_" + std::to_string(getpid());
    runAdmin("drop database if exists " + s.dbName + " with (force)");
    // Another program may be cloning the template at this very moment: the server refuses a
    // second clone while the first holds it, so try again for a while.
    for (int attempt = 0;; ++attempt) {
        try {
            runAdmin("create database " + s.dbName + " template talvo_template");
            break;
        } catch (const std::exception&) {
            if (attempt >= 100) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + 10 * attempt));
        }
    }
    s.created = true;
}

class DropDatabase : public ::testing::Environment {
public:
    void TearDown() override {
        State& s = state();
        if (s.shared) {
            PQfinish(s.shared);
            s.shared = nullptr;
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

const bool registered = (::testing::AddGlobalTestEnvironment(new DropDatabase), true);

} // namespace

std::string clusterConninfo() {
    State& s = state();
    if (s.cluster.empty()) {
        if (const char* env = std::getenv("TALVO_PG_CONNINFO"); env && *env) {
            s.cluster = env;
        } else {
            std::string script = std::string(TALVO_SOURCE_DIR) + "/scripts/pg";
            runCapture(script + " start >&2");
            s.cluster = runCapture(script + " url");
        }
    }
    return s.cluster;
}

std::string conninfo() {
    static std::once_flag once;
    std::call_once(once, [] { createDatabase(); });
    (void)registered;
    return clusterConninfo() + " dbname=" + state().dbName;
}

PGconn* conn() {
    State& s = state();
    if (!s.shared) s.shared = connectTo(conninfo());
    return s.shared;
}

PGconn* connect() { return connectTo(conninfo()); }

void exec(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    auto st = PQresultStatus(r);
    std::string msg = PQresultErrorMessage(r);
    PQclear(r);
    ASSERT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << sql << "\n" << msg;
}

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

std::string aspasShell(const std::string& s) {
    std::string out = "'";
    for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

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
        for (int tentativa = 0; !erro.empty() && tentativa < 2; ++tentativa) erro = psqlFile(f, variables);
        if (!erro.empty()) return erro;
    }
    return {};
}

} // namespace testdb

namespace testpaths {
std::string sourceDir() { return TALVO_SOURCE_DIR; }
std::string fixture(const std::string& name) { return std::string(TALVO_FIXTURES_DIR) + "/" + name; }
std::string modulePath() { return TALVO_MODULE_PATH; }
std::string hostPath() { return TALVO_HOST_PATH; }
} // namespace testpaths
