/*
 * Runs a caller's statement in a modal grid and hands back the row chosen there. Open resets the
 * search text, opens Query, checks ResultField and waits in showModal; meanwhile the handlers
 * rerun the same Query with a new :WordSearch value or a new ORDER BY line. Menu items, Enter in
 * the edit and a double click go through the click of a tool-bar button, and OK or Cancela sets
 * the modal result that ends the wait. The chosen row is copied into resultados_ before Query
 * closes, which is why GetResults still answers after Open has returned.
 */
#include "framework/C_PesquisaGlobal.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>

#include <stdexcept>

#include "framework/LayoutFormulario.h"
#include "platform/db/Errors.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Action.h"
#include "platform/ui/Dialogs.h"

QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;

namespace {

// Made while the library loads: a builder ready before any initialiser runs.
constinit const TLayoutFormulario kLayoutPesquisa(TLayoutFormulario::Estilo::FichaSemDescida);

std::string colunaSql(const std::string& nome) { return rtl::QuotedStr(nome, '"'); }

// Case and outer spaces don't count, but the words must start the line: an ORDER BY written after
// other text on a line isn't found.
bool iniciaOrderBy(const std::string& linha) {
    std::string t = rtl::UpperCase(rtl::Trim(linha));
    return t.rfind("ORDER BY", 0) == 0;
}

// Whether an ORDER BY line orders ascending by exactly this column.
bool ordemAscendente(const std::string& linha, const std::string& coluna) {
    // Both the quoted and the bare name count, with or without ASC, so an order written by the
    // caller is recognised too. For the column NOME, ORDER BY nome ASC matches, while ORDER BY
    // NOME, CODIGO and ORDER BY NOME DESC do not.
    const std::string t = rtl::Trim(linha);
    for (const std::string& nome : {colunaSql(coluna), coluna})
        for (const char* fim : {"", " ASC"})
            if (rtl::SameText(t, "ORDER BY " + nome + fim)) return true;
    return false;
}

} // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner) : ui::Form(owner) {
    setObjectName("F_PesquisaGlobal");
    setCaption("Pesquisa");
    setKeyPreview(true);
    setPosition(ui::Position::poScreenCenter);
    setClientSize(600, 360);

    Query.setName("Query");
    Query.setReadOnly(true);
    DataSource1.setDataSet(&Query);
    DataSource1.autoEdit = false;

    ToolBar1 = new ui::ToolBar(this, 75, 26);
    ToolBar1->setName("ToolBar1");
    ui::setAlign(ToolBar1, ui::Align::alTop);
    B_OK = ToolBar1->addButton("B_OK", "&OK");
    B_Cancela = ToolBar1->addButton("B_Cancela", "&Cancela");
    B_Localiza = ToolBar1->addButton("B_Localiza", "&Localizar", "Localiza um registro");

    Panel1 = kLayoutPesquisa.painel(this, "Panel1", ui::Align::alTop, 38, ui::Panel::Bevel::Raised);
    Word_Search = kLayoutPesquisa.edicaoLivre(Panel1, "Word_Search", 8, 8, 300);
    Word_Search->setText("%");
    ComboBox1 = kLayoutPesquisa.comboLivre(Panel1, "ComboBox1", 316, 8, 150, {"Conteúdo", "Iniciado por", "Finalizado por"});
    ComboBox1->setItemIndex(0);

    DBGrid1 = new ui::DBGrid(this);
    DBGrid1->setName("DBGrid1");
    DBGrid1->setDataSource(&DataSource1);
    DBGrid1->setReadOnly(true);
    ui::setAlign(DBGrid1, ui::Align::alClient);

    PopupMenu1 = new ui::PopupMenu(this, "PopupMenu1");
    Pesquisar1 = PopupMenu1->addItem("Pesquisar1", "&Localizar", "F3", [this](QObject* s) {
        B_Localiza->click();
        (void)s;
    });
    OK1 = PopupMenu1->addItem("OK1", "OK", "Enter", [this](QObject*) { B_OK->click(); });
    Cancela1 = PopupMenu1->addItem("Cancela1", "Cancela", "Esc", [this](QObject*) { B_Cancela->click(); });
    setPopupMenu(PopupMenu1);
    DBGrid1->setPopupMenu(PopupMenu1);
    PopupMenu2 = new ui::PopupMenu(this, "PopupMenu2");
    Localizar1 = PopupMenu2->addItem("Localizar1", "Localizar", "Enter", [this](QObject* s) { Localizar1Click(s); });
    Word_Search->setPopupMenu(PopupMenu2);

    B_OK->onClick = [this](QObject* s) { B_OKClick(s); };
    B_Cancela->onClick = [this](QObject* s) { B_CancelaClick(s); };
    B_Localiza->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    ComboBox1->onChange = [this](QObject* s) { B_LocalizaClick(s); };
    Word_Search->onKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { Word_SearchKeyDown(s, k, m); };
    DBGrid1->onDblClick = [this](QObject* s) { DBGrid1DblClick(s); };
    DBGrid1->onTitleClick = [this](QObject* s, ui::GridColumn& c, int i) { DBGrid1TitleClick(s, c, i); };
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() {
    // The grid is a child widget and goes with the base class, after the members Query and
    // DataSource1 are destroyed, so it must let go of the source first.
    if (DBGrid1) DBGrid1->setDataSource(nullptr);
    Query.close();
}

std::string TF_PesquisaGlobal::ValorWordSearch(const std::string& texto, int modo) {
    // Any mode other than 1 or 2 searches for the text anywhere. With " silva " the modes 0, 1 and
    // 2 give %SILVA%, SILVA% and %SILVA; a blank text leaves only % signs, which match any text.
    const std::string v = rtl::UpperCase(rtl::Trim(texto));
    switch (modo) {
    case 1: return v + "%";        // Iniciado por
    case 2: return "%" + v;        // Finalizado por
    default: return "%" + v + "%"; // Conteúdo
    }
}

void TF_PesquisaGlobal::AplicaWordSearch() {
    Query.paramByName("WordSearch")
        .setValue(rtl::Variant(ValorWordSearch(Word_Search->text(), ComboBox1->itemIndex())));
}

rtl::Variant TF_PesquisaGlobal::Open() {
    resultados_.clear();
    // Closes Query on each way out, exceptions included. An error from close is swallowed, because
    // throwing while another exception unwinds would end the program.
    const auto fecha = qScopeGuard([this] {
        try {
            Query.close();
        } catch (...) {
        }
    });

    Query.close();
    Panel1->setVisible(WordSearch);
    B_Localiza->setVisible(WordSearch);
    Pesquisar1->setEnabled(WordSearch);
    if (WordSearch) {
        // The text is reset on each call, and the parameter has to be set before the first open.
        // With "Conteúdo" the value becomes %%%, which lets every non-null text through.
        Word_Search->setText("%");
        AplicaWordSearch();
    }
    Query.open();
    // The column count is known only once the query is open, so the range check waits until here.
    if (ResultField < 1 || ResultField > Query.fieldCount())
        throw std::out_of_range("Pesquisa: the result column " + std::to_string(ResultField) + " is not among the " +
                                std::to_string(Query.fieldCount()) + " columns of the statement");

    if (ui::showModal(*this) != ui::mrOk || !Query.active() || Query.isEmpty()) return {};
    for (int i = 0; i < Query.fieldCount(); ++i) resultados_.push_back(Query.field(i).value());
    return resultados_.at(static_cast<size_t>(ResultField - 1));
}

rtl::Variant TF_PesquisaGlobal::GetResults(int coluna) const {
    // After a cancel the answer is Null whatever the column number; the range is checked only when
    // a row was chosen.
    if (resultados_.empty()) return {};
    if (coluna < 1 || coluna > ResultCount())
        throw std::out_of_range("Pesquisa: the chosen row has no column " + std::to_string(coluna));
    return resultados_[static_cast<size_t>(coluna - 1)];
}

void TF_PesquisaGlobal::FormShow() {
    if (WordSearch && Word_Search->CanFocus()) {
        Word_Search->SetFocus();
        Word_Search->selectAll();
    } else if (DBGrid1->CanFocus()) {
        DBGrid1->SetFocus();
    }
}

void TF_PesquisaGlobal::B_LocalizaClick(QObject*) {
    // A change in ComboBox1 also lands here, so the test keeps a statement without :WordSearch
    // from being given one.
    if (!WordSearch) return;
    ui::WaitCursor espera;
    Query.close();
    AplicaWordSearch();
    Query.open();
    if (!Query.isEmpty()) Query.first();
}

void TF_PesquisaGlobal::Word_SearchKeyDown(QObject*, int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return) {
        key = 0;
        B_Localiza->click();
    }
}

void TF_PesquisaGlobal::Localizar1Click(QObject*) {
    B_Localiza->click();
    if (isVisible() && modalResult() == ui::mrNone) DBGrid1->SetFocus();
}

void TF_PesquisaGlobal::DBGrid1DblClick(QObject*) { B_OK->click(); }

void TF_PesquisaGlobal::DBGrid1TitleClick(QObject*, ui::GridColumn& column, int) {
    ui::WaitCursor espera;
    const std::vector<std::string> anteriores = Query.sql().lines();
    int linha = -1;
    // The search runs from the bottom, so an ORDER BY line inside a subquery higher up isn't taken
    // when the statement has its own below it.
    for (int i = Query.sql().count() - 1; i >= 0; --i)
        if (iniciaOrderBy(Query.sql()[i])) {
            linha = i;
            break;
        }
    // Descending is chosen only when the present order is this column ascending: on an unordered
    // statement, clicks on NOME give ascending, descending, ascending, and a click on another
    // title starts ascending again.
    const bool descendente = linha >= 0 && ordemAscendente(Query.sql()[linha], column.fieldName);
    const std::string ordem = "ORDER BY " + colunaSql(column.fieldName) + (descendente ? " DESC" : "");
    if (linha >= 0)
        Query.sql().set(linha, ordem);
    else
        Query.sql().add(ordem);
    try {
        Query.open();
    } catch (const db::DatabaseError&) {
        // The old lines go back and run before the message appears, so the grid has its rows again
        // behind it.
        Query.sql().setLines(anteriores);
        Query.open();
        ui::showMessage("Erro no filtro!");
    }
}

void TF_PesquisaGlobal::B_OKClick(QObject*) { setModalResult(ui::mrOk); }

void TF_PesquisaGlobal::B_CancelaClick(QObject*) { setModalResult(ui::mrCancel); }
