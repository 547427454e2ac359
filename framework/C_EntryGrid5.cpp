/*
 * Runs a list window around one query, MainTable, whose SQL text is edited in place: ordering,
 * filtering and clearing the filter work on the lines that begin at the marker comments and then
 * reopen the query. FormShow reads the criteria, the rights and the list, and later opens, posts
 * and deletes of MainTable refresh which commands are enabled. B_FiltroClick lends the criteria
 * remembered in Q_Criterio_Filtro2 to the dialog and takes them back only when the dialog applied
 * them. FiltroAtivo judges by those criteria and not by the SQL, so the two must change together.
 */
#include "framework/C_EntryGrid5.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QLayout>

#include <algorithm>
#include <memory>

#include "data/BancoDados.h"
#include "framework/C_FiltroGlobal2.h"
#include "framework/U_BarraFerramentas.h"
#include "framework/U_ClausulaSql.h"
#include "framework/U_Listagem5.h"
#include "platform/db/Errors.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Action.h"
#include "platform/ui/EnterKey.h"

// ---- shared routines ---------------------------------------------------------------------------

void OrdenaQuery(db::Query& q, const std::string& campo, bool whereSoSemMarcador, const std::string& direcao) {
    // The name is written between quotes, which makes its letter case count for the server, so the
    // spelling the query reports is preferred to the caller's. A quote inside the name is doubled:
    // a"b becomes "a""b".
    db::Field* f = q.findField(campo);
    const std::string nome = f ? f->fieldName() : campo;
    std::string linha = "ORDER BY \"" + rtl::StringReplace(nome, "\"", "\"\"") + "\"";
    if (!direcao.empty()) linha += " " + direcao;

    db::SqlText& sql = q.sql();
    sql.beginUpdate();
    const bool temWhere = sql.indexOfContaining(kMarcadorWhere) >= 0;
    const int iOrdem = sql.lastIndexOfContaining(kMarcadorOrderBy);
    if (iOrdem > 0) sql.truncate(iOrdem);
    if (whereSoSemMarcador ? !temWhere : iOrdem <= 0) sql.add(kMarcadorWhere);
    sql.add(kMarcadorOrderBy);
    sql.add(linha);
    sql.endUpdate();
    q.open();
}

// Fields are paired by position and not by name, so both queries need the same column order;
// columns that only one of them has are left out. A closed `origem` copies nothing. Each append
// can fire the afterInsert of `destino`, whose defaults are then overwritten by the copied values.
void CopiaRegistros(db::Query& origem, db::Query& destino) {
    if (!origem.active()) return;
    const int n = origem.displayCount();
    const int campos = std::min(origem.fieldCount(), destino.fieldCount());
    for (int i = 0; i < n; ++i) {
        destino.append();
        for (int c = 0; c < campos; ++c) destino.field(c).setValue(origem.valueAt(i, origem.field(c)));
        destino.post();
    }
}

// ---- the form ----------------------------------------------------------------------------------

TF_EntryGrid5::TF_EntryGrid5(QWidget* owner) : ui::Form(owner) {
    setObjectName("F_EntryGrid5");
    setCaption("<Inserir um Título>");
    resize(760, 480);

    MainTable.setName("MainTable");
    MainTable.setCachedUpdates(true);
    MainTable.setUpdateObject(&UPD_MainTable);
    // An open, a post or a delete can change whether the list has rows, which is what decides the
    // state of the change, delete and print commands.
    MainTable.afterOpen = [this](db::Query& q) { MainTableAfterOpen(q); };
    MainTable.afterPost = [this](db::Query& q) { MainTableAfterPost(q); };
    MainTable.afterDelete = [this](db::Query& q) { MainTableAfterDelete(q); };

    // An empty result that exists for its five columns. They must stay in the same order as those
    // of the dialog's Q_Criterio, because CopiaRegistros copies between the two by position.
    Q_Criterio_Filtro2.setName("Q_Criterio_Filtro2");
    Q_Criterio_Filtro2.sql().setLines({"select  rpad(' ',2)::varchar(2) conector, ", "rpad(' ',30)::varchar(30) campo,",
                                       "rpad(' ',15)::varchar(15) operador,", "rpad(' ',40)::varchar(40) valor1,",
                                       "rpad(' ',40)::varchar(40) valor2", "where 1 = 0"});
    // The three update statements hold nothing but an SQL comment, so the criteria can be
    // inserted, changed and removed in the cache without any table behind them.
    Upd_Criterio.insertSQL().setText("/* inserido para permitir inserir */");
    Upd_Criterio.modifySQL().setText("/* inserido para permitir alterar */");
    Upd_Criterio.deleteSQL().setText("/* inserido para permitir excluir */");
    Q_Criterio_Filtro2.setCachedUpdates(true);
    Q_Criterio_Filtro2.setUpdateObject(&Upd_Criterio);

    const TBarraFerramentas barra = CriaBarraFerramentas(this, 760);
    Panel_ToolBar = barra.Panel_ToolBar;
    ToolBar1 = barra.ToolBar1;

    B_Novo = ToolBar1->addButton("B_Novo", "&Novo", "Cria um novo registro");
    B_Altera = ToolBar1->addButton("B_Altera", "&Altera", "Altera o registro corrente");
    B_Exclui = ToolBar1->addButton("B_Exclui", "&Exclui", "Exclui o registro corrente");
    B_Localiza = ToolBar1->addButton("B_Localiza", "&Localiza", "Localiza um registro");
    B_Pesquisa_Principal = ToolBar1->addButton("B_Pesquisa_Principal", "&Pesquisa", "Localiza um registro");
    // Starts hidden and without a handler; Ativa_Desativa_Botoes does not touch it, so a
    // descendant that uses it has to show it and assign its onClick.
    B_Pesquisa_Principal->hide();
    B_Filtro = ToolBar1->addButton("B_Filtro", "&Filtro", "Filtra os dados");
    B_Print = ToolBar1->addButton("B_Print", "&Imprime", "Imprime relatório de conferência");
    ToolBar1->addSeparator("Panel_Separator_1", 8);
    B_Sair = ToolBar1->addButton("B_Sair", "&Sair", "Fechar a janela");
    Label_FiltroAtivo = new ui::Label(ToolBar1, "Filtro ativo");
    Label_FiltroAtivo->setName("Label_FiltroAtivo");
    Label_FiltroAtivo->setTransparent(false);
    Label_FiltroAtivo->setColor(ui::clInfoBk);
    Label_FiltroAtivo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label_FiltroAtivo->setContentsMargins(6, 0, 6, 0);
    Label_FiltroAtivo->setMaximumWidth(480);
    B_LimpaFiltro = new ui::SpeedButton(ToolBar1, "Limpar filtro", "Remove o filtro e mostra todos os registros");
    B_LimpaFiltro->setName("B_LimpaFiltro");
    B_LimpaFiltro->setFixedHeight(ToolBar1->buttonHeight());
    // after the strip's stretch: at the right end
    ToolBar1->layout()->addWidget(Label_FiltroAtivo);
    ToolBar1->layout()->addWidget(B_LimpaFiltro);
    Label_FiltroAtivo->hide();
    B_LimpaFiltro->hide();

    // B_Novo has no handler here: a descendant that offers it assigns one.
    B_Altera->onClick = [this](QObject* s) { B_AlteraClick(s); };
    // The handlers call virtual methods, so an override in a descendant answers the click without
    // the button being wired again.
    B_Exclui->onClick = [this](QObject* s) { B_ExcluiClick(s); };
    B_Localiza->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    B_Filtro->onClick = [this](QObject* s) { B_FiltroClick(s); };
    B_Print->onClick = [this](QObject* s) { B_PrintClick(s); };
    B_Sair->onClick = [this](QObject* s) { B_SairClick(s); };
    B_LimpaFiltro->onClick = [this](QObject* s) { B_LimpaFiltroClick(s); };

    PopupMenu1 = new ui::PopupMenu(this, "PopupMenu1");
    Novo1 = ItemDoBotao(PopupMenu1, "Novo1", "Insert", B_Novo);
    Altera1 = ItemDoBotao(PopupMenu1, "Altera1", "Alt+Enter", B_Altera);
    Exclui1 = ItemDoBotao(PopupMenu1, "Exclui1", "Ctrl+Del", B_Exclui);
    Filtro1 = ItemDoBotao(PopupMenu1, "Filtro1", "Ctrl+F", B_Filtro);
    Imprime1 = ItemDoBotao(PopupMenu1, "Imprime1", "Ctrl+P", B_Print);
    Sair1 = ItemDoBotao(PopupMenu1, "Sair1", "Alt+F4", B_Sair);
    setPopupMenu(PopupMenu1);

    siLang_F_EntryGrid5 = new ui::TextTable(this);
    // Registers the texts of a button and of its menu item as one entry, so both change together
    // with the language. The order is Portuguese, Spanish, English. `m` may be null, as for
    // B_Localiza, which has no menu item.
    auto legenda = [this](ui::SpeedButton* b, ui::MenuItem* m, std::vector<std::string> textos) {
        siLang_F_EntryGrid5->add(
            [b, m](const std::string& t) {
                b->setCaption(t);
                if (m) m->setCaption(t);
            },
            std::move(textos));
    };
    legenda(B_Novo, Novo1, {"&Novo", "&Nuevo", "&New"});
    legenda(B_Altera, Altera1, {"&Altera", "&Edita", "&Edit"});
    legenda(B_Exclui, Exclui1, {"&Exclui", "&Borra", "&Delete"});
    legenda(B_Localiza, nullptr, {"&Localiza", "En&contra", "&Find"});
    legenda(B_Filtro, Filtro1, {"&Filtro", "&Filtro", "&Filter"});
    legenda(B_Print, Imprime1, {"&Imprime", "&Imprime", "&Print"});
    legenda(B_Sair, Sair1, {"&Sair", "&Salir", "E&xit"});
    siLang_F_EntryGrid5->addString("IDS_0", {"Listagem ", "Listado", "Report"});
}

TF_EntryGrid5::~TF_EntryGrid5() = default;

std::string TF_EntryGrid5::TextoListagem() const { return siLang_F_EntryGrid5->text("IDS_0"); }

void TF_EntryGrid5::FormCreate() { ui::Form::FormCreate(); }

void TF_EntryGrid5::FormShow() {
    ui::Form::FormShow();
    Q_Criterio_Filtro2.close();
    ui::processMessages();
    // The filter's criteria, the user's rights and the list: one round trip to the server.
    db::Query direitos(kNomeBanco);
    ConsultaDireitos(direitos);
    std::vector<db::Query*> consultas{&Q_Criterio_Filtro2, &direitos};
    // A descendant may leave the statement empty until a search fills it; an empty statement is
    // not sent.
    if (AbreMainTableAoMostrar && !MainTable.sql().empty()) consultas.push_back(&MainTable);
    db::Query::openTogether(consultas);
    // Only the rights part of the form is assigned. The buttons are set again afterwards because
    // the afterOpen of MainTable can run while the rights are still the old ones.
    static_cast<TDireitosUsuario&>(*this) = DireitosLidos(direitos);
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::Ativa_Desativa_Botoes() {
    // "Visible" is the button's own setting, whether or not the form is on screen yet.
    auto visivel = [](const QWidget* w) { return !w->isHidden(); };
    B_Novo->setEnabled(!NO_Insert);
    if (MainTable.active() && !MainTable.isEmpty()) {
        // A button that is hidden keeps the enabled state it had, in both branches. B_Novo is the
        // exception: it follows the insert right alone, whether the list is open, empty or closed.
        if (visivel(B_Altera)) B_Altera->setEnabled(true);
        if (visivel(B_Print)) B_Print->setEnabled(true);
        if (visivel(B_Exclui)) B_Exclui->setEnabled(!NO_Delete);
    } else {
        if (visivel(B_Altera)) B_Altera->setEnabled(false);
        if (visivel(B_Exclui)) B_Exclui->setEnabled(false);
        if (visivel(B_Print)) B_Print->setEnabled(false);
    }
    // The menu items copy the final state of their buttons, so this has to come last; otherwise a
    // shortcut could run a command whose button is disabled.
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    Imprime1->setEnabled(B_Print->isEnabled());
}

void TF_EntryGrid5::MainTableAfterOpen(db::Query&) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterPost(db::Query&) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterDelete(db::Query&) { Ativa_Desativa_Botoes(); }

void TF_EntryGrid5::B_AlteraClick(QObject*) {}
void TF_EntryGrid5::B_ExcluiClick(QObject*) {}

void TF_EntryGrid5::B_LocalizaClick(QObject*) {
    // An edit in progress is finished (and checked) before the search runs.
    setActiveControl(nullptr);
}

void TF_EntryGrid5::B_SairClick(QObject*) { Close(); }

void TF_EntryGrid5::B_FiltroClick(QObject*) {
    ui::FormPtr<TF_FiltroGlobal2> dialogo = ui::make<TF_FiltroGlobal2>(this);
    // Declared after the dialog and therefore undone before it: F_FiltroGlobal2 goes back to its
    // former value while the dialog still exists, also when an exception leaves this method.
    const QScopedValueRollback<TF_FiltroGlobal2*> esquece(F_FiltroGlobal2, dialogo.get());

    if (!Q_Criterio_Filtro2.active()) Q_Criterio_Filtro2.open();
    dialogo->AbreCriterios();
    CopiaRegistros(Q_Criterio_Filtro2, dialogo->Q_Criterio);
    dialogo->Filtro(MainTable);
    // OK is true only when MainTable was reopened with the new filter. After a cancel or a refused
    // criterion the remembered criteria stay as they were, matching the statement, which is also
    // unchanged. Closing and reopening empties the cache before the copy, so old criteria are not
    // doubled.
    if (dialogo->OK) {
        dialogo->Q_Criterio.checkBrowseMode();
        Q_Criterio_Filtro2.close();
        Q_Criterio_Filtro2.open();
        CopiaRegistros(dialogo->Q_Criterio, Q_Criterio_Filtro2);
    }
    MostraFiltro();
}

bool TF_EntryGrid5::FiltroAtivo() const { return Q_Criterio_Filtro2.active() && Q_Criterio_Filtro2.displayCount() > 0; }

// One line per criterion, the connector left out of the first. VALOR ENTRE with 1 and 5 reads
// "VALOR ENTRE 1 E 5", and NULO shows no value at all. A closed query gives an empty list.
std::vector<std::string> TF_EntryGrid5::DescricaoFiltro() {
    std::vector<std::string> out;
    if (!Q_Criterio_Filtro2.active()) return out;
    db::Query& q = Q_Criterio_Filtro2;
    auto valor = [&q](int linha, const char* campo) {
        return rtl::Trim(q.valueAt(linha, *q.findField(campo)).toString());
    };
    for (int i = 0; i < q.displayCount(); ++i) {
        std::string linha;
        if (i > 0) linha = valor(i, "CONECTOR") + " ";
        linha += valor(i, "CAMPO") + " " + valor(i, "OPERADOR");
        const std::string operador = valor(i, "OPERADOR");
        if (operador != "NULO") linha += " " + valor(i, "VALOR1");
        if (operador == "ENTRE") linha += " E " + valor(i, "VALOR2");
        out.push_back(linha);
    }
    return out;
}

void TF_EntryGrid5::MostraFiltro() {
    const bool ativo = FiltroAtivo();
    if (ativo) {
        const std::vector<std::string> linhas = DescricaoFiltro();
        std::string resumo;
        for (const std::string& l : linhas) resumo += (resumo.empty() ? "" : " ") + l;
        const QString texto = QString::fromStdString("Filtro ativo: " + resumo);
        // Cut to 460 pixels: with the side margins of 6 + 6 that makes 472, which leaves room for
        // the frame within the label's maximum width of 480. The hint carries the whole text.
        Label_FiltroAtivo->setText(Label_FiltroAtivo->fontMetrics().elidedText(texto, Qt::ElideRight, 460));
        std::string dica = "Filtro ativo:";
        for (const std::string& l : linhas) dica += "\n" + l;
        Label_FiltroAtivo->setHint(dica);
    }
    Label_FiltroAtivo->setVisible(ativo);
    B_LimpaFiltro->setVisible(ativo);
}

void TF_EntryGrid5::B_LimpaFiltroClick(QObject*) {
    // The statement without the WHERE part, its ordering and parameter values kept.
    struct Parametro {
        std::string nome;
        db::FieldType tipo;
        rtl::Variant valor;
    };
    std::vector<Parametro> parametros;
    db::Params& ps = MainTable.params();
    // Names, types and values are copied out before the statement is replaced, and put back by
    // name afterwards.
    for (int i = 0; i < ps.count(); ++i) parametros.push_back({ps[i].name(), ps[i].dataType(), ps[i].value()});
    std::vector<std::string> linhas = MainTable.sql().lines();
    auto ultimaCom = [&linhas](const char* marcador) {
        for (int i = static_cast<int>(linhas.size()) - 1; i >= 0; --i)
            if (linhas[static_cast<size_t>(i)].find(marcador) != std::string::npos) return i;
        return -1;
    };
    const int iWhere = ultimaCom(kMarcadorWhere);
    if (iWhere > 0) {
        const int iOrdem = ultimaCom(kMarcadorOrderBy);
        // The marker line stays (with nothing after it), as an ordering click leaves it.
        std::vector<std::string> novo(linhas.begin(), linhas.begin() + iWhere + 1);
        if (iOrdem > iWhere) novo.insert(novo.end(), linhas.begin() + iOrdem, linhas.end());
        ui::WaitCursor espera;
        MainTable.sql().setLines(novo);
        for (const Parametro& p : parametros) {
            db::Param* alvo = MainTable.params().findParam(p.nome);
            // A parameter that stood only in the removed lines no longer exists and is passed
            // over.
            if (!alvo) continue;
            alvo->setDataType(p.tipo);
            alvo->setValue(p.valor);
        }
        MainTable.open();
    }
    // Reopening leaves the criteria query active but empty, which is what makes FiltroAtivo false
    // and hides the mark.
    Q_Criterio_Filtro2.close();
    Q_Criterio_Filtro2.open();
    MostraFiltro();
}

// Does nothing until a descendant has set a grid. When more than one is set, Grid wins over
// cxGridTV, and that over cxGridBandTV.
void TF_EntryGrid5::B_PrintClick(QObject*) {
    if (!Grid && !cxGridTV && !cxGridBandTV) return;
    auto relatorio = std::make_unique<TF_Listagem5>();
    if (Grid)
        relatorio->CriaRelatorio(Grid);
    else if (cxGridTV)
        relatorio->CriaRelatorioTV(cxGridTV);
    else
        relatorio->CriaRelatorioBandTV(cxGridBandTV);
    relatorio->QRLabel1->caption = TextoListagem() + caption();
    relatorio->QRLabelSubtitulo->caption = SubtituloListagem;
    relatorio->Preview();
}

void TF_EntryGrid5::CliqueTitulo(ui::DBGrid& Grade, const ui::GridColumn& Column) {
    db::Query* q = Grade.dataSet();
    if (!q) return;
    ui::WaitCursor espera;
    OrdenaQuery(*q, Column.fieldName, true);
}

// Takes the column from the grid's selected index; without a query or with an index outside the
// columns nothing is reordered.
void TF_EntryGrid5::CliqueTituloCxGrid(ui::DBGrid& pGrid, bool ascendente) {
    db::Query* q = pGrid.dataSet();
    const int i = pGrid.selectedIndex();
    if (!q || i < 0 || i >= pGrid.columnCount()) return;
    ui::WaitCursor espera;
    OrdenaQuery(*q, pGrid.column(i).fieldName, true, ascendente ? "ASC" : "DESC");
}

void TF_EntryGrid5::FormKeyPress(char16_t& Key) {
    ui::enterMovesFocus(*this, Key, {.memo = false, .suiteGrid = false});
}

void TF_EntryGrid5::FormClose(ui::CloseAction& Action) {
    ui::Form::FormClose(Action);
    // The remembered criteria go with the window.
    Q_Criterio_Filtro2.close();
    // With the criteria query closed FiltroAtivo is false, so this hides the mark and its clear
    // button before the window is shown again.
    MostraFiltro();
}

void TF_EntryGrid5::FormDestroy() {
    ui::Form::FormDestroy();
    MainTable.close();
}
