#pragma once
// A fresh database for each test program, cloned from the template that scripts/pg builds
// from data/sql, and dropped when the program ends.
#include <libpq-fe.h>

#include <string>

namespace testdb {

// Two kinds of session reach this program's database:
// - the cluster's superuser (conn, connect, conninfo): the administrator, who sets up data and
//   looks at what a test left behind, and nothing else;
// - the plant's clerk (clerkConn, connectClerk, clerkConninfo): a login of the suite, NOINHERIT
//   and member of talvo_user, which takes the suite's role on as the host does
//   (talvo.set_role with the role's password, then SET ROLE talvo_user). The business code
//   under test always works through a clerk's session.

// Shared superuser connection to this program's database (created on first use).
PGconn* conn();
// Connection string of this program's database, as the superuser.
std::string conninfo();
// Connection string of the cluster as its superuser, without a database name.
std::string clusterConninfo();
// A new superuser connection to this program's database; the caller closes it with PQfinish.
PGconn* connect();

// The clerk's login (a role of the whole cluster, made on first use) and its password.
const std::string& clerkLogin();
const std::string& clerkPassword();
// The password that enables TALVO_USER in this program's database (set when it is made).
const std::string& rolePassword();
// Connection string of this program's database as the clerk, with his password: what a
// workstation's settings hold (SERVER NAME of a connection of the module's own).
std::string clerkConninfo();
// Takes the suite's role on a connection of a member login, as the host does: true when it went.
bool takeRole(PGconn* c, std::string* error = nullptr);
// The clerk's shared connection, with the role taken on (opened on first use).
PGconn* clerkConn();
// A new clerk's connection with the role taken on (another workstation); closed with PQfinish.
PGconn* connectClerk();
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
