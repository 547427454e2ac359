#pragma once
// The listing of a grid: one column per grid column (title in bold over the column, the
// field's display text below it for every record), on the default report page. Columns are
// placed left to right 10 units apart with the grid's widths; when one does not fit on a
// portrait page the page is turned to landscape (the footer's date and page number move
// right with it), and a column that does not fit even then is left out.
#include "framework/U_Relatorio_Default5.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"

class TF_Listagem5 : public TF_Relatorio_Default5 {
public:
    TF_Listagem5();

    print::Band* ColumnHeaderBand1 = nullptr;
    print::Band* DetailBand1 = nullptr;
    // The dataset listed (the grid's), null before CriaRelatorio.
    db::Query* DataSet = nullptr;

    // Builds the columns from a data grid: numbers right-aligned.
    void CriaRelatorio(ui::DBGrid* Grid);
    // From a table view of the suite's grid (numbers, texts and dates right-aligned).
    void CriaRelatorioTV(ui::DBGrid* cxGridTV);
    // From a banded view of the suite's grid (visible columns only).
    void CriaRelatorioBandTV(ui::DBGrid* cxGridBandTV);

    // How far the footer's date and page number move when the page turns to landscape.
    static constexpr double kDeslocamentoPaisagem = 328;

private:
    enum class Origem { Grade, TabelaSuite, BandasSuite };
    void Cria(ui::DBGrid* grade, Origem origem);
    bool virouPaisagem_ = false;
};
