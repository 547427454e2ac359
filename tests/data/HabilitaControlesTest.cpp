// Switching a panel's editing controls on and off, inner panels included.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>

#include "data/U_TALVO.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"

namespace HabilitaControlesTest {

namespace {

// Qt needs an application object before the first widget is created. The arguments are static
// because QApplication keeps referring to them for as long as it lives. A platform already chosen
// in the environment is respected; otherwise offscreen lets the test run without a display, and it
// must be set before the application is created.
void garanteAplicacao() {
    static int argc = 1;
    static char nome[] = "test_data";
    static char* argv[] = {nome, nullptr};
    if (QApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(argc, argv);
}

// Covers both directions on one window, so that switching on is tested from the state that
// switching off left behind.
TEST(HabilitaControles, EditsBecomeReadOnlyTheRestIsSwitchedOff) {
    garanteAplicacao();
    QWidget janela;
    auto* painel = new ui::Panel(&janela);
    auto* edit = new ui::Edit(painel);
    auto* dbEdit = new ui::DBEdit(painel);
    auto* data = new ui::DateTimeEdit(painel);
    auto* memo = new ui::Memo(painel);
    auto* numero = new ui::NumEdit(painel, 2);
    auto* botao = new ui::SpeedButton(painel);
    auto* marca = new ui::CheckBox(painel, "Marca");
    auto* grupo = new ui::RadioGroup(painel, "Grupo");
    grupo->setItems({"A", "B"});
    auto* rotulo = new ui::Label(painel);
    auto* combo = new ui::ComboBox(painel);
    auto* interno = new ui::Panel(painel);
    auto* editInterno = new ui::Edit(interno);
    auto* botaoInterno = new ui::Button(interno);
    // Outside the container: untouched.
    auto* fora = new ui::Edit(&janela);

    HabilitaControles(painel, false);
    // Single-line edits are locked but stay enabled.
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(dbEdit->readOnlyFlag());
    EXPECT_FALSE(data->isEnabled());
    EXPECT_FALSE(memo->isEnabled());
    EXPECT_FALSE(numero->isEnabled());
    EXPECT_FALSE(botao->isEnabled());
    EXPECT_FALSE(marca->isEnabled());
    EXPECT_FALSE(grupo->isEnabled());
    // Labels and combo boxes are left alone. The inner panel also stays enabled while its contents
    // are handled one by one; disabling it would disable its edit too, as Qt passes that state
    // down to children.
    EXPECT_TRUE(rotulo->isEnabled());
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(interno->isEnabled());
    EXPECT_TRUE(editInterno->isReadOnly());
    EXPECT_FALSE(botaoInterno->isEnabled());
    EXPECT_FALSE(fora->isReadOnly());

    HabilitaControles(painel, true);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_FALSE(dbEdit->readOnlyFlag());
    EXPECT_TRUE(data->isEnabled());
    EXPECT_FALSE(data->isReadOnly());
    EXPECT_TRUE(memo->isEnabled());
    EXPECT_TRUE(numero->isEnabled());
    EXPECT_TRUE(botao->isEnabled());
    EXPECT_TRUE(grupo->isEnabled());
    EXPECT_FALSE(editInterno->isReadOnly());
    EXPECT_TRUE(botaoInterno->isEnabled());

    // A null container is accepted and must not crash.
    HabilitaControles(nullptr, false); // nothing to do
}

} // namespace

} // namespace HabilitaControlesTest
