/*
 * Builds search statements as marked lines of text and runs them in a modal dialog. SqlPesquisa
 * wraps the caller's SELECT as a subquery followed by a WHERE marker and an ORDER BY marker;
 * TrocaCondicao rewrites what stands between the markers and TrocaOrdem what follows the second,
 * so filter and order change independently. AbrePesquisa opens the statement and waits in
 * showModal, while Pesquisa and the title click edit Query's lines and pass the previous ones to
 * ReabreCom in case the new statement fails. Descendants wire the search button and adjust the
 * flow through TrataRowid and AceitaLinhaUnica.
 */
#include "framework/C_PesquisaGlobal5.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <stdexcept>

#include "framework/LayoutFormulario.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Action.h"

using namespace sql::PesquisaGlobal5;

QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;

// ---- pieces of the search statement -------------------------------------------------------

std::string LiteralPesquisa(std::string_view valor) {
    std::string texto;
    texto.reserve(valor.size());
    for (char c : valor)
        if (c != '\0') texto += c;
    return *LiteralSql(texto);
}

std::string ColunaPesquisa(std::string_view nome) { return IdentificadorSql(nome); }

// These must match the entries of the operator combo letter for letter: a renamed entry would fall
// through to the last line of PredicadoPesquisa and reach the SQL as an operator.
bool OperadorTexto(std::string_view operador) {
    return operador == "Contendo" || operador == "Iniciado" || operador == "Finalizado";
}

std::string PredicadoPesquisa(std::string_view operador, std::string_view valor) {
    std::string v = rtl::Trim(valor);
    // A typed backslash is searched for as a backslash; "%" and "_" keep their meaning of any
    // text / any letter.
    if (OperadorTexto(operador)) v = PadraoLike(v);
    if (operador == "Contendo") return "LIKE " + LiteralPesquisa("%" + v + "%");
    if (operador == "Iniciado") return "LIKE " + LiteralPesquisa(v + "%");
    if (operador == "Finalizado") return "LIKE " + LiteralPesquisa("%" + v);
    // The operator goes into the SQL as it stands, so callers must pass a fixed entry such as >=;
    // only the value becomes a literal.
    return std::string(operador) + " " + LiteralPesquisa(v);
}

namespace {

// The search strip: an edit, the column, the operator and the case on a second row. The
// dialogs are made while the library loads: a builder ready before any initialiser runs.
constinit const TLayoutFormulario kLayoutPesquisa5(TLayoutFormulario::Estilo::FichaSemDescida);

// The column read as text, the way the grid shows its values.
std::string colunaComoTexto(const std::string& coluna, db::FieldType tipo) {
    const std::string c = ColunaPesquisa(coluna);
    switch (tipo) {
    case db::FieldType::String:
    case db::FieldType::Unknown: return c;
    case db::FieldType::Float: {
        // With a comma as separator 1.5 is turned into 1,5, so a typed 1,5 finds it; with a point
        // the replace would change nothing and is left out.
        const char sep = rtl::formatSettings().decimalSeparator;
        if (sep == '.') return "CAST(" + c + " AS text)";
        return "replace(CAST(" + c + " AS text), '.', " + LiteralPesquisa(std::string(1, sep)) + ")";
    }
    case db::FieldType::Date: return "to_char(" + c + ", 'DD/MM/YYYY')";
    case db::FieldType::DateTime: return "to_char(" + c + ", 'DD/MM/YYYY HH24:MI:SS')";
    default: return "CAST(" + c + " AS text)";
    }
}

} // namespace

std::string ExpressaoColunaPesquisa(const std::string& coluna, db::FieldType tipo, TCaixaPesquisa caixa,
                                    std::string_view operador) {
    // The case choice is applied to the column here and to the value in ValorPesquisa, and the two
    // must agree or letters would not match. Under Upper and Lower every operator compares text;
    // under cpIdentico a Float column VALOR stays bare for >= and is cast for "Contendo".
    switch (caixa) {
    case cpMaiusculas: return "Upper(" + colunaComoTexto(coluna, tipo) + ")";
    case cpMinusculas: return "Lower(" + colunaComoTexto(coluna, tipo) + ")";
    case cpIdentico: break;
    }
    // Exactly as typed: a comparison keeps the column's own type (a number compares as a
    // number), a LIKE needs text.
    return OperadorTexto(operador) ? colunaComoTexto(coluna, tipo) : ColunaPesquisa(coluna);
}

std::string ValorPesquisa(std::string_view valor, TCaixaPesquisa caixa) {
    switch (caixa) {
    case cpMaiusculas: return rtl::UpperCase(valor);
    case cpMinusculas: return rtl::LowerCase(valor);
    case cpIdentico: break;
    }
    return std::string(valor);
}

std::string ComparacaoPesquisa(const std::string& coluna, db::FieldType tipo, TCaixaPesquisa caixa,
                               std::string_view operador, std::string_view valor) {
    // The value changes case before PredicadoPesquisa adds its % signs. Capitals, "Contendo" and a
    // typed ana on the String column NOME compare Upper of the column with LIKE %ANA%.
    return ExpressaoColunaPesquisa(coluna, tipo, caixa, operador) + " " +
           PredicadoPesquisa(operador, ValorPesquisa(valor, caixa));
}

std::string CondicaoPesquisa(const std::string& coluna, db::FieldType tipo, TCaixaPesquisa caixa,
                             std::string_view operador, std::string_view valor) {
    return "WHERE " + ComparacaoPesquisa(coluna, tipo, caixa, operador, valor);
}

int LinhaMarcador(const db::SqlText& sql, std::string_view marcador) {
    // The last match wins, because SqlPesquisa puts its markers after the caller's lines, and one
    // of those might read the same.
    for (int i = sql.count() - 1; i >= 0; --i)
        if (rtl::TrimView(sql[i]) == marcador) return i;
    return -1;
}

void TrocaCondicao(db::SqlText& sql, const std::string& linhaWhere) {
    int onde = LinhaMarcador(sql, kMarcadorWhere);
    const int ordem = LinhaMarcador(sql, kMarcadorOrderBy);
    sql.beginUpdate();
    if (onde < 0) {
        // A statement without the marker gets one before the order (or at the end).
        onde = ordem >= 0 ? ordem : sql.count();
    } else if (ordem > onde) {
        // Removed from the bottom up, so the indexes still to come stay right; the order marker
        // itself stays.
        for (int i = ordem - 1; i >= onde; --i) sql.remove(i);
    } else {
        sql.remove(onde);
    }
    sql.insert(onde, kMarcadorWhere);
    if (!linhaWhere.empty()) sql.insert(onde + 1, linhaWhere);
    sql.endUpdate();
}

void TrocaOrdem(db::SqlText& sql, const std::string& linhaOrderBy) {
    const int ordem = LinhaMarcador(sql, kMarcadorOrderBy);
    sql.beginUpdate();
    // Everything from the marker down is dropped, so nothing but the order may follow it; the
    // condition above is untouched.
    if (ordem >= 0) sql.truncate(ordem);
    sql.add(kMarcadorOrderBy);
    sql.add(linhaOrderBy);
    sql.endUpdate();
}

std::vector<std::string> sql::PesquisaGlobal5::SqlPesquisa(const std::string& sql, const std::string& orderField,
                                                           const std::string& abertura, const std::string& fechamento) {
    // The wrapping lets a condition or an order name the caller's result columns, computed ones
    // included, without parsing the caller's SELECT. A one-line SELECT gives five lines: opening,
    // SELECT, closing and the two markers, plus an ORDER BY line when orderField isn't blank.
    std::vector<std::string> linhas;
    linhas.push_back(abertura);
    db::SqlText chamador;
    chamador.setText(sql);
    for (const std::string& l : chamador.lines()) linhas.push_back(l);
    linhas.push_back(fechamento);
    linhas.push_back(kMarcadorWhere);
    linhas.push_back(kMarcadorOrderBy);
    const std::string campo = rtl::Trim(orderField);
    if (!campo.empty()) linhas.push_back("ORDER BY " + ColunaPesquisa(campo));
    return linhas;
}

// ---- the controls of the search ------------------------------------------------------------

TControlesPesquisa CriaControlesPesquisa(ui::Form* dono, int /*largura*/, const TBotaoPesquisa& botao,
                                         const std::vector<std::string>& operadores, int operadorInicial) {
    TControlesPesquisa c;
    c.ToolBar2 = new ui::ToolBar(dono, 75, 26);
    c.ToolBar2->setName("ToolBar2");
    ui::setAlign(c.ToolBar2, ui::Align::alTop);
    c.B_OK = c.ToolBar2->addButton("B_OK", "&OK");
    c.B_Cancela = c.ToolBar2->addButton("B_Cancela", "&Cancela");
    c.BotaoPesquisa = c.ToolBar2->addButton(botao.nome, botao.legenda, botao.dica);
    c.BotaoPesquisa->setEnabled(false);

    c.Panel1 = kLayoutPesquisa5.painel(dono, "Panel1", ui::Align::alTop, 64, ui::Panel::Bevel::Raised);
    c.Word_Search = kLayoutPesquisa5.edicaoLivre(c.Panel1, "Word_Search", 8, 8, 250);
    c.ComboBox1 = kLayoutPesquisa5.comboLivre(c.Panel1, "ComboBox1", 266, 8, 210);
    c.ComboBox2 = kLayoutPesquisa5.comboLivre(c.Panel1, "ComboBox2", 484, 8, 126, operadores);
    c.ComboBox2->setItemIndex(operadorInicial);
    c.RadioMaiuscula = kLayoutPesquisa5.opcao(c.Panel1, "RadioMaiuscula", "&Maiúsculas", 8, 38, 110);
    c.RadioMinuscula = kLayoutPesquisa5.opcao(c.Panel1, "RadioMinuscula", "Mi&núsculas", 126, 38, 110);
    c.RadioIdentico = kLayoutPesquisa5.opcao(c.Panel1, "RadioIdentico", "&Idêntico", 244, 38, 110);
    c.RadioMaiuscula->setChecked(true);
    return c;
}

TCaixaPesquisa CaixaPesquisa(const ui::RadioButton* minusculas, const ui::RadioButton* identico) {
    if (minusculas->isChecked()) return cpMinusculas;
    if (identico->isChecked()) return cpIdentico;
    return cpMaiusculas;
}

// ---- the dialog ---------------------------------------------------------------------------

TCF_PesquisaGlobal5::TCF_PesquisaGlobal5(QWidget* owner, const std::string& nomeBotao, const std::string& legendaBotao,
                                         const std::string& dicaBotao, std::vector<std::string> operadores)
    : ui::Form(owner), operadores_(std::move(operadores)) {
    setCaption("Pesquisa ");
    setKeyPreview(true);
    setPosition(ui::Position::poScreenCenter);
    setClientSize(620, 380);

    Query.setName("Query");
    Query.setReadOnly(true);
    Query.afterOpen = [this](db::Query& q) { QueryAfterOpen(q); };
    DataSource1.setDataSet(&Query);
    DataSource1.autoEdit = false;

    // The form also inherits TControlesPesquisa, so one assignment to that base fills ToolBar2,
    // Word_Search and the other inherited pointers. It must come before the lines that use them.
    static_cast<TControlesPesquisa&>(*this) =
        CriaControlesPesquisa(this, 620, {nomeBotao, legendaBotao, dicaBotao}, operadores_, 0);
    botaoPesquisa_ = BotaoPesquisa;
    B_Tabela = ToolBar2->addButton("B_Tabela", "&Tabela");
    B_Tabela->setVisible(false);

    DBGrid1 = new ui::DBGrid(this);
    DBGrid1->setName("DBGrid1");
    DBGrid1->setDataSource(&DataSource1);
    DBGrid1->setReadOnly(true);
    ui::setAlign(DBGrid1, ui::Align::alClient);

    PopupMenu1 = new ui::PopupMenu(this, "PopupMenu1");
    Pesquisar1 = PopupMenu1->addItem("Pesquisar1", "&Localizar", "F3", [this](QObject* s) { Pesquisar1Click(s); });
    OK1 = PopupMenu1->addItem("OK1", "OK", "Enter", [this](QObject* s) { OK1Click(s); });
    Cancela1 = PopupMenu1->addItem("Cancela1", "Cancela", "Esc", [this](QObject* s) { Cancela1Click(s); });
    setPopupMenu(PopupMenu1);
    DBGrid1->setPopupMenu(PopupMenu1);
    PopupMenu2 = new ui::PopupMenu(this, "PopupMenu2");
    Localizar1 = PopupMenu2->addItem("Localizar1", "Localizar", "Enter", [this](QObject* s) { Localizar1Click(s); });
    Word_Search->setPopupMenu(PopupMenu2);

    B_OK->onClick = [this](QObject* s) { B_OKClick(s); };
    B_Cancela->onClick = [this](QObject* s) { B_CancelaClick(s); };
    QObject::connect(Word_Search, &QLineEdit::textChanged, this,
                     [this] { ui::guarded(Word_Search, [this] { Word_SearchChange(Word_Search); }); });
    Word_Search->onKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { Word_SearchKeyDown(s, k, m); };
    DBGrid1->onDblClick = [this](QObject* s) { DBGrid1DblClick(s); };
    DBGrid1->onTitleClick = [this](QObject* s, ui::GridColumn& c, int i) { DBGrid1TitleClick(s, c, i); };
}

TCF_PesquisaGlobal5::~TCF_PesquisaGlobal5() {
    // The grid lets go of the data source before the query and the source go.
    if (DBGrid1) DBGrid1->setDataSource(nullptr);
    Query.afterOpen = nullptr;
    Query.close();
}

std::string TCF_PesquisaGlobal5::Predicado(const std::string& operador, const std::string& valor) const {
    return PredicadoPesquisa(operador, valor);
}

TCaixaPesquisa TCF_PesquisaGlobal5::Caixa() const { return CaixaPesquisa(RadioMinuscula, RadioIdentico); }

rtl::Variant TCF_PesquisaGlobal5::AbrePesquisa(const std::string& sql, int resultField, int defaultField,
                                               int defaultOperator, pgStyle style, const std::string& orderField) {
    Query.close();
    pesquisa_ = false;
    // Nothing of this search stays for the next one: the query closes however the call ends.
    struct Fecha {
        db::Query& q;
        // A destructor that lets an exception out ends the program, so an error while closing is
        // swallowed.
        ~Fecha() {
            try {
                q.close();
            } catch (...) {
            }
        }
    } fecha{Query};

    Query.sql().setLines(SqlPesquisa(sql, orderField, "SELECT * FROM (", ") PESQUISA"));
    Query.open();
    // The field count is known only after open; resultField is 1-based, so 0 is refused.
    if (resultField < 1 || resultField > Query.fieldCount())
        throw std::out_of_range("Pesquisa: the result column " + std::to_string(resultField) + " is not among the " +
                                std::to_string(Query.fieldCount()) + " columns of the statement");

    if (style == pgWordSearch) {
        botaoPesquisa_->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        ComboBox1->setItems(Query.fieldNames());
        // defaultField is 1-based and is forced into the list: with five columns 3 gives index 2,
        // 0 gives 0 and 9 gives 4. The inner max keeps the upper bound at 0 for an empty list, as
        // std::clamp needs its bounds in order.
        ComboBox1->setItemIndex(std::clamp(defaultField - 1, 0, std::max(ComboBox1->count() - 1, 0)));
        if (TrataRowid()) {
            // The default was chosen first, so defaultField counts ROWID too. Going backwards
            // keeps the remaining indexes valid after a removal.
            for (int i = ComboBox1->count() - 1; i >= 0; --i)
                if (rtl::SameText(ui::str(ComboBox1->itemText(i)), "ROWID")) ComboBox1->removeItem(i);
            if (ComboBox1->itemIndex() < 0 && ComboBox1->count() > 0) ComboBox1->setItemIndex(0);
        }
        ComboBox2->setItemIndex(std::clamp(defaultOperator - 1, 0, static_cast<int>(operadores_.size()) - 1));
        // FormShow reads this while showModal runs, so it is set before.
        pesquisa_ = true;
    } else {
        botaoPesquisa_->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
    }
    // Called directly because an edit that kept its text from the last search sends no
    // textChanged, and the button must match the text anyway.
    Word_SearchChange(Word_Search);

    const int resultado = ui::showModal(*this);
    rtl::Variant valor;
    // The value is taken out before fecha closes the query on return. OK without rows gives Null,
    // like a cancel.
    if (resultado == ui::mrOk && Query.active() && !Query.isEmpty()) valor = Query.field(resultField - 1).value();
    pesquisa_ = false;
    return valor;
}

void TCF_PesquisaGlobal5::ReabreCom(const std::vector<std::string>& anteriores) {
    try {
        Query.open();
    } catch (...) {
        // The rows the user was looking at come back; the failure goes on to be shown.
        try {
            Query.sql().setLines(anteriores);
            Query.open();
        } catch (...) {
        }
        // The inner handler has ended by now, so this throws the first error again, even when the
        // old statement failed too.
        throw;
    }
}

void TCF_PesquisaGlobal5::Pesquisa() {
    ui::WaitCursor espera;
    const std::vector<std::string> anteriores = Query.sql().lines();
    const std::string coluna = ComboBox1->text();
    // The type is read from the open query before its text changes; a column that isn't found
    // counts as String and is then searched without a cast.
    const db::Field* campo = Query.active() ? Query.findField(coluna) : nullptr;
    const db::FieldType tipo = campo ? campo->dataType() : db::FieldType::String;
    TrocaCondicao(Query.sql(), CondicaoPesquisa(coluna, tipo, Caixa(), ComboBox2->text(), Word_Search->text()));
    ReabreCom(anteriores);

    const int linhas = Query.recordCount();
    // A single hit is accepted at once, as if the user had pressed OK, unless the descendant
    // refuses. With no rows the dialog stays open for another try.
    if (linhas == 1 && AceitaLinhaUnica())
        B_OK->click();
    else if (linhas >= 2)
        Query.first();
}

void TCF_PesquisaGlobal5::FormShow() {
    if (pesquisa_) {
        Word_Search->SetFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->SetFocus();
    }
}

void TCF_PesquisaGlobal5::Word_SearchChange(QObject*) {
    botaoPesquisa_->setEnabled(!Word_Search->QLineEdit::text().isEmpty());
}

void TCF_PesquisaGlobal5::Word_SearchKeyDown(QObject*, int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return) {
        key = 0;
        botaoPesquisa_->click();
    }
}

void TCF_PesquisaGlobal5::Localizar1Click(QObject*) {
    // If the form were destroyed during the click, self would read null and the tests after it,
    // which touch the form, would be skipped.
    QPointer<TCF_PesquisaGlobal5> self(this);
    botaoPesquisa_->click();
    if (self && isVisible() && modalResult() == ui::mrNone) DBGrid1->SetFocus();
}

void TCF_PesquisaGlobal5::Pesquisar1Click(QObject*) { botaoPesquisa_->click(); }

void TCF_PesquisaGlobal5::DBGrid1DblClick(QObject*) { B_OK->click(); }

void TCF_PesquisaGlobal5::DBGrid1TitleClick(QObject*, ui::GridColumn& column, int) {
    ui::WaitCursor espera;
    const std::vector<std::string> anteriores = Query.sql().lines();
    // A title click here always orders ascending and replaces the earlier order; the condition
    // above the marker is kept, so the same filtered rows come back sorted anew.
    TrocaOrdem(Query.sql(), "ORDER BY " + ColunaPesquisa(column.fieldName));
    ReabreCom(anteriores);
}

void TCF_PesquisaGlobal5::QueryAfterOpen(db::Query& q) {
    // Each column as wide as its title and the texts of the first rows, within reason.
    const int amostra = std::min(q.displayCount(), 100);
    for (int i = 0; i < q.fieldCount(); ++i) {
        db::Field& f = q.field(i);
        auto largura = static_cast<int>(rtl::Length(f.displayLabel()));
        for (int r = 0; r < amostra && largura < 40; ++r)
            largura = std::max(largura, static_cast<int>(rtl::Length(q.displayTextAt(r, f))));
        // Three places are added: a title NOME with texts of up to 12 characters gives 15, and a
        // one-letter title over one-letter values gives 4. Sampling stops at 40 characters because
        // the width is capped at 42 anyway.
        f.setDisplayWidth(std::clamp(largura + 3, 4, 42));
        // Hidden in the grid only: the field stays in the query, and resultField can still return
        // it.
        if (TrataRowid() && rtl::SameText(f.fieldName(), "ROWID")) f.setVisible(false);
    }
    DBGrid1->columnsChanged();
}

void TCF_PesquisaGlobal5::OK1Click(QObject*) { B_OK->click(); }

void TCF_PesquisaGlobal5::B_OKClick(QObject*) { setModalResult(ui::mrOk); }

void TCF_PesquisaGlobal5::Cancela1Click(QObject*) { B_Cancela->click(); }

void TCF_PesquisaGlobal5::B_CancelaClick(QObject*) { setModalResult(ui::mrCancel); }

// ---- F_PesquisaGlobal5 --------------------------------------------------------------------

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner)
    : TCF_PesquisaGlobal5(owner, "B_Localiza", "&Localizar", "Localiza um registro",
                          {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}) {
    setObjectName("F_PesquisaGlobal5");
    B_Localiza = botaoPesquisa_;
    B_Localiza->onClick = [this](QObject* s) { B_LocalizaClick(s); };
}

rtl::Variant TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                      pgStyle Style, const std::string& OrderField) {
    // Positions are 1-based: in this dialog operator 1 is "Iniciado", 3 is "Contendo" and 4 is =.
    return AbrePesquisa(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField);
}

void TF_PesquisaGlobal5::B_LocalizaClick(QObject*) { Pesquisa(); }
