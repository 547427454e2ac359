#include "module/FormulariosProvisorios.h"

#include "platform/ui/Action.h"

// These start null and nothing here creates the windows, so users must test them or run after the
// library's start.
TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;
TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;
TF_Erro* F_Erro = nullptr;
TF_RecebimentoGado* F_RecebimentoGado = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner) : ui::Form(owner) { setObjectName("F_PesquisaGlobal"); }
TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner) : ui::Form(owner) { setObjectName("F_PesquisaGlobal2"); }
TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner) : ui::Form(owner) { setObjectName("F_PesquisaGlobal5"); }
TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner) : ui::Form(owner) {
    setObjectName("F_PesquisaGlobal5Report");
}

TF_Erro::TF_Erro(QWidget* owner) : ui::Form(owner) {
    setObjectName("F_Erro");
    setCaption("Mensagem");
}

// The sender is ignored; the display is the same one trataExcecao falls back on when there is no
// error form.
void TF_Erro::Translate(QObject*, const std::exception& e) { ui::showException(e); }

TF_RecebimentoGado::TF_RecebimentoGado(QWidget* owner) : ui::Form(owner) {
    setObjectName("F_RecebimentoGado");
    setCaption("Recebimento de Gado");
}
