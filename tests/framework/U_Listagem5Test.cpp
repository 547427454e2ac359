// The listing of a grid on the default report page: column placement, alignment, the turn to
// landscape and the columns left out, the logo read once, and the PDF as printed.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinterInfo>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/U_Listagem5.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DBGrid.h"
#include "tests/framework/C_EntryGrid5Apoio.h"

namespace U_Listagem5Test {

namespace {

struct Coluna {
    const char* campo;
    int largura;
};

// The tests share one open list, reached by the grids through ds. A test builds a grid with
// grade(), hands it to a report, and then checks the bands, the pages or the printed file.
class Listagem5Test : public FormulariosTest {
protected:
    void SetUp() override {
        FormulariosTest::SetUp();
        preparaLista(lista);
        lista.open();
        ds.setDataSet(&lista);
    }
    // A grid over the list with these columns.
    ui::DBGrid* grade(const std::vector<Coluna>& cols, ui::DBGrid::Kind tipo = ui::DBGrid::Kind::Plain) {
        auto* g = new ui::DBGrid(&janela, tipo);
        g->setDataSource(&ds);
        // The field name doubles as the column title, which lets titulos() be compared with field
        // names.
        for (const Coluna& c : cols) g->addColumn(c.campo, c.campo, c.largura);
        return g;
    }
    static std::vector<std::string> titulos(const TF_Listagem5& r) {
        std::vector<std::string> t;
        // The cast holds as long as the header band contains nothing but labels.
        for (const auto& e : r.ColumnHeaderBand1->elements()) t.push_back(static_cast<print::Label&>(*e).caption);
        return t;
    }
    // The first four bytes of a file ("" when it cannot be read).
    static std::string inicioArquivo(const std::string& caminho) {
        FILE* f = std::fopen(caminho.c_str(), "rb");
        if (!f) return {};
        char cabeca[5] = {};
        const size_t n = std::fread(cabeca, 1, 4, f);
        std::fclose(f);
        // Built from the count read, so a file shorter than four bytes gives a shorter text.
        return std::string(cabeca, n);
    }
    // Collects what the command writes to standard output; its exit status is not reported, and a
    // command that cannot be started gives an empty text.
    static std::string run(const std::string& cmd) {
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
        return out;
    }

    QWidget janela;
    db::Query lista{"Data_Base"};
    // Declared after lista so that it is destroyed first, while the dataset it points at still
    // exists.
    db::DataSource ds;
};

TEST_F(Listagem5Test, ColumnsArePlacedTenUnitsApartWithTheGridsWidths) {
    TF_Listagem5 r;
    r.CriaRelatorio(grade({{"id", 60}, {"Pecuarista", 220}, {"UF", 40}, {"Peso", 90}, {"Data Abate", 80}}));
    const auto& cab = r.ColumnHeaderBand1->elements();
    const auto& det = r.DetailBand1->elements();
    ASSERT_EQ(cab.size(), 5u);
    ASSERT_EQ(det.size(), 5u);
    // Each left edge is the previous one plus that column's width plus 10, starting at 1: 1 + 60 +
    // 10 = 71, 71 + 220 + 10 = 301, 301 + 40 + 10 = 351, 351 + 90 + 10 = 451.
    const double esquerdas[5] = {1, 71, 301, 351, 451};
    // In a plain grid the numeric columns, id and Peso, go to the right; texts and the date stay
    // on the left.
    const print::HAlign alinhamentos[5] = {print::HAlign::Right, print::HAlign::Left, print::HAlign::Left,
                                           print::HAlign::Right, print::HAlign::Left};
    for (size_t i = 0; i < 5; ++i) {
        auto& l = static_cast<print::Label&>(*cab[i]);
        auto& d = static_cast<print::DataText&>(*det[i]);
        EXPECT_EQ(l.left, esquerdas[i]) << i;
        EXPECT_EQ(d.left, l.left);
        EXPECT_EQ(d.width, l.width);
        EXPECT_TRUE(l.font.bold);
        EXPECT_EQ(l.align, alinhamentos[i]) << i;
        EXPECT_EQ(d.align, alinhamentos[i]) << i;
    }
    EXPECT_EQ(r.QuickRep.page.orientation, print::Orientation::Portrait);
    // 430 is the portrait position, the base to which a landscape page adds its shift.
    EXPECT_EQ(r.QRLabel5->left, 430);
    EXPECT_FALSE(r.QRShape2->enabled);
    EXPECT_FALSE(r.ShapeRodape->enabled);
    EXPECT_EQ(r.DataSet, &lista);
}

TEST_F(Listagem5Test, SuiteGridsAlignTextsAndDatesRightToo) {
    TF_Listagem5 r;
    // In a plain grid the text and date columns here would be aligned left; only the numeric id
    // would be on the right.
    r.CriaRelatorioTV(grade({{"id", 60}, {"Pecuarista", 220}, {"Data Abate", 80}}, ui::DBGrid::Kind::Suite));
    for (const auto& e : r.DetailBand1->elements())
        EXPECT_EQ(static_cast<print::DataText&>(*e).align, print::HAlign::Right) << e->name();
}

TEST_F(Listagem5Test, TooManyColumnsTurnThePageOnceAndLeaveOutWhatDoesNotFit) {
    struct Caso {
        std::vector<Coluna> colunas;
        print::Orientation orientacao;
        std::vector<std::string> impressas;
    };
    // Columns of 300 end at 301, 611, 921 and 1231. A column left out takes no space, so "Data
    // Abate" starts at 931 and ends at 1031. With widths of 400 the third would run from 821 to
    // 1221, and so would the fourth, so both are dropped. In the last case the page stays
    // landscape although UF, the only column kept, is narrow.
    const std::vector<Caso> casos = {
        {{{"id", 300}, {"Pecuarista", 300}}, print::Orientation::Portrait, {"id", "Pecuarista"}},
        // the third ends at 921: landscape; the fourth would end at 1231 and is left out; the
        // fifth, narrower, still fits after the third
        {{{"id", 300}, {"Pecuarista", 300}, {"UF", 300}, {"Peso", 300}, {"Data Abate", 100}},
         print::Orientation::Landscape,
         {"id", "Pecuarista", "UF", "Data Abate"}},
        {{{"id", 400}, {"Pecuarista", 400}, {"UF", 400}, {"Peso", 400}},
         print::Orientation::Landscape,
         {"id", "Pecuarista"}},
        {{{"Pecuarista", 2000}, {"UF", 40}}, print::Orientation::Landscape, {"UF"}},
    };
    for (const Caso& c : casos) {
        // A new report for each case, because the turn to landscape stays with the report that
        // made it.
        TF_Listagem5 r;
        r.CriaRelatorio(grade(c.colunas));
        EXPECT_EQ(r.QuickRep.page.orientation, c.orientacao);
        EXPECT_EQ(titulos(r), c.impressas);
        EXPECT_EQ(r.DetailBand1->elements().size(), c.impressas.size());
        // On a landscape page the items at the right of the band move by 328, for example QRLabel5
        // from 430 to 758 and QRSysData2 from 664 to 992, while QRLabel4 stays at the left edge.
        const double desloc = c.orientacao == print::Orientation::Landscape ? 328 : 0;
        EXPECT_EQ(r.QRLabel5->left, 430 + desloc);
        EXPECT_EQ(r.QRSysData1->left, 482 + desloc);
        EXPECT_EQ(r.QRLabel6->left, 620 + desloc);
        EXPECT_EQ(r.QRSysData2->left, 664 + desloc);
        EXPECT_EQ(r.QRLabel4->left, 0);
        // Checks the right edges too, since a shifted item could have the expected left and still
        // run past the band.
        for (const auto& e : r.QRBand4->elements()) EXPECT_LE(e->right(), r.QuickRep.bandWidth()) << e->name();
        for (const auto& e : r.DetailBand1->elements()) EXPECT_LE(e->right(), r.QuickRep.bandWidth()) << e->name();
        // What prints is what was kept.
        std::vector<print::Page> pags = r.Paginas();
        ASSERT_FALSE(pags.empty());
        for (const auto& e : r.ColumnHeaderBand1->elements()) EXPECT_NE(pags[0].find(e->name()), nullptr);
    }
}

TEST_F(Listagem5Test, AColumnHiddenOnScreenIsNotListed) {
    TF_Listagem5 r;
    ui::DBGrid* g = grade({{"id", 60}, {"Pecuarista", 220}, {"UF", 40}});
    g->column(1).visible = false;
    // The flag is set directly on the column, so the grid is told of the change before the report
    // reads it.
    g->columnsChanged();
    r.CriaRelatorioBandTV(g);
    EXPECT_EQ(titulos(r), (std::vector<std::string>{"id", "UF"}));
    // UF takes the place the hidden column would have had: 1 + 60 + 10 = 71.
    EXPECT_EQ(r.ColumnHeaderBand1->elements().at(1)->left, 71);
}

TEST_F(Listagem5Test, PrintingGoesToThePrinterChosen) {
    TF_Listagem5 r;
    r.CriaRelatorio(grade({{"id", 60}, {"Pecuarista", 220}}));
    const std::string pdf = ::testing::TempDir() + "listagem5_impressa.pdf";
    // Removes what an earlier run may have left, so the check of the first bytes proves that this
    // run wrote the file.
    std::remove(pdf.c_str());
    // Cancelling the printer setup is not an error: Imprime() returns false and does not throw.
    dialogos.printerSetupAnswer(false);
    EXPECT_FALSE(r.Imprime());
    dialogos.printerSetupAnswer([&](ui::PrinterSetup& s) {
        // A path ending in .pdf given as the printer makes the report write that file.
        s.printer = pdf;
        return true;
    });
    EXPECT_TRUE(r.Imprime());
    EXPECT_EQ(inicioArquivo(pdf), "%PDF");
}

TEST_F(Listagem5Test, WithoutAPrinterTheListingIsSavedAsAPdfFileTheUserNames) {
    TF_Listagem5 r;
    r.CriaRelatorio(grade({{"id", 60}, {"Pecuarista", 220}}));
    r.QRLabel1->caption = "Listagem Teste";
    const std::string pdf = ::testing::TempDir() + "listagem5_salva.pdf";
    std::remove(pdf.c_str());
    // The printers differ from one machine to another, so the expectations below are relative to
    // this list.
    const QStringList instaladas = QPrinterInfo::availablePrinterNames();

    std::vector<std::string> oferecidas;
    std::string sugerida, arquivoSugerido;
    // The handler notes what the setup offered before changing it, then picks the save-as-PDF
    // entry, which leads to the file dialog answered next.
    dialogos.printerSetupAnswer([&](ui::PrinterSetup& s) {
        oferecidas = s.printers;
        sugerida = s.printer;
        s.printer = TF_Relatorio_Default5::SalvarComoPdf;
        return true;
    });
    dialogos.saveFileAnswer([&](ui::FileChoice& f) {
        arquivoSugerido = f.fileName;
        f.fileName = pdf;
        return true;
    });
    EXPECT_TRUE(r.Imprime());
    ASSERT_FALSE(oferecidas.empty());
    EXPECT_EQ(oferecidas.back(), TF_Relatorio_Default5::SalvarComoPdf);
    // The save-as-PDF entry comes on top of the installed printers, and last; on a machine without
    // printers it is the only one.
    EXPECT_EQ(oferecidas.size(), static_cast<size_t>(instaladas.size()) + 1);
    // With no printer the setup starts on the one choice that works.
    if (instaladas.isEmpty()) {
        EXPECT_EQ(sugerida, TF_Relatorio_Default5::SalvarComoPdf);
    }
    // The suggested name is the report's title, the caption of QRLabel1, with .pdf added.
    EXPECT_EQ(arquivoSugerido, "Listagem Teste.pdf");
    EXPECT_EQ(inicioArquivo(pdf), "%PDF");

    // Choosing no file cancels quietly.
    dialogos.printerSetupAnswer([](ui::PrinterSetup& s) {
        s.printer = TF_Relatorio_Default5::SalvarComoPdf;
        return true;
    });
    // Giving up at the file dialog has the same result as cancelling the setup: false, with no
    // exception.
    dialogos.saveFileAnswer([](ui::FileChoice&) { return false; });
    EXPECT_FALSE(r.Imprime());
}

TEST_F(Listagem5Test, AFailedPrintNamesThePrinterAndTheReason) {
    struct Caso {
        std::string impressora;
        std::string mensagem; // what the failure starts with
    };
    // A name made of spaces counts as no printer at all. An unknown name is reported as a printer
    // that is not installed, while a path is reported as a file that could not be saved.
    const std::vector<Caso> casos = {
        {"", "Não foi possível imprimir: nenhuma impressora foi escolhida."},
        {"  ", "Não foi possível imprimir: nenhuma impressora foi escolhida."},
        {"Impressora Fantasma", "Não foi possível imprimir em Impressora Fantasma: a impressora não está instalada "
                                "neste computador."},
        {"/pasta-que-nao-existe/listagem.pdf",
         "Não foi possível salvar o relatório em /pasta-que-nao-existe/listagem.pdf: cannot write"},
    };
    // One report serves all the cases, so each failure must leave it able to try again.
    TF_Listagem5 r;
    r.CriaRelatorio(grade({{"id", 60}}));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.impressora);
        dialogos.printerSetupAnswer([&](ui::PrinterSetup& s) {
            s.printer = c.impressora;
            return true;
        });
        try {
            r.Imprime();
            // Reached only if Imprime() returns without throwing; the failure is recorded and the
            // loop goes on to the next case.
            ADD_FAILURE() << "printed";
        } catch (const std::runtime_error& e) {
            // Compares only as many bytes as the expected text has, because the reason after
            // "cannot write" may vary.
            EXPECT_EQ(std::string(e.what()).substr(0, c.mensagem.size()), c.mensagem) << e.what();
        }
    }
}

TEST_F(Listagem5Test, AGridWithoutDatasetGivesAnEmptyListing) {
    TF_Listagem5 r;
    // No data source is set, so the report has no dataset and no columns, yet it still gives one
    // page with its title.
    auto* g = new ui::DBGrid(&janela);
    r.CriaRelatorio(g);
    EXPECT_EQ(r.DataSet, nullptr);
    EXPECT_TRUE(r.ColumnHeaderBand1->elements().empty());
    std::vector<print::Page> p = r.Paginas();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0].find("QRLabel1"), nullptr);
}

TEST_F(Listagem5Test, TheLogoIsReadOncePerReport) {
    // The unusual size is what identifies this picture on the printed pages further down.
    QImage logo(120, 40, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
    exec("INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Frigorífico Teste') "
         "ON CONFLICT (codigo_empresa) DO NOTHING");
    // PostgreSQL reads a bytea written as \x followed by hexadecimal digits; the backslash is
    // doubled for C++ only.
    exec("UPDATE talvo_fis.empresa SET logotipo = '\\x" + png.toHex().toStdString() + "' WHERE codigo_empresa = 1");
    // The last argument, false, makes the setting last for the whole session rather than the
    // transaction, which is why it is emptied at the end of the test.
    exec("SELECT set_config('talvo.empresa', '1', false)");
    // Enough rows for more than one page, so that the logo has to appear on several pages from a
    // single read.
    for (int i = 6; i <= 120; ++i)
        exec("INSERT INTO fw_gado (id, pecuarista, uf) VALUES (" + std::to_string(i) + ", 'Pecuarista " +
             std::to_string(i) + "', 'MS')");
    // Reopened so that the list contains the rows just inserted.
    lista.close();
    lista.open();

    TF_Listagem5 r;
    r.CriaRelatorio(grade({{"id", 60}, {"Pecuarista", 220}}));
    // Counted from here, after the inserts and the reopening, so that the only statement left to
    // count is the one reading the logo.
    const long long antes = banco.statementCount();
    std::vector<print::Page> p1 = r.Paginas();
    EXPECT_EQ(banco.statementCount() - antes, 1);
    ASSERT_GT(p1.size(), 1u);
    for (const print::Page& p : p1) {
        const print::Primitive* img = p.find("QRImage1");
        ASSERT_NE(img, nullptr) << p.number;
        EXPECT_EQ(img->image.size(), QSize(120, 40));
    }
    std::vector<print::Page> p2 = r.Paginas();
    // Still one statement in total after the second run: the report keeps the logo it has read.
    EXPECT_EQ(banco.statementCount() - antes, 1);
    EXPECT_EQ(p2.size(), p1.size());

    // Another report object reads it again; a disabled image is never read.
    TF_Listagem5 outro;
    outro.QRImage1->enabled = false;
    const long long meio = banco.statementCount();
    outro.Paginas();
    EXPECT_EQ(banco.statementCount(), meio);

    // No logo: an empty picture, no failure.
    exec("UPDATE talvo_fis.empresa SET logotipo = NULL WHERE codigo_empresa = 1");
    // A new report is needed here, since r already holds the logo and would not read the emptied
    // column.
    TF_Listagem5 semLogo;
    std::vector<print::Page> p3 = semLogo.Paginas();
    // Without a logo the page has no QRImage1 primitive at all, not one with an empty image.
    EXPECT_EQ(p3.at(0).find("QRImage1"), nullptr);
    exec("SELECT set_config('talvo.empresa', '', false)");
}

TEST_F(Listagem5Test, ThePdfReadsAsTheGridShowsIt) {
    // The shell returns non-zero when the tool is not found, and the test is then skipped, not
    // failed.
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext not installed";
    // Adds 145 rows. The last one weighs 150 * 10.25 = 1537.5, which has to print as 1.537,50, and
    // the date 2024-03-15 as 15/03/2024.
    for (int i = 6; i <= 150; ++i)
        exec("INSERT INTO fw_gado (id, pecuarista, uf, peso, data_abate) VALUES (" + std::to_string(i) +
             ", 'Pecuarista número " + std::to_string(i) + "', 'GO', " + std::to_string(i * 10.25) + ", '2024-03-15')");
    lista.close();
    lista.open();
    lista.fieldByName("Peso").setDisplayFormat("#,##0.00");
    TF_Listagem5 r;
    r.CriaRelatorio(grade({{"id", 50}, {"Pecuarista", 260}, {"UF", 40}, {"Peso", 90}, {"Data Abate", 90}}));
    r.QRLabel1->caption = "Listagem Recebimento do Gado";
    const std::string pdf = ::testing::TempDir() + "listagem5.pdf";
    std::string erro;
    // Stops here on failure, because the rest of the test reads the file.
    ASSERT_TRUE(r.ExportaPdf(pdf, &erro)) << erro;
    // Taken after the export, when the pages have been made; the text below must contain this
    // number as the last "Página:".
    const int paginas = r.QuickRep.pageCount();
    EXPECT_GE(paginas, 3);

    // -layout keeps the columns side by side as on the page, and the final "-" sends the text to
    // standard output, where run() collects it.
    const std::string texto = run("pdftotext -layout '" + pdf + "' -");
    for (const std::string& t :
         {std::string("Listagem Recebimento do Gado"), std::string("Pecuarista"), std::string("Pedro D'Ávila"),
          std::string("1.537,50"), std::string("15/03/2024"), std::string("TALVO - Sistemas Corporativos"),
          std::string("Emissão:"), std::string("Página: " + std::to_string(paginas))})
        EXPECT_NE(texto.find(t), std::string::npos) << t;
    // Every record once.
    size_t n = 0;
    // The searched text includes "número ", so neither the repeated column titles nor the rows
    // that were there before are counted. Ids 6 to 150 give 145; a row lost or repeated at a page
    // break would change the count.
    for (size_t at = texto.find("Pecuarista número "); at != std::string::npos;
         at = texto.find("Pecuarista número ", at + 1))
        ++n;
    EXPECT_EQ(n, 145u);
    // A picture of the first page, to look at.
    run("pdftoppm -png -r 80 -f 1 -l 1 '" + pdf + "' '" + ::testing::TempDir() + "listagem5'");
}

} // namespace

} // namespace U_Listagem5Test
