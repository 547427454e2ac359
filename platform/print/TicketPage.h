#pragma once
// One page of a dot-matrix ticket: a grid of lines and columns, both counted from 1, where
// each cell holds one printable ASCII character and the attributes it prints with.
//
// Columns are the printer's 10-cpi character positions (column 35 starts 3.4 inches from the
// left edge of the printable area). A text in the condensed 17-cpi font still takes one cell per
// character in the grid, so texts placed after it keep their columns; on paper it is only
// narrower. Text reaching past the last column is cut there.
//
// The text rendering is what tests compare: each line as its characters, bold runs between
// '*' and condensed runs between '{' and '}' (both: "{*...*}"), trailing blanks dropped.
#include <string>
#include <string_view>
#include <vector>

class QImage;

namespace print {

// Font attributes of a text on a ticket, combined with |.
enum TicketFont : unsigned {
    Plain = 0,
    Bold = 1u << 0,        // emphasized
    Condensed17 = 1u << 1, // 17 characters per inch
};
using TicketFonts = unsigned;

struct TicketCell {
    char ch = ' ';
    TicketFonts fonts = Plain;
    bool written = false; // false: nothing was placed here (the printer skips it)
    bool operator==(const TicketCell&) const = default;
};

// A text as the printer can print it: accents removed ("Ração" -> "Racao"), every other
// character outside printable ASCII as '?', control characters as blanks (so no text taken
// from the database can reach the printer as a command). One character per input character.
std::string printableText(std::string_view utf8);

class TicketPage {
public:
    TicketPage(int lines, int columns);

    int lines() const { return lines_; }
    int columns() const { return columns_; }

    // Places `ascii` (already printable) from (line, column), cut at the last column. Cells
    // already written are overwritten. Lines and columns outside the page place nothing.
    void put(int line, int column, std::string_view ascii, TicketFonts fonts);

    const TicketCell& cell(int line, int column) const;
    // The characters of a line, trailing blanks dropped (no attribute marks).
    std::string lineText(int line) const;
    // The line with its attribute marks (see the top of this file).
    std::string markedLine(int line) const;
    // Every line, marked, joined by '\n'; trailing empty lines dropped.
    std::string text() const;
    bool empty() const;

    // A picture of the page as it comes out of the printer: white paper, the grid's lines
    // 1/6 inch apart and columns 1/10 inch apart at `dpi`, bold drawn heavier and condensed
    // narrower (17 characters in the width of 10).
    QImage picture(int dpi = 96) const;
    bool savePicture(const std::string& pngPath, int dpi = 96) const;

    bool operator==(const TicketPage&) const = default;

private:
    int lines_;
    int columns_;
    std::vector<TicketCell> cells_; // row-major, lines_ x columns_
};

// The text renderings of several pages, separated by a line "--- page N ---" before each page.
std::string pagesText(const std::vector<TicketPage>& pages);

} // namespace print
