#include "tests/support/EscpDecoder.h"

#include <optional>

namespace escpread {

Decoded decode(std::string_view bytes, int columns) {
    Decoded d;
    int line = 1, column = 1;
    print::TicketFonts fonts = print::Plain;
    std::optional<print::TicketPage> page;
    auto problem = [&](std::string what) { d.problems.push_back(std::move(what)); };
    // The page is made on first need with the length known by then, so a later ESC C counts from
    // the next page on.
    auto current = [&]() -> print::TicketPage& {
        if (!page) {
            if (d.pageLength < 1) problem("text before the page length was set");
            page.emplace(d.pageLength > 0 ? d.pageLength : 66, columns);
        }
        return *page;
    };
    auto at = [&](std::size_t i) -> int {
        if (i >= bytes.size()) {
            problem("command cut short at the end of the job");
            return -1;
        }
        return static_cast<unsigned char>(bytes[i]);
    };

    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        switch (b) {
        case 0x1B: {
            const int cmd = at(++i);
            if (cmd < 0) break;
            switch (cmd) {
            case '@':
                // `i` already stands on the command byte: 1 means that ESC was the job's first
                // byte.
                if (i != 1) problem("reset in the middle of the job");
                d.reset = true;
                fonts = print::Plain;
                break;
            case '2': d.sixLinesPerInch = true; break;
            case 'C': {
                const int n = at(++i);
                if (n == 0) problem("page length in inches");
                if (n > 0) d.pageLength = n;
                break;
            }
            case 'E': fonts |= print::Bold; break;
            case 'F': fonts &= ~print::Bold; break;
            case '$': {
                const int lo = at(++i), hi = at(++i);
                if (lo < 0 || hi < 0) break;
                // Low byte first, six units to a column: 60 and 0 give position 60, column 11.
                // Position 62 is reported and rounds down to column 11 too.
                const int pos = lo + 256 * hi;
                if (pos % 6) problem("position " + std::to_string(pos) + "/60 between columns");
                column = pos / 6 + 1;
                break;
            }
            default: problem("unknown command ESC " + std::to_string(cmd));
            }
            break;
        }
        case 0x0F: fonts |= print::Condensed17; break;
        case 0x12: fonts &= ~print::Condensed17; break;
        case 0x0D: column = 1; break;
        case 0x0A:
            if (++line > current().lines())
                problem("line feed past the bottom of page " + std::to_string(d.pages.size() + 1));
            break;
        case 0x0C:
            // With nothing printed, current() makes the page here, so a lone form feed gives a
            // blank page.
            d.pages.push_back(current());
            page.reset();
            line = 1;
            column = 1;
            break;
        default:
            if (b < 0x20 || b >= 0x7F) {
                problem("byte " + std::to_string(b) + " is not printable text");
                break;
            }
            if (column > columns) problem("text past the last column");
            current().put(line, column++, std::string_view(bytes.data() + i, 1), fonts);
        }
    }
    // Line feeds alone may have opened this page; an empty one is dropped without a problem.
    if (page && !page->empty()) problem("text after the last form feed");
    return d;
}

} // namespace escpread
