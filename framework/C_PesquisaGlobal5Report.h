#pragma once
// The lookup search dialog driven by a parameter record: the search of F_PesquisaGlobal5 over
// a grid of up to ten columns, an optional column SEL to choose several rows, and optional
// "Ativos" / "Inativos" boxes on the column that says whether a row is in use. Open returns
// texts: every column of the chosen row, or, choosing several, the result column of each
// chosen row; nothing when the user cancels.
#include <QtCore/QPointer>
#include <string>
#include <vector>

#include "data/BancoDados.h"
#include "framework/C_PesquisaGlobal5.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"

class QTableView;
class TModeloPesquisaReport;

struct TParametrosPesquisa {
    std::string Sql;
    int ResultField = 1;
    int DefaultField = 1;
    int DefaultOperator = 3;
    // The column that tells active rows from inactive ones; empty: ATIVO when the statement
    // has that word.
    std::string nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    bool EscondeCheckAtivoInativo = false;
};

class TF_PesquisaGlobal5Report : public ui::Form, public TControlesPesquisa {
public:
    explicit TF_PesquisaGlobal5Report(QWidget* owner = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    static constexpr int MaximoColunas = 10;

    db::Query Query{kNomeBanco};

    ui::SpeedButton* B_Localiza = nullptr;
    ui::CheckBox* CheckAtivo = nullptr;   // "Ativos"
    ui::CheckBox* CheckInativo = nullptr; // "Inativos"
    QTableView* cxGrid1 = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::MenuItem* Pesquisar1 = nullptr;
    ui::MenuItem* OK1 = nullptr;
    ui::MenuItem* Cancela1 = nullptr;
    ui::MenuItem* SelecionarTodos1 = nullptr;
    ui::MenuItem* DesmarcarTodos1 = nullptr;
    ui::MenuItem* InverterSelecao1 = nullptr;
    ui::PopupMenu* PopupMenu2 = nullptr;
    ui::MenuItem* Localizar1 = nullptr;

    std::vector<std::string> Open(const TParametrosPesquisa& parametros);

    // The grid: field shown in each column after SEL (at most MaximoColunas).
    std::vector<std::string> ColunasGrade() const;
    // The column SEL (multiple selection), row by row.
    bool Marcada(int linha) const;
    void Marca(int linha, bool marcada);
    int Marcadas() const;
    // The column of active rows in use, "" when the boxes are off.
    const std::string& CampoAtivo() const { return campoAtivo_; }
    TCaixaPesquisa Caixa() const;

    void FormShow() override;
    void B_LocalizaClick(QObject* sender);
    void B_OKClick(QObject* sender);
    void B_CancelaClick(QObject* sender);
    void Localizar1Click(QObject* sender);
    void SelecionarTodos1Click(QObject* sender);
    void DesmarcarTodos1Click(QObject* sender);
    void InverterSelecao1Click(QObject* sender);
    void CheckAtivoClick(QObject* sender);
    // Orders by a column of the grid (0-based among the fields shown).
    void TituloClick(int coluna);

private:
    friend class TModeloPesquisaReport;
    void Reabre(const std::vector<std::string>& anteriores);
    void EscreveCondicao();
    void AposAbrir();
    std::string CondicaoAtivo() const;

    TModeloPesquisaReport* modelo_ = nullptr;
    TParametrosPesquisa parametros_;
    std::string campoAtivo_;
    std::string comparacao_; // the search condition in use, "" when none
    std::vector<char> marcadas_;
    bool pesquisa_ = false;
};

// Non-owning: clears itself when the window goes.
extern QPointer<TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;
