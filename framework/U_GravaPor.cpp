/*
 * Switches a query to cached editing, then attaches `upd` by address, so `upd` must outlive the
 * query's use of it.
 */
#include "framework/U_GravaPor.h"

void GravaPor(db::Query& q, db::UpdateSQL& upd, std::vector<std::string> insere, std::vector<std::string> altera,
              std::vector<std::string> exclui) {
    q.setReadOnly(false);
    q.setCachedUpdates(true);
    upd.insertSQL().setLines(std::move(insere));
    upd.modifySQL().setLines(std::move(altera));
    upd.deleteSQL().setLines(std::move(exclui));
    q.setUpdateObject(&upd);
}
