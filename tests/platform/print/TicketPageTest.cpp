// The ticket grid: where texts land, in which fonts, what is cut, when pages start; and the
// ESC/P bytes read back into the same grid.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/print/EscP.h"
#include "platform/print/TicketPage.h"
#include "platform/print/TicketPrinter.h"
#include "tests/support/EscpDecoder.h"

namespace TicketPageTest {

namespace {

using namespace print;

TEST(TicketGrid, TextsLandAtTheirLineAndColumnInTheirFonts) {
    struct Case {
        int line, column;
        std::string text;
        TicketFonts fonts;
        std::string expectLine; // the marked line after this text alone
    };
    const std::vector<Case> cases = {
        {1, 1, "  Pesagem", Plain, "  Pesagem"},
        {12, 25, "Data", Bold, std::string(24, ' ') + "*Data*"},
        {18, 34, "  1.234,50", Condensed17, std::string(33, ' ') + "{  1.234,50}"},
        {22, 34, "12.345,00", Bold | Condensed17, std::string(33, ' ') + "{*12.345,00*}"},
        {13, 11, " ", Bold, std::string(10, ' ') + "* *"},          // a written blank keeps its font
        {2, 78, "Kg de sobra", Plain, std::string(77, ' ') + "Kg"}, // cut at column 80
        {3, 80, "XY", Plain, std::string(79, ' ') + "X"},
        {4, 81, "fora", Plain, ""},                            // wholly past the edge
        {5, 1, "Ração Açúcar Pôr", Plain, "Racao Acucar Por"}, // accents removed
        {6, 1,
         "a\x1b"
         "E\tb",
         Plain, "a E b"},                        // no command gets through
        {7, 1, "5º lote ½", Plain, "5? lote ?"}, // one cell per character
    };
    for (const Case& c : cases) {
        TicketPrinter p;
        p.setPageLength(36);
        p.open();
        p.print(c.line, c.column, c.text, c.fonts);
        ASSERT_EQ(p.pages().size(), 1u) << c.text;
        EXPECT_EQ(p.pages()[0].markedLine(c.line), c.expectLine) << c.text;
    }
}

TEST(TicketGrid, LaterTextsOverwriteCellsAndRightAlignedTextsEndAtTheirColumn) {
    TicketPrinter p;
    p.open();
    p.print(5, 1, "Peso Bruto ..........", Plain);
    p.print(5, 12, "XX", Bold);
    p.printRight(6, 40, "1.234,00", Bold);
    p.printRight(7, 3, "123456"); // longer than the room left of column 3: the start is cut
    p.printRight(8, 80, "fim");
    const TicketPage& page = p.pages().at(0);
    EXPECT_EQ(page.markedLine(5), "Peso Bruto *XX*........");
    EXPECT_EQ(page.markedLine(6), std::string(32, ' ') + "*1.234,00*");
    EXPECT_EQ(page.lineText(7), "456");
    EXPECT_EQ(page.lineText(8), std::string(77, ' ') + "fim");
    EXPECT_EQ(page.columns(), 80);
    EXPECT_EQ(page.lines(), 66); // the default page
}

TEST(TicketGrid, NewPageEventForTheFirstPageAndEachPageAWritePastTheLengthOpens) {
    TicketPrinter p;
    std::vector<int> events; // page number seen by each event
    p.onNewPage = [&] {
        events.push_back(p.pageNumber());
        p.print(1, 1, "Cabecalho " + std::to_string(p.pageNumber()), Bold);
    };
    p.setPageLength(23);
    p.setColumns(40);
    p.open();
    EXPECT_EQ(events, (std::vector<int>{1}));
    p.print(23, 1, "ultima linha");
    EXPECT_EQ(events.size(), 1u);
    p.print(25, 5, "segunda");   // page 2, line 2
    p.print(3, 5, "ainda na 2"); // further writes address the current page
    p.print(51, 1, "");          // 51 = 2 pages on: page 4, line 5, even for an empty text
    EXPECT_EQ(events, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(p.pages().size(), 4u);
    EXPECT_EQ(p.pages()[0].text(), "*Cabecalho 1*" + std::string(22, '\n') + "ultima linha");
    EXPECT_EQ(p.pages()[1].text(), "*Cabecalho 2*\n    segunda\n    ainda na 2");
    EXPECT_EQ(p.pages()[2].text(), "*Cabecalho 3*");
    EXPECT_EQ(p.pages()[3].text(), "*Cabecalho 4*");
    EXPECT_EQ(p.pages()[3].columns(), 40);
}

TEST(TicketGrid, AHandlerWritingPastThePageOpensPagesWithoutLooping) {
    TicketPrinter p;
    int events = 0;
    p.onNewPage = [&] {
        ++events;
        p.print(12, 1, "sempre na proxima pagina");
    };
    p.setPageLength(10);
    p.open();
    EXPECT_EQ(events, 1);
    ASSERT_EQ(p.pages().size(), 2u);
    EXPECT_EQ(p.pages()[1].lineText(2), "sempre na proxima pagina");
}

TEST(TicketGrid, WritingOutsideAJobOrBeforeLineOrColumnOneIsAFault) {
    TicketPrinter p;
    EXPECT_THROW(p.print(1, 1, "x"), std::logic_error);
    EXPECT_FALSE(p.close()); // nothing open: nothing sent, no message
    p.open();
    EXPECT_THROW(p.print(0, 1, "x"), std::out_of_range);
    EXPECT_THROW(p.print(1, 0, "x"), std::out_of_range);
    EXPECT_THROW(p.setPageLength(128), std::invalid_argument);
}

// Two pages with every font on lines and columns that test the edges.
std::vector<TicketPage> samplePages() {
    std::vector<TicketPage> pages(2, TicketPage(36, 80));
    pages[0].put(1, 1, "topo", Plain);
    pages[0].put(12, 1, "  Pesagem", Bold);
    pages[0].put(12, 11, "4711", Plain);
    pages[0].put(12, 25, "Data", Bold);
    pages[0].put(12, 31, "15/12/2026", Condensed17);
    pages[0].put(22, 34, "  1.234,50", Bold | Condensed17);
    pages[0].put(22, 45, "Kg", Bold);
    pages[0].put(36, 71, "0123456789", Plain);
    pages[1].put(5, 2, "x", Condensed17);
    pages[1].put(5, 3, "y", Bold);
    return pages;
}

TEST(TicketEscP, TheBytesOfALineAreTheDocumentedSequence) {
    TicketPage page(36, 80);
    page.put(3, 11, "Ab", Bold | Condensed17);
    page.put(3, 14, "c", Plain);
    auto bytes = [](std::initializer_list<int> v) {
        std::string s;
        for (int c : v) s.push_back(static_cast<char>(c));
        return s;
    };
    const std::string expected = bytes({0x1B, '@', 0x1B, '2', 0x1B, 'C', 36}) // reset, 1/6", 36 lines
                                 + "\n\n"                                     // to line 3
                                 + bytes({0x1B, '$', 60, 0, 0x1B, 'E', 0x0F}) // column 11 = 60/60"
                                 + "Ab" + bytes({0x12, 0x1B, 'F'})            // fonts off again
                                 + bytes({0x1B, '$', 78, 0}) + "c"            // column 14 = 78/60"
                                 + "\r\f";
    EXPECT_EQ(escp::encode({page}), expected);
}

TEST(TicketEscP, DecodingTheBytesGivesBackEveryPage) {
    const std::vector<TicketPage> pages = samplePages();
    const std::string bytes = escp::encode(pages);
    const escpread::Decoded d = escpread::decode(bytes);
    EXPECT_TRUE(d.problems.empty()) << d.problems.front();
    EXPECT_TRUE(d.reset);
    EXPECT_TRUE(d.sixLinesPerInch);
    EXPECT_EQ(d.pageLength, 36);
    ASSERT_EQ(d.pages.size(), 2u);
    EXPECT_EQ(pagesText(d.pages), pagesText(pages));
    EXPECT_TRUE(d.pages == pages);
    // No problem above also means: no reverse feed or other command, no feed past a page's
    // bottom, nothing after the last form feed.
}

TEST(TicketEscP, TheDecoderCatchesWhatAPrinterWouldMisplace) {
    // A feed past the bottom, a position between columns, an unknown command, text left
    // without a form feed: each is a problem the decoder names.
    const std::string bytes = std::string("\x1b@\x1b"
                                          "2\x1b"
                                          "C\x02",
                                          7) +
                              "\n" + std::string("\x1b$\x07\x00", 4) +
                              "a\x1b"
                              "jq\n";
    const escpread::Decoded d = escpread::decode(bytes);
    EXPECT_EQ(d.problems.size(), 4u);
}

TEST(TicketPicture, APageDrawsItsTextsOnPaper) {
    TicketPage page(36, 80);
    page.put(12, 1, "  Pesagem", Bold);
    page.put(12, 11, "4711", Condensed17);
    const QImage img = page.picture(96);
    // 80 columns of 1/10" and 36 lines of 1/6" plus margins, at 96 dpi.
    EXPECT_EQ(img.width(), static_cast<int>(80 * 9.6 + 48));
    EXPECT_EQ(img.height(), 36 * 16 + 48);
    // Ink on line 12 only.
    auto inkBetween = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_GT(inkBetween(24 + 11 * 16, 24 + 12 * 16), 50);
    EXPECT_EQ(inkBetween(0, 24 + 11 * 16), 0);
    EXPECT_EQ(inkBetween(24 + 12 * 16, img.height()), 0);
}

} // namespace

} // namespace TicketPageTest
