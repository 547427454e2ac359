#pragma once
// The record form of the suite: a modal window that edits one row of a query belonging to the
// caller. The caller hands its query to one of the four entry operations (new, change,
// delete, view); the form puts the row into the right state, shows itself modally and saves
// through Grava, the one save routine, which wraps the query's cached updates in a transaction
// of the shared connection.
//
// A user without the update right sees the row read-only: every tool-bar button and menu item
// but the exit ones is disabled and every data grid is read-only, until the next new record on
// the same form, which puts back exactly what was changed. Closing with changed data asks
// whether to save. Enter moves to the next control (the next column in a grid; a memo keeps
// it). Descendants add the fields, the defaults of a new row, the checks before posting and
// their sub-grids, and call the base handler first in every handler they override.
#include <QtCore/QPointer>

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "framework/U_DireitosUsuario.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Translation.h"

// One thing the read-only mode changed, to be put back.
struct TSavedObject {
    QPointer<QObject> SavedObject;
    std::string SavedClass; // "TForm", "TSpeedButton", "TMenuItem", "TDBGrid"
    bool Enabled = true;
    bool ReadOnly = false;
    std::function<void()> OnShow; // entry 0: the form's show handler
};

class TF_DetailGrid5 : public ui::Form, public TDireitosUsuario {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget* owner = nullptr);
    ~TF_DetailGrid5() override;

    ui::TextTable* siLang_F_DetailGrid5 = nullptr;
    ui::Panel* Panel_ToolBar = nullptr;
    ui::ToolBar* ToolBar1 = nullptr;
    ui::SpeedButton* B_Novo = nullptr;
    ui::SpeedButton* B_Grava = nullptr;
    ui::SpeedButton* B_Sair = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::MenuItem* Novo1 = nullptr;
    ui::MenuItem* Grava1 = nullptr;
    ui::MenuItem* Sair1 = nullptr;
    // Menu of the descendants' sub-grids.
    ui::PopupMenu* PopupMenu2 = nullptr;
    ui::MenuItem* Adiciona1 = nullptr;
    ui::MenuItem* Modifica1 = nullptr;
    ui::MenuItem* Exclui1 = nullptr;

    // The caller's query being edited.
    db::Query* MainTable = nullptr;
    // The next activation turns the form read-only.
    bool SaveObjectsNow = false;
    std::vector<TSavedObject> SavedObjects;
    int SavedObjectsCount = 0;
    // The control focused on each show (the one active when the form was created).
    QPointer<QWidget> FirstTabField;
    // Runs inside the save (false) and delete (true) transactions, before the commit.
    std::function<void(bool excluindo)> OnCommit;
    // Runs once a save has been committed (what other queries wrote in it is then final).
    std::function<void()> OnCommitted;

    // ---- entry operations ----
    // New row: inserts into MTable and shows the form.
    void NovoRegistro(db::Query& MTable);
    // The same with the user's rights already read (ConsultaDireitos opened along with the
    // caller's other reads of the click): nothing more is read before the insert.
    void NovoRegistro(db::Query& MTable, const TDireitosUsuario& direitos);
    // Change the current row (read-only without the update right).
    void AlteraRegistro(db::Query& MTable);
    // Delete the current row: asks first when Pergunta, otherwise deletes when Retorno is
    // mrYes (6). The form is not shown.
    void ExcluiRegistro(db::Query& MTable, bool Pergunta, int Retorno = 0);
    // View only: the row stays as it is and nothing can be saved from the tool bar.
    void ConsultaRegistro(db::Query& MTable);

    // ---- routines for descendants ----
    void Novo();
    void Altera();
    void Cancela();
    // Posts the row and writes the query's cached changes in a transaction; on failure rolls
    // back, leaves the row in edit with what was typed, and raises the error again.
    void Grava();
    // Finishes the edit of the focused control and runs its exit check exactly once.
    void ExecutaOnExit();

    virtual void B_NovoClick(QObject* Sender);
    virtual void B_GravaClick(QObject* Sender);
    virtual void B_SairClick(QObject* Sender);
    // Orders a sub-grid's query by the clicked column.
    void CliqueTitulo(ui::DBGrid& Grade, const ui::GridColumn& Column);

    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    void FormClose(ui::CloseAction& Action) override;
    void FormKeyPress(char16_t& Key) override;

    // Puts back what an earlier read-only showing changed.
    void DesfazSomenteLeitura();

private:
    void CancelaPendente();
    // Shows the form modally, keeping what it shows once on screen for the question on closing.
    void MostraGuardandoOMostrado();
    // The new row as the form showed it, before anything was typed: closing asks whether to
    // save a new row only when it differs from this.
    void GuardaNovoMostrado();
    bool NovoAlterado() const;
    // The other datasets' new rows as the form showed them on a change of the record; closing
    // asks when one of them differs from this, or another dataset's row was changed.
    void GuardaOutrasMostradas();
    bool OutrasAlteradas() const;
    std::vector<rtl::Variant> novoMostrado_;
    std::vector<std::pair<db::Query*, std::vector<rtl::Variant>>> outrasMostradas_;
    bool guardaNovo_ = false;
};
