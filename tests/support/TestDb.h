#pragma once
// A fresh database for each test program, cloned from the template that scripts/pg builds
// from data/sql, and dropped when the program ends.
#include <libpq-fe.h>

#include <string>

namespace testdb {

// Shared connection to this program's database (created on first use).
PGconn* conn();
// Connection string of this program's database.
std::string conninfo();
// Connection string of the cluster as its superuser, without a database name.
std::string clusterConninfo();
// A new connection to this program's database; the caller closes it with PQfinish.
PGconn* connect();
// Runs one statement on `c` and fails the current test when it does not succeed.
void exec(PGconn* c, const std::string& sql);
// First column of the first row of a query, "" when there is no row.
std::string scalar(PGconn* c, const std::string& sql);
// Loads the demo plant (data/sql/demo, with its document checks) into this program's database;
// `variables` are psql settings ("-v balanca_porta=4123"). "" when it went well, else psql's output.
std::string loadDemo(const std::string& variables = {});

} // namespace testdb

namespace testpaths {
std::string sourceDir();
std::string fixture(const std::string& name);
std::string modulePath();
std::string hostPath();
} // namespace testpaths
