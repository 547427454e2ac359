#pragma once
// The module's life inside the host: start (the module-wide windows and the shared data
// module), taking over the host's connection, opening the reception list, and the release
// of everything before the host unloads the library.
//
// The exported functions (Exports.cpp) are thin wrappers over these routines; tests call
// the routines directly.
#include <functional>
#include <string>

#include "platform/rtl/TDateTime.h"

typedef struct pg_conn PGconn;
class QObject;

// Creates, in order, the four search dialogs, the error form and the shared data module (all
// hidden), and sets the short date format to "dd/mm/yyyy". Needs the host's QApplication.
// Does nothing when the module is already started; after FinalizaBiblioteca it first
// releases what the previous run left.
void IniciaBiblioteca();
bool BibliotecaIniciada();

// Takes over the host's open connection: installs the error handler, attaches the connection
// to Database1, imports the session parameter rows into Database1's parameter list (deleting
// them) and makes the LANGUAGE parameter the active language. A database error during the
// import reaches the caller; Database1 then keeps the host's connection and its previous
// parameter list.
void SincronizaBanco(PGconn* conexao);

// Reads the "*BDE*" rows of TALVO.TALVO_SESSION in N_VALUE order, returns them as lines
// NAME=value ("*BDE*" removed from the name) and deletes them.
void ImportaParametrosSessao(std::string& parametros);

// Creates the reception list. Modal: after the server clock check, shown until closed, then
// destroyed. Not modal: shown, and the call returns at once.
void ExibeRecebimentoGado(bool modal);

// Whether the server's clock is close enough to the workstation's to open the screen
// (within 0.125 day, three hours, either way).
bool RelogioServidorAceitavel(rtl::TDateTime servidor, rtl::TDateTime local);
// The workstation clock used by the check (tests replace it; empty puts the real one back).
void DefineRelogioLocal(std::function<rtl::TDateTime()> relogio);

// Releases the module-wide objects in order; the remaining ones (the last reception list,
// the report search dialog) go with FinalizaAplicacaoModulo.
void FinalizaBiblioteca();
// Destroys every object still owned by the module (the library is being unloaded).
void FinalizaAplicacaoModulo();

// Objects owned by the module for as long as the library is loaded.
void PossuiNaAplicacao(QObject* objeto);
