/*
 * Turns a grid's visible columns into a printable table. The public entries differ only in the
 * origin they pass to Cria, which affects alignment alone. Positions and page orientation are
 * settled while building, but the values are fetched later through callbacks, so the grid's query
 * must outlive the report's output.
 */
#include "framework/U_Listagem5.h"

#include <string>

TF_Listagem5::TF_Listagem5() {
    ColumnHeaderBand1 = QuickRep.addBand("ColumnHeaderBand1", print::BandType::ColumnHeader, 20);
    DetailBand1 = QuickRep.addBand("DetailBand1", print::BandType::Detail, 16);
    QRShape2->enabled = false;
    ShapeRodape->enabled = false;
}

void TF_Listagem5::CriaRelatorio(ui::DBGrid* Grid) { Cria(Grid, Origem::Grade); }
void TF_Listagem5::CriaRelatorioTV(ui::DBGrid* cxGridTV) { Cria(cxGridTV, Origem::TabelaSuite); }
void TF_Listagem5::CriaRelatorioBandTV(ui::DBGrid* cxGridBandTV) { Cria(cxGridBandTV, Origem::BandasSuite); }

void TF_Listagem5::Cria(ui::DBGrid* grade, Origem origem) {
    db::Query* q = grade ? grade->dataSet() : nullptr;
    DataSet = q;
    if (!q) return;
    // Counted when the report asks, not now; a closed query gives 0 records.
    QuickRep.records.count = [q] { return q->active() ? q->displayCount() : 0; };

    for (int i = 0; i < grade->columnCount(); ++i) {
        const ui::GridColumn& col = grade->column(i);
        // A column hidden on screen is not listed either.
        if (!col.visible) continue;
        db::Field* f = q->findField(col.fieldName);
        const db::FieldType tipo = f ? f->dataType() : db::FieldType::Unknown;

        print::HAlign alinhamento = print::HAlign::Left;
        if (tipo == db::FieldType::Integer || tipo == db::FieldType::Float) alinhamento = print::HAlign::Right;
        // Fields of other types, and columns whose field the query lacks, stay on the left.
        if (origem != Origem::Grade &&
            (tipo == db::FieldType::String || tipo == db::FieldType::Date || tipo == db::FieldType::DateTime))
            alinhamento = print::HAlign::Right;

        // The first column starts at 1; if it is 100 wide it ends at 101 and the next starts at
        // 111. Measuring from the titles still in the band means a removed column leaves no gap,
        // and a narrower later one may take its place.
        const double esquerda = ColumnHeaderBand1->elements().empty() ? 1.0 : ColumnHeaderBand1->rightmost() + 10.0;
        // Numbered by grid position, so hidden columns leave gaps in the names.
        const std::string n = std::to_string(i + 1);

        auto* titulo = ColumnHeaderBand1->add<print::Label>("QRLabel_Coluna" + n);
        titulo->caption = col.title.empty() ? (f ? f->displayLabel() : col.fieldName) : col.title;
        titulo->setBounds(esquerda, 2, col.width, 16);
        titulo->font.bold = true;
        titulo->align = alinhamento;

        auto* dado = DetailBand1->add<print::DataText>("QRDBText_Coluna" + n);
        dado->setBounds(esquerda, 1, col.width, 14);
        dado->align = alinhamento;
        const std::string campo = col.fieldName;
        // Captures the name by value and looks the field up for each record, so no field pointer
        // is kept after building.
        dado->value = [q, campo](int registro) -> std::string {
            db::Field* c = q->findField(campo);
            if (!c || registro < 0 || registro >= q->displayCount()) return {};
            return q->displayTextAt(registro, *c);
        };

        if (dado->right() > QuickRep.bandWidth() && QuickRep.page.orientation == print::Orientation::Portrait) {
            QuickRep.page.orientation = print::Orientation::Landscape;
            // The shift is relative, so the flag keeps it from being added twice. The page
            // number's right edge goes from 714 to 1042.
            if (!virouPaisagem_) {
                virouPaisagem_ = true;
                for (print::Element* e :
                     {static_cast<print::Element*>(QRLabel5), static_cast<print::Element*>(QRSysData1),
                      static_cast<print::Element*>(QRLabel6), static_cast<print::Element*>(QRSysData2)})
                    e->left += kDeslocamentoPaisagem;
            }
        }
        // Tested again because the turn to landscape may have made room. Title and value go
        // together, or the two bands would no longer match.
        if (dado->right() > QuickRep.bandWidth()) {
            ColumnHeaderBand1->remove(titulo);
            DetailBand1->remove(dado);
        }
    }
}
