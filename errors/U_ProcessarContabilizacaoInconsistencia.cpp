/*
 * Lists the rows of talvo_fis.inconsistencia_contabilizacao in a read-only grid and prints them as
 * a banded report. The constructor sets up the query, the grid and the bands; FormCreate then
 * opens the query and works out the company and period texts. When a report runs,
 * RelatorioBeforePrint fills the heading labels and has MontaLinhas cut the descriptions into
 * linhas_, which the detail band reads through texto. The report therefore pages over printed
 * lines, not over records, and linhas_ has to be rebuilt before the lines are counted.
 */
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include <QtCore/QDateTime>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <stdexcept>

#include "data/U_TALVO.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PrivateFiles.h"
#include "platform/ui/Dialogs.h"

QPointer<TF_ProcessarContabilizacaoInconsistencia> F_ProcessarContabilizacaoInconsistencia;

namespace {

// Report layout, in report units (1/96 inch) across the usable width of an A4 page.
struct Coluna {
    // A width of 0 means that the column runs from left to the right edge of the band.
    // CriaRelatorio works this out for both the titles and the data.
    const char* titulo;
    const char* campo;
    double left, width;
    print::HAlign align;
};
// The description must stay last: MontaLinhas takes the final entry's left to work out the
// wrapping width. In a band 700 units wide the description would get 700 - 442 = 258 units.
const Coluna kColunas[] = {
    {"Empresa", "CODIGO_EMPRESA", 0, 48, print::HAlign::Right},
    {"Data", "DATA", 56, 104, print::HAlign::Left},
    {"Chave", "CHAVE", 164, 104, print::HAlign::Left},
    {"Espécie", "ESPECIE", 272, 70, print::HAlign::Left},
    {"Documento", "DOCUMENTO", 346, 92, print::HAlign::Left},
    {"Descrição", "DESCRICAO_ERRO", 442, 0, print::HAlign::Left}, // to the right edge
};
// Height of one entry of linhas_. A description cut into three pieces takes three detail bands, 45
// units in all.
constexpr double kLinha = 15;

// Leaves the font family at its default; quebra reads the family from the same object, so
// measuring and printing agree.
print::Font fonte(double pt, bool bold = false) {
    print::Font f;
    f.pointSize = pt;
    f.bold = bold;
    return f;
}

// Breaks a text into lines no wider than `width` units when printed in `font`.
std::vector<std::string> quebra(const std::string& texto, const print::Font& font, double width) {
    QImage medida(1, 1, QImage::Format_RGB32);
    // 96 / 0.0254 is about 3780 dots per metre.
    medida.setDotsPerMeterX(3780); // 96 dots per inch: one dot per report unit
    medida.setDotsPerMeterY(3780);
    QFont f(QString::fromStdString(font.family));
    f.setPointSizeF(font.pointSize);
    f.setBold(font.bold);
    // Measuring against the image instead of the screen keeps the wrapping independent of the
    // monitor: 8 points come to 8 * 96 / 72 = 10.67 units on each workstation.
    QFontMetricsF fm(f, &medida);
    std::vector<std::string> out;
    QString t = QString::fromStdString(texto);
    // The pair must be replaced first; replacing the lone carriage return first would turn one
    // Windows line end into two breaks and add an empty line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& paragrafo : t.split(QLatin1Char('\n'))) {
        QString linha;
        for (const QString& palavra : paragrafo.split(QLatin1Char(' '))) {
            QString tentativa = linha.isEmpty() ? palavra : linha + QLatin1Char(' ') + palavra;
            // An empty line takes its word even when that is too wide, so that the loop below can
            // cut it.
            if (fm.horizontalAdvance(tentativa) <= width || linha.isEmpty()) {
                linha = tentativa;
                // A single word wider than the column is cut where it no longer fits.
                while (fm.horizontalAdvance(linha) > width && linha.size() > 1) {
                    // n stops at 1, so each turn removes at least one character and the loop ends.
                    // If 40 letters fit, a 100-letter word starting a line gives two pieces of 40,
                    // and the last 20 stay in linha, where the next word may join them.
                    int n = linha.size();
                    while (n > 1 && fm.horizontalAdvance(linha.left(n)) > width) --n;
                    out.push_back(linha.left(n).toStdString());
                    linha = linha.mid(n);
                }
            } else {
                out.push_back(linha.toStdString());
                linha = palavra;
            }
        }
        // Also runs for an empty paragraph, which keeps blank lines inside the text.
        out.push_back(linha.toStdString());
    }
    while (out.size() > 1 && out.back().empty()) out.pop_back();
    // At least one entry is returned, even for an empty text, so a record without a description
    // still gets its printed line.
    return out;
}

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : TF_Single_Form5(owner) {
    setObjectName("F_ProcessarContabilizacaoInconsistencia");
    setCaption("Inconsistências Contábeis");
    resize(980, 460);

    Q_Inconsistencia.setName("Q_Inconsistencia");
    // The grid shows DESCRICAO, cut at 250 characters, while the report wraps the full
    // DESCRICAO_ERRO that comes with i.*. Both columns are needed.
    Q_Inconsistencia.sql().setLines({"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao",
                                     "  from talvo_fis.inconsistencia_contabilizacao i",
                                     " order by i.data, i.especie"});
    DS_Inconsistencia.setDataSet(&Q_Inconsistencia);

    // The print command comes before the exit one.
    B_Imprime = ToolBar1->insertButton(0, "B_Imprime", "&Imprime", "Imprimir o relatório");
    B_Imprime->onClick = [this](QObject* s) { B_ImprimeClick(s); };

    cxGrid1 = new ui::DBGrid(this, ui::DBGrid::Kind::Suite);
    cxGrid1->setName("cxGrid1");
    cxGrid1->setReadOnly(true);
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunas[] = {{"CODIGO_EMPRESA", "Empresa", 70}, {"DATA", "Data", 140},           {"CHAVE", "Chave", 170},
                   {"ESPECIE", "Espécie", 80},        {"DOCUMENTO", "Documento", 100}, {"DESCRICAO", "Descrição", 380}};
    for (const auto& c : colunas) {
        ui::GridColumn& col = cxGrid1->addColumn(c.campo, c.titulo, c.largura);
        col.titleAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    }
    // Index 0 is the company column only because it comes first in the table above; the record
    // count goes under it.
    ui::GridColumn& empresa = cxGrid1->column(0);
    empresa.footerKind = ui::FooterKind::Count;
    empresa.footerFormat = "Total:,0";
    cxGrid1->columnsChanged();
    cxGrid1->setFooterVisible(true);
    cxGrid1->setDataSource(&DS_Inconsistencia);
    ui::setAlign(cxGrid1, ui::Align::alClient);

    // Can run before the query is open: the bands fetch their values through lambdas at print
    // time.
    CriaRelatorio();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
    // The data source and the query are members and are destroyed before the base class deletes
    // its child widgets. Without this the grid would outlive the source it points to.
    cxGrid1->setDataSource(nullptr);
    if (F_ProcessarContabilizacaoInconsistencia == this) F_ProcessarContabilizacaoInconsistencia = nullptr;
}

// Builds the bands once. lbEmpresa and lbPeriodo stay without text here, because their values are
// known only after FormCreate.
void TF_ProcessarContabilizacaoInconsistencia::CriaRelatorio() {
    Relatorio.title = "Relação Inconsistências Contabilização";
    const double largura = Relatorio.bandWidth();

    print::Band* cabecalho = Relatorio.addBand("PageHeaderBand1", print::BandType::PageHeader, 72);
    auto* titulo = cabecalho->add<print::Label>("lbTitulo");
    titulo->caption = "Relação Inconsistências Contabilização";
    titulo->font = fonte(12, true);
    titulo->align = print::HAlign::Center;
    titulo->setBounds(0, 0, largura, 22);
    auto* rotEmpresa = cabecalho->add<print::Label>("lbRotuloEmpresa");
    rotEmpresa->caption = "Empresa:";
    rotEmpresa->font = fonte(9, true);
    rotEmpresa->setBounds(0, 30, 62, 16);
    lbEmpresa = cabecalho->add<print::Label>("lbEmpresa");
    lbEmpresa->font = fonte(9);
    lbEmpresa->setBounds(64, 30, largura - 64, 16);
    auto* rotPeriodo = cabecalho->add<print::Label>("lbRotuloPeriodo");
    rotPeriodo->caption = "Período:";
    rotPeriodo->font = fonte(9, true);
    rotPeriodo->setBounds(0, 48, 62, 16);
    lbPeriodo = cabecalho->add<print::Label>("lbPeriodo");
    lbPeriodo->font = fonte(9);
    lbPeriodo->setBounds(64, 48, largura - 64, 16);
    cabecalho->add<print::Shape>("ShapeCabecalho", print::Shape::Kind::HorizontalLine)->setBounds(0, 68, largura, 1);

    print::Band* titulos = Relatorio.addBand("ColumnHeaderBand1", print::BandType::ColumnHeader, 20);
    for (const Coluna& c : kColunas) {
        auto* l = titulos->add<print::Label>(std::string("lbTitulo") + c.campo);
        l->caption = c.titulo;
        l->font = fonte(8, true);
        l->align = c.align;
        l->setBounds(c.left, 2, c.width > 0 ? c.width : largura - c.left, 14);
    }
    titulos->add<print::Shape>("ShapeTitulos", print::Shape::Kind::HorizontalLine)->setBounds(0, 18, largura, 1);

    print::Band* detalhe = Relatorio.addBand("DetailBand1", print::BandType::Detail, kLinha);
    for (const Coluna& c : kColunas) {
        auto* d = detalhe->add<print::DataText>(std::string("db") + c.campo);
        d->font = fonte(8);
        d->align = c.align;
        d->setBounds(c.left, 0, c.width > 0 ? c.width : largura - c.left, kLinha);
        std::string campo = c.campo;
        // The index passed in counts entries of linhas_, not query rows; texto translates one into
        // the other.
        d->value = [this, campo](int linha) { return texto(linha, campo.c_str()); };
    }

    print::Band* rodape = Relatorio.addBand("PageFooterBand1", print::BandType::PageFooter, 24);
    rodape->add<print::Shape>("ShapeRodape", print::Shape::Kind::HorizontalLine)->setBounds(0, 2, largura, 1);
    auto* sistema = rodape->add<print::Label>("lbSistema");
    sistema->caption = "Talvo - Sistemas Corporativos - RB";
    sistema->font = fonte(7);
    sistema->setBounds(0, 6, 260, 14);
    auto* emissao = rodape->add<print::SysData>("sdEmissao", print::SysData::Data::Date);
    emissao->prefix = "Emissão: ";
    emissao->font = fonte(7);
    emissao->autoSize = false;
    emissao->align = print::HAlign::Right;
    emissao->setBounds(largura - 260, 6, 160, 14);
    auto* pagina = rodape->add<print::SysData>("sdPagina", print::SysData::Data::PageNumber);
    pagina->prefix = "Pag.: ";
    pagina->font = fonte(7);
    pagina->autoSize = false;
    pagina->align = print::HAlign::Right;
    pagina->setBounds(largura - 80, 6, 80, 14);

    // Asked through a lambda so that the number follows what MontaLinhas last built.
    Relatorio.records.count = [this] { return static_cast<int>(linhas_.size()); };
    Relatorio.beforePrint = [this](print::Report& r, bool& imprime) { RelatorioBeforePrint(r, imprime); };
}

// Starts from scratch at each run, so a second print does not repeat lines. A closed query leaves
// the list empty.
void TF_ProcessarContabilizacaoInconsistencia::MontaLinhas() {
    linhas_.clear();
    if (!Q_Inconsistencia.active()) return;
    db::Field* descricao = Q_Inconsistencia.findField("DESCRICAO_ERRO");
    const Coluna& c = kColunas[std::size(kColunas) - 1];
    double largura = Relatorio.bandWidth() - c.left;
    int n = Q_Inconsistencia.displayCount();
    for (int r = 0; r < n; ++r) {
        std::string texto = descricao ? Q_Inconsistencia.valueAt(r, *descricao).toString() : std::string();
        // The font must match the one the detail band uses in CriaRelatorio; otherwise the breaks
        // are measured for another text size.
        std::vector<std::string> partes = quebra(texto, fonte(8), largura);
        // Row 4 with three pieces becomes {4, 0}, {4, 1} and {4, 2}, each with its own piece of
        // text.
        for (size_t p = 0; p < partes.size(); ++p) linhas_.push_back({r, static_cast<int>(p), partes[p]});
    }
}

// Gives one cell of a printed line. The description comes from the piece kept in linhas_; the
// other columns are read from the query and left blank on continuation lines, so a record's data
// appears once. An index out of range or an unknown field gives an empty text.
std::string TF_ProcessarContabilizacaoInconsistencia::texto(int linha, const char* campo) const {
    if (linha < 0 || linha >= static_cast<int>(linhas_.size())) return {};
    const Linha& l = linhas_[static_cast<size_t>(linha)];
    if (std::string(campo) == "DESCRICAO_ERRO") return l.descricao;
    if (l.parte > 0) return {};
    auto& q = const_cast<db::Query&>(Q_Inconsistencia);
    db::Field* f = q.findField(campo);
    return f ? q.displayTextAt(l.registro, *f) : std::string();
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate() {
    TF_Single_Form5::FormCreate();
    Q_Inconsistencia.open();
    sEmpresaContabil = RetornaNomeEmpresa(RetornaEmpresa());
    // The date is read once and used for both ends, so the period is a single day.
    const std::string hoje = rtl::DateToStr(DataHoraServidor());
    sPeriodoContabil = hoje + " a " + hoje;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow() { TF_Single_Form5::FormShow(); }

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(print::Report&, bool&) {
    // Copied at print time, so a company or period set after FormCreate still reaches the heading.
    lbEmpresa->caption = sEmpresaContabil;
    lbPeriodo->caption = sPeriodoContabil;
    MontaLinhas();
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*) {
    // Cleared first, so that a path from an earlier run does not remain after a real print or a
    // failure.
    arquivoRelatorio.clear();
    QPrinterInfo impressora = QPrinterInfo::defaultPrinter();
    if (!impressora.isNull()) {
        // Goes straight to the default printer, without a dialog.
        QPrinter printer(impressora, QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("Relação Inconsistências Contabilização"));
        Relatorio.print(printer);
        return;
    }
    // No printer on this workstation: the report goes to a PDF file, and the user is told where.
    const QString nome = QStringLiteral("Inconsistencias_Contabeis_%1.pdf")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    // in the user's own folder: the list names the company's accounts and invoices
    const std::string caminho = rtl::userFolder() + nome.toStdString();
    std::string erro;
    if (!Relatorio.exportPdf(caminho, &erro))
        throw std::runtime_error("Não foi possível gravar o relatório em " + caminho + ": " + erro);
    // Set only once the file has been written; a failed export has already thrown.
    arquivoRelatorio = caminho;
    ui::messageDlg("Nenhuma impressora configurada. O relatório foi gravado em:\n" + caminho, ui::Icon::Information,
                   ui::mbOK);
}
