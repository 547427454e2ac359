/*
 * Keeps a ticket page as a grid of character cells and turns it into plain text, marked text or an
 * image. put() fills the cells and the renderers read them back through cell(), so the last text
 * written at a position is the one they show. put() stores each byte as one column, which is why
 * text has to pass through printableText() before it gets there. pagesText() strings the marked
 * text of several pages together.
 */
#include "platform/print/TicketPage.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <stdexcept>

#include "platform/rtl/Strings.h"

namespace print {

// Converts to code points before counting, so that a character of several UTF-8 bytes fills one
// column: "Ração" is 7 bytes and comes out as the 5 of "Racao".
std::string printableText(std::string_view utf8) {
    const std::u32string chars = rtl::Utf8ToU32(rtl::RemoveAccents(utf8));
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) {
        if (c < 0x20 || c == 0x7F)
            out.push_back(' ');
        else if (c < 0x7F)
            out.push_back(static_cast<char>(c));
        else
            out.push_back('?');
    }
    return out;
}

TicketPage::TicketPage(int lines, int columns) : lines_(lines), columns_(columns) {
    // Checked before the resize, because a negative size cast to size_t would turn into a huge
    // one.
    if (lines < 1 || columns < 1) throw std::invalid_argument("a ticket page needs at least one line and one column");
    cells_.resize(static_cast<std::size_t>(lines) * static_cast<std::size_t>(columns));
}

void TicketPage::put(int line, int column, std::string_view ascii, TicketFonts fonts) {
    if (line < 1 || line > lines_ || column < 1) return;
    for (std::size_t i = 0; i < ascii.size() && column + static_cast<int>(i) <= columns_; ++i) {
        TicketCell& c = cells_[static_cast<std::size_t>(line - 1) * columns_ + column - 1 + i];
        c.ch = ascii[i];
        c.fonts = fonts;
        c.written = true;
    }
}

const TicketCell& TicketPage::cell(int line, int column) const {
    if (line < 1 || line > lines_ || column < 1 || column > columns_)
        throw std::out_of_range("ticket cell outside the page");
    return cells_[static_cast<std::size_t>(line - 1) * columns_ + column - 1];
}

std::string TicketPage::lineText(int line) const {
    std::string s;
    for (int c = 1; c <= columns_; ++c) s.push_back(cell(line, c).ch);
    // On an all-blank line the search gives npos, and npos + 1 wraps to 0, so the whole string is
    // erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string TicketPage::markedLine(int line) const {
    std::string s;
    TicketFonts open = Plain;
    // Ends marks in the reverse of the order they are opened below, so that a run with both
    // attributes nests as {*...*}.
    auto close = [&] {
        if (open & Bold) s.push_back('*');
        if (open & Condensed17) s.push_back('}');
        open = Plain;
    };
    int last = 0; // last written or non-blank column
    // A plain blank at the end is dropped even if it was written; a bold or condensed one stays,
    // between its marks.
    for (int c = 1; c <= columns_; ++c)
        if (cell(line, c).written && (cell(line, c).ch != ' ' || cell(line, c).fonts != Plain)) last = c;
    for (int c = 1; c <= last; ++c) {
        const TicketCell& x = cell(line, c);
        const TicketFonts f = x.written ? x.fonts : Plain;
        // A change of attributes closes the whole run and opens a new one: a bold A followed by a
        // bold condensed B gives *A*{*B*}.
        if (f != open) {
            close();
            if (f & Condensed17) s.push_back('{');
            if (f & Bold) s.push_back('*');
            open = f;
        }
        s.push_back(x.ch);
    }
    close();
    return s;
}

std::string TicketPage::text() const {
    std::vector<std::string> rows;
    for (int l = 1; l <= lines_; ++l) rows.push_back(markedLine(l));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i) out.push_back('\n');
        out += rows[i];
    }
    return out;
}

bool TicketPage::empty() const {
    // Written blanks count too, so a page can be non-empty while text() returns an empty string.
    for (const TicketCell& c : cells_)
        if (c.written) return false;
    return true;
}

QImage TicketPage::picture(int dpi) const {
    // At 96 dpi a page of 80 columns and 66 lines has cells of 9.6 by 16 pixels and a margin of
    // 24, which makes an image of 816 by 1104.
    const double colW = dpi / 10.0, lineH = dpi / 6.0, margin = dpi / 4.0;
    QImage img(static_cast<int>(columns_ * colW + 2 * margin), static_cast<int>(lines_ * lineH + 2 * margin),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(static_cast<int>(lineH * 0.9));
    QFont bold = font;
    bold.setBold(true);
    p.setPen(Qt::black);
    for (int l = 1; l <= lines_; ++l) {
        const double baseline = margin + l * lineH - lineH * 0.25;
        // Each run starts at its column; condensed characters follow at 1/17 inch.
        double x = 0;
        TicketFonts runFonts = Plain;
        bool inRun = false;
        for (int c = 1; c <= columns_; ++c) {
            const TicketCell& cell = this->cell(l, c);
            if (!cell.written) {
                inRun = false;
                continue;
            }
            // A gap or a change of fonts puts x back on the grid. At 96 dpi 17 condensed
            // characters from column 1 end at pixel 120, but a plain text after them at column 18
            // starts at 187.2.
            if (!inRun || cell.fonts != runFonts) {
                x = margin + (c - 1) * colW;
                runFonts = cell.fonts;
                inRun = true;
            }
            const bool condensed = cell.fonts & Condensed17;
            p.setFont(cell.fonts & Bold ? bold : font);
            p.save();
            p.translate(x, baseline);
            // Scaling after the translate narrows the glyph around its own start and leaves its
            // position alone.
            if (condensed) p.scale(10.0 / 17.0, 1.0);
            p.drawText(QPointF(0, 0), QString(QChar(cell.ch)));
            p.restore();
            x += condensed ? dpi / 17.0 : colW;
        }
    }
    return img;
}

bool TicketPage::savePicture(const std::string& pngPath, int dpi) const {
    return picture(dpi).save(QString::fromStdString(pngPath), "PNG");
}

std::string pagesText(const std::vector<TicketPage>& pages) {
    std::string out;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        out += "--- page " + std::to_string(i + 1) + " ---\n";
        out += pages[i].text();
        out.push_back('\n');
    }
    return out;
}

} // namespace print
