/*
 * Lays out the suite's default report page and sends it to a printer, a PDF file or a preview
 * window. Pages, PDF and print all come from the same QuickRep, so whatever a derived report adds
 * to it appears in each output. The logo is not read on construction but by the hooks that run
 * before printing. The preview window draws through a reference to the report, and its print
 * button calls Imprime on that same object.
 */
#include "framework/U_Relatorio_Default5.h"

#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QVBoxLayout>

#include "data/U_TALVO.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Action.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

TF_Relatorio_Default5::TF_Relatorio_Default5() {
    QuickRep.title = "Visualização";
    QuickRep.page = print::PageSetup{}; // A4 portrait, millimetres
    QuickRep.beforePrint = [this](print::Report&, bool& go) { QuickRepBeforePrint(go); };

    QRBand2 = QuickRep.addBand("QRBand2", print::BandType::PageHeader, 62);
    QRBand2->beforePrint = [this](print::Band&, bool& go) { QRBand2BeforePrint(go); };
    QRImage1 = QRBand2->add<print::Image>("QRImage1");
    QRImage1->setBounds(0, 2, 160, 50);
    QRLabel1 = QRBand2->add<print::Label>("QRLabel1");
    QRLabel1->caption = "Título do Relatório";
    QRLabel1->setBounds(170, 20, 548, 22);
    QRLabel1->alignToBand = true;
    QRLabel1->align = print::HAlign::Right;
    QRLabel1->font.pointSize = 13;
    QRLabel1->font.bold = true;
    QRLabelSubtitulo = QRBand2->add<print::Label>("QRLabelSubtitulo");
    QRLabelSubtitulo->setBounds(170, 42, 548, 12);
    QRLabelSubtitulo->alignToBand = true;
    QRLabelSubtitulo->align = print::HAlign::Right;
    QRLabelSubtitulo->font.pointSize = 8;
    QRShape2 = QRBand2->add<print::Shape>("QRShape2", print::Shape::Kind::HorizontalLine);
    QRShape2->setBounds(0, 54, 718, 6);
    QRShape2->alignToBand = true;

    QRBand4 = QuickRep.addBand("QRBand4", print::BandType::PageFooter, 24);
    ShapeRodape = QRBand4->add<print::Shape>("ShapeRodape", print::Shape::Kind::HorizontalLine);
    ShapeRodape->setBounds(0, 0, 718, 4);
    ShapeRodape->alignToBand = true;
    QRLabel4 = QRBand4->add<print::Label>("QRLabel4");
    QRLabel4->caption = " TALVO - Sistemas Corporativos";
    QRLabel4->setBounds(0, 6, 250, 14);
    // These four footer parts run side by side from 430 to 714. TF_Listagem5 moves them together
    // when it turns the page, so a new part on the right has to join that move.
    QRLabel5 = QRBand4->add<print::Label>("QRLabel5");
    QRLabel5->caption = "Emissão:";
    QRLabel5->setBounds(430, 6, 50, 14);
    QRSysData1 = QRBand4->add<print::SysData>("QRSysData1", print::SysData::Data::DateTime);
    QRSysData1->setBounds(482, 6, 120, 14);
    QRLabel6 = QRBand4->add<print::Label>("QRLabel6");
    QRLabel6->caption = "Página:";
    QRLabel6->setBounds(620, 6, 42, 14);
    QRSysData2 = QRBand4->add<print::SysData>("QRSysData2", print::SysData::Data::PageNumber);
    QRSysData2->setBounds(664, 6, 50, 14);
}

TF_Relatorio_Default5::~TF_Relatorio_Default5() = default;

void TF_Relatorio_Default5::CarregaLogotipo() {
    // A disabled image returns before the flag is set, so enabling it later still loads the logo.
    if (!QRImage1->enabled || LogoCarregado) return;
    // Set before the read, so a failed read is not repeated for the header of every page.
    LogoCarregado = true;
    try {
        std::optional<QImage> logo = RetornaLogotipoEmpresa();
        QRImage1->picture = logo ? *logo : QImage();
    } catch (...) {
        // A report without the logo is still a report.
        QRImage1->picture = QImage();
    }
}

void TF_Relatorio_Default5::QuickRepBeforePrint(bool&) { CarregaLogotipo(); }

// Both hooks ask for the logo and whichever runs first loads it; the other finds the flag set.
// Neither touches its bool, so they never hold back the printing.
void TF_Relatorio_Default5::QRBand2BeforePrint(bool&) { CarregaLogotipo(); }

std::vector<print::Page> TF_Relatorio_Default5::Paginas() { return QuickRep.paginate(); }

bool TF_Relatorio_Default5::ExportaPdf(const std::string& arquivo, std::string* erro) {
    return QuickRep.exportPdf(arquivo, erro);
}

const std::string TF_Relatorio_Default5::SalvarComoPdf = "Salvar como PDF...";

namespace {

// Turns a false result into an exception carrying the export's own message, so Imprime can treat a
// return as success.
void salvaPdf(TF_Relatorio_Default5& r, const std::string& arquivo) {
    std::string erro;
    if (!r.ExportaPdf(arquivo, &erro))
        throw std::runtime_error("Não foi possível salvar o relatório em " + arquivo + ": " + erro);
}

} // namespace

// Returns false only when the user cancels one of the two dialogs; a failure is thrown. The order
// of the tests matters: the PDF entry and a typed .pdf path must be dealt with before the name is
// looked up among the installed printers, where neither would be found.
bool TF_Relatorio_Default5::Imprime() {
    ui::PrinterSetup s;
    const QStringList instaladas = QPrinterInfo::availablePrinterNames();
    for (const QString& nome : instaladas) s.printers.push_back(nome.toStdString());
    // Added after the real printers, so the dialog has an entry to offer even on a computer
    // without any.
    s.printers.push_back(SalvarComoPdf);
    s.printer = QPrinterInfo::defaultPrinterName().toStdString();
    // The preselected entry is the default printer, else the first installed one, else the PDF
    // entry.
    if (s.printer.empty()) s.printer = instaladas.isEmpty() ? SalvarComoPdf : instaladas.front().toStdString();
    if (!ui::dialogs().printerSetup(s)) return false;
    const std::string impressora = rtl::Trim(s.printer);

    if (impressora == SalvarComoPdf) {
        ui::FileChoice arquivo;
        arquivo.caption = "Salvar relatório como PDF";
        arquivo.filter = "Arquivos PDF (*.pdf)";
        arquivo.defaultSuffix = "pdf";
        // Only a suggestion built from the report's title; the name is read again from the same
        // structure after the dialog.
        arquivo.fileName = rtl::Trim(QRLabel1->caption) + ".pdf";
        if (!ui::dialogs().saveFile(arquivo)) return false;
        salvaPdf(*this, arquivo.fileName);
        return true;
    }
    // A path typed in place of a printer.
    if (rtl::EndsText(".pdf", impressora)) {
        salvaPdf(*this, impressora);
        return true;
    }
    if (impressora.empty()) throw std::runtime_error("Não foi possível imprimir: nenhuma impressora foi escolhida.");
    // Compared with the list taken before the dialog opened, so a mistyped name is refused before
    // a QPrinter is set up for it.
    if (!instaladas.contains(QString::fromStdString(impressora)))
        throw std::runtime_error("Não foi possível imprimir em " + impressora +
                                 ": a impressora não está instalada neste computador.");
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString::fromStdString(impressora));
    // A count of 0 or less becomes 1 copy.
    printer.setCopyCount(std::max(1, s.copies));
    // Validity is tested first, so nothing is sent to an invalid printer. Only a negative result
    // from print counts as failure; 0 pages does not.
    if (!printer.isValid() || QuickRep.print(printer) < 0)
        throw std::runtime_error("Não foi possível imprimir em " + impressora +
                                 ": a impressora não aceitou o trabalho.");
    return true;
}

// The window keeps a reference to this report; running it modally keeps the report in place until
// the window closes.
void TF_Relatorio_Default5::Preview() {
    ui::FormPtr<TF_VisualizacaoRelatorio> f = ui::make<TF_VisualizacaoRelatorio>(*this);
    ui::showModal(*f);
}

// ---- preview window ------------------------------------------------------------------------

TF_VisualizacaoRelatorio::TF_VisualizacaoRelatorio(TF_Relatorio_Default5& relatorio, QWidget* owner)
    : ui::Form(owner), Relatorio(relatorio) {
    setObjectName("F_VisualizacaoRelatorio");
    setCaption(relatorio.QuickRep.title);
    setBorderStyle(ui::BorderStyle::bsSizeable);
    setPosition(ui::Position::poScreenCenter);
    resize(900, 700);

    auto* barra = new ui::ToolBar(this, 80, 26);
    barra->setName("ToolBar1");
    ui::setAlign(barra, ui::Align::alTop);
    ui::setBounds(barra, 0, 0, 900, 30);
    auto* imprime = barra->addButton("B_Imprime", "&Imprimir", "Imprimir o relatório");
    auto* ajusta = barra->addButton("B_Ajusta", "&Ajustar", "Mostrar a página inteira");
    auto* amplia = barra->addButton("B_Amplia", "&Ampliar", "Aumentar o zoom");
    auto* reduz = barra->addButton("B_Reduz", "&Reduzir", "Diminuir o zoom");
    auto* sair = barra->addButton("B_Sair", "&Sair", "Fechar a janela");

    Visualizador = new QPrintPreviewWidget(this);
    Visualizador->setObjectName("Visualizador");
    ui::setAlign(Visualizador, ui::Align::alClient);
    Visualizador->fitInView();
    // Qt emits this signal each time the preview has to be generated, handing over the printer to
    // draw on. It must be connected before FormShow asks for the first update.
    connect(Visualizador, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { desenha(p); });

    imprime->onClick = [this](QObject*) { Relatorio.Imprime(); };
    ajusta->onClick = [this](QObject*) { Visualizador->fitInView(); };
    amplia->onClick = [this](QObject*) { Visualizador->zoomIn(); };
    reduz->onClick = [this](QObject*) { Visualizador->zoomOut(); };
    sair->onClick = [this](QObject*) { Close(); };
}

void TF_VisualizacaoRelatorio::FormShow() {
    ui::Form::FormShow();
    Visualizador->updatePreview();
    // Fitted again because the constructor's call came before the window was shown and the pages
    // were drawn.
    Visualizador->fitInView();
}

void TF_VisualizacaoRelatorio::desenha(QPrinter* printer) {
    // Qt's preview calls in from its own frames: nothing may be thrown through them.
    try {
        const int n = Relatorio.QuickRep.print(*printer);
        // A running total over redraws, not the report's length: a 3-page report drawn twice adds
        // 6. Negative results are left out.
        if (n > 0) PaginasDesenhadas += n;
    } catch (...) {
        ui::handleException(this, std::current_exception());
    }
}
