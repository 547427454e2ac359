#pragma once
// The list screen of the suite: a tool bar of standard commands (new, change, delete, find,
// filter, print, exit) with a pop-up menu carrying the same commands and their shortcuts, one
// main query `MainTable` that a descendant shows in a grid, the user's insert / change /
// delete rights, the filter dialog that rewrites the WHERE part of `MainTable`, ordering by a
// click on a column title, and a printed listing of the grid.
//
// The WHERE part and the ordering live between the comment markers "/* Clausula WHERE */" and
// "/* Clausula ORDER BY */" of the statement, so filtering keeps the ordering and ordering
// keeps the filter. A descendant supplies the statement (with no outer WHERE of its own),
// the grid and the handlers of the commands it offers, and calls the base handler first in
// every handler it overrides.
#include <string>

#include "data/BancoDados.h"
#include "framework/U_DireitosUsuario.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Translation.h"

class TF_FiltroGlobal2;

// ---- routines shared by the list, record and query forms ------------------------------------

// Orders `q` by one of its fields, between the markers:
//   - the lines from the last "/* Clausula ORDER BY */" line on go (when that line is not the
//     first of the statement);
//   - "/* Clausula WHERE */" is added when `whereSoSemMarcador` and the statement has none, or,
//     without it, whenever no ORDER BY marker line was found;
//   - then "/* Clausula ORDER BY */" and "ORDER BY "<field>"" (followed by " " + `direcao`
//     when one is given).
// The field is written as the server named it (found in `q` in any letter case; the name as
// given when the query has no such field). The query is reopened with its parameter values.
void OrdenaQuery(db::Query& q, const std::string& campo, bool whereSoSemMarcador, const std::string& direcao = {});

// Copies every record of `origem` into `destino` (appended, field by field in column order,
// each record posted). `destino` must be open.
void CopiaRegistros(db::Query& origem, db::Query& destino);

// ---- the form ------------------------------------------------------------------------------

class TF_EntryGrid5 : public ui::Form, public TDireitosUsuario {
    Q_OBJECT
public:
    explicit TF_EntryGrid5(QWidget* owner = nullptr);
    ~TF_EntryGrid5() override;

    db::Query MainTable{kNomeBanco};
    db::DataSource DS_MainTable{&MainTable};
    db::UpdateSQL UPD_MainTable;
    // The filter criteria of this form, kept between filter dialogs (only in the cache).
    db::Query Q_Criterio_Filtro2{kNomeBanco};
    db::UpdateSQL Upd_Criterio;

    ui::TextTable* siLang_F_EntryGrid5 = nullptr;
    ui::Panel* Panel_ToolBar = nullptr;
    ui::ToolBar* ToolBar1 = nullptr;
    ui::SpeedButton* B_Novo = nullptr;
    ui::SpeedButton* B_Altera = nullptr;
    ui::SpeedButton* B_Exclui = nullptr;
    ui::SpeedButton* B_Localiza = nullptr;
    ui::SpeedButton* B_Pesquisa_Principal = nullptr;
    ui::SpeedButton* B_Filtro = nullptr;
    ui::SpeedButton* B_Print = nullptr;
    ui::SpeedButton* B_Sair = nullptr;
    // At the right of the tool bar while a filter is in force: what it keeps (the criteria
    // in the hint) and the one click that removes it.
    ui::Label* Label_FiltroAtivo = nullptr;
    ui::SpeedButton* B_LimpaFiltro = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::MenuItem* Novo1 = nullptr;
    ui::MenuItem* Altera1 = nullptr;
    ui::MenuItem* Exclui1 = nullptr;
    ui::MenuItem* Filtro1 = nullptr;
    ui::MenuItem* Imprime1 = nullptr;
    ui::MenuItem* Sair1 = nullptr;

    // The filter dialog while it is open.
    TF_FiltroGlobal2* F_FiltroGlobal2 = nullptr;
    // The grid to list (set by a descendant before printing): a data grid, or a grid of the
    // suite kind as table view or banded view.
    ui::DBGrid* Grid = nullptr;
    ui::DBGrid* cxGridTV = nullptr;
    ui::DBGrid* cxGridBandTV = nullptr;
    // A line under the listing's title saying what is listed (set by a descendant before
    // printing, like Grid).
    std::string SubtituloListagem;

    // Enables the commands by the rights and by whether MainTable has rows.
    virtual void Ativa_Desativa_Botoes();

    virtual void B_AlteraClick(QObject* Sender);
    virtual void B_ExcluiClick(QObject* Sender);
    virtual void B_LocalizaClick(QObject* Sender);
    virtual void B_FiltroClick(QObject* Sender);
    virtual void B_PrintClick(QObject* Sender);
    virtual void B_SairClick(QObject* Sender);
    // Removes the filter: MainTable again without a WHERE part (ordering and parameter values
    // kept), and the remembered criteria forgotten.
    virtual void B_LimpaFiltroClick(QObject* Sender);

    // Whether a filter set with the filter dialog is in force.
    bool FiltroAtivo() const;
    // The remembered criteria as a person reads them, one per line ("Situação IGUAL AP",
    // "OU UF IGUAL MS").
    std::vector<std::string> DescricaoFiltro();

    // Orders the grid's query by the clicked column, ascending.
    void CliqueTitulo(ui::DBGrid& Grade, const ui::GridColumn& Column);
    // The same for a grid of the suite kind: the focused column, "ASC" or "DESC".
    void CliqueTituloCxGrid(ui::DBGrid& pGrid, bool ascendente);

    virtual void MainTableAfterOpen(db::Query& DataSet);
    virtual void MainTableAfterPost(db::Query& DataSet);
    virtual void MainTableAfterDelete(db::Query& DataSet);

    void FormCreate() override;
    void FormShow() override;
    void FormClose(ui::CloseAction& Action) override;
    void FormDestroy() override;
    void FormKeyPress(char16_t& Key) override;

    // The text IDS_0 of the active language ("Listagem " in Portuguese).
    std::string TextoListagem() const;

protected:
    // Whether FormShow opens MainTable. A list whose search needs values the form sets first
    // (a line, a date) turns it off and runs its own search once.
    bool AbreMainTableAoMostrar = true;
    // Shows or hides the active filter's mark and its clear button.
    void MostraFiltro();
};
