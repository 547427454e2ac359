#pragma once
// The second lookup search dialog: the same statement between markers, search panel and
// title ordering as F_PesquisaGlobal5, with the search button "&Pesquisar", the operators
// starting with "Contendo", every column shown (ROWID too), and a search that finds a single
// row leaving the choice to the user; Enter in the grid confirms.
#include <QtCore/QPointer>
#include "framework/C_PesquisaGlobal5.h"

class TF_PesquisaGlobal2 : public TCF_PesquisaGlobal5 {
public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);

    ui::SpeedButton* B_Pesquisa = nullptr;

    // As F_PesquisaGlobal5->Open without the first order; Null when the user cancels.
    rtl::Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    void FormShow() override;
    void B_PesquisaClick(QObject* sender);
    void DBGrid1KeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);

protected:
    bool TrataRowid() const override { return false; }
    bool AceitaLinhaUnica() const override { return false; }
};

// Non-owning: clears itself when the window goes.
extern QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;
