#pragma once
// Module-wide windows whose screens are not part of the module yet: each is a hidden, empty
// form under its final class and global name, so that the library's start, DBSync and
// LibExit already create, install and release them in their real order. Each class moves to
// its own unit (search dialogs to framework/, the error form to errors/, the reception list
// to reception/) and leaves this file.
#include <exception>

#include "platform/ui/Form.h"

class TF_PesquisaGlobal : public ui::Form {
public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr);
};
class TF_PesquisaGlobal2 : public ui::Form {
public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);
};
class TF_PesquisaGlobal5 : public ui::Form {
public:
    explicit TF_PesquisaGlobal5(QWidget* owner = nullptr);
};
class TF_PesquisaGlobal5Report : public ui::Form {
public:
    explicit TF_PesquisaGlobal5Report(QWidget* owner = nullptr);
};
class TF_Erro : public ui::Form {
public:
    explicit TF_Erro(QWidget* owner = nullptr);
    // The application's exception handler: shows the failure's text.
    void Translate(QObject* sender, const std::exception& e);
};
class TF_RecebimentoGado : public ui::Form {
public:
    explicit TF_RecebimentoGado(QWidget* owner = nullptr);
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
extern TF_Erro* F_Erro;
extern TF_RecebimentoGado* F_RecebimentoGado;
