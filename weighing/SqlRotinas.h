#pragma once
// Statements of the scale routines, as the lines their queries hold.
#include <string>
#include <vector>

namespace sql::Rotinas {

// Remembers the serial port on which a station's scale was found, for the parameter item
// :P_ID_PARAMETRO_BALANCA_ITEM (a number) and the port name :P_PORTA.
std::vector<std::string> SqlGravarPortaSerialBalanca();

} // namespace sql::Rotinas
