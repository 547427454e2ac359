#pragma once
// The default report page of the suite: A4 portrait, a page header with the company's logo,
// the report's title (right-aligned) and a line, and a page footer with the suite's name,
// "Emissão:" with the date and time of printing, "Página:" with the page number, and a line.
// Shown in a preview window ("Visualização", the page zoomed to fit), printed, or written to
// a PDF file.
//
// The logo is read from the database (RetornaLogotipoEmpresa) once per report object, before
// the first page header is printed; no logo, or any failure reading it, leaves the picture
// empty.
#include <memory>
#include <string>
#include <vector>

#include "platform/print/Report.h"
#include "platform/ui/Form.h"

class QPrintPreviewWidget;
class QPrinter;

class TF_Relatorio_Default5 {
public:
    TF_Relatorio_Default5();
    virtual ~TF_Relatorio_Default5();
    TF_Relatorio_Default5(const TF_Relatorio_Default5&) = delete;
    TF_Relatorio_Default5& operator=(const TF_Relatorio_Default5&) = delete;

    print::Report QuickRep;

    print::Band* QRBand2 = nullptr;           // page header
    print::Label* QRLabel1 = nullptr;         // title
    print::Label* QRLabelSubtitulo = nullptr; // under the title: what is listed (empty: nothing)
    print::Image* QRImage1 = nullptr;         // company logo
    print::Shape* QRShape2 = nullptr;
    print::Band* QRBand4 = nullptr;   // page footer
    print::Label* QRLabel4 = nullptr; // " TALVO - Sistemas Corporativos"
    print::Label* QRLabel5 = nullptr; // "Emissão:"
    print::SysData* QRSysData1 = nullptr;
    print::Label* QRLabel6 = nullptr; // "Página:"
    print::SysData* QRSysData2 = nullptr;
    print::Shape* ShapeRodape = nullptr;

    // The logo was read for this report object.
    bool LogoCarregado = false;

    void QuickRepBeforePrint(bool& PrintReport);
    void QRBand2BeforePrint(bool& PrintBand);

    // Shows the print preview modally (through the dialogs seam).
    void Preview();
    // Prints on the printer chosen in the printer setup dialog, or saves the report as a PDF
    // file (the setup's last choice, the only one when no printer is installed; the file is
    // chosen in a save dialog). False when the user cancelled; a failure throws with the
    // printer (or file) and the reason.
    bool Imprime();
    // The setup's choice that saves the report as a PDF file.
    static const std::string SalvarComoPdf;
    // Writes the report to a PDF file; false (with the reason) when it cannot be written.
    bool ExportaPdf(const std::string& arquivo, std::string* erro = nullptr);
    // The pages as they will print.
    std::vector<print::Page> Paginas();

protected:
    void CarregaLogotipo();
};

// The preview window of a report.
class TF_VisualizacaoRelatorio : public ui::Form {
    Q_OBJECT
public:
    TF_VisualizacaoRelatorio(TF_Relatorio_Default5& relatorio, QWidget* owner = nullptr);

    TF_Relatorio_Default5& Relatorio;
    QPrintPreviewWidget* Visualizador = nullptr;
    // Pages drawn by the preview so far (each repaint of the preview draws the report again).
    int PaginasDesenhadas = 0;

    void FormShow() override;

private:
    void desenha(QPrinter* printer);
};
