#pragma once
// The accounting inconsistencies of a failed online posting: the list the database recorded
// for this session, with a footer count and a printed report.
#include <QtCore/QPointer>
#include <memory>
#include <string>
#include <vector>

#include "data/BancoDados.h"
#include "framework/C_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/print/Report.h"
#include "platform/ui/DBGrid.h"

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    db::Query Q_Inconsistencia{kNomeBanco};
    db::DataSource DS_Inconsistencia;
    ui::DBGrid* cxGrid1;
    ui::SpeedButton* B_Imprime;

    // The banded report over the list, and its company and period labels.
    print::Report Relatorio;
    print::Label* lbEmpresa = nullptr;
    print::Label* lbPeriodo = nullptr;

    std::string sEmpresaContabil;
    std::string sPeriodoContabil;

    // Where the last report went when no printer is configured ("" when it was printed).
    std::string arquivoRelatorio;

    void FormCreate() override;
    void FormShow() override;
    void B_ImprimeClick(QObject* Sender);
    void RelatorioBeforePrint(print::Report& Sender, bool& Print);

private:
    void CriaRelatorio();
    // The printed lines: each record takes as many lines as its description needs.
    struct Linha {
        int registro;
        int parte; // 0 = the record's first line
        std::string descricao;
    };
    void MontaLinhas();
    std::vector<Linha> linhas_;
    std::string texto(int linha, const char* campo) const;
};

// Non-owning: clears itself when the window goes.
extern QPointer<TF_ProcessarContabilizacaoInconsistencia> F_ProcessarContabilizacaoInconsistencia;
