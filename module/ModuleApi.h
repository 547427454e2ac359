#pragma once
// The module's binary interface: the three functions the host resolves after loading the
// library. The host includes this header for the pointer types; nothing else of the module
// is visible outside the library.
#include <cstdint>

extern "C" {
typedef struct pg_conn PGconn;

#define TALVO_EXPORT __attribute__((visibility("default")))

// Takes over the host's open database connection. The first and third arguments are
// the host's own and are not read.
TALVO_EXPORT void DBSync(void* hostReserved1, PGconn* connection, void* hostReserved2);

// Opens the reception list: modally (after the server clock check) when `modal` is
// non-zero, otherwise shown and returned at once.
TALVO_EXPORT void Ex_F_RecebimentoGado(void* hostReserved, uint8_t modal);

// Releases the module's global objects before the host unloads the library.
TALVO_EXPORT void LibExit(void);
}

using DBSyncFn = void (*)(void*, PGconn*, void*);
using ExRecebimentoGadoFn = void (*)(void*, uint8_t);
using LibExitFn = void (*)(void);
