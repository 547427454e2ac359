// Banded report pages: where bands land on pages, what each page holds, and the outputs
// (PDF read back with pdftotext, images).
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/print/Report.h"

namespace ReportTest {

namespace {

// The QApplication of the program is made in QtAppEnv.cpp.

using namespace print;

// A listing of `rows` records: header with a title, column header, one data text, a footer
// with the page number.
struct Listing {
    Report r;
    std::vector<std::string> data;
    // The value and count callbacks set up here capture this, so a Listing must stay where it was
    // built: a copied or moved one would keep reading the first object's data. Each test therefore
    // makes its own as a local.
    Listing(int rows, double detailHeight = 17) {
        for (int i = 0; i < rows; ++i) data.push_back("linha " + std::to_string(i + 1));
        Band* h = r.addBand("Cabecalho", BandType::PageHeader, 60);
        auto* t = h->add<Label>("Titulo");
        t->caption = "Listagem de teste";
        t->setBounds(400, 10, 300, 20);
        Band* c = r.addBand("Colunas", BandType::ColumnHeader, 20);
        auto* l = c->add<Label>("Col1");
        l->caption = "Nome";
        l->setBounds(1, 2, 100, 16);
        Band* d = r.addBand("Detalhe", BandType::Detail, detailHeight);
        auto* dt = d->add<DataText>("Val1");
        dt->setBounds(1, 1, 100, 15);
        // Read when the report is laid out, not now, so a test may still change data after
        // construction. The index counts from 0, so i = 41 gives "linha 42", and at() throws on an
        // index past the rows.
        dt->value = [this](int i) { return data.at(static_cast<size_t>(i)); };
        Band* f = r.addBand("Rodape", BandType::PageFooter, 30);
        auto* p = f->add<SysData>("Pagina", SysData::Data::PageNumber);
        p->prefix = "Página: ";
        p->setBounds(600, 5, 100, 16);
        r.records.count = [this] { return static_cast<int>(data.size()); };
    }
};

// The paper is A4 with 10 mm margins on each side: 210 - 20 = 190 mm across in portrait. Landscape
// swaps the sides, giving 297 - 20 = 277 mm across and 190 mm down.
TEST(ReportLayout, UsableWidthFollowsOrientation) {
    PageSetup p;
    EXPECT_NEAR(p.usableWidth(), mmToUnits(190), 1e-9);
    p.orientation = Orientation::Landscape;
    EXPECT_NEAR(p.usableWidth(), mmToUnits(277), 1e-9);
    EXPECT_NEAR(p.usableHeight(), mmToUnits(190), 1e-9);
}

TEST(ReportLayout, DetailsFlowOverPagesWithHeadersAndFootersOnEach) {
    Listing l(100);
    std::vector<Page> pages = l.r.paginate();
    ASSERT_GT(pages.size(), 1u);
    // Every record printed exactly once, in order, and every page carries its headers and
    // its own page number at the bottom.
    std::vector<std::string> seen;
    // Rectangles on a page are measured from the paper's top edge, margin included. The 30 units
    // of the footer end at this line, so its text, 5 units down in the band, starts at bottom -
    // 25.
    const double bottom = mmToUnits(297 - 10);
    for (const Page& p : pages) {
        ASSERT_NE(p.find("Titulo"), nullptr);
        ASSERT_NE(p.find("Col1"), nullptr);
        const Primitive* num = p.find("Pagina");
        ASSERT_NE(num, nullptr);
        EXPECT_EQ(num->text, "Página: " + std::to_string(p.number));
        EXPECT_NEAR(num->rect.top(), bottom - 30 + 5, 1e-6);
        // Starts again for each page because tops start again at the header. With 17-unit details,
        // one text ends at 16 and the next starts at 18 from the first detail's top, so the strict
        // comparison also catches two records printed over each other.
        double lastBottom = 0;
        for (const Primitive* v : p.findAll("Val1")) {
            seen.push_back(v->text);
            EXPECT_GE(v->rect.top(), p.find("Col1")->rect.bottom());
            EXPECT_LE(v->rect.bottom(), bottom - 30);
            EXPECT_GT(v->rect.top(), lastBottom);
            lastBottom = v->rect.bottom();
        }
    }
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], "linha " + std::to_string(i + 1));
    EXPECT_EQ(l.r.pageCount(), static_cast<int>(pages.size()));
}

TEST(ReportLayout, PageCountMatchesRoom) {
    // usable height 277 mm; header 60 + column header 20 + footer 30 leaves the rest for
    // details of 17 units.
    const double room = mmToUnits(277) - 60 - 20 - 30;
    // The cast drops the fraction: a detail that fits only in part goes to the next page.
    const int perPage = static_cast<int>(room / 17);
    struct Case {
        int rows;
        int pages;
    };
    // No records still give one page with its headers and footer. A page filled exactly must not
    // open another, so perPage rows stay on one page and 3 * perPage on three, while one row more
    // than perPage needs a second.
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{perPage, 1}, Case{perPage + 1, 2}, Case{3 * perPage, 3}}) {
        Listing l(c.rows);
        EXPECT_EQ(l.r.paginate().size(), static_cast<size_t>(c.pages)) << c.rows << " rows";
    }
}

// A detail of 5000 units fits on no page, even an empty one. Layout has to place it anyway and
// move on, since waiting for a page with enough room would never end.
TEST(ReportLayout, BandTallerThanThePageStillPrintsOnePerPage) {
    Listing l(3, 5000);
    std::vector<Page> pages = l.r.paginate();
    ASSERT_EQ(pages.size(), 3u);
    for (const Page& p : pages) EXPECT_EQ(p.findAll("Val1").size(), 1u);
}

TEST(ReportLayout, BeforePrintOfReportAndBands) {
    Listing l(5);
    int headerCalls = 0;
    l.r.band(BandType::PageHeader)->beforePrint = [&](Band&, bool&) { ++headerCalls; };
    // Called once per record, and go decides whether that record prints: the counter runs from 0
    // to 4 and 0, 2 and 4 pass, hence three texts out of five.
    l.r.band(BandType::Detail)->beforePrint = [&](Band&, bool& go) {
        static int k = 0;
        go = (k++ % 2) == 0;
    };
    std::vector<Page> pages = l.r.paginate();
    EXPECT_EQ(headerCalls, 1);
    EXPECT_EQ(pages.at(0).findAll("Val1").size(), 3u);

    // A report that refuses to print has no pages at all, unlike one without records, which still
    // has one. This comes last because paginating again would also call the band handlers above
    // and change their counts.
    l.r.beforePrint = [](Report&, bool& go) { go = false; };
    EXPECT_TRUE(l.r.paginate().empty());
}

// A disabled band gives up its height, while a disabled element leaves its band as tall as before:
// the 20 units of the column header go, but the 60 of the page header stay although its title is
// gone.
TEST(ReportLayout, DisabledElementsAndBandsAreLeftOut) {
    Listing l(2);
    l.r.band(BandType::ColumnHeader)->enabled = false;
    l.r.band(BandType::PageHeader)->find("Titulo")->enabled = false;
    Page p = l.r.paginate().at(0);
    EXPECT_EQ(p.find("Col1"), nullptr);
    EXPECT_EQ(p.find("Titulo"), nullptr);
    // Without the column header the first detail sits right under the page header.
    EXPECT_NEAR(p.find("Val1")->rect.top(), mmToUnits(10) + 60 + 1, 1e-6);
}

// The right edge is the largest left plus width: 111 + 50 = 161 with both labels, 1 + 100 = 101
// once C is removed, and 0 for a band without elements.
TEST(ReportLayout, RemoveAndRightmost) {
    Band b("B", BandType::ColumnHeader, 20);
    EXPECT_EQ(b.rightmost(), 0);
    auto* a = b.add<Label>("A");
    a->setBounds(1, 0, 100, 10);
    auto* c = b.add<Label>("C");
    c->setBounds(111, 0, 50, 10);
    EXPECT_EQ(b.rightmost(), 161);
    EXPECT_TRUE(b.remove(c));
    EXPECT_FALSE(b.remove(c));
    EXPECT_EQ(b.rightmost(), 101);
}

TEST(ReportLayout, SysDataUsesOneMomentForTheWholeReport) {
    Report r;
    r.printTime = QDateTime(QDate(2026, 12, 15), QTime(6, 30, 5));
    // A footer alone, with no detail band and no record count set, is enough for one page.
    Band* f = r.addBand("Rodape", BandType::PageFooter, 20);
    f->add<SysData>("Quando", SysData::Data::DateTime)->setBounds(0, 0, 100, 10);
    f->add<SysData>("Dia", SysData::Data::Date)->setBounds(0, 0, 100, 10);
    Page p = r.paginate().at(0);
    EXPECT_EQ(p.find("Quando")->text, "15/12/2026 06:30:05");
    EXPECT_EQ(p.find("Dia")->text, "15/12/2026");
}

// Gives what the command wrote to its standard output. The exit status is dropped and a failed
// start gives an empty string, so a failure shows up in the callers' comparisons.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
}

// The value of one "Name:   value" line of pdfinfo.
std::string infoValue(const std::string& info, const std::string& name) {
    std::istringstream in(info);
    std::string line;
    while (std::getline(in, line)) {
        // Matches only at the start of the line and with the colon, so "Pages" does not pick up
        // the "Page size" line.
        if (line.rfind(name + ":", 0) != 0) continue;
        std::string v = line.substr(name.size() + 1);
        v.erase(0, v.find_first_not_of(' '));
        return v;
    }
    return {};
}

bool havePdfToText() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

TEST(ReportOutput, PdfHoldsEveryPageAndItsTexts) {
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext not installed";
    QTemporaryDir dir;
    Listing l(100);
    // Record 42, with accents and an ampersand, to see that the text survives the way into the PDF
    // and back.
    l.data[41] = "Ração & Açúcar";
    const std::string path = dir.filePath("lista.pdf").toStdString();
    ASSERT_TRUE(l.r.exportPdf(path));
    const int pages = l.r.pageCount();
    ASSERT_GT(pages, 1);
    std::string info = run("pdfinfo '" + path + "'");
    EXPECT_EQ(infoValue(info, "Pages"), std::to_string(pages)) << info;
    // A4 in points of 1/72 inch: 210 mm is about 595 and 297 mm about 842.
    EXPECT_EQ(infoValue(info, "Page size"), "595 x 842 pts (A4)") << info;
    std::string text = run("pdftotext -layout '" + path + "' -");
    EXPECT_NE(text.find("Listagem de teste"), std::string::npos);
    EXPECT_NE(text.find("linha 100"), std::string::npos);
    EXPECT_NE(text.find("Ração & Açúcar"), std::string::npos);
    EXPECT_NE(text.find("Página: " + std::to_string(pages)), std::string::npos);
}

TEST(ReportOutput, LandscapePdfIsWiderThanTall) {
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext not installed";
    QTemporaryDir dir;
    Listing l(3);
    l.r.page.orientation = Orientation::Landscape;
    const std::string path = dir.filePath("paisagem.pdf").toStdString();
    ASSERT_TRUE(l.r.exportPdf(path));
    std::string info = run("pdfinfo '" + path + "'");
    EXPECT_EQ(infoValue(info, "Page size"), "842 x 595 pts (A4)") << info;
}

TEST(ReportOutput, UnwritablePathIsReported) {
    Listing l(1);
    std::string err;
    EXPECT_FALSE(l.r.exportPdf("/nonexistent-dir/x.pdf", &err));
    EXPECT_NE(err.find("/nonexistent-dir/x.pdf"), std::string::npos);
}

// At 96 dpi, 210 mm is 793.7 pixels and 297 mm is 1122.5, so one pixel either way is allowed for
// rounding.
TEST(ReportOutput, ImagesShowInkWhereTheTextIs) {
    Listing l(2);
    std::vector<QImage> imgs = l.r.renderImages(96);
    ASSERT_EQ(imgs.size(), 1u);
    const QImage& img = imgs[0];
    EXPECT_NEAR(img.width(), 794, 1);
    EXPECT_NEAR(img.height(), 1123, 1);
    // Some dark pixel inside the first data text's rectangle, none in the empty middle.
    auto inkIn = [&](QRect r) {
        // The bounds are inclusive because QRect's bottom() and right() name the last row and
        // column inside the rectangle.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(img.pixel(x, y)) < 128) return true;
        return false;
    };
    const int left = static_cast<int>(mmToUnits(10));
    // Layout units serve directly as pixels at this resolution; another dpi would need these
    // positions scaled. The first detail lies below the margin, the 60 of the page header and the
    // 20 of the column header.
    const int top = static_cast<int>(mmToUnits(10)) + 60 + 20;
    EXPECT_TRUE(inkIn(QRect(left + 1, top + 1, 100, 15)));
    EXPECT_FALSE(inkIn(QRect(300, 500, 200, 200)));
}

} // namespace

} // namespace ReportTest
