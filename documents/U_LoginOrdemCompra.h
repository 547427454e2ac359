#pragma once
// The supervisor's authorization: a person with an account on the suite's database types
// his user name and password, and the dialog proves them by opening a connection of its own
// to the same server and database as the module's connection. It stores nothing; the caller
// reads conectou, current_user and codigo_user after it closes.
//
// Only a supervisor authorizes: the login must hold the right talvo_supervisor, and it must
// be another person than the one working at the station (not the session's own login), so
// the dialog proposes no name. Every refusal reads the same. After a few failed tries in a
// row each further try waits, longer each time (see TFreioTentativas).
//
// The password is typed lower-cased (the accounts' passwords are kept that way), travels only
// to the server as the login's password, and is overwritten in the edit and in every copy
// made of it as soon as the attempt is over; the login connection is closed right after it
// proved the password, so that the connection does not keep it either.
#include <QtCore/QPointer>

#include <chrono>
#include <functional>
#include <string>

#include "platform/db/Database.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"

// Failed tries of the supervisor's login in a row, for the whole module (closing the dialog
// and opening it again does not start over): from the fourth on each try waits before it
// goes to the server, one second after the third failure and twice as long after each
// further one, up to half a minute. A login that succeeds starts over.
struct TFreioTentativas {
    int falhas = 0;
    // Makes the wait, with the dialog switched off; tests put a clock of their own here.
    std::function<void(std::chrono::milliseconds)> espera;

    static std::chrono::milliseconds Atraso(int falhas);
};
TFreioTentativas& FreioLoginSupervisor();

class TCF_LoginOrdemCompra : public ui::Form {
    Q_OBJECT
public:
    explicit TCF_LoginOrdemCompra(QWidget* owner = nullptr);

    ui::Label* Label_Titulo;
    ui::Label* Label1;
    ui::Edit* Edit1;
    ui::Label* Label2;
    ui::Edit* Edit2;
    ui::Button* B_Ok;
    ui::Button* B_Cancel;
    ui::PopupMenu* PopupMenu1;
    ui::MenuItem* Ok1;
    ui::MenuItem* Cancel1;

    // A connection of its own. It is not named as the module's database: datasets find their
    // database by name, and none of them may ever land on this one.
    db::Database Database_Login{"Database_Login"};
};

class TF_LoginOrdemCompra : public TCF_LoginOrdemCompra {
    Q_OBJECT
public:
    explicit TF_LoginOrdemCompra(QWidget* owner = nullptr);

    bool conectou = false;
    std::string current_user;
    int codigo_user = 0;

    void FormShow() override;
    void FormActivate() override;
    void FormDestroy() override;
    void B_OkClick(QObject* Sender);
    void B_CancelClick(QObject* Sender);
    void Edit2KeyPress(QObject* Sender, char16_t& Key);

private:
    // Opens the login connection with the typed user and the password in the edit, and wipes
    // the password wherever it went. True when the server asked for the password and took it,
    // and the login is a supervisor's other than the session's own.
    bool Autentica(const std::string& usuario);
    // Overwrites the password edit's text in place, then empties the edit.
    void ApagaSenha();
};

extern QPointer<TF_LoginOrdemCompra> F_LoginOrdemCompra;
