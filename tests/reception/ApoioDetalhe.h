#pragma once
// Test support of the reception record: the reception list of the plant open on screen, and
// an order opened in the record form as the list's "&Detalhe" opens it, with the record's
// handling scripted by the test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/ui/ScriptedDialogs.h"
#include "reception/U_RecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "tests/reception/Apoio.h"

namespace apoio {

class Registro : public Planta {
protected:
    void SetUp() override {
        Planta::SetUp();
        dialogos_ = std::make_unique<ui::ScriptedDialogs>();
    }
    void TearDown() override {
        if (lista_) {
            TF_RecebimentoGado* f = lista_;
            lista_ = nullptr;
            f->release();
        }
        dialogos_.reset();
        Planta::TearDown();
    }

    // Opens the order in the record form; `script` runs while the form is on screen.
    void abreOrdem(int ordem, const std::function<void(TF_RecebimentoGadoDetalhe&)>& script) {
        if (!lista_) {
            lista_ = ui::create<TF_RecebimentoGado>();
            F_RecebimentoGado = lista_;
            lista_->Show();
        }
        ASSERT_TRUE(lista_->MainTable.locate("Número Ordem Compra", rtl::Variant(ordem)));
        bool mostrou = false;
        dialogos_->modal<TF_RecebimentoGadoDetalhe>([&](TF_RecebimentoGadoDetalhe& d) {
            mostrou = true;
            script(d);
        });
        lista_->B_Altera->click();
        ASSERT_TRUE(mostrou);
    }

    std::unique_ptr<ui::ScriptedDialogs> dialogos_;
    TF_RecebimentoGado* lista_ = nullptr;
};

} // namespace apoio
