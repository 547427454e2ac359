#include "framework/C_EntryGrid5.h"

#include <QtCore/QScopedValueRollback>

#include <algorithm>
#include <memory>

#include "framework/C_FiltroGlobal2.h"
#include "framework/U_Listagem5.h"
#include "platform/db/Errors.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Action.h"

// ---- shared routines ---------------------------------------------------------------------------

TDireitosUsuario LeDireitosUsuario() {
    db::Query q("Data_Base");
    q.setName("Q_Direitos");
    q.sql().setText(
        "SELECT COALESCE(talvo.pkg_talvo__get_no_insert(),0) NO_INSERT, "
        "COALESCE(talvo.pkg_talvo__get_no_update(),0) NO_UPDATE, "
        "COALESCE(talvo.pkg_talvo__get_no_delete(),0) NO_DELETE");
    q.open();
    TDireitosUsuario d;
    if (!q.isEmpty()) {
        d.NO_Insert = q.fieldByName("NO_INSERT").asFloat() == 1;
        d.NO_Update = q.fieldByName("NO_UPDATE").asFloat() == 1;
        d.NO_Delete = q.fieldByName("NO_DELETE").asFloat() == 1;
    }
    q.close();
    return d;
}

void OrdenaQuery(db::Query& q, const std::string& campo, bool whereSoSemMarcador, const std::string& direcao) {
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
    MainTable.afterOpen = [this](db::Query& q) { MainTableAfterOpen(q); };
    MainTable.afterPost = [this](db::Query& q) { MainTableAfterPost(q); };
    MainTable.afterDelete = [this](db::Query& q) { MainTableAfterDelete(q); };

    Q_Criterio_Filtro2.setName("Q_Criterio_Filtro2");
    Q_Criterio_Filtro2.sql().setLines({"select  rpad(' ',2)::varchar(2) conector, ",
                                       "rpad(' ',30)::varchar(30) campo,",
                                       "rpad(' ',15)::varchar(15) operador,",
                                       "rpad(' ',40)::varchar(40) valor1,",
                                       "rpad(' ',40)::varchar(40) valor2",
                                       "where 1 = 0"});
    Upd_Criterio.insertSQL().setText("/* inserido para permitir inserir */");
    Upd_Criterio.modifySQL().setText("/* inserido para permitir alterar */");
    Upd_Criterio.deleteSQL().setText("/* inserido para permitir excluir */");
    Q_Criterio_Filtro2.setCachedUpdates(true);
    Q_Criterio_Filtro2.setUpdateObject(&Upd_Criterio);

    Panel_ToolBar = new ui::Panel(this);
    Panel_ToolBar->setName("Panel_ToolBar");
    Panel_ToolBar->setBevel(ui::Panel::Bevel::None);
    Panel_ToolBar->setColor(ui::clWhite);
    ui::setBounds(Panel_ToolBar, 0, 0, 760, 34);
    ui::setAlign(Panel_ToolBar, ui::Align::alTop);
    ToolBar1 = new ui::ToolBar(Panel_ToolBar, 70, 26);
    ToolBar1->setName("ToolBar1");
    ToolBar1->setColor(ui::clWhite);
    ui::setBounds(ToolBar1, 0, 4, 760, 28);
    ui::setAlign(ToolBar1, ui::Align::alTop);

    B_Novo = ToolBar1->addButton("B_Novo", "&Novo", "Cria um novo registro");
    B_Altera = ToolBar1->addButton("B_Altera", "&Altera", "Altera o registro corrente");
    B_Exclui = ToolBar1->addButton("B_Exclui", "&Exclui", "Exclui o registro corrente");
    B_Localiza = ToolBar1->addButton("B_Localiza", "&Localiza", "Localiza um registro");
    B_Pesquisa_Principal = ToolBar1->addButton("B_Pesquisa_Principal", "&Pesquisa", "Localiza um registro");
    B_Pesquisa_Principal->hide();
    B_Filtro = ToolBar1->addButton("B_Filtro", "&Filtro", "Filtra os dados");
    B_Print = ToolBar1->addButton("B_Print", "&Imprime", "Imprime relatório de conferência");
    ToolBar1->addSeparator("Panel_Separator_1", 8);
    B_Sair = ToolBar1->addButton("B_Sair", "&Sair", "Fechar a janela");

    // B_Novo has no handler here: a descendant that offers it assigns one.
    B_Altera->onClick = [this](QObject* s) { B_AlteraClick(s); };
    B_Exclui->onClick = [this](QObject* s) { B_ExcluiClick(s); };
    B_Localiza->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    B_Filtro->onClick = [this](QObject* s) { B_FiltroClick(s); };
    B_Print->onClick = [this](QObject* s) { B_PrintClick(s); };
    B_Sair->onClick = [this](QObject* s) { B_SairClick(s); };

    PopupMenu1 = new ui::PopupMenu(this, "PopupMenu1");
    Novo1 = PopupMenu1->addItem("Novo1", "&Novo", "Insert", [this](QObject*) { B_Novo->click(); });
    Altera1 = PopupMenu1->addItem("Altera1", "&Altera", "Alt+Enter", [this](QObject*) { B_Altera->click(); });
    Exclui1 = PopupMenu1->addItem("Exclui1", "&Exclui", "Ctrl+Del", [this](QObject*) { B_Exclui->click(); });
    Filtro1 = PopupMenu1->addItem("Filtro1", "&Filtro", "Ctrl+F", [this](QObject*) { B_Filtro->click(); });
    Imprime1 = PopupMenu1->addItem("Imprime1", "&Imprime", "Ctrl+P", [this](QObject*) { B_Print->click(); });
    Sair1 = PopupMenu1->addItem("Sair1", "&Sair", "Alt+F4", [this](QObject*) { B_Sair->click(); });
    setPopupMenu(PopupMenu1);

    siLang_F_EntryGrid5 = new ui::TextTable(this);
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
    Q_Criterio_Filtro2.open();
    ui::processMessages();
    const TDireitosUsuario d = LeDireitosUsuario();
    NO_Insert = d.NO_Insert;
    NO_Update = d.NO_Update;
    NO_Delete = d.NO_Delete;
    if (!MainTable.sql().empty()) MainTable.open();
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::Ativa_Desativa_Botoes() {
    // "Visible" is the button's own setting, whether or not the form is on screen yet.
    auto visivel = [](const QWidget* w) { return !w->isHidden(); };
    B_Novo->setEnabled(!NO_Insert);
    if (MainTable.active() && !MainTable.isEmpty()) {
        if (visivel(B_Altera)) B_Altera->setEnabled(true);
        if (visivel(B_Print)) B_Print->setEnabled(true);
        if (visivel(B_Exclui)) B_Exclui->setEnabled(!NO_Delete);
    } else {
        if (visivel(B_Altera)) B_Altera->setEnabled(false);
        if (visivel(B_Exclui)) B_Exclui->setEnabled(false);
        if (visivel(B_Print)) B_Print->setEnabled(false);
    }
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
    const QScopedValueRollback<TF_FiltroGlobal2*> esquece(F_FiltroGlobal2, dialogo.get());

    if (!Q_Criterio_Filtro2.active()) Q_Criterio_Filtro2.open();
    dialogo->AbreCriterios();
    CopiaRegistros(Q_Criterio_Filtro2, dialogo->Q_Criterio);
    dialogo->Filtro(MainTable);
    if (dialogo->OK) {
        dialogo->Q_Criterio.checkBrowseMode();
        Q_Criterio_Filtro2.close();
        Q_Criterio_Filtro2.open();
        CopiaRegistros(dialogo->Q_Criterio, Q_Criterio_Filtro2);
    }
}

void TF_EntryGrid5::B_PrintClick(QObject*) {
    if (!Grid && !cxGridTV && !cxGridBandTV) return;
    auto relatorio = std::make_unique<TF_Listagem5>();
    if (Grid) relatorio->CriaRelatorio(Grid);
    else if (cxGridTV) relatorio->CriaRelatorioTV(cxGridTV);
    else relatorio->CriaRelatorioBandTV(cxGridBandTV);
    relatorio->QRLabel1->caption = TextoListagem() + caption();
    relatorio->Preview();
}

void TF_EntryGrid5::CliqueTitulo(ui::DBGrid& Grade, const ui::GridColumn& Column) {
    db::Query* q = Grade.dataSet();
    if (!q) return;
    ui::WaitCursor espera;
    OrdenaQuery(*q, Column.fieldName, true);
}

void TF_EntryGrid5::CliqueTituloCxGrid(ui::DBGrid& pGrid, bool ascendente) {
    db::Query* q = pGrid.dataSet();
    const int i = pGrid.selectedIndex();
    if (!q || i < 0 || i >= pGrid.columnCount()) return;
    ui::WaitCursor espera;
    OrdenaQuery(*q, pGrid.column(i).fieldName, true, ascendente ? "ASC" : "DESC");
}

void TF_EntryGrid5::FormKeyPress(char16_t& Key) {
    if (Key != u'\r') return;
    QWidget* ativo = activeControl();
    ui::ControlEvents* ctl = ativo ? ui::controlOf(ativo) : nullptr;
    if (auto* grade = dynamic_cast<ui::DBGrid*>(ctl)) {
        std::vector<int> cols = grade->visibleColumns();
        if (!cols.empty()) {
            auto it = std::find(cols.begin(), cols.end(), grade->selectedIndex());
            int proxima = (it == cols.end() || std::next(it) == cols.end()) ? cols.front() : *std::next(it);
            grade->setSelectedIndex(proxima);
        }
        Key = 0;
        return;
    }
    Key = 0;
    selectNext(true);
}

void TF_EntryGrid5::FormClose(ui::CloseAction& Action) {
    ui::Form::FormClose(Action);
    // The remembered criteria go with the window.
    Q_Criterio_Filtro2.close();
}

void TF_EntryGrid5::FormDestroy() {
    ui::Form::FormDestroy();
    MainTable.close();
}
