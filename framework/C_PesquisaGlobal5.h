#pragma once
// The lookup search dialog of the screens: a caller hands it a SELECT, the user narrows the
// rows by a typed value on a chosen column (or orders them by a click on a title) and picks
// one; the dialog returns one column of the chosen row, or Null when the user gave up.
//
//   rtl::Variant id = F_PesquisaGlobal5->Open(sql, 1, 1, 3, pgWordSearch, "");
//   if (id.isNull()) return;
//
// The caller's statement becomes a subquery; the search condition and the order live between
// the markers "/* Clausula WHERE */" and "/* Clausula ORDER BY */" that follow it:
//
//   SELECT * FROM (
//   <the caller's statement>
//   ) PESQUISA
//   /* Clausula WHERE */
//   WHERE Upper("Nome") LIKE '%JOAO%'
//   /* Clausula ORDER BY */
//   ORDER BY "Nome"
//
// The typed value reaches the statement only as a string literal that cannot end early,
// whatever the connection's settings and encoding: a quote, a backslash or SQL typed in the box
// is searched for as text.
//
// TF_PesquisaGlobal2 (C_PesquisaGlobal2.h) shares this layout and behaviour with its own
// operator order and without taking a single row at once.
#include <QtCore/QPointer>
#include <string>
#include <string_view>
#include <vector>

#include "data/BancoDados.h"
#include "framework/U_ClausulaSql.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"

// The dialog's modes: a plain list, or a list with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

// How the typed value meets the column's letters: both in capitals, both in small letters,
// or exactly as typed.
enum TCaixaPesquisa { cpMaiusculas, cpMinusculas, cpIdentico };

// ---- pieces of the search statement (shared by the sister dialogs) -----------------------

// A string literal holding `valor` exactly, written by LiteralSql (U_ClausulaSql.h), so that it
// reads the same on any connection. NUL characters, which no statement can carry, are left out.
std::string LiteralPesquisa(std::string_view valor);
// A column name in double quotes, inner double quotes doubled.
std::string ColunaPesquisa(std::string_view nome);
// The comparison of a search: "Contendo" LIKE '%v%', "Iniciado" LIKE 'v%', "Finalizado"
// LIKE '%v', any other operator ("=", "<", "<=", ">", ">=", "<>") followed by the literal.
// The value is trimmed first; in the LIKE forms a typed backslash is searched for as one.
std::string PredicadoPesquisa(std::string_view operador, std::string_view valor);
// Whether an operator compares as text (the LIKE operators).
bool OperadorTexto(std::string_view operador);
// The column as the search compares it. In capitals or small letters the column is read as
// text inside Upper(...) / Lower(...); exactly as typed it is the quoted column, read as text
// only for the LIKE operators. Numbers, dates and times read as text the way the grid shows
// them (decimal comma, dd/mm/yyyy hh:mm:ss).
std::string ExpressaoColunaPesquisa(const std::string& coluna, db::FieldType tipo, TCaixaPesquisa caixa,
                                    std::string_view operador);
// The typed value in the case of the search.
std::string ValorPesquisa(std::string_view valor, TCaixaPesquisa caixa);
// The comparison of a search: column expression + " " + predicate.
std::string ComparacaoPesquisa(const std::string& coluna, db::FieldType tipo, TCaixaPesquisa caixa,
                               std::string_view operador, std::string_view valor);
// The whole condition line: "WHERE " + the comparison.
std::string CondicaoPesquisa(const std::string& coluna, db::FieldType tipo, TCaixaPesquisa caixa,
                             std::string_view operador, std::string_view valor);

// Index of the last line that is the marker (blanks around it ignored), -1 when none.
int LinhaMarcador(const db::SqlText& sql, std::string_view marcador);
// Puts `linhaWhere` between the markers in place of the previous condition (when the WHERE
// marker comes before the ORDER BY marker, the lines between them go first).
void TrocaCondicao(db::SqlText& sql, const std::string& linhaWhere);
// Replaces everything from the ORDER BY marker on with the marker and `linhaOrderBy`.
void TrocaOrdem(db::SqlText& sql, const std::string& linhaOrderBy);
namespace sql::PesquisaGlobal5 {
// The statement of a search: `abertura`, the caller's lines, `fechamento`, the two markers
// and, with an order field, ORDER BY "field".
std::vector<std::string> SqlPesquisa(const std::string& sql, const std::string& orderField, const std::string& abertura,
                                     const std::string& fechamento);
} // namespace sql::PesquisaGlobal5

// ---- the controls of the search (shared by the sister dialogs) ---------------------------

// "ToolBar2" on top with B_OK, B_Cancela and the search button (off until a value is typed),
// and under it the raised "Panel1": the typed value, the column, the operator and the case
// mode (capitals to begin with). Both search dialogs hold them as their own.
struct TControlesPesquisa {
    ui::ToolBar* ToolBar2 = nullptr;
    ui::SpeedButton* B_OK = nullptr;
    ui::SpeedButton* B_Cancela = nullptr;
    ui::SpeedButton* BotaoPesquisa = nullptr;
    ui::Panel* Panel1 = nullptr;
    ui::Edit* Word_Search = nullptr;
    ui::ComboBox* ComboBox1 = nullptr; // column searched
    ui::ComboBox* ComboBox2 = nullptr; // operator
    ui::RadioButton* RadioMaiuscula = nullptr;
    ui::RadioButton* RadioMinuscula = nullptr;
    ui::RadioButton* RadioIdentico = nullptr;
};
struct TBotaoPesquisa {
    std::string nome, legenda, dica;
};
TControlesPesquisa CriaControlesPesquisa(ui::Form* dono, int largura, const TBotaoPesquisa& botao,
                                         const std::vector<std::string>& operadores, int operadorInicial);
// The case mode the radio buttons show.
TCaixaPesquisa CaixaPesquisa(const ui::RadioButton* minusculas, const ui::RadioButton* identico);

// ---- the dialog --------------------------------------------------------------------------

// Layout and behaviour of the search dialogs F_PesquisaGlobal5 and F_PesquisaGlobal2.
class TCF_PesquisaGlobal5 : public ui::Form, public TControlesPesquisa {
public:
    ~TCF_PesquisaGlobal5() override;

    db::Query Query{kNomeBanco};
    db::DataSource DataSource1;

    ui::SpeedButton* B_Tabela = nullptr;
    ui::DBGrid* DBGrid1 = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::MenuItem* Pesquisar1 = nullptr;
    ui::MenuItem* OK1 = nullptr;
    ui::MenuItem* Cancela1 = nullptr;
    ui::PopupMenu* PopupMenu2 = nullptr;
    ui::MenuItem* Localizar1 = nullptr;

    // The operators offered, in the dialog's order.
    const std::vector<std::string>& Operadores() const { return operadores_; }
    std::string Predicado(const std::string& operador, const std::string& valor) const;
    TCaixaPesquisa Caixa() const;
    // True while the search panel is in use (pgWordSearch).
    bool DialogoPesquisa() const { return pesquisa_; }

    // ---- handlers ----
    void FormShow() override;
    void Word_SearchChange(QObject* sender);
    void Word_SearchKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
    void Localizar1Click(QObject* sender);
    void Pesquisar1Click(QObject* sender);
    void DBGrid1DblClick(QObject* sender);
    void DBGrid1TitleClick(QObject* sender, ui::GridColumn& column, int index);
    void QueryAfterOpen(db::Query& dataSet);
    void OK1Click(QObject* sender);
    void B_OKClick(QObject* sender);
    void Cancela1Click(QObject* sender);
    void B_CancelaClick(QObject* sender);

protected:
    TCF_PesquisaGlobal5(QWidget* owner, const std::string& nomeBotao, const std::string& legendaBotao,
                        const std::string& dicaBotao, std::vector<std::string> operadores);

    // Builds the statement, opens it, prepares the panel, shows the dialog and returns the
    // column `resultField` of the chosen row (Null unless the user confirmed).
    rtl::Variant AbrePesquisa(const std::string& sql, int resultField, int defaultField, int defaultOperator,
                              pgStyle style, const std::string& orderField);
    // The search of the search button.
    void Pesquisa();
    // Reopens the query after a change of its statement; when the server refuses the new
    // statement the previous one comes back (and its rows), then the failure goes on.
    void ReabreCom(const std::vector<std::string>& anteriores);

    // Differences between the sisters.
    virtual bool TrataRowid() const = 0;       // hide ROWID and leave it out of the columns
    virtual bool AceitaLinhaUnica() const = 0; // a search that finds one row takes it
    ui::SpeedButton* botaoPesquisa_ = nullptr;

private:
    std::vector<std::string> operadores_;
    bool pesquisa_ = false;
};

class TF_PesquisaGlobal5 : public TCF_PesquisaGlobal5 {
public:
    explicit TF_PesquisaGlobal5(QWidget* owner = nullptr);

    ui::SpeedButton* B_Localiza = nullptr;

    // SQL: a complete SELECT; ResultField: 1-based column returned (ROWID counted);
    // DefaultField: 1-based column searched at start; DefaultOperator: 1-based operator at
    // start (3 is "Contendo"); Style: with or without the search panel; OrderField: a column
    // name for the first order, or empty. Null when the user cancels. A statement the server
    // refuses raises here before the dialog shows.
    rtl::Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                      const std::string& OrderField = {});

    void B_LocalizaClick(QObject* sender);

protected:
    bool TrataRowid() const override { return true; }
    bool AceitaLinhaUnica() const override { return true; }
};

// Non-owning: clears itself when the window goes.
extern QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;
