#pragma once
// The oldest lookup search dialog: the caller prepares its query (with a parameter
// :WordSearch when the search panel is used), sets ResultField and WordSearch and calls Open.
// The typed text, in capitals and trimmed, fills :WordSearch with % around it ("Conteúdo"),
// after it ("Iniciado por") or before it ("Finalizado por"). A click on a title orders the
// rows by that column, ascending, then descending on a second click; a statement the server
// refuses shows "Erro no filtro!" and the previous one comes back.
//
//   F_PesquisaGlobal->Query.sql().setText("SELECT ... WHERE UPPER(NOME) LIKE :WordSearch");
//   F_PesquisaGlobal->ResultField = 1;
//   F_PesquisaGlobal->WordSearch = true;
//   rtl::Variant codigo = F_PesquisaGlobal->Open();
//   rtl::Variant nome = F_PesquisaGlobal->GetResults(2);
#include <QtCore/QPointer>
#include <string>
#include <vector>

#include "data/BancoDados.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"

class TF_PesquisaGlobal : public ui::Form {
public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal() override;

    db::Query Query{kNomeBanco};
    db::DataSource DataSource1;

    // Show the search panel (the query then has the parameter :WordSearch).
    bool WordSearch = false;
    // 1-based column whose value Open returns.
    int ResultField = 1;

    ui::ToolBar* ToolBar1 = nullptr;
    ui::SpeedButton* B_OK = nullptr;
    ui::SpeedButton* B_Cancela = nullptr;
    ui::SpeedButton* B_Localiza = nullptr;
    ui::Panel* Panel1 = nullptr;
    ui::Edit* Word_Search = nullptr;
    ui::ComboBox* ComboBox1 = nullptr; // "Conteúdo", "Iniciado por", "Finalizado por"
    ui::DBGrid* DBGrid1 = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::MenuItem* Pesquisar1 = nullptr;
    ui::MenuItem* OK1 = nullptr;
    ui::MenuItem* Cancela1 = nullptr;
    ui::PopupMenu* PopupMenu2 = nullptr;
    ui::MenuItem* Localizar1 = nullptr;

    // Opens the caller's query (the search starting as "%"), shows the dialog and returns
    // the column ResultField of the chosen row; Null when the user cancels. Every column of
    // the chosen row stays for GetResults. A statement the server refuses raises here.
    rtl::Variant Open();
    // Column `coluna` (1-based) of the row chosen by the last Open; Null after a cancel.
    rtl::Variant GetResults(int coluna) const;
    int ResultCount() const { return static_cast<int>(resultados_.size()); }

    // The value :WordSearch gets for a typed text and a choice of ComboBox1.
    static std::string ValorWordSearch(const std::string& texto, int modo);

    void FormShow() override;
    void B_LocalizaClick(QObject* sender);
    void Word_SearchKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
    void Localizar1Click(QObject* sender);
    void DBGrid1DblClick(QObject* sender);
    void DBGrid1TitleClick(QObject* sender, ui::GridColumn& column, int index);
    void B_OKClick(QObject* sender);
    void B_CancelaClick(QObject* sender);

private:
    void AplicaWordSearch();
    std::vector<rtl::Variant> resultados_;
};

// Non-owning: clears itself when the window goes.
extern QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;
