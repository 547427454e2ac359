#include "documents/U_LoginOrdemCompra.h"

#include <QtCore/QByteArray>
#include <QtCore/QEventLoop>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>

#include <algorithm>

#include "data/BancoDados.h"
#include "data/U_TALVO.h"
#include "framework/LayoutFormulario.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

QPointer<TF_LoginOrdemCompra> F_LoginOrdemCompra;

namespace {

const TLayoutFormulario kLayoutLogin(TLayoutFormulario::Estilo::Dialogo, 220);

constexpr const char* kMsgNaoCombinam = "Senha e usuário não combinam !";

// The right a login must hold to authorize.
constexpr const char* kPapelSupervisor = "talvo_supervisor";

// Overwrites the characters of a text and of every buffer sharing them.
void apaga(QByteArray& b) {
    std::fill(b.data(), b.data() + b.size(), '\0');
    b.clear();
}

} // namespace

std::chrono::milliseconds TFreioTentativas::Atraso(int falhas) {
    constexpr int kLivres = 3;
    constexpr std::chrono::milliseconds kMaxima{30000};
    if (falhas < kLivres) return std::chrono::milliseconds{0};
    const int dobras = std::min(falhas - kLivres, 16);
    return std::min(std::chrono::milliseconds{1000LL << dobras}, kMaxima);
}

TFreioTentativas& FreioLoginSupervisor() {
    static TFreioTentativas freio{0, [](std::chrono::milliseconds atraso) {
                                      // The screen keeps painting; nothing can be pressed.
                                      QEventLoop espera;
                                      QTimer::singleShot(atraso, &espera, &QEventLoop::quit);
                                      espera.exec(QEventLoop::ExcludeUserInputEvents);
                                  }};
    return freio;
}

TCF_LoginOrdemCompra::TCF_LoginOrdemCompra(QWidget* owner) : ui::Form(owner) {
    setObjectName("F_LoginOrdemCompra");
    setCaption("Login");
    setBorderStyle(ui::BorderStyle::bsDialog);
    setPosition(ui::Position::poScreenCenter);
    setClientSize(310, 150);

    Label_Titulo = kLayoutLogin.rotulo(this, "Digite o nome e a Senha do Usuário", 16, 12, 0, "Label_Titulo");
    ui::setBold(Label_Titulo, true);
    ui::setBounds(Label_Titulo, 16, 12, 280, 16);
    Label1 = kLayoutLogin.rotulo(this, "Usuário", 16, 44, 0, "Label1");
    ui::setBounds(Label1, 16, 46, 80, 16);
    Edit1 = kLayoutLogin.edicaoLivre(this, "Edit1", 96, 44, 198);
    Label1->setFocusControl(Edit1);
    Label2 = kLayoutLogin.rotulo(this, "Senha", 16, 74, 0, "Label2");
    ui::setBounds(Label2, 16, 76, 80, 16);
    Edit2 = kLayoutLogin.edicaoLivre(this, "Edit2", 96, 74, 198);
    Edit2->setEchoMode(QLineEdit::Password);
    // The password is never offered to other programs, nor kept by an input method.
    Edit2->setAttribute(Qt::WA_InputMethodEnabled, false);
    Edit2->setContextMenuPolicy(Qt::NoContextMenu);
    Label2->setFocusControl(Edit2);
    B_Ok = kLayoutLogin.botaoDialogo(this, "B_Ok", "&OK", 138, 112);
    B_Cancel = kLayoutLogin.botaoDialogo(this, "B_Cancel", "&Cancel", 219, 112);

    PopupMenu1 = new ui::PopupMenu(this, "PopupMenu1");
    Ok1 = PopupMenu1->addItem("Ok1", "&Ok", "Enter");
    Cancel1 = PopupMenu1->addItem("Cancel1", "&Cancel", "Esc");
    setPopupMenu(PopupMenu1);
}

TF_LoginOrdemCompra::TF_LoginOrdemCompra(QWidget* owner) : TCF_LoginOrdemCompra(owner) {
    B_Ok->onClick = [this](QObject* s) { B_OkClick(s); };
    B_Cancel->onClick = [this](QObject* s) { B_CancelClick(s); };
    Ok1->onClick = [this](QObject* s) { B_OkClick(s); };
    Cancel1->onClick = [this](QObject* s) { B_CancelClick(s); };
    Edit2->onKeyPress = [this](QObject* s, char16_t& k) { Edit2KeyPress(s, k); };
}

void TF_LoginOrdemCompra::FormShow() {
    TCF_LoginOrdemCompra::FormShow();
    // No name is proposed: the person at the station is not the one who authorizes. Coming
    // back from the message of a failed try keeps the name the supervisor typed.
    Edit1->setText(std::string());
}

void TF_LoginOrdemCompra::FormActivate() {
    TCF_LoginOrdemCompra::FormActivate();
    if (Edit1->text().empty())
        Edit1->SetFocus();
    else
        Edit2->SetFocus();
}

void TF_LoginOrdemCompra::FormDestroy() {
    ApagaSenha();
    Database_Login.close();
    Database_Login.wipeParams();
    TCF_LoginOrdemCompra::FormDestroy();
}

void TF_LoginOrdemCompra::Edit2KeyPress(QObject*, char16_t& Key) { Key = QChar(Key).toLower().unicode(); }

void TF_LoginOrdemCompra::ApagaSenha() {
    // The copy shares the edit's buffer: writing through it overwrites the edit's own text
    // before the edit lets the buffer go.
    QString senha = Edit2->QLineEdit::text();
    // (Text the edit did not get from typing may live in read-only storage: left alone.)
    if (!senha.isEmpty() && senha.data_ptr().d_ptr()) {
        auto* c = const_cast<QChar*>(senha.constData());
        std::fill(c, c + senha.size(), QChar());
    }
    senha = QString();
    Edit2->setText(std::string());
}

bool TF_LoginOrdemCompra::Autentica(const std::string& usuario) {
    QByteArray senha = Edit2->QLineEdit::text().toUtf8();
    ApagaSenha();
    Database_Login.close();
    Database_Login.wipeParams();
    const auto limpa = qScopeGuard([&] {
        apaga(senha);
        Database_Login.wipeParams();
    });
    // An empty password would let the client library fall back to a password file or the
    // environment: it proves nothing about the person at the keyboard.
    if (usuario.empty() || senha.isEmpty()) return false;

    // The same server and database as the module's connection.
    db::Database* banco = db::Database::find(kNomeBanco);
    if (!banco || !banco->connected()) return false;
    PGconn* modulo = banco->handle();
    std::vector<std::string> parametros;
    parametros.reserve(8);
    auto poe = [&](const char* nome, const char* valor) {
        if (valor && *valor) parametros.push_back(std::string(nome) + "=" + valor);
    };
    poe("HOST", PQhost(modulo));
    poe("PORT", PQport(modulo));
    poe("DATABASE NAME", PQdb(modulo));
    poe("USER NAME", usuario.c_str());
    poe("CONNECT TIMEOUT", "10");
    poe("APPLICATION NAME", "Autorizacao Supervisor");
    if (PQsslInUse(modulo)) poe("SSLMODE", "require");
    std::string linha;
    linha.reserve(sizeof "PASSWORD=" + static_cast<size_t>(senha.size()));
    linha.append("PASSWORD=").append(senha.constData(), static_cast<size_t>(senha.size()));
    parametros.push_back(std::move(linha));
    Database_Login.setParams(std::move(parametros));

    try {
        Database_Login.connect();
    } catch (const db::DatabaseError&) {
        return false;
    }
    // A server that let the login in without asking for its password (a trusted or
    // operating-system login) has not checked what was typed.
    bool provou = PQconnectionUsedPassword(Database_Login.handle()) == 1;
    // Who got in, as the server names him, and whether he holds the supervisor's right.
    std::string quem;
    if (provou) {
        try {
            db::Params p;
            p.add("papel").setAsString(kPapelSupervisor);
            db::PgResult r = Database_Login.execSQL(
                "SELECT session_user, pg_has_role(session_user, :papel, 'MEMBER')", &p);
            provou = PQntuples(r.get()) == 1 && std::string(PQgetvalue(r.get(), 0, 1)) == "t";
            quem = PQgetvalue(r.get(), 0, 0);
        } catch (const db::DatabaseError&) {
            provou = false;
        }
    }
    // The proof is made; the open connection would keep the password in memory.
    Database_Login.close();
    // The person working at the station does not authorize his own work.
    return provou && quem != RetornaUsuario();
}

void TF_LoginOrdemCompra::B_OkClick(QObject*) {
    TFreioTentativas& freio = FreioLoginSupervisor();
    if (const auto atraso = TFreioTentativas::Atraso(freio.falhas); atraso.count() > 0) {
        setEnabled(false);
        const auto volta = qScopeGuard([this] { setEnabled(true); });
        freio.espera(atraso);
    }
    const std::string usuario = Edit1->text();
    if (!Autentica(usuario)) {
        ++freio.falhas;
        conectou = false;
        current_user.clear();
        ui::messageDlg(kMsgNaoCombinam, ui::Icon::Error, ui::mbOK);
        Edit2->SetFocus();
        return;
    }
    freio.falhas = 0;
    conectou = true;
    current_user = usuario;
    db::Query q(kNomeBanco);
    q.sql().setLines({"SELECT user_id id FROM all_users", "WHERE  username = :usuario "});
    q.paramByName("usuario").setValue(rtl::Variant(usuario));
    q.open();
    codigo_user = q.isEmpty() ? 0 : q.fieldByName("id").asInteger();
    setModalResult(ui::mrOk);
}

void TF_LoginOrdemCompra::B_CancelClick(QObject*) {
    ApagaSenha();
    Database_Login.close();
    setModalResult(ui::mrCancel);
}
