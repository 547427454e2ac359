// The invoice tests show forms: one Qt application for the program.
#include "tests/support/QtAppEnv.h"
