#pragma once
// The filter dialog of the list screens: the user composes criteria (field, operator, value,
// joined by E / OU); confirming turns them into the WHERE part of the list's query, between
// the markers "/* Clausula WHERE */" and "/* Clausula ORDER BY */", tests the new statement
// on the database and applies it, keeping the list's parameter values and its ordering.
//
// Typed values reach the statement only as literals that cannot change its shape: text as a
// string literal that reads the same on any connection (LiteralSql), the LIKE operators
// searching for what was typed, numbers checked to be numbers, dates read as dd/mm/yyyy, and
// the "DENTRO" list only when it is made of numbers and quoted literals separated by commas.
// Anything else counts as a criterion the database rejected.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/BancoDados.h"
#include "framework/U_ClausulaSql.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class QScrollBar;
class QToolButton;

// ---- the WHERE part ------------------------------------------------------------------------

// One criterion as the user composed it (the five columns of the criteria table).
struct TCriterioFiltro {
    std::string Conector; // "E", "OU"
    std::string Campo;    // a field name of the filtered query
    std::string Operador; // "IGUAL", "CONTENDO", ... (see OperadoresFiltro)
    std::string Valor1;
    std::string Valor2; // "ENTRE" only
};

// The operators offered, in the order of the list.
const std::vector<std::string>& OperadoresFiltro();
// The SQL operator of an operator of the list ("CONTENDO" -> "LIKE"); empty when unknown.
std::string OperadorSql(std::string_view operador);

enum class TResultadoClausula {
    Ok,
    DataInvalida,     // a value of a date field is not a dd/mm/yyyy date
    CriterioInvalido, // a value that cannot be written safely, an unknown field or operator
};

struct TClausulaFiltro {
    TResultadoClausula Resultado = TResultadoClausula::Ok;
    // "/* Clausula WHERE */", "WHERE ", then one line per criterion; empty for no criteria.
    std::vector<std::string> Linhas;
};

// A number typed by the user ("12", "-3,5", "0.25") as SQL text ("-3.5"); nullopt otherwise.
std::optional<std::string> LiteralNumeroSql(std::string_view texto);
// The "DENTRO" list: numbers and quoted literals separated by commas, rebuilt as
// "(1, 'a''b', 2.5)"; nullopt when it is anything else or empty.
std::optional<std::string> ListaDentroSql(std::string_view texto);

// Builds the WHERE lines for the criteria. `tipoCampo` gives the type of a field of the
// filtered query, nullopt when the query has no such field.
TClausulaFiltro MontaClausulaFiltro(const std::vector<TCriterioFiltro>& criterios,
                                    const std::function<std::optional<db::FieldType>(const std::string&)>& tipoCampo);

// ---- the dialog ----------------------------------------------------------------------------

class TF_FiltroGlobal2 : public ui::Form {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal2(QWidget* owner = nullptr);
    ~TF_FiltroGlobal2() override;

    // The criteria table: five text columns, kept in the cache only.
    db::Query Q_Criterio{kNomeBanco};
    db::UpdateSQL Upd_Criterio;
    db::DataSource DS_Criterio{&Q_Criterio};
    db::Query QryTeste{kNomeBanco};

    ui::Panel* Panel_ToolBar = nullptr;
    ui::ToolBar* ToolBar1 = nullptr;
    ui::SpeedButton* B_OK = nullptr;
    ui::SpeedButton* B_Cancela = nullptr;
    ui::Label* Label_Criterio = nullptr;
    QToolButton* DBNavigator1_Insere = nullptr;
    QToolButton* DBNavigator1_Exclui = nullptr;

    // The repeated rows of criteria; the row of the current criterion holds DBComboBox3
    // (connector), DBComboBox1 (field), DBComboBox2 (operator), DBEdit1 and DBEdit2 (values).
    class TGradeCriterios;
    TGradeCriterios* DBCtrlGrid1 = nullptr;
    ui::ComboBox* DBComboBox3() const;
    ui::ComboBox* DBComboBox1() const;
    ui::ComboBox* DBComboBox2() const;
    ui::Edit* DBEdit1() const;
    ui::Edit* DBEdit2() const;
    // Rows shown at once.
    static constexpr int kLinhasVisiveis = 8;

    std::string CampoDefault;
    std::vector<std::string> CamposFiltro; // the field names offered
    bool OK = false;

    // Filters `MTable`: shows the dialog and, when confirmed and the criteria are valid,
    // rewrites its WHERE part and reopens it. Throws db::EAbort after the message of an
    // invalid date.
    void Filtro(db::Query& MTable);

    // Opens the criteria table empty (also done on creation).
    void AbreCriterios();
    // The criteria in the table, in order.
    std::vector<TCriterioFiltro> Criterios();

    void Q_CriterioAfterInsert(db::Query& q);
    void DBComboBox2Change(QObject* sender);
    void DBEdit1Click(QObject* sender);
    void DBEdit2Click(QObject* sender);
    void B_OKClick(QObject* sender);
    void B_CancelaClick(QObject* sender);
    void InsereCriterio();
    void ExcluiCriterio();

    void FormCreate() override;
    void FormShow() override;
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;

private:
    struct ParametroGuardado {
        std::string nome;
        db::FieldType tipo;
        rtl::Variant valor;
    };
    std::vector<ParametroGuardado> ParametersValues;
    // Applies the criteria to `MTable`; false when the test of the new statement failed.
    bool AplicaFiltro(db::Query& MTable, const std::vector<std::string>& sqlOriginal);
    void RestauraParametros(db::Query& q) const;
};
