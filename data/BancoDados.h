#pragma once
// The name of the suite's database. The module's forms, datasets and routines all work on one
// connection, the Database of the data module, and find it by this name (in any letter case).
inline constexpr const char* kNomeBanco = "Data_Base";
