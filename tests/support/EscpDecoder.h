#pragma once
// Reads the ESC/P bytes a ticket job sends back into pages of the ticket grid, the way an
// Epson-compatible printer would lay them on paper, so that tests can assert where each text
// landed and in which fonts. Anything a printer would do that the ticket output should never
// ask for (an unknown command, a position between columns, a line feed running past the bottom
// of the page, text after the last form feed) is listed in `problems`.
//
// Needs platform/print (a test program that uses it links platform_print).
#include <string>
#include <string_view>
#include <vector>

#include "platform/print/TicketPage.h"

namespace escpread {

struct Decoded {
    bool reset = false; // ESC @ seen before anything else
    bool sixLinesPerInch = false;
    int pageLength = 0; // ESC C n, in lines
    std::vector<print::TicketPage> pages;
    std::vector<std::string> problems;
};

Decoded decode(std::string_view bytes, int columns = 80);

} // namespace escpread
