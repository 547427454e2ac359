#pragma once
// Makes a record form's query writable the one way the forms do it: its changes stay in its
// cache until saved, and `upd` writes them with these insert, modify and delete statements.
#include <string>
#include <vector>

#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"

void GravaPor(db::Query& q, db::UpdateSQL& upd, std::vector<std::string> insere, std::vector<std::string> altera,
              std::vector<std::string> exclui);
