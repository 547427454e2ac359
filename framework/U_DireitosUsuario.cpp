#include "framework/U_DireitosUsuario.h"

#include "data/BancoDados.h"
#include "platform/db/Query.h"

void TDireitosUsuario::LeDireitos() { *this = LeDireitosUsuario(); }

TDireitosUsuario LeDireitosUsuario() {
    db::Query q(kNomeBanco);
    q.setName("Q_Direitos");
    q.sql().setText("SELECT COALESCE(talvo.pkg_talvo__get_no_insert(),0) NO_INSERT, "
                    "COALESCE(talvo.pkg_talvo__get_no_update(),0) NO_UPDATE, "
                    "COALESCE(talvo.pkg_talvo__get_no_delete(),0) NO_DELETE");
    q.open();
    TDireitosUsuario d;
    if (!q.isEmpty()) {
        d.NO_Insert = q.fieldByName("NO_INSERT").asFloat() == 1;
        d.NO_Update = q.fieldByName("NO_UPDATE").asFloat() == 1;
        d.NO_Delete = q.fieldByName("NO_DELETE").asFloat() == 1;
    }
    q.close();
    return d;
}
