#pragma once
// The host's side of the module tests: a QApplication (offscreen), a connection of the "host"
// with a transaction open, and rows written into the session table as the host writes them.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>

namespace apoio {

// Creates the QApplication once for the whole program.
void garanteAplicacao();

// Runs one statement on `c` with text parameters; fails the test when it does not succeed.
void executa(PGconn* c, const std::string& sql, std::initializer_list<const char*> params = {});

// A session row as the host writes it.
void linhaSessao(PGconn* c, const std::string& nome, const char* valor, int ordem);

} // namespace apoio
