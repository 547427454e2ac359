#pragma once
// What the benchmarks on the volume data share: statements sent straight through libpq (a
// failure ends the run), and the connection to this program's database with the volume
// generator loaded (data/sql/volume/gerar_volume.sql), notices silenced.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestDb.h"

namespace bench {

inline void exec(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s\n%s\n", sql.substr(0, 200).c_str(), PQresultErrorMessage(r));
        std::abort();
    }
    PQclear(r);
}

// First column of the first row, "" when there is none.
inline std::string scalar(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    std::string out = (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return out;
}

// A new connection with the volume generator (talvo.gerar_volume) in place.
inline PGconn* conexaoVolume() {
    PGconn* conn = testdb::connect();
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    std::ifstream in(testpaths::sourceDir() + "/data/sql/volume/gerar_volume.sql");
    std::stringstream ss;
    ss << in.rdbuf();
    exec(conn, ss.str());
    return conn;
}

} // namespace bench
