#pragma once
// The error form: every failure that a screen does not handle itself ends in Translate, the
// application's exception handler. A text typed into a field that cannot take it is not a
// failure: it is said in a warning that names the field (MensagemDigitacao), and the field
// keeps the focus. The database turns the raw text into a message for the
// user (talvo.pkg_erro__mensagem_erro), except for the common failures of the connection and
// of concurrent work, which the module words itself (MensagemFalhaComum); the form shows that message and keeps the raw text as
// technical information that can be copied to the clipboard. Failures of the online
// accounting posting (text containing CTB_ONLINE) show the list of accounting inconsistencies
// the database collected instead.
#include <QtCore/QPointer>
#include <exception>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"

class TF_Erro : public ui::Form {
public:
    explicit TF_Erro(QWidget* owner = nullptr);

    ui::Image* Image1; // background
    ui::Image* Image2; // icon
    ui::Memo* Memo1;   // the message shown
    ui::SpeedButton* SpeedButton1;
    ui::PopupMenu* PopupMenu1;
    ui::MenuItem* Copiarinformaestcnicas1;
    ui::MenuItem* Fechar1;

    // The raw text of the last failure shown.
    std::string sMensagemTecnica;

    // The application's exception handler. A failure while asking the database for the
    // message goes on to the caller (nothing is shown for the first failure then).
    void Translate(QObject* Sender, const std::exception& E);

    void SpeedButton1Click(QObject* Sender);
    void Copiarinformaestcnicas1Click(QObject* Sender);
    void Fechar1Click(QObject* Sender);

    void FormShow() override;

    // The text Copiarinformaestcnicas1Click puts on the clipboard.
    std::string InformacoesTecnicas() const;

private:
    void TrataContabilizacaoOnline();
};

// Non-owning: clears itself when the window goes.
extern QPointer<TF_Erro> F_Erro;

// The message for a lost connection, a timeout, a record held by another workstation or a
// clash with another workstation's change (by the database error's SQLSTATE); empty for any
// other failure, which the database translates.
std::string MensagemFalhaComum(const std::exception& E);

namespace ui {
class InputError;
}
// The warning for a text typed into a field that cannot take it: the field, what was typed
// and what the field expects.
std::string MensagemDigitacao(const ui::InputError& E);
