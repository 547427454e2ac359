#pragma once
// The user's rights over the screens: true where the user may NOT insert, change, delete.
// The list and record forms hold them as their own NO_Insert, NO_Update and NO_Delete.
struct TDireitosUsuario {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    // Reads the connected user's rights into these three.
    void LeDireitos();
};
// The connected user's rights, read from the suite's session routines.
TDireitosUsuario LeDireitosUsuario();

namespace db {
class Query;
}
// The same read as a query to be opened along with others of a form's opening
// (db::Query::openTogether); DireitosLidos reads it once open.
void ConsultaDireitos(db::Query& q);
TDireitosUsuario DireitosLidos(const db::Query& q);
