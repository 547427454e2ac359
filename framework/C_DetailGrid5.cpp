#include "framework/C_DetailGrid5.h"

#include <QtCore/QScopeGuard>

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "data/U_TALVO.h"
#include "framework/C_EntryGrid5.h"
#include "framework/U_BarraFerramentas.h"
#include "platform/db/Errors.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Action.h"
#include "platform/ui/ControlEvents.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterKey.h"

namespace {

bool editando(const db::Query& q) {
    return q.state() == db::DataSetState::Edit || q.state() == db::DataSetState::Insert;
}

// Every object of the form in creation order, without going into other forms it holds.
void objetosDoForm(QObject* o, std::vector<QObject*>& out) {
    for (QObject* c : o->children()) {
        out.push_back(c);
        if (!dynamic_cast<ui::Form*>(c)) objetosDoForm(c, out);
    }
}

// The datasets the form's data controls show: MainTable first, then each other query (the
// arrival's own truck weighing), each once and always in the same order.
std::vector<db::Query*> consultasDoForm(QObject* form, db::Query* principal) {
    std::vector<db::Query*> consultas{principal};
    std::vector<QObject*> objetos;
    objetosDoForm(form, objetos);
    for (QObject* o : objetos)
        if (auto* controle = dynamic_cast<ui::DataAware*>(o); controle && controle->dataSource())
            if (db::Query* q = controle->dataSource()->dataSet();
                q && std::find(consultas.begin(), consultas.end(), q) == consultas.end())
                consultas.push_back(q);
    return consultas;
}

// What a dataset holds: its state and, in edit, the row's values (calculated fields left out).
void valoresDe(db::Query* q, std::vector<rtl::Variant>& valores) {
    const bool editado = q->active() && editando(*q);
    valores.emplace_back(static_cast<long long>(editado ? static_cast<int>(q->state()) + 1 : 0));
    if (!editado) return;
    for (int i = 0; i < q->fieldCount(); ++i)
        if (!q->field(i).calculated()) valores.push_back(q->field(i).value());
}

// What a new row and the rows written with it hold, every dataset of the form in turn.
std::vector<rtl::Variant> valoresDoForm(QObject* form, db::Query* principal) {
    std::vector<rtl::Variant> valores;
    for (db::Query* q : consultasDoForm(form, principal)) valoresDe(q, valores);
    return valores;
}

} // namespace

TF_DetailGrid5::TF_DetailGrid5(QWidget* owner) : ui::Form(owner) {
    setObjectName("F_DetailGrid5");
    setCaption("<Inserir um Título>");
    setBorderStyle(ui::BorderStyle::bsSingle);
    setPosition(ui::Position::poScreenCenter);
    setKeyPreview(true);
    resize(560, 380);

    const TBarraFerramentas barra = CriaBarraFerramentas(this, 560);
    Panel_ToolBar = barra.Panel_ToolBar;
    ToolBar1 = barra.ToolBar1;
    B_Novo = ToolBar1->addButton("B_Novo", "&Novo", "Gravar e inserir um registro");
    B_Grava = ToolBar1->addButton("B_Grava", "&Grava", "Gravar e fechar a tela");
    ToolBar1->addSeparator("Panel_Separator_1", 8);
    B_Sair = ToolBar1->addButton("B_Sair", "&Sair", "Fechar a janela");
    B_Novo->onClick = [this](QObject* s) { B_NovoClick(s); };
    B_Grava->onClick = [this](QObject* s) { B_GravaClick(s); };
    B_Sair->onClick = [this](QObject* s) { B_SairClick(s); };

    PopupMenu1 = new ui::PopupMenu(this, "PopupMenu1");
    Novo1 = ItemDoBotao(PopupMenu1, "Novo1", "Insert", B_Novo);
    Grava1 = ItemDoBotao(PopupMenu1, "Grava1", "Ctrl+S", B_Grava);
    Sair1 = ItemDoBotao(PopupMenu1, "Sair1", "Esc", B_Sair);
    setPopupMenu(PopupMenu1);

    PopupMenu2 = new ui::PopupMenu(this, "PopupMenu2");
    Adiciona1 = PopupMenu2->addItem("Adiciona1", "&Adiciona", "Insert");
    Modifica1 = PopupMenu2->addItem("Modifica1", "&Modifica", "Enter");
    Exclui1 = PopupMenu2->addItem("Exclui1", "&Exclui", "Ctrl+Del");

    siLang_F_DetailGrid5 = new ui::TextTable(this);
    siLang_F_DetailGrid5->addString("IDS_0",
                                    {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"});
    siLang_F_DetailGrid5->addString(
        "IDS_1", {"Dados alterados. Deseja gravar o registro?", "Desea gravar el registro?", "Do you save record?"});
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

void TF_DetailGrid5::FormCreate() {
    ui::Form::FormCreate();
    OnCommit = [](bool) {};
    FirstTabField = activeControl();
}

void TF_DetailGrid5::FormShow() {
    ui::Form::FormShow();
    if (FirstTabField && ui::canFocus(FirstTabField)) ui::setFocus(FirstTabField);
}

void TF_DetailGrid5::CancelaPendente() {
    if (MainTable && MainTable->active() && editando(*MainTable)) MainTable->cancel();
}

// ---- read-only mode ----------------------------------------------------------------------------

void TF_DetailGrid5::DesfazSomenteLeitura() {
    for (int i = 0; i < SavedObjectsCount && i < static_cast<int>(SavedObjects.size()); ++i) {
        const TSavedObject& e = SavedObjects[static_cast<size_t>(i)];
        if (i == 0) {
            if (e.OnShow) onShow = e.OnShow;
            continue;
        }
        QObject* o = e.SavedObject.data();
        if (!o) continue;
        if (e.SavedClass == "TSpeedButton") {
            if (auto* b = dynamic_cast<ui::SpeedButton*>(o)) b->setEnabled(e.Enabled);
        } else if (e.SavedClass == "TMenuItem") {
            if (auto* m = dynamic_cast<ui::MenuItem*>(o)) m->setEnabled(e.Enabled);
        } else if (e.SavedClass == "TDBGrid") {
            if (auto* g = dynamic_cast<ui::DBGrid*>(o)) g->setReadOnly(e.ReadOnly);
        }
    }
    SavedObjects.clear();
    SavedObjectsCount = 0;
    SaveObjectsNow = false;
}

void TF_DetailGrid5::GuardaNovoMostrado() {
    novoMostrado_.clear();
    GuardaOutrasMostradas();
    if (!MainTable || !MainTable->active() || MainTable->state() != db::DataSetState::Insert) return;
    novoMostrado_ = valoresDoForm(this, MainTable);
}

bool TF_DetailGrid5::NovoAlterado() const {
    return valoresDoForm(const_cast<TF_DetailGrid5*>(this), MainTable) != novoMostrado_;
}

void TF_DetailGrid5::GuardaOutrasMostradas() {
    outrasMostradas_.clear();
    if (!MainTable) return;
    for (db::Query* q : consultasDoForm(this, MainTable)) {
        if (q == MainTable || !q->active() || q->state() != db::DataSetState::Insert) continue;
        std::vector<rtl::Variant> valores;
        valoresDe(q, valores);
        outrasMostradas_.emplace_back(q, std::move(valores));
    }
}

bool TF_DetailGrid5::OutrasAlteradas() const {
    for (db::Query* q : consultasDoForm(const_cast<TF_DetailGrid5*>(this), MainTable)) {
        if (q == MainTable || !q->active()) continue;
        if (q->cachedUpdates() && q->updatesPending()) return true;
        if (q->state() == db::DataSetState::Insert) {
            // A row the form started itself counts only once something differs from how it was shown.
            const auto mostrada = std::find_if(outrasMostradas_.begin(), outrasMostradas_.end(),
                                               [q](const auto& m) { return m.first == q; });
            if (mostrada == outrasMostradas_.end()) {
                if (RegistroAlterado(q)) return true;
                continue;
            }
            std::vector<rtl::Variant> valores;
            valoresDe(q, valores);
            if (valores != mostrada->second) return true;
        } else if (q->state() == db::DataSetState::Edit && RegistroAlterado(q)) {
            return true;
        }
    }
    return false;
}

void TF_DetailGrid5::FormActivate() {
    ui::Form::FormActivate();
    if (!SaveObjectsNow) return;
    raise();
    // A read-only showing still in force is put back first, so that what is kept below is
    // the state the form really had.
    DesfazSomenteLeitura();

    TSavedObject forma;
    forma.SavedObject = this;
    forma.SavedClass = "TForm";
    forma.OnShow = onShow;
    SavedObjects.push_back(forma);
    onShow = nullptr;
    SavedObjectsCount = 1;

    std::vector<QObject*> objetos;
    objetosDoForm(this, objetos);
    for (QObject* o : objetos) {
        TSavedObject e;
        e.SavedObject = o;
        if (typeid(*o) == typeid(ui::SpeedButton)) {
            if (o == B_Sair) continue;
            auto* b = static_cast<ui::SpeedButton*>(o);
            e.SavedClass = "TSpeedButton";
            e.Enabled = b->isEnabled();
            b->setEnabled(false);
        } else if (typeid(*o) == typeid(ui::MenuItem)) {
            if (o == Sair1) continue;
            auto* m = static_cast<ui::MenuItem*>(o);
            e.SavedClass = "TMenuItem";
            e.Enabled = m->isEnabled();
            m->setEnabled(false);
        } else if (typeid(*o) == typeid(ui::DBGrid)) {
            auto* g = static_cast<ui::DBGrid*>(o);
            e.SavedClass = "TDBGrid";
            e.ReadOnly = g->readOnly();
            g->setReadOnly(true);
        } else {
            continue;
        }
        SavedObjects.push_back(std::move(e));
        ++SavedObjectsCount;
    }
    SaveObjectsNow = false;
}

// ---- entry operations --------------------------------------------------------------------------

void TF_DetailGrid5::NovoRegistro(db::Query& MTable) {
    LeDireitos();
    NovoRegistro(MTable, *this);
}

void TF_DetailGrid5::NovoRegistro(db::Query& MTable, const TDireitosUsuario& direitos) {
    MainTable = &MTable;
    static_cast<TDireitosUsuario&>(*this) = direitos;
    DesfazSomenteLeitura();
    Novo();
    MostraGuardandoOMostrado();
}

void TF_DetailGrid5::AlteraRegistro(db::Query& MTable) {
    MainTable = &MTable;
    LeDireitos();
    // A form shown read-only before gets its controls back before the rights of this
    // showing are applied.
    DesfazSomenteLeitura();
    SaveObjectsNow = NO_Update;
    Altera();
    MostraGuardandoOMostrado();
}

void TF_DetailGrid5::MostraGuardandoOMostrado() {
    // The rows are kept as they stand once the show handlers have filled them (a message shown
    // by them may activate the window before they end): a new record, and the rows the handlers
    // start beside a record (the arrival's weighing of a truck not yet weighed).
    novoMostrado_.clear();
    outrasMostradas_.clear();
    guardaNovo_ = true;
    const std::function<void()> mostra = onShow;
    onShow = [this, mostra] {
        if (mostra) mostra();
        if (guardaNovo_) {
            guardaNovo_ = false;
            GuardaNovoMostrado();
        }
    };
    const auto depois = qScopeGuard([this, mostra] {
        onShow = mostra;
        guardaNovo_ = false;
        novoMostrado_.clear();
        outrasMostradas_.clear();
        CancelaPendente();
    });
    ui::showModal(*this);
}

void TF_DetailGrid5::ExcluiRegistro(db::Query& MTable, bool Pergunta, int Retorno) {
    if (Pergunta) Retorno = ui::messageDlg(siLang_F_DetailGrid5->text("IDS_0"), ui::Icon::Question, ui::mbYesNo);
    if (Retorno != ui::mrYes) return;
    MainTable = &MTable;
    {
        // A refused delete brings the record back (declared first: runs after the rollback).
        auto devolve = qScopeGuard([this, &MTable] {
            try {
                if (MTable.active()) Cancela();
            } catch (...) {
            }
        });
        db::Transaction t(MTable.database());
        MTable.remove();
        MTable.applyUpdates();
        if (OnCommit) OnCommit(true);
        t.commit();
        devolve.dismiss();
    }
    MTable.commitUpdates();
}

void TF_DetailGrid5::ConsultaRegistro(db::Query& MTable) {
    MainTable = &MTable;
    const bool grava = Grava1->isEnabled();
    const bool novo = Novo1->isEnabled();
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    const auto depois = qScopeGuard([&] {
        B_Grava->setEnabled(grava);
        Grava1->setEnabled(grava);
        B_Novo->setEnabled(novo);
        Novo1->setEnabled(novo);
    });
    ui::showModal(*this);
}

// ---- routines ----------------------------------------------------------------------------------

namespace {
db::Query& tabela(db::Query* q) {
    if (!q) throw std::logic_error("TF_DetailGrid5: no MainTable to work on");
    return *q;
}
} // namespace

void TF_DetailGrid5::Novo() { tabela(MainTable).insert(); }
void TF_DetailGrid5::Altera() { tabela(MainTable).edit(); }
void TF_DetailGrid5::Cancela() { tabela(MainTable).cancelUpdates(); }

void TF_DetailGrid5::Grava() {
    db::Query& q = tabela(MainTable);
    {
        // A failed save puts the row back in edit with what was typed (still in the cache), so
        // that the user can correct it and save again. Declared before the transaction, so it
        // runs after the rollback.
        auto voltaAEdicao = qScopeGuard([&q] {
            try {
                if (q.active() && !editando(q) && q.displayCount() > 0) q.edit();
            } catch (...) {
            }
        });
        // BEGIN goes with the save's first statement (its checks' reads): one round trip less.
        db::Transaction t(q.database(), true);
        if (editando(q)) q.post();
        q.applyUpdates();
        if (OnCommit) OnCommit(false);
        t.commit();
        voltaAEdicao.dismiss();
    }
    q.commitUpdates();
    if (OnCommitted) OnCommitted();
}

void TF_DetailGrid5::ExecutaOnExit() {
    QWidget* ativo = activeControl();
    ui::ControlEvents* ctl = ativo ? ui::controlOf(ativo) : nullptr;
    QPointer<QWidget> w = ctl ? ctl->widget() : nullptr;
    ui::NotifyEvent saida;
    if (ctl) {
        saida = ctl->onExit;
        ctl->onExit = nullptr;
    }
    auto devolve = [&] {
        if (!ctl || !w) return;
        ctl->onExit = saida;
        if (ui::canFocus(w)) {
            try {
                ui::setFocus(w);
            } catch (...) {
            }
        }
    };
    try {
        setActiveControl(nullptr);
        if (saida && w) saida(w);
    } catch (...) {
        devolve();
        throw;
    }
    devolve();
}

// ---- handlers ----------------------------------------------------------------------------------

// A switched-off button (a record only looked at) does nothing, whichever way it is reached.
void TF_DetailGrid5::B_NovoClick(QObject*) {
    if (!B_Novo->isEnabled()) return;
    ExecutaOnExit();
    Grava();
    Novo();
    if (onShow) onShow();
    GuardaNovoMostrado();
}

void TF_DetailGrid5::B_GravaClick(QObject*) {
    if (!B_Grava->isEnabled()) return;
    ExecutaOnExit();
    Grava();
    Close();
}

void TF_DetailGrid5::B_SairClick(QObject*) { Close(); }

void TF_DetailGrid5::FormClose(ui::CloseAction& Action) {
    ui::Form::FormClose(Action);
    if (!MainTable || NO_Update || !MainTable->active()) return;
    if (editando(*MainTable)) ExecutaOnExit();
    // A new row the user has not touched holds only what the form put in it. A record changed
    // counts whichever of its datasets took the typing (the arrival's truck weights are in
    // the weighing's row, not the arrival's).
    const bool alterado = MainTable->state() == db::DataSetState::Insert && !novoMostrado_.empty()
                              ? NovoAlterado()
                              : RegistroAlterado(MainTable) || OutrasAlteradas();
    if (MainTable->cachedUpdates() && (MainTable->updatesPending() || alterado)) {
        const int r = ui::messageDlg(siLang_F_DetailGrid5->text("IDS_1"), ui::Icon::Question, ui::mbYesNoCancel);
        if (r == ui::mrYes) {
            Grava(); // a failure keeps the form open and is reported
        } else if (r == ui::mrNo) {
            Cancela();
        } else {
            Action = ui::CloseAction::caNone;
        }
    }
}

void TF_DetailGrid5::FormKeyPress(char16_t& Key) {
    // Every data grid of the record form takes Enter as "next column".
    ui::enterMovesFocus(*this, Key, {.memo = true, .suiteGrid = false});
}

void TF_DetailGrid5::CliqueTitulo(ui::DBGrid& Grade, const ui::GridColumn& Column) {
    db::Query* q = Grade.dataSet();
    if (!q) return;
    ui::WaitCursor espera;
    OrdenaQuery(*q, Column.fieldName, false);
}
