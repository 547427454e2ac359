// The reception list on screen against the suite's database: what it opens on, the two
// configuration checks, the search from the combo box and the date edit, the totals and their
// differences, the colours of the rows, the record form and what the list re-reads after it,
// filter and ordering across searches, printing, and the workstation's scale parameters.
#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "data/U_TALVO.h"
#include "framework/C_FiltroGlobal2.h"
#include "framework/U_Relatorio_Default5.h"
#include "platform/db/Errors.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Action.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reception/U_RecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "tests/reception/Apoio.h"

namespace ListaRecebimentoTest {

namespace {

using namespace apoio;

// Compared in full with the message shown; the two halves are one string, joined by the compiler.
const char* const MensagemLotesReservados =
    "Operação não permitida! O sistema está configurado para utilizar lotes reservados por pecuarista e para "
    "isso é preciso utilizar o novo cadastro de Recebimentos de Animais!";
// Belongs to the check that runs with the list already loaded, unlike the message above, which
// comes before anything is read.
const char* const MensagemOrdemRecebimento =
    "Atenção! Para utilizar esta tela é necessario que o parametro \"Utiliza Ordem Recebimento\" nas "
    "Configurações do Sistema seja igual a zero\"!";

std::string texto(const QLabel* l) { return l->text().toStdString(); }

// Holds one list form at a time, made by abre(), together with the scripted dialogs and a record
// of the searches. Answers and modal scripts have to be queued before the action that opens the
// dialog, because the action returns only when the dialog is done.
class ListaRecebimento : public Planta {
protected:
    void SetUp() override {
        Planta::SetUp();
        dialogos_ = std::make_unique<ui::ScriptedDialogs>();
    }
    void TearDown() override {
        // The form goes first, while the dialogs and the base fixture it may still use exist; the
        // order is the reverse of SetUp.
        liberaForm();
        dialogos_.reset();
        Planta::TearDown();
    }
    // Can be called in the middle of a test and again from TearDown. form_ is emptied before the
    // release, so a second call does nothing, and the global is cleared only while it still points
    // at this form.
    void liberaForm() {
        if (!form_) return;
        TF_RecebimentoGado* f = form_;
        form_ = nullptr;
        if (F_RecebimentoGado == f) F_RecebimentoGado = nullptr;
        f->release();
    }

    // Creates the list and shows it as the module does when it is not modal.
    TF_RecebimentoGado& abre() {
        form_ = ui::create<TF_RecebimentoGado>();
        F_RecebimentoGado = form_;
        // Count the searches and the slaughter date each one used.
        auto antes = form_->MainTable.afterOpen;
        // Wraps the handler the form already has and calls it first, so the form's own work after
        // a search still happens. It is installed before Show(), which means the opening search is
        // recorded too; a test that counts searches clears the list beforehand. A search without a
        // date is recorded as "null".
        form_->MainTable.afterOpen = [this, antes](db::Query& q) {
            antes(q);
            datasBuscadas_.push_back(q.paramByName("DATA_ABATE").isNull()
                                         ? std::string("null")
                                         : rtl::FormatDateTime("dd/mm/yyyy", q.paramByName("DATA_ABATE").asDateTime()));
        };
        form_->Show();
        return *form_;
    }
    // Asks the database for the day instead of the local clock, so the text agrees with rows whose
    // slaughter date is current_date + 1.
    std::string amanha() { return valor("select to_char(current_date + 1, 'DD/MM/YYYY')"); }
    std::vector<long long> ordensListadas() {
        std::vector<long long> out;
        // Reads the rows by display position, so the result reflects the filter and the ordering
        // as the grid shows them, without a call that moves the current record.
        db::Query& q = form_->MainTable;
        for (int i = 0; i < q.displayCount(); ++i)
            out.push_back(q.valueAt(i, q.fieldByName("Número Ordem Compra")).toInt());
        return out;
    }
    void configura(int lotesReservados, int ordemRecebimento) {
        // There is no WHERE, so the settings change for every row of the table. They have to be
        // set before abre(), as the form checks them while it is being shown.
        sql("UPDATE talvo.config_talvo SET lotes_abate_manual_reservados = " + std::to_string(lotesReservados) +
            ", utiliza_ordem_recebimento = " + std::to_string(ordemRecebimento));
    }
    // Nine texts in three groups: males, females and overall, each with the heads to receive, the
    // heads received and their difference. "50", "38", "12" is a group with 50 ordered and 38
    // received.
    std::vector<std::string> totais() {
        TF_RecebimentoGado& f = *form_;
        return {texto(f.DBText_BoiAReceber),   texto(f.DBText_BoiRecebido),   texto(f.Label_DiferencaMachos),
                texto(f.DBText_VacaAReceber),  texto(f.DBText_VacaRecebido),  texto(f.Label_DiferencaFemeas),
                texto(f.DBText_GeralAReceber), texto(f.DBText_GeralRecebido), texto(f.Label_DiferencaGeral)};
    }

    std::unique_ptr<ui::ScriptedDialogs> dialogos_;
    TF_RecebimentoGado* form_ = nullptr;
    // Slaughter dates in the order they were searched, as dd/mm/yyyy.
    std::vector<std::string> datasBuscadas_;
};

// The expected totals come from the two orders that have items. Males are 20 + 30 = 50 ordered and
// 8 + 30 = 38 received, leaving 12; females are 15 and 4, leaving 11; overall 65 - 42 leaves 23.
// The order without items is listed but adds nothing.
TEST_F(ListaRecebimento, OpensOnTomorrowWithTheFirstLineAndItsOrders) {
    TF_RecebimentoGado& f = abre();
    EXPECT_TRUE(dialogos_->log().empty());
    EXPECT_EQ(f.caption(), "Recebimento do Gado");
    EXPECT_EQ(f.DBLookupComboBox1->keyValue().toInt(), LINHA_APROVA);
    EXPECT_EQ(f.DBLookupComboBox1->currentText().toStdString(), "Abate Bovinos");
    EXPECT_EQ(f.Q_Empresa.fieldByName("CODIGO_EMPRESA").asInteger(), EMPRESA_APROVA);
    EXPECT_EQ(f.AdrockDateTimeEdit1->text(), amanha());
    EXPECT_EQ(ordensListadas(), (std::vector<long long>{OC_APROVADA, OC_RECEBIDA, OC_SEM_ITENS}));
    // 710001: 20 M + 15 F ordered, 8 M + 4 F received; 710002: 30 M, all received.
    EXPECT_EQ(totais(), (std::vector<std::string>{"50", "38", "12", "15", "4", "11", "65", "42", "23"}));
    // displayText is the value as formatted for the screen, with a point for thousands and a comma
    // for decimals.
    EXPECT_EQ(f.MainTable.fieldByName("Valor Total").displayText(), "150.000,50");
    EXPECT_EQ(f.MainTable.fieldByName("Valor Total Geral").displayText(), "240.000,50");

    // Commands: open the order ("&Detalhe"), search, filter, print, exit; no new, no delete.
    EXPECT_EQ(f.B_Altera->caption(), "&Detalhe");
    EXPECT_TRUE(f.B_Altera->isEnabled());
    EXPECT_TRUE(f.B_Print->isEnabled());
    EXPECT_TRUE(f.B_Novo->isHidden());
    EXPECT_TRUE(f.B_Exclui->isHidden());
    EXPECT_TRUE(f.B_Pesquisa_Principal->isHidden());
    // The record form is expected to exist as soon as the list is shown, before an order is
    // opened.
    EXPECT_NE(F_RecebimentoGadoDetalhe, nullptr);

    // Grid columns, titles and the slaughter sequence column.
    std::vector<std::pair<std::string, std::string>> colunas;
    for (int i = 0; i < f.DBGrid1->columnCount(); ++i)
        colunas.emplace_back(f.DBGrid1->column(i).fieldName, f.DBGrid1->column(i).title);
    // Field names and titles are compared as one ordered list, so moving a column fails as well as
    // renaming it. The checks on column 7 below rely on this order.
    EXPECT_EQ(colunas, (std::vector<std::pair<std::string, std::string>>{{"Número Ordem Compra", "Ordem Compra"},
                                                                         {"Data", "Data"},
                                                                         {"Assessor", "Assessor Pecuário"},
                                                                         {"Pecuarista", "Pecuarista"},
                                                                         {"Observação", "Observação"},
                                                                         {"Quantidade a Receber", "Qtde Receber"},
                                                                         {"Quantidade Recebida", "Qtde Recebida"},
                                                                         {"Sequencia", "Seq Abate"}}));
    const ui::GridColumn& seq = f.DBGrid1->column(7);
    EXPECT_EQ(seq.color, 12320767);
    // The mask keeps the horizontal part of the alignment, so a vertical flag set beside it does
    // not matter.
    EXPECT_EQ(*seq.alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    for (int i = 0; i < f.DBGrid1->columnCount(); ++i)
        EXPECT_EQ(f.DBGrid1->column(i).titleAlignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // An order can have more than one slaughter sequence; they are joined in a single cell.
    EXPECT_EQ(f.DBGrid1->cellText(0, 7), "101, 102");
}

TEST_F(ListaRecebimento, ReservedSlaughterLotsShowOnlyTheirMessageAndClose) {
    // The second turn switches both settings on. One message is still expected, which shows that
    // the reserved lots are checked first and end the opening.
    for (int ordemRecebimento : {0, 1}) {
        SCOPED_TRACE(ordemRecebimento);
        configura(1, ordemRecebimento);
        dialogos_->answer(ui::mrOk);
        TF_RecebimentoGado& f = abre();
        ASSERT_EQ(dialogos_->messages().size(), 1u);
        EXPECT_EQ(dialogos_->messages()[0].text, MensagemLotesReservados);
        EXPECT_EQ(dialogos_->messages()[0].icon, ui::Icon::Error);
        EXPECT_EQ(dialogos_->messages()[0].buttons, ui::mbOK);
        // Nothing was loaded.
        EXPECT_FALSE(f.Q_Empresa.active());
        EXPECT_TRUE(f.DBLookupComboBox1->keyValue().isNull());
        EXPECT_TRUE(f.AdrockDateTimeEdit1->isEmpty());
        EXPECT_TRUE(f.MainTable.isEmpty());
        // The form is still visible when Show() returns. Closing waits for the event loop, so the
        // next check needs processEvents() to run first.
        EXPECT_TRUE(f.isVisible());
        QCoreApplication::processEvents();
        EXPECT_FALSE(f.isVisible());
        dialogos_->clearLog();
        // abre() overwrites form_, so this turn's form has to be released before the next turn
        // creates another.
        liberaForm();
    }
}

TEST_F(ListaRecebimento, ReceptionOrderSettingLoadsTheListThenWarnsAndCloses) {
    // Only the reception order setting is on. The message count is the same as with reserved lots,
    // but here the list is expected to be filled behind the warning.
    configura(0, 1);
    dialogos_->answer(ui::mrOk);
    TF_RecebimentoGado& f = abre();
    ASSERT_EQ(dialogos_->messages().size(), 1u);
    EXPECT_EQ(dialogos_->messages()[0].text, MensagemOrdemRecebimento);
    EXPECT_EQ(dialogos_->messages()[0].icon, ui::Icon::Error);
    // The list was loaded before the warning.
    EXPECT_EQ(f.DBLookupComboBox1->keyValue().toInt(), LINHA_APROVA);
    EXPECT_EQ(f.AdrockDateTimeEdit1->text(), amanha());
    EXPECT_EQ(ordensListadas().size(), 3u);
    // The form closes from the event loop here too.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(ListaRecebimento, ReceivedOrdersAreBlueAndTheFocusedSelectionWhite) {
    TF_RecebimentoGado& f = abre();
    const int recebida = 1, aprovada = 0; // rows of 710002 ('RE') and 710001 ('AP')
    // The row numbers above are valid only for the opening order, so this stops the test if that
    // order changes.
    ASSERT_EQ(ordensListadas()[recebida], OC_RECEBIDA);
    // Selects another row first, so the received order is looked at unselected. Row 2 is neither
    // received nor selected and keeps the default colour.
    f.DBGrid1->selectCell(aprovada, 0);
    for (int c = 0; c < f.DBGrid1->columnCount(); ++c) {
        EXPECT_EQ(f.DBGrid1->drawArgs(recebida, c).fontColor, ui::clBlue) << c;
        EXPECT_EQ(f.DBGrid1->drawArgs(2, c).fontColor, ui::clDefault) << c;
    }
    // Selected without the focus: still blue.
    f.DBGrid1->selectCell(recebida, 3);
    EXPECT_EQ(f.MainTable.fieldByName("Número Ordem Compra").asInteger(), OC_RECEBIDA);
    // Whether the grid already has the focus at this point is left open, so the colour is checked
    // only when it has not.
    if (!f.DBGrid1->hasFocus()) {
        EXPECT_EQ(f.DBGrid1->drawArgs(recebida, 3).fontColor, ui::clBlue);
    }

    // In the focused grid the selected row is drawn in white, received or not.
    QApplication::setActiveWindow(&f);
    f.DBGrid1->SetFocus();
    // Lets the events of the activation and the focus change run before the focus is relied on.
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.DBGrid1->hasFocus());
    for (int c = 0; c < f.DBGrid1->columnCount(); ++c)
        EXPECT_EQ(f.DBGrid1->drawArgs(recebida, c).fontColor, ui::clWhite);
    // White goes with the selection: once it moves to the approved order, the received one is blue
    // again.
    f.DBGrid1->selectCell(aprovada, 0);
    EXPECT_EQ(f.DBGrid1->drawArgs(aprovada, 0).fontColor, ui::clWhite);
    EXPECT_EQ(f.DBGrid1->drawArgs(recebida, 0).fontColor, ui::clBlue);
}

// The WCAG contrast ratio of two colours (1 to 21).
double contraste(const QColor& a, const QColor& b) {
    // Relative luminance: each channel is made linear and the three are weighted. The weights add
    // up to 1, so black gives 0 and white gives 1.
    auto luminancia = [](const QColor& c) {
        auto canal = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * canal(c.red()) + 0.7152 * canal(c.green()) + 0.0722 * canal(c.blue());
    };
    double l1 = luminancia(a), l2 = luminancia(b);
    // The lighter colour goes on top, so the result does not depend on the order of the arguments.
    if (l1 < l2) std::swap(l1, l2);
    // Equal colours give 1, and black against white gives 1.05 / 0.05 = 21.
    return (l1 + 0.05) / (l2 + 0.05);
}

TEST_F(ListaRecebimento, ASelectedReceivedOrderReadsWellWithAndWithoutTheFocus) {
    TF_RecebimentoGado& f = abre();
    const int recebida = 1;
    const int col = f.DBGrid1->columnOf("Pecuarista");
    QApplication::setActiveWindow(&f);
    f.DBGrid1->selectCell(recebida, col);
    for (bool gradeComFoco : {false, true}) {
        SCOPED_TRACE(gradeComFoco ? "grid focused" : "focus in the date edit");
        // SetFocus reports whether the focus was taken, and hasFocus confirms it on the grid.
        // Without both checks, a focus that did not move would test the same painting twice.
        ASSERT_TRUE(gradeComFoco ? f.DBGrid1->SetFocus() : f.AdrockDateTimeEdit1->SetFocus());
        ASSERT_EQ(f.DBGrid1->hasFocus(), gradeComFoco);
        // The cell as painted: its background at the right end (the text is left-aligned and
        // short) and the pixel of the text most unlike it.
        const QImage img = f.DBGrid1->viewport()->grab().toImage();
        // visualRect counts from the viewport's corner, which is why the picture is taken of the
        // viewport and not of the whole grid.
        const QRect r = f.DBGrid1->visualRect(f.DBGrid1->model()->index(recebida, col));
        const QColor fundo = img.pixelColor(r.right() - 3, r.center().y());
        // Starts as the background, whose contrast with itself is 1. Each pixel further from the
        // background replaces it, so smoothed glyph edges lose to the solid strokes. If no text
        // were painted, the value would stay at 1 and miss the limit of 3.
        QColor texto = fundo;
        // The first and last pixels of the cell are left out, so a grid line on its border is not
        // taken for text.
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            for (int x = r.left() + 1; x < r.right() - 1; ++x)
                if (contraste(img.pixelColor(x, y), fundo) > contraste(texto, fundo)) texto = img.pixelColor(x, y);
        EXPECT_GE(contraste(texto, fundo), 3.0) << texto.name().toStdString() << " on " << fundo.name().toStdString();
        // Without the focus a received order stays blue on the selection.
        if (!gradeComFoco) {
            // Asks for a clearly blue shade and not for exactly clBlue: the blue channel has to
            // exceed both others by more than 60.
            EXPECT_GT(texto.blue(), std::max(texto.red(), texto.green()) + 60) << texto.name().toStdString();
        }
    }
}

// Puts the keyboard in the date edit of the active list, as a click into it does.
void focaData(TF_RecebimentoGado& f) {
    // A widget has the keyboard focus only in the active window, so the window is activated first.
    // The assertions leave this helper only, not the test that calls it.
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(f.AdrockDateTimeEdit1->SetFocus());
    ASSERT_TRUE(f.AdrockDateTimeEdit1->hasFocus());
}

TEST_F(ListaRecebimento, ADateTypedInFullKeepsTheFocusAndIsSearchedOnceFinished) {
    struct Caso {
        const char* nome;
        // Puts the edit in its starting state just before the keys are sent.
        std::function<void(ui::DateTimeEdit&)> prepara;
        bool umaBusca; // from an empty edit only the finished date is searched
    };
    const std::vector<Caso> casos = {
        {"empty edit",
         [](ui::DateTimeEdit& e) {
             e.setDateTime(std::nullopt);
             e.setCursorPosition(0);
         },
         true},
        {"the date shown selected", [](ui::DateTimeEdit& e) { e.selectAll(); }, true},
        // typing over a date: every digit leaves a whole date, each one a search
        {"typed over the date shown", [](ui::DateTimeEdit& e) { e.setCursorPosition(0); }, false},
    };
    TF_RecebimentoGado& f = abre();
    // Tomorrow is the day with orders, so typing it in full must bring back the three orders.
    const std::string data = amanha(); // dd/mm/yyyy
    // Drops the slashes, which the edit supplies itself: "05/06/2030" is typed as "05062030".
    const std::string digitos = data.substr(0, 2) + data.substr(3, 2) + data.substr(6, 4);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Moves to a day without orders, so the list seen afterwards can only come from the date
        // typed.
        ui::guarded(&f, [&] { f.AdrockDateTimeEdit1->setText("01/01/2030"); }); // another day first
        ASSERT_TRUE(f.MainTable.isEmpty());
        focaData(f);
        c.prepara(*f.AdrockDateTimeEdit1);
        // Cleared after the preparation, so that a search caused by emptying the edit is not
        // counted as one caused by typing.
        datasBuscadas_.clear();

        QTest::keyClicks(f.AdrockDateTimeEdit1, QString::fromStdString(digitos));

        EXPECT_EQ(f.AdrockDateTimeEdit1->text(), data);
        EXPECT_TRUE(f.AdrockDateTimeEdit1->hasFocus());
        // Stops here when nothing was searched, as back() on an empty vector is undefined.
        ASSERT_FALSE(datasBuscadas_.empty());
        EXPECT_EQ(datasBuscadas_.back(), data);
        if (c.umaBusca) {
            // Typing over a selection clears the whole date with the first digit, so, as from an
            // empty edit, the date is complete only at the eighth.
            EXPECT_EQ(datasBuscadas_.size(), 1u);
        }
        // A search without a date, recorded as "null", would fail this length check too.
        for (const std::string& d : datasBuscadas_) EXPECT_EQ(d.size(), 10u) << d; // never "dd/mm/20"
        EXPECT_EQ(ordensListadas(), (std::vector<long long>{OC_APROVADA, OC_RECEBIDA, OC_SEM_ITENS}));
        EXPECT_TRUE(dialogos_->log().empty());
        // Enter then goes to the orders, without searching them again.
        const std::size_t buscas = datasBuscadas_.size();
        QTest::keyClick(f.AdrockDateTimeEdit1, Qt::Key_Return);
        EXPECT_TRUE(f.DBGrid1->hasFocus());
        // The date was already searched when its last digit was typed, so Enter has only the focus
        // to move.
        EXPECT_EQ(datasBuscadas_.size(), buscas);
    }
}

TEST_F(ListaRecebimento, AYearLeftShortIsAFinishedDateOnceTheEditIsLeft) {
    TF_RecebimentoGado& f = abre();
    focaData(f);
    f.AdrockDateTimeEdit1->setDateTime(std::nullopt);
    f.AdrockDateTimeEdit1->setCursorPosition(0);
    datasBuscadas_.clear();
    // Six digits fill the day, the month and two places of the year. The other two places stay
    // blank, so the date counts as unfinished and is not searched while the focus remains.
    QTest::keyClicks(f.AdrockDateTimeEdit1, "010120");
    EXPECT_EQ(f.AdrockDateTimeEdit1->text(), "01/01/20  ");
    EXPECT_TRUE(datasBuscadas_.empty());
    EXPECT_TRUE(f.AdrockDateTimeEdit1->hasFocus());
    // Leaving for the grid: "01/01/20" reads as 2020, and that is searched.
    ASSERT_TRUE(f.DBGrid1->SetFocus());
    // Exactly one search, with the short year already completed to four digits.
    EXPECT_EQ(datasBuscadas_, (std::vector<std::string>{"01/01/2020"}));
    EXPECT_TRUE(f.MainTable.isEmpty());
    EXPECT_TRUE(dialogos_->log().empty());
}

TEST_F(ListaRecebimento, ADayTypedOverThatMakesNoDateWaitsForTheNextKey) {
    TF_RecebimentoGado& f = abre();
    ui::guarded(&f, [&] { f.AdrockDateTimeEdit1->setText("19/04/2031"); });
    focaData(f);
    f.AdrockDateTimeEdit1->setCursorPosition(0);
    datasBuscadas_.clear();
    // The cursor is at the start, so each key replaces one digit: 3 over 1 turns 19/04 into 39/04,
    // which is no date, and 0 over 9 turns that into 30/04, which is one. The search waits for the
    // second key.
    QTest::keyClick(f.AdrockDateTimeEdit1, '3');
    EXPECT_EQ(f.AdrockDateTimeEdit1->text(), "39/04/2031");
    EXPECT_TRUE(datasBuscadas_.empty());
    QTest::keyClick(f.AdrockDateTimeEdit1, '0');
    EXPECT_EQ(f.AdrockDateTimeEdit1->text(), "30/04/2031");
    EXPECT_EQ(datasBuscadas_, (std::vector<std::string>{"30/04/2031"}));
    EXPECT_TRUE(f.AdrockDateTimeEdit1->hasFocus());
    EXPECT_TRUE(dialogos_->log().empty()); // no "Data do Abate inválida" while typing
}

TEST_F(ListaRecebimento, ADateThatDoesNotExistIsRefusedWithAMessage) {
    TF_RecebimentoGado& f = abre();
    datasBuscadas_.clear();
    dialogos_->answer(ui::mrOk);
    // Set from code and not typed, so the check comes at once and not when the edit is left.
    ui::guarded(&f, [&] { f.AdrockDateTimeEdit1->setText("31/02/2031"); });
    ASSERT_EQ(dialogos_->messages().size(), 1u);
    EXPECT_EQ(dialogos_->messages()[0].text, "Data do Abate inválida: 31/02/2031");
    EXPECT_TRUE(datasBuscadas_.empty());
    // the list still shows the last date searched
    EXPECT_EQ(ordensListadas().size(), 3u);
}

// A date typed that does not exist is refused when the edit is left, by a click elsewhere or
// by Enter; the edit then shows again the date whose orders the grid lists, and keeps the focus.
TEST_F(ListaRecebimento, ADateTypedThatDoesNotExistGivesBackTheDateListed) {
    TF_RecebimentoGado& f = abre();
    const std::string data = amanha();
    // The two ways out of the edit must behave alike. Each turn ends with the valid date back in
    // place, which is the state the next one starts from.
    for (const bool enter : {false, true}) {
        SCOPED_TRACE(enter ? "Enter" : "the grid clicked");
        focaData(f);
        f.AdrockDateTimeEdit1->selectAll();
        datasBuscadas_.clear();
        dialogos_->clearLog();
        QTest::keyClicks(f.AdrockDateTimeEdit1, "31022031");
        EXPECT_TRUE(datasBuscadas_.empty());
        // Queued after the typing, because the refusal is expected only when the edit is left.
        dialogos_->answer(ui::mrOk);
        // The refusal may come out of the key press or the focus change as an abort. It is caught
        // so that the checks below still run; the test does not demand that it is thrown.
        try {
            if (enter)
                QTest::keyClick(f.AdrockDateTimeEdit1, Qt::Key_Return);
            else
                f.DBGrid1->SetFocus();
        } catch (const db::EAbort&) {
        }
        // Runs the event loop briefly, so that anything the refusal posted for later is done
        // before the text and the focus are checked.
        QTest::qWait(20);
        // Exactly one message: putting the focus back in the edit must not refuse the same date a
        // second time.
        ASSERT_EQ(dialogos_->messages().size(), 1u);
        EXPECT_EQ(dialogos_->messages()[0].text, "Data do Abate inválida: 31/02/2031");
        EXPECT_TRUE(datasBuscadas_.empty());
        EXPECT_EQ(f.AdrockDateTimeEdit1->text(), data);
        EXPECT_EQ(ordensListadas(), (std::vector<long long>{OC_APROVADA, OC_RECEBIDA, OC_SEM_ITENS}));
        EXPECT_TRUE(f.AdrockDateTimeEdit1->hasFocus());
        // ... selected, so the date typed next replaces it (here the same day, typed again).
        QTest::keyClicks(f.AdrockDateTimeEdit1, QString::fromStdString(data.substr(0, 2) + data.substr(3, 2) +
                                                                       data.substr(6, 4)));
        // The text would come out differently if the restored date were not selected, as the
        // digits would then go in at the cursor.
        EXPECT_EQ(f.AdrockDateTimeEdit1->text(), data);
        EXPECT_EQ(datasBuscadas_, (std::vector<std::string>{data}));
    }
}

TEST_F(ListaRecebimento, NoOrdersLeaveEmptyTotalsAndZeroDifferences) {
    TF_RecebimentoGado& f = abre();
    ui::guarded(&f, [&] { f.AdrockDateTimeEdit1->setText("01/01/2030"); });
    ASSERT_EQ(datasBuscadas_.back(), "01/01/2030");
    EXPECT_TRUE(f.MainTable.isEmpty());
    // Without rows the sums have nothing to show and stay empty, while the three differences are
    // still written, as "0".
    EXPECT_EQ(totais(), (std::vector<std::string>{"", "", "0", "", "", "0", "", "", "0"}));
    // Nothing to open or print.
    EXPECT_FALSE(f.B_Altera->isEnabled());
    EXPECT_FALSE(f.B_Print->isEnabled());
}

TEST_F(ListaRecebimento, WithoutLinesTheComboStaysEmptyAndNothingIsListed) {
    // Switches every production line off, so the combo box has nothing to offer and no company can
    // be derived from a line.
    sql("UPDATE talvo_pcp.linha_producao SET ativa = 0");
    TF_RecebimentoGado& f = abre();
    EXPECT_TRUE(dialogos_->log().empty());
    EXPECT_TRUE(f.DBLookupComboBox1->keyValue().isNull());
    EXPECT_EQ(f.DBLookupComboBox1->currentIndex(), -1);
    // The date is filled in even though there is no line to search with.
    EXPECT_EQ(f.AdrockDateTimeEdit1->text(), amanha());
    EXPECT_TRUE(f.MainTable.isEmpty());
    EXPECT_EQ(totais(), (std::vector<std::string>{"", "", "0", "", "", "0", "", "", "0"}));
    EXPECT_FALSE(f.parametroPeriferico.Parametrizado);
    EXPECT_FALSE(f.B_Altera->isEnabled());
    // Opening an order from an empty list does nothing (a double click on the grid).
    f.DBGrid1DblClick(f.DBGrid1);
    EXPECT_TRUE(dialogos_->log().empty());
}

TEST_F(ListaRecebimento, ChoosingAnotherLineSearchesItsOrdersAndCompany) {
    TF_RecebimentoGado& f = abre();
    const int i = f.DBLookupComboBox1->findText("Abate Rio Verde");
    // findText gives -1 for a missing entry, which setCurrentIndex would take as an instruction to
    // clear the choice.
    ASSERT_GE(i, 0);
    f.DBLookupComboBox1->setCurrentIndex(i);
    // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so it is sent
    // by hand to run what a real choice would.
    emit f.DBLookupComboBox1->activated(i);
    EXPECT_EQ(f.DBLookupComboBox1->keyValue().toInt(), LINHA_FECHA);
    EXPECT_EQ(f.Q_Empresa.fieldByName("ID_LINHA_PRODUCAO").asInteger(), LINHA_FECHA);
    EXPECT_EQ(f.Q_Empresa.fieldByName("CODIGO_EMPRESA").asInteger(), EMPRESA_FECHA);
    EXPECT_EQ(ordensListadas(), (std::vector<long long>{OC_FE_FECHADA, OC_FE_RECEBIDA}));
    // Differences by group: 7 - 0 = 7 for males, 7 - 4 = 3 for females and 14 - 4 = 10 overall.
    EXPECT_EQ(totais(), (std::vector<std::string>{"7", "0", "7", "7", "4", "3", "14", "4", "10"}));
}

TEST_F(ListaRecebimento, QuantitiesAreReadAgainAfterTheRecordFormCloses) {
    TF_RecebimentoGado& f = abre();
    ASSERT_TRUE(f.MainTable.locate("Número Ordem Compra", rtl::Variant(OC_APROVADA)));
    bool mostrou = false;
    dialogos_->modal<TF_RecebimentoGadoDetalhe>([&](TF_RecebimentoGadoDetalhe& d) {
        mostrou = true;
        // The record form works on the list's own dataset and not on a copy, so the position and
        // the state seen in one are those of the other.
        ASSERT_EQ(d.MainTable, &f.MainTable);
        EXPECT_EQ(d.MainTable->state(), db::DataSetState::Browse);
        EXPECT_EQ(d.MainTable->fieldByName("Número Ordem Compra").asInteger(), OC_APROVADA);
        EXPECT_EQ(texto(d.DBText_Numero), std::to_string(OC_APROVADA));
        EXPECT_EQ(d.caption(), "Detalhes do Recebimento de Gado");
        // Meanwhile a truck with 6 cows is received for the order.
        sql("INSERT INTO talvo_pec.item_recebimento_gado (id_recebimento_gado, id_especie_gado, quantidade)"
            " VALUES (7401, 7002, 6)");
    });
    // The click returns only after the record form has closed, with the script above run in
    // between; the re-reading is therefore finished by the next line.
    f.B_Altera->click();
    EXPECT_TRUE(mostrou);
    // Back on the same order, with what was received.
    EXPECT_EQ(f.MainTable.fieldByName("Número Ordem Compra").asInteger(), OC_APROVADA);
    // 8 males and 4 females were received before, and the 6 cows make 18.
    EXPECT_EQ(f.MainTable.fieldByName("Quantidade Recebida").asInteger(), 18);
    // Only the groups with the cows change: females received go from 4 to 10, leaving 5, and the
    // overall count from 42 to 48, leaving 17.
    EXPECT_EQ(totais(), (std::vector<std::string>{"50", "38", "12", "15", "10", "5", "65", "48", "17"}));
}

TEST_F(ListaRecebimento, FilterAndOrderingSurviveLaterSearches) {
    TF_RecebimentoGado& f = abre();
    // Order by rancher with a click on the column title.
    const int colPecuarista = f.DBGrid1->columnOf("Pecuarista");
    // Sends the header's own signal, which stands in for a mouse click on the title.
    emit f.DBGrid1->horizontalHeader()->sectionClicked(colPecuarista);
    EXPECT_EQ(ordensListadas(), (std::vector<long long>{OC_SEM_ITENS, OC_APROVADA, OC_RECEBIDA}));

    // Only the approved orders.
    dialogos_->modal<TF_FiltroGlobal2>([](TF_FiltroGlobal2& d) {
        d.InsereCriterio();
        d.Q_Criterio.fieldByName("CAMPO").setAsString("Situação");
        d.Q_Criterio.fieldByName("OPERADOR").setAsString("IGUAL");
        d.Q_Criterio.fieldByName("VALOR1").setAsString("AP");
        // The criterion is a row of a dataset, so it has to be posted before the dialog is
        // confirmed.
        d.Q_Criterio.post();
        d.B_OK->click();
    });
    f.B_Filtro->click();
    EXPECT_EQ(ordensListadas(), (std::vector<long long>{OC_SEM_ITENS, OC_APROVADA}));

    // A new order comes in; searching again keeps both.
    sql("INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome) VALUES (7014, 97014, 'Bruno Tavares');"
        "INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao,"
        " data_abate, id_entidade_proprietario, situacao) VALUES (710009, 71, 7101, current_date + 1, 7014, 'AP')");
    f.B_Localiza->click();
    // The new order lands between the two others because of its rancher's name, so this one list
    // proves both that it passed the filter and that the ordering was applied again.
    EXPECT_EQ(ordensListadas(), (std::vector<long long>{OC_SEM_ITENS, 710009, OC_APROVADA}));
    // and so does a search from the date edit
    ui::guarded(&f, [&] { f.AdrockDateTimeEdit1->setText("01/01/2030"); });
    EXPECT_TRUE(f.MainTable.isEmpty());
    // The empty day in between forces a new search for tomorrow, so the rows cannot be left over
    // from the one before.
    ui::guarded(&f, [&] { f.AdrockDateTimeEdit1->setText(amanha()); });
    EXPECT_EQ(ordensListadas(), (std::vector<long long>{OC_SEM_ITENS, 710009, OC_APROVADA}));
}

TEST_F(ListaRecebimento, PrintsTheGridTitledAfterTheScreen) {
    TF_RecebimentoGado& f = abre();
    std::string titulo, subtitulo;
    // Accepts a window of whatever type and uses the cast to pick out the report preview. The two
    // captions are copied while it is open; if it did not appear, they would stay empty and the
    // comparisons below would fail.
    dialogos_->modal([&](ui::Form& janela) {
        if (auto* v = dynamic_cast<TF_VisualizacaoRelatorio*>(&janela)) {
            titulo = v->Relatorio.QRLabel1->caption;
            subtitulo = v->Relatorio.QRLabelSubtitulo->caption;
        }
    });
    f.B_Print->click();
    EXPECT_EQ(f.Grid, f.DBGrid1);
    EXPECT_EQ(titulo, "Listagem Recebimento do Gado");
    // Under the title: the line and the slaughter date listed.
    EXPECT_EQ(subtitulo, "Linha Produção: Abate Bovinos   Data do Abate: " + amanha());
}

TEST_F(ListaRecebimento, AnActiveFilterIsShownWithItsCriteriaAndClearedInOneClick) {
    TF_RecebimentoGado& f = abre();
    EXPECT_TRUE(f.Label_FiltroAtivo->isHidden());
    EXPECT_TRUE(f.B_LimpaFiltro->isHidden());
    // Orders the list before filtering, so that clearing the filter can be shown to leave the
    // ordering alone.
    emit f.DBGrid1->horizontalHeader()->sectionClicked(f.DBGrid1->columnOf("Pecuarista"));

    dialogos_->modal<TF_FiltroGlobal2>([](TF_FiltroGlobal2& d) {
        // Each criterion is a separate row, inserted, filled in and posted; the two together are
        // expected to be combined with "E", so an order has to meet both.
        auto criterio = [&d](const char* campo, const char* operador, const char* valor) {
            d.InsereCriterio();
            d.Q_Criterio.fieldByName("CAMPO").setAsString(campo);
            d.Q_Criterio.fieldByName("OPERADOR").setAsString(operador);
            d.Q_Criterio.fieldByName("VALOR1").setAsString(valor);
            d.Q_Criterio.post();
        };
        criterio("Situação", "IGUAL", "AP");
        criterio("Pecuarista", "CONTENDO", "o");
        d.B_OK->click();
    });
    f.B_Filtro->click();
    ASSERT_EQ(ordensListadas(), (std::vector<long long>{OC_SEM_ITENS, OC_APROVADA}));
    EXPECT_FALSE(f.Label_FiltroAtivo->isHidden());
    EXPECT_FALSE(f.B_LimpaFiltro->isHidden());
    // The label holds the criteria in one line, while the hint gives each criterion a line of its
    // own.
    EXPECT_EQ(f.Label_FiltroAtivo->text().toStdString(), "Filtro ativo: Situação IGUAL AP E Pecuarista CONTENDO o");
    EXPECT_EQ(f.Label_FiltroAtivo->hint(), "Filtro ativo:\nSituação IGUAL AP\nE Pecuarista CONTENDO o");

    // One click: every order again, still ordered by rancher, and no criteria left for the
    // next filter dialog.
    f.B_LimpaFiltro->click();
    EXPECT_EQ(ordensListadas(), (std::vector<long long>{OC_SEM_ITENS, OC_APROVADA, OC_RECEBIDA}));
    EXPECT_TRUE(f.Label_FiltroAtivo->isHidden());
    EXPECT_TRUE(f.B_LimpaFiltro->isHidden());
    // A search applies an active filter again, so this one shows that the filter is gone for good
    // and not merely lifted from the rows on screen.
    f.B_Localiza->click();
    EXPECT_EQ(ordensListadas(), (std::vector<long long>{OC_SEM_ITENS, OC_APROVADA, OC_RECEBIDA}));
    bool vazio = false;
    dialogos_->modal<TF_FiltroGlobal2>([&](TF_FiltroGlobal2& d) {
        // Noted here and checked after the dialog, so the criteria are seen as a user reopening it
        // would find them.
        vazio = d.Q_Criterio.isEmpty();
        d.B_Cancela->click();
    });
    f.B_Filtro->click();
    EXPECT_TRUE(vazio);
}

TEST_F(ListaRecebimento, EscapeLeavesTheFilterDialogAsCancelDoes) {
    TF_RecebimentoGado& f = abre();
    dialogos_->modal<TF_FiltroGlobal2>([](TF_FiltroGlobal2& d) {
        d.InsereCriterio();
        d.Q_Criterio.fieldByName("CAMPO").setAsString("Situação");
        d.Q_Criterio.fieldByName("VALOR1").setAsString("AP");
        d.Q_Criterio.post();
        QApplication::setActiveWindow(&d);
        QWidget* foco = QApplication::focusWidget();
        // The key goes to the focused widget when that belongs to the dialog, as a real key press
        // would, and otherwise to the dialog itself. This also covers the case where no widget has
        // the focus.
        QTest::keyClick(foco && foco->window() == &d ? foco : &d, Qt::Key_Escape);
        EXPECT_EQ(d.modalResult(), ui::mrCancel);
    });
    f.B_Filtro->click();
    // The log holds the filter dialog alone, so Escape caused no further question.
    ASSERT_EQ(dialogos_->log().size(), 1u);
    EXPECT_EQ(dialogos_->log()[0].result, ui::mrCancel);
    // The criterion was already posted inside the dialog, yet the list still has its three orders,
    // as cancelling must not apply it.
    EXPECT_EQ(ordensListadas().size(), 3u);
    EXPECT_TRUE(f.Label_FiltroAtivo->isHidden());
}

TEST_F(ListaRecebimento, EnterOnTheGridOpensTheOrderAsDetalheDoes) {
    TF_RecebimentoGado& f = abre();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(f.DBGrid1->SetFocus());
    // Row 1 is the received order. Column 2 is neither the first nor the last, so a step to the
    // next column would be noticed.
    f.DBGrid1->selectCell(1, 2);
    long long aberta = 0;
    int coluna = -1;
    dialogos_->modal<TF_RecebimentoGadoDetalhe>([&](TF_RecebimentoGadoDetalhe& d) {
        aberta = d.MainTable->fieldByName("Número Ordem Compra").asInteger();
        // Read while the order is open, so the position is the one at the moment Enter took
        // effect.
        coluna = f.DBGrid1->selectedIndex();
    });
    QTest::keyClick(f.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(aberta, OC_RECEBIDA);
    EXPECT_EQ(coluna, 2); // Enter opened the order instead of moving to the next column
    EXPECT_EQ(f.MainTable.fieldByName("Número Ordem Compra").asInteger(), OC_RECEBIDA);

    // Nothing to open in an empty list.
    ui::guarded(&f, [&] { f.AdrockDateTimeEdit1->setText("01/01/2030"); });
    ASSERT_TRUE(f.DBGrid1->SetFocus());
    QTest::keyClick(f.DBGrid1, Qt::Key_Return);
    // Still just the record form opened earlier: Enter on the empty list added nothing to the log.
    EXPECT_EQ(dialogos_->log().size(), 1u);
}

// ---- the workstation's scale parameters -------------------------------------------------------

class ParametroPerifericoLista : public ListaRecebimento {
protected:
    // The row is found by company and by the name of this computer. Scale and port are stored in
    // lower case, while the test expects them in upper case, so the conversion on loading is
    // covered as well. To be seen at opening, the row has to exist before abre().
    void parametriza(int empresa) {
        sql("INSERT INTO talvo_pcp.parametro_balanca (codigo_empresa, estacao, balanca, porta, tamanho_string)"
            " VALUES (" +
            std::to_string(empresa) + ", '" + NomeComputadorCliente() + "', 'lider', 'com4', 7)");
    }
};

TEST_F(ParametroPerifericoLista, ParametrizedStationLoadsItsOwnScale) {
    parametriza(EMPRESA_APROVA);
    TF_RecebimentoGado& f = abre();
    EXPECT_TRUE(f.parametroPeriferico.Parametrizado);
    EXPECT_EQ(f.parametroPeriferico.Balanca, "LIDER");
    EXPECT_EQ(f.parametroPeriferico.PortaComunicacao, "COM4");
    EXPECT_EQ(f.parametroPeriferico.TamanhoString, 7);
}

TEST_F(ParametroPerifericoLista, StationWithoutParametersGetsTheCompanyDefaultModel) {
    // The station has a row, but for the other company, so opening on the first line must not pick
    // it up.
    parametriza(EMPRESA_FECHA);
    TF_RecebimentoGado& f = abre();
    // Company 71 has no row for this station: its default model, also right after opening.
    EXPECT_FALSE(f.parametroPeriferico.Parametrizado);
    EXPECT_EQ(f.parametroPeriferico.Balanca, "TOLEDO");
    // The default supplies a model but no port, since a port belongs to a station.
    EXPECT_EQ(f.parametroPeriferico.PortaComunicacao, "");

    // The line of company 72, for which the station is parametrized.
    const int i = f.DBLookupComboBox1->findText("Abate Rio Verde");
    f.DBLookupComboBox1->setCurrentIndex(i);
    // Choosing the line changes the company, and the scale parameters have to follow without the
    // list being reopened.
    emit f.DBLookupComboBox1->activated(i);
    EXPECT_TRUE(f.parametroPeriferico.Parametrizado);
    EXPECT_EQ(f.parametroPeriferico.PortaComunicacao, "COM4");

    // Company 72 loses the station's row and has no default model: nothing.
    sql("DELETE FROM talvo_pcp.parametro_balanca WHERE codigo_empresa = 72");
    // A plain search reads the parameters again too, so the deleted row is noticed without
    // changing the line.
    f.B_Localiza->click();
    EXPECT_FALSE(f.parametroPeriferico.Parametrizado);
    EXPECT_EQ(f.parametroPeriferico.Balanca, "");
    // Even with no row and no default model, this setting does not drop to zero.
    EXPECT_EQ(f.parametroPeriferico.UtilizaEstabilizacaoBalanca, 1);
}

} // namespace

} // namespace ListaRecebimentoTest
