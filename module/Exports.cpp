#include "module/ModuleApi.h"

extern "C" {

void DBSync(void*, PGconn*, void*) {}

void Ex_F_RecebimentoGado(void*, uint8_t) {}

void LibExit(void) {}
}
