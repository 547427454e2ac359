/*
 * Shows the rows of a caller's SELECT in a modal grid and turns the user's choice into texts. A
 * search, a change of the boxes and a click on a title share one path: the handler copies the
 * statement's lines, rewrites the part it owns between the markers, and Reabre opens the result or
 * goes back to the copy. AposAbrir then rebuilds what depends on the row set: ticks, grid columns
 * and widths. The table model keeps no rows, only field indexes, and reads the form's query
 * directly, so it has to be reloaded after the query opens or closes.
 */
#include "framework/C_PesquisaGlobal5Report.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QPointer>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableView>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "framework/LayoutFormulario.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Action.h"

QPointer<TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;

namespace {

// Made while the library loads: a builder ready before any initialiser runs.
constinit const TLayoutFormulario kLayoutPesquisa5Report(TLayoutFormulario::Estilo::FichaSemDescida);

// A function, not a name-space vector: the dialog is made while the library loads, possibly
// before this file's initialisers have run.
const std::vector<std::string>& operadores() {
    // The order matters: DefaultOperator counts these entries from 1 and the constructor picks
    // index 2, "Contendo", so moving an entry changes what existing callers get.
    static const std::vector<std::string> lista{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
    return lista;
}

bool ehRowid(const std::string& nome) { return rtl::SameText(nome, "ROWID"); }

// Whether the statement has ATIVO as a word of its own (not inside INATIVO or ID_ATIVO).
bool temPalavraAtivo(const std::string& sql) {
    // One capital copy lets a column typed as "ativo" match as well.
    const std::string t = rtl::UpperCase(sql);
    // Bytes from 0x80 up count as letters, so a UTF-8 accented letter beside the word makes it
    // part of a longer name. The cast is needed because isalnum is undefined for negative char
    // values.
    auto letra = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); };
    // A rejected hit does not end the search. In "SELECT INATIVO, ATIVO" the hit at 9 follows an N
    // and is refused, then the one at 16 stands between a blank and the end and is accepted. A hit
    // may still be a table name or a text, which is why Open also looks for the field.
    for (std::size_t p = t.find("ATIVO"); p != std::string::npos; p = t.find("ATIVO", p + 1)) {
        bool antes = p > 0 && letra(t[p - 1]);
        bool depois = p + 5 < t.size() && letra(t[p + 5]);
        if (!antes && !depois) return true;
    }
    return false;
}

} // namespace

// The rows of the query as the grid shows them, with the column SEL first when several rows
// may be chosen.
class TModeloPesquisaReport : public QAbstractTableModel {
public:
    explicit TModeloPesquisaReport(TF_PesquisaGlobal5Report* form) : QAbstractTableModel(form), f(form) {}

    // Lists the fields to show, skipping hidden ones and ROWID and stopping at MaximoColunas.
    // Fields ROWID, NOME, ID give campos {1, 2}. The indexes hold only for the statement now open;
    // with the query closed the list is empty. The begin and end calls make the view drop its old
    // indexes.
    void recarrega() {
        beginResetModel();
        campos.clear();
        if (f->Query.active())
            for (int i = 0;
                 i < f->Query.fieldCount() && static_cast<int>(campos.size()) < TF_PesquisaGlobal5Report::MaximoColunas;
                 ++i) {
                const db::Field& c = f->Query.field(i);
                if (c.visible() && !ehRowid(c.fieldName())) campos.push_back(i);
            }
        endResetModel();
    }
    void marcasMudaram() {
        // Without rows the last index would be row -1, which is invalid, so nothing is announced.
        if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
    }
    // Offset between grid columns and campos: with SEL shown, grid column 3 is campos[2]; without
    // it, campos[3].
    int sel() const { return f->parametros_.utilizaMultiplasSelecao ? 1 : 0; }

    int rowCount(const QModelIndex& p = {}) const override {
        // A valid parent means a cell, and cells of a table have no rows under them.
        return p.isValid() || !f->Query.active() ? 0 : f->Query.recordCount();
    }
    int columnCount(const QModelIndex& p = {}) const override {
        return p.isValid() ? 0 : sel() + static_cast<int>(campos.size());
    }
    QVariant data(const QModelIndex& i, int role) const override {
        if (!i.isValid()) return {};
        if (i.column() < sel()) {
            if (role == Qt::CheckStateRole) return f->Marcada(i.row()) ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        const db::Field& c = f->Query.field(campos[static_cast<size_t>(i.column() - sel())]);
        if (role == Qt::DisplayRole) return ui::qstr(f->Query.displayTextAt(i.row(), c));
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignVCenter | (c.isNumeric() ? Qt::AlignRight : Qt::AlignLeft));
        return {};
    }
    // Ticks arrive here although the grid's edit triggers are off, since Qt's item delegate
    // toggles a checkable cell by itself. Marca announces the change, so no signal is emitted
    // here.
    bool setData(const QModelIndex& i, const QVariant& v, int role) override {
        if (!i.isValid() || i.column() >= sel() || role != Qt::CheckStateRole) return false;
        f->Marca(i.row(), v.toInt() == Qt::Checked);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (i.isValid() && i.column() < sel()) fl |= Qt::ItemIsUserCheckable;
        return fl;
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        // Returning nothing for the vertical header leaves it blank in place of Qt's default row
        // numbers.
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        if (s < sel()) return QStringLiteral("SEL");
        return ui::qstr(f->Query.field(campos[static_cast<size_t>(s - sel())]).displayLabel());
    }

    TF_PesquisaGlobal5Report* f;
    std::vector<int> campos; // query field index of each data column
};

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner) : ui::Form(owner) {
    setObjectName("F_PesquisaGlobal5Report");
    setCaption("Pesquisa ");
    setKeyPreview(true);
    setPosition(ui::Position::poScreenCenter);
    setClientSize(700, 420);
    Query.setName("Query");
    Query.setReadOnly(true);

    // Copies the returned pointers into the inherited TControlesPesquisa fields, so B_OK,
    // Word_Search and the others are usable from here on.
    static_cast<TControlesPesquisa&>(*this) =
        CriaControlesPesquisa(this, 700, {"B_Localiza", "&Localizar", "Localiza um registro"}, operadores(), 2);
    B_Localiza = BotaoPesquisa;
    // The active / inactive boxes on the row of the case buttons.
    CheckAtivo = kLayoutPesquisa5Report.marcacao(Panel1, "CheckAtivo", "Ativos", 484, 38, 80);
    // Together with the empty "Inativos" box this makes the first opening show active rows only,
    // when there is such a column. Open does not set the boxes again, so later openings keep the
    // user's last choice.
    CheckAtivo->setCheckedSilently(true);
    CheckInativo = kLayoutPesquisa5Report.marcacao(Panel1, "CheckInativo", "Inativos", 570, 38, 80);

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName("cxGrid1");
    modelo_ = new TModeloPesquisaReport(this);
    cxGrid1->setModel(modelo_);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The highlight marks one row even when several may be chosen; the several are the ticks in
    // SEL.
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->verticalHeader()->setDefaultSectionSize(20);
    cxGrid1->horizontalHeader()->setSectionsClickable(true);
    ui::setAlign(cxGrid1, ui::Align::alClient);

    PopupMenu1 = new ui::PopupMenu(this, "PopupMenu1");
    Pesquisar1 = PopupMenu1->addItem("Pesquisar1", "&Localizar", "F3", [this](QObject*) { B_Localiza->click(); });
    OK1 = PopupMenu1->addItem("OK1", "OK", "Enter", [this](QObject*) { B_OK->click(); });
    Cancela1 = PopupMenu1->addItem("Cancela1", "Cancela", "Esc", [this](QObject*) { B_Cancela->click(); });
    PopupMenu1->addSeparator();
    SelecionarTodos1 = PopupMenu1->addItem("SelecionarTodos1", "Selecionar Todos", {},
                                           [this](QObject* s) { SelecionarTodos1Click(s); });
    DesmarcarTodos1 =
        PopupMenu1->addItem("DesmarcarTodos1", "Desmarcar Todos", {}, [this](QObject* s) { DesmarcarTodos1Click(s); });
    InverterSelecao1 = PopupMenu1->addItem("InverterSelecao1", "Inverter Seleção", {},
                                           [this](QObject* s) { InverterSelecao1Click(s); });
    setPopupMenu(PopupMenu1);
    PopupMenu2 = new ui::PopupMenu(this, "PopupMenu2");
    Localizar1 = PopupMenu2->addItem("Localizar1", "Localizar", "Enter", [this](QObject* s) { Localizar1Click(s); });
    Word_Search->setPopupMenu(PopupMenu2);

    B_OK->onClick = [this](QObject* s) { B_OKClick(s); };
    B_Cancela->onClick = [this](QObject* s) { B_CancelaClick(s); };
    B_Localiza->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    CheckAtivo->onClick = [this](QObject* s) { CheckAtivoClick(s); };
    CheckInativo->onClick = [this](QObject* s) { CheckAtivoClick(s); };
    // QLineEdit's own text is named because ui::Edit has a text() of its own, used for the search
    // value. The test does not trim, so a single blank already enables the button.
    QObject::connect(Word_Search, &QLineEdit::textChanged, this,
                     [this] { B_Localiza->setEnabled(!Word_Search->QLineEdit::text().isEmpty()); });
    // Keeps the query's current record on the highlighted row; Open reads that record for a single
    // choice. Grid rows start at 0 and recNo at 1, hence the + 1. The connection must follow
    // setModel, which creates the selection model.
    QObject::connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                     [this](const QModelIndex& atual) {
                         if (atual.isValid() && Query.active() && atual.row() + 1 != Query.recNo())
                             ui::guarded(cxGrid1, [&] { Query.setRecNo(atual.row() + 1); });
                     });
    QObject::connect(cxGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        // A double click on SEL is just two quick ticks and must not confirm the dialog.
        if (i.column() < modelo_->sel()) return;
        ui::guarded(cxGrid1, [this] { B_OK->click(); });
    });
    QObject::connect(cxGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int secao) {
        if (secao < modelo_->sel()) return;
        ui::guarded(cxGrid1, [this, secao] { TituloClick(secao - modelo_->sel()); });
    });
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() {
    // The view is a child widget and outlives the Query member during destruction, so it must let
    // go of the model, which reads Query, before that goes.
    cxGrid1->setModel(nullptr);
    Query.close();
}

TCaixaPesquisa TF_PesquisaGlobal5Report::Caixa() const { return CaixaPesquisa(RadioMinuscula, RadioIdentico); }

std::vector<std::string> TF_PesquisaGlobal5Report::ColunasGrade() const {
    std::vector<std::string> out;
    for (int i : modelo_->campos) out.push_back(Query.field(i).fieldName());
    return out;
}

bool TF_PesquisaGlobal5Report::Marcada(int linha) const {
    // Out of range answers false, which also covers the time before an opening and after Open has
    // ended, when the vector is empty.
    return linha >= 0 && linha < static_cast<int>(marcadas_.size()) && marcadas_[static_cast<size_t>(linha)];
}

void TF_PesquisaGlobal5Report::Marca(int linha, bool marcada) {
    if (linha < 0 || linha >= static_cast<int>(marcadas_.size())) return;
    marcadas_[static_cast<size_t>(linha)] = marcada;
    modelo_->marcasMudaram();
}

int TF_PesquisaGlobal5Report::Marcadas() const {
    // Counting the value 1 works because the marks are only ever 0 or 1; code that writes them
    // must keep to that.
    return static_cast<int>(std::count(marcadas_.begin(), marcadas_.end(), 1));
}

std::string TF_PesquisaGlobal5Report::CondicaoAtivo() const {
    if (campoAtivo_.empty()) return {};
    const bool ativos = CheckAtivo->checked(), inativos = CheckInativo->checked();
    if (ativos && inativos) return {};
    // With both boxes empty no row can match, yet the statement still opens and the grid keeps its
    // columns.
    if (!ativos && !inativos) return "1 = 0";
    // The cast lets one test serve text, number and boolean columns: true becomes 'true', then
    // 'TRUE'. COALESCE turns NULL into false, so under NOT a row with no value is listed among the
    // inactive ones; without it neither box alone would show that row.
    const std::string ativo =
        "COALESCE(Upper(CAST(" + ColunaPesquisa(campoAtivo_) + " AS text)) IN ('1', 'S', 'A', 'T', 'TRUE'), false)";
    return ativos ? ativo : "NOT " + ativo;
}

void TF_PesquisaGlobal5Report::EscreveCondicao() {
    std::vector<std::string> partes;
    if (!comparacao_.empty()) partes.push_back(comparacao_);
    if (std::string a = CondicaoAtivo(); !a.empty()) partes.push_back(a);
    std::string linha;
    // The first part gets WHERE and a second one AND. With no parts the line stays empty and still
    // goes to TrocaCondicao, so that the previous condition is replaced.
    for (const std::string& p : partes) linha += (linha.empty() ? "WHERE " : " AND ") + p;
    TrocaCondicao(Query.sql(), linha);
}

void TF_PesquisaGlobal5Report::AposAbrir() {
    // Must come before recarrega, which leaves out the fields that are not visible.
    for (int i = 0; i < Query.fieldCount(); ++i)
        if (ehRowid(Query.field(i).fieldName())) Query.field(i).setVisible(false);
    // Marks go by row position, not by key, so they mean nothing for a new row set and start again
    // at 0.
    marcadas_.assign(static_cast<size_t>(Query.recordCount()), 0);
    modelo_->recarrega();
    cxGrid1->resizeColumnsToContents();
    for (int c = 0; c < modelo_->columnCount(); ++c)
        cxGrid1->setColumnWidth(c, std::min(cxGrid1->columnWidth(c) + 8, 320));
    // Pressing OK straight away then has a highlighted row to return.
    if (Query.recordCount() > 0) cxGrid1->selectRow(0);
}

// The caller must take anteriores before it edits the statement; a copy taken later would bring
// back the refused text.
void TF_PesquisaGlobal5Report::Reabre(const std::vector<std::string>& anteriores) {
    try {
        Query.open();
    } catch (...) {
        try {
            Query.sql().setLines(anteriores);
            Query.open();
        } catch (...) {
        }
        AposAbrir();
        // The inner handler has ended by now, so this raises the first failure again, even if
        // going back failed too. AposAbrir runs before it so that the grid matches whatever the
        // query now holds.
        throw;
    }
    AposAbrir();
}

std::vector<std::string> TF_PesquisaGlobal5Report::Open(const TParametrosPesquisa& parametros) {
    Query.close();
    parametros_ = parametros;
    comparacao_.clear();
    campoAtivo_.clear();
    pesquisa_ = false;
    // Closes the query and empties the grid on each way out of Open, exceptions included. Its
    // destructor swallows failures because one escaping a destructor would end the program.
    struct Fecha {
        TF_PesquisaGlobal5Report& f;
        ~Fecha() {
            try {
                f.Query.close();
                f.marcadas_.clear();
                f.modelo_->recarrega();
            } catch (...) {
            }
        }
    } fecha{*this};

    Query.sql().setLines(sql::PesquisaGlobal5::SqlPesquisa(parametros.Sql, {}, "SELECT T.*  FROM (", ") T "));
    // This first opening has no condition: the column names must be known before the result column
    // can be checked or the active column found.
    Query.open();
    if (parametros.ResultField < 1 || parametros.ResultField > Query.fieldCount())
        throw std::out_of_range("Pesquisa: the result column " + std::to_string(parametros.ResultField) +
                                " is not among the " + std::to_string(Query.fieldCount()) +
                                " columns of the statement");

    // The active / inactive boxes, on a column the statement really returns.
    std::string campo = rtl::Trim(parametros.nomeCampoAtivo);
    if (campo.empty() && temPalavraAtivo(parametros.Sql)) campo = "ATIVO";
    // The name is taken from the field found, not from the parameter, because CondicaoAtivo puts
    // it in double quotes, where the server compares letter case.
    if (!parametros.EscondeCheckAtivoInativo && !campo.empty())
        if (const db::Field* f = Query.findField(campo)) campoAtivo_ = f->fieldName();
    CheckAtivo->setVisible(!campoAtivo_.empty());
    CheckInativo->setVisible(!campoAtivo_.empty());
    // A second opening is needed only when the boxes really restrict the rows.
    if (!campoAtivo_.empty() && !CondicaoAtivo().empty()) {
        EscreveCondicao();
        Query.open();
    }
    AposAbrir();

    const bool busca = parametros.Style == pgWordSearch;
    B_Localiza->setVisible(busca);
    Pesquisar1->setEnabled(busca);
    // A plain list still needs the panel when the active boxes sit on it.
    Panel1->setVisible(busca || !campoAtivo_.empty());
    for (QWidget* w : std::initializer_list<QWidget*>{Word_Search, ComboBox1, ComboBox2, RadioMaiuscula, RadioMinuscula,
                                                      RadioIdentico})
        w->setVisible(busca);
    if (busca) {
        ComboBox1->setItems(Query.fieldNames());
        // DefaultField counts ROWID, so the item is chosen before ROWID is removed: for ROWID,
        // NOME, ID the value 2 picks NOME. The inner max keeps the upper limit at 0 for an empty
        // list, since std::clamp needs it not below the lower one.
        ComboBox1->setItemIndex(std::clamp(parametros.DefaultField - 1, 0, std::max(ComboBox1->count() - 1, 0)));
        // Runs backwards so that a removal does not shift items still to be visited.
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (ehRowid(ui::str(ComboBox1->itemText(i)))) ComboBox1->removeItem(i);
        if (ComboBox1->itemIndex() < 0 && ComboBox1->count() > 0) ComboBox1->setItemIndex(0);
        ComboBox2->setItemIndex(
            std::clamp(parametros.DefaultOperator - 1, 0, static_cast<int>(operadores().size()) - 1));
        pesquisa_ = true;
    }
    const bool varias = parametros.utilizaMultiplasSelecao;
    SelecionarTodos1->setVisible(varias);
    DesmarcarTodos1->setVisible(varias);
    InverterSelecao1->setVisible(varias);
    B_Localiza->setEnabled(!Word_Search->QLineEdit::text().isEmpty());

    std::vector<std::string> resultado;
    // Confirming an empty grid gives the same empty result as cancelling.
    if (ui::showModal(*this) != ui::mrOk || !Query.active() || Query.isEmpty()) return resultado;
    if (varias) {
        const db::Field& c = Query.field(parametros.ResultField - 1);
        // Rows come in grid order, whatever the order of ticking. With no tick the result is
        // empty, even if a row is highlighted.
        for (int i = 0; i < static_cast<int>(marcadas_.size()); ++i)
            if (marcadas_[static_cast<size_t>(i)]) resultado.push_back(Query.valueAt(i, c).toString());
    } else {
        // Takes all fields of the current record, including ROWID and those past the grid's limit;
        // ResultField plays no part here.
        for (int i = 0; i < Query.fieldCount(); ++i) resultado.push_back(Query.field(i).asString());
    }
    return resultado;
}

void TF_PesquisaGlobal5Report::FormShow() {
    if (pesquisa_ && Word_Search->CanFocus()) {
        Word_Search->SetFocus();
        // The old value is selected, so typing replaces it.
        Word_Search->selectAll();
    } else {
        cxGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject*) {
    ui::WaitCursor espera;
    const std::vector<std::string> anteriores = Query.sql().lines();
    const std::string coluna = ComboBox1->text();
    const db::Field* campo = Query.active() ? Query.findField(coluna) : nullptr;
    // The field type must be read while the previous rows are still open; a column not found is
    // compared as text. The comparison is stored so that a later click on the boxes can write it
    // again.
    comparacao_ = ComparacaoPesquisa(coluna, campo ? campo->dataType() : db::FieldType::String, Caixa(),
                                     ComboBox2->text(), Word_Search->text());
    EscreveCondicao();
    Reabre(anteriores);
    // Choosing several rows is the user's work: a single row found is not taken at once then.
    if (Query.recordCount() == 1 && !parametros_.utilizaMultiplasSelecao) B_OK->click();
}

void TF_PesquisaGlobal5Report::CheckAtivoClick(QObject*) {
    // Without an active column the boxes have no condition to write.
    if (campoAtivo_.empty() || !Query.active()) return;
    ui::WaitCursor espera;
    const std::vector<std::string> anteriores = Query.sql().lines();
    EscreveCondicao();
    Reabre(anteriores);
}

void TF_PesquisaGlobal5Report::TituloClick(int coluna) {
    if (coluna < 0 || coluna >= static_cast<int>(modelo_->campos.size())) return;
    ui::WaitCursor espera;
    const std::vector<std::string> anteriores = Query.sql().lines();
    // Only the text from the ORDER BY marker on changes, so the search condition above it stays.
    // No direction is written, so a second click gives the same ascending order.
    TrocaOrdem(Query.sql(),
               "ORDER BY " + ColunaPesquisa(Query.field(modelo_->campos[static_cast<size_t>(coluna)]).fieldName()));
    Reabre(anteriores);
}

void TF_PesquisaGlobal5Report::Localizar1Click(QObject*) {
    B_Localiza->click();
    // The search may have found a single row and confirmed the dialog; the focus moves only if it
    // is still open.
    if (isVisible() && modalResult() == ui::mrNone) cxGrid1->setFocus();
}

void TF_PesquisaGlobal5Report::B_OKClick(QObject*) { setModalResult(ui::mrOk); }

void TF_PesquisaGlobal5Report::B_CancelaClick(QObject*) { setModalResult(ui::mrCancel); }

void TF_PesquisaGlobal5Report::SelecionarTodos1Click(QObject*) {
    std::fill(marcadas_.begin(), marcadas_.end(), 1);
    modelo_->marcasMudaram();
}

void TF_PesquisaGlobal5Report::DesmarcarTodos1Click(QObject*) {
    std::fill(marcadas_.begin(), marcadas_.end(), 0);
    modelo_->marcasMudaram();
}

void TF_PesquisaGlobal5Report::InverterSelecao1Click(QObject*) {
    // The logical not yields exactly 0 or 1, as Marcadas needs.
    for (char& m : marcadas_) m = !m;
    modelo_->marcasMudaram();
}
