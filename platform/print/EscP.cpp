/*
 * Turns laid-out ticket pages into one byte string. encode writes the job prologue, then walks
 * each page downwards, tracking the head's line to count line feeds, and hands each line with text
 * to encodeLine, which splits it into runs of equal fonts. Nothing is sent here; the caller gets
 * the bytes.
 */
#include "platform/print/EscP.h"

#include <stdexcept>

namespace print::escp {

namespace {

void encodeLine(const TicketPage& page, int line, std::string& out) {
    const int columns = page.columns();
    int c = 1;
    while (c <= columns) {
        const TicketCell& first = page.cell(line, c);
        if (!first.written) {
            ++c;
            continue;
        }
        const int pos = (c - 1) * kUnitsPerColumn;
        // The position goes out low byte first: column 50 gives 49 * 6 = 294 units, sent as 38 and
        // 1.
        out += {ESC, '$', static_cast<char>(pos % 256), static_cast<char>(pos / 256)};
        if (first.fonts & Bold) out += {ESC, 'E'};
        if (first.fonts & Condensed17) out.push_back(SI);
        for (; c <= columns; ++c) {
            const TicketCell& x = page.cell(line, c);
            // c stays on the cell that ended the run, so the outer loop looks at that cell next.
            if (!x.written || x.fonts != first.fonts) break;
            out.push_back(x.ch);
        }
        if (first.fonts & Condensed17) out.push_back(DC2);
        if (first.fonts & Bold) out += {ESC, 'F'};
    }
}

bool lineHasText(const TicketPage& page, int line) {
    for (int c = 1; c <= page.columns(); ++c)
        if (page.cell(line, c).written) return true;
    return false;
}

} // namespace

std::string encode(const std::vector<TicketPage>& pages) {
    if (pages.empty()) return {};
    const int length = pages.front().lines();
    if (length > kMaxPageLines) throw std::invalid_argument("page length beyond what the printer takes in lines");
    std::string out{ESC, '@', ESC, '2', ESC, 'C', static_cast<char>(length)};
    for (const TicketPage& page : pages) {
        if (page.lines() != length) throw std::invalid_argument("pages of one job must have the same length");
        int at = 1; // the line the print head is on
        for (int line = 1; line <= page.lines(); ++line) {
            if (!lineHasText(page, line)) continue;
            out.append(static_cast<std::size_t>(line - at), LF);
            at = line;
            encodeLine(page, line, out);
            out.push_back(CR);
        }
        out.push_back(FF);
    }
    return out;
}

} // namespace print::escp
