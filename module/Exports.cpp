// The three functions the host resolves, and the library's start and end.
//
// The library starts while it is being loaded when the host already runs its QApplication
// (the host's order); loaded earlier, it starts on the first call of DBSync or
// Ex_F_RecebimentoGado instead. The library stays mapped once loaded (it hooks into the
// host's QApplication), so a host that unloads and loads it again gets the same code without
// a new load-time start: the first export after LibExit starts the module afresh.
// Exceptions cross the boundary as C++ exceptions: the host is built with the same compiler
// and reports them.
#include <QCoreApplication>

#include <cstdio>
#include <exception>

#include "module/ModuleApi.h"
#include "module/U_Biblioteca.h"

namespace {

__attribute__((constructor)) void carregaBiblioteca() {
    if (!QCoreApplication::instance()) return;
    try {
        IniciaBiblioteca();
    } catch (const std::exception& e) {
        // Nothing may escape while the loader runs; the first export starts again and reports.
        std::fprintf(stderr, "recebimento_gado: start failed: %s\n", e.what());
    }
}

// No unload hook: the library is linked to stay mapped (-z nodelete), so its finalisers run
// only while the process exits, after Qt's own globals may already be gone; the windows left
// for the unload (the report search dialog) go with the process.

} // namespace

extern "C" {

void DBSync(void*, PGconn* connection, void*) { SincronizaBanco(connection); }

void Ex_F_RecebimentoGado(void*, uint8_t modal) { ExibeRecebimentoGado(modal != 0); }

void LibExit(void) { FinalizaBiblioteca(); }
}
