#include "module/U_Biblioteca.h"

#include <QApplication>
#include <QObject>
#include <QPointer>

#include <stdexcept>
#include <vector>

#include "data/BancoDados.h"
#include "data/U_DataModule_Library.h"
#include "data/U_TALVO.h"
#include "module/FormulariosGlobais.h"
#include "platform/db/Database.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Action.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

namespace {

bool iniciada = false;

// Who owns what. The global references (F_Erro, F_PesquisaGlobal..., F_RecebimentoGado,
// DataModule_Library) are non-owning QPointers. Everything the library creates for its whole
// life is owned by this list, in the order of creation (IniciaBiblioteca, then each reception
// list): LibExit releases the search dialogs, the error form and the data module
// (FinalizaBiblioteca); what is left goes in reverse order of creation when the library starts
// again or unloads (FinalizaAplicacaoModulo). Either way a reference is cleared before its
// object goes.
// Never destroyed: the unload hook may run after the library's own statics are gone.
std::vector<QPointer<QObject>>& possuidos() {
    static auto* lista = new std::vector<QPointer<QObject>>;
    return *lista;
}

std::function<rtl::TDateTime()>& relogioLocal() {
    static std::function<rtl::TDateTime()> relogio;
    return relogio;
}

rtl::TDateTime agoraLocal() { return relogioLocal() ? relogioLocal()() : rtl::TDateTime::now(); }

// Destroys an object of the module: a form through its release (its FormDestroy runs).
void destroi(QObject* objeto) {
    if (auto* form = qobject_cast<ui::Form*>(objeto))
        form->release();
    else
        delete objeto;
}

template <class T>
void libera(QPointer<T>& global) {
    // The global reference is cleared before the object goes, so nothing reaches a window
    // that is being destroyed (a QPointer only clears itself once the QObject part goes).
    T* objeto = global.data();
    global = nullptr;
    if (objeto) destroi(objeto);
}

void trataExcecao(QObject* sender, const std::exception& e) {
    if (F_Erro)
        F_Erro->Translate(sender, e);
    else
        ui::showException(e);
}

} // namespace

void PossuiNaAplicacao(QObject* objeto) {
    auto& lista = possuidos();
    std::erase_if(lista, [](const QPointer<QObject>& p) { return p.isNull(); });
    lista.emplace_back(objeto);
}

void IniciaBiblioteca() {
    if (iniciada) return;
    if (!QApplication::instance())
        throw std::logic_error("recebimento_gado: the module cannot start before the host's QApplication exists");
    // Started again after LibExit: what the previous run left to the unload (the report search
    // dialog, reception lists) goes now.
    FinalizaAplicacaoModulo();
    F_PesquisaGlobal = ui::create<TF_PesquisaGlobal>();
    PossuiNaAplicacao(F_PesquisaGlobal);
    F_PesquisaGlobal2 = ui::create<TF_PesquisaGlobal2>();
    PossuiNaAplicacao(F_PesquisaGlobal2);
    F_PesquisaGlobal5 = ui::create<TF_PesquisaGlobal5>();
    PossuiNaAplicacao(F_PesquisaGlobal5);
    F_PesquisaGlobal5Report = ui::create<TF_PesquisaGlobal5Report>();
    PossuiNaAplicacao(F_PesquisaGlobal5Report);
    F_Erro = ui::create<TF_Erro>();
    PossuiNaAplicacao(F_Erro);
    DataModule_Library = new TDataModule_Library();
    PossuiNaAplicacao(DataModule_Library);
    rtl::formatSettings().shortDateFormat = "dd/mm/yyyy";
    iniciada = true;
}

bool BibliotecaIniciada() { return iniciada; }

namespace {

// The "*BDE*" rows of this session in N_VALUE order as NAME=value lines, then deleted. The
// session is named by its own id, not left to the row policy: a host login that passes over
// row policies (the cluster's superuser) would take another workstation's user and password.
std::vector<std::string> importaLinhas() {
    db::Database* banco = DataModule_Library ? &DataModule_Library->Database1 : db::Database::find(kNomeBanco);
    if (!banco) throw db::DatabaseError("Database \"Data_Base\" not found");
    std::vector<std::string> linhas;
    {
        db::PgResult r = banco->execSQL("select name, c_value from talvo.talvo_session"
                                        " where id_sessao = talvo.id_sessao() and name like '*BDE*%'"
                                        " order by n_value");
        const int colNome = PQfnumber(r.get(), "name");
        const int colValor = PQfnumber(r.get(), "c_value");
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            const std::string nome =
                rtl::StringReplace(PQgetvalue(r.get(), i, colNome), "*BDE*", "", rtl::rfReplaceAll);
            linhas.push_back(nome + "=" + PQgetvalue(r.get(), i, colValor));
        }
    }
    banco->execSQL("delete from talvo.talvo_session where id_sessao = talvo.id_sessao() and name like '*BDE*%'");
    return linhas;
}

} // namespace

void ImportaParametrosSessao(std::string& parametros) {
    parametros.clear();
    for (const auto& l : importaLinhas()) parametros += l + "\n";
}

void SincronizaBanco(PGconn* conexao) {
    IniciaBiblioteca();
    // Without the host's connection the import would make Database1 log in by itself.
    if (!conexao) throw db::DatabaseError("DBSync: conexão do programa principal não informada");
    // From here on every exception that no screen handles reaches the error form.
    ui::setApplicationExceptionHandler(trataExcecao);

    db::Database& banco = DataModule_Library->Database1;
    banco.close();
    banco.attach(conexao);
    // Rows left by sessions that ended (a host that stopped before the import, the password
    // among them) go on every hand-over, whether or not anyone ever sets up the session formats.
    banco.execSQL("call talvo.limpar_sessoes_encerradas()");
    // The lines go straight into the list: a value holding a line break stays one parameter.
    std::vector<std::string> parametros = importaLinhas();
    banco.detach();
    banco.setParams(std::move(parametros));
    banco.attach(conexao);

    int idioma = rtl::StrToIntDef(rtl::Trim(banco.paramValue("LANGUAGE")), 1);
    DataModule_Library->DefineIdioma(idioma);
}

bool RelogioServidorAceitavel(rtl::TDateTime servidor, rtl::TDateTime local) {
    return !((servidor - 0.125) > local || (servidor + 0.125) < local);
}

void DefineRelogioLocal(std::function<rtl::TDateTime()> relogio) { relogioLocal() = std::move(relogio); }

void ExibeRecebimentoGado(bool modal) {
    IniciaBiblioteca();
    F_RecebimentoGado = ui::create<TF_RecebimentoGado>();
    PossuiNaAplicacao(F_RecebimentoGado);
    QPointer<TF_RecebimentoGado> form = F_RecebimentoGado;
    auto solta = [&] {
        if (F_RecebimentoGado == form.data()) F_RecebimentoGado = nullptr;
        if (form) form->release();
    };
    if (!modal) {
        // Closing the list hides it; it stays until the library is unloaded. A list that
        // failed while opening goes at once: no empty window is left on the screen.
        try {
            form->Show();
        } catch (...) {
            solta();
            throw;
        }
        return;
    }
    // Shown or not, the list goes before the call returns (unless it already went by itself).
    try {
        if (!RelogioServidorAceitavel(DataHoraServidor(), agoraLocal()))
            ui::messageDlg("Data/hora do servidor é muito diferente do computador local.", ui::Icon::Warning, ui::mbOK);
        else
            form->ShowModal();
    } catch (...) {
        solta();
        throw;
    }
    solta();
}

void FinalizaBiblioteca() {
    libera(F_PesquisaGlobal);
    libera(F_PesquisaGlobal2);
    libera(F_PesquisaGlobal5);
    libera(F_Erro);
    libera(DataModule_Library);
    ui::setApplicationExceptionHandler({});
    iniciada = false;
}

void FinalizaAplicacaoModulo() {
    // Windows cannot outlive the host's QApplication; when it is already gone the process
    // is ending and the memory goes with it.
    if (!QApplication::instance()) return;
    auto lista = std::move(possuidos());
    possuidos().clear();
    ui::setApplicationExceptionHandler({});
    // References first, then the objects.
    F_PesquisaGlobal5Report = nullptr;
    F_RecebimentoGado = nullptr;
    F_PesquisaGlobal = nullptr;
    F_PesquisaGlobal2 = nullptr;
    F_PesquisaGlobal5 = nullptr;
    F_Erro = nullptr;
    DataModule_Library = nullptr;
    iniciada = false;
    for (auto it = lista.rbegin(); it != lista.rend(); ++it)
        if (!it->isNull()) destroi(it->data());
}
