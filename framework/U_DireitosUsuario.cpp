/*
 * Fetches three flags as one row and turns them into the struct: ConsultaDireitos writes the
 * statement, the query is opened, then DireitosLidos reads it.
 */
#include "framework/U_DireitosUsuario.h"

#include "data/BancoDados.h"
#include "platform/db/Query.h"

void TDireitosUsuario::LeDireitos() { *this = LeDireitosUsuario(); }

TDireitosUsuario LeDireitosUsuario() {
    db::Query q(kNomeBanco);
    ConsultaDireitos(q);
    q.open();
    return DireitosLidos(q);
}

void ConsultaDireitos(db::Query& q) {
    // Closed first, so a query that is already open can take the new text. The aliases below are
    // the names DireitosLidos looks up.
    q.close();
    q.setName("Q_Direitos");
    q.sql().setText("SELECT COALESCE(talvo.pkg_talvo__get_no_insert(),0) NO_INSERT, "
                    "COALESCE(talvo.pkg_talvo__get_no_update(),0) NO_UPDATE, "
                    "COALESCE(talvo.pkg_talvo__get_no_delete(),0) NO_DELETE");
}

TDireitosUsuario DireitosLidos(const db::Query& q) {
    TDireitosUsuario d;
    if (q.active() && !q.isEmpty()) {
        d.NO_Insert = q.fieldByName("NO_INSERT").asFloat() == 1;
        d.NO_Update = q.fieldByName("NO_UPDATE").asFloat() == 1;
        d.NO_Delete = q.fieldByName("NO_DELETE").asFloat() == 1;
    }
    return d;
}
