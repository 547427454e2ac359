/*
 * Turns an exception into something the user can read. Translate sorts it by cause: a typing error
 * gets a message box, a text containing CTB_ONLINE leads to the list of posting problems, a
 * connection, waiting or concurrency failure is worded here, and the rest is worded by a database
 * function. The last two cases share the borderless modal window that the constructor builds. The
 * raw text is stored before that window opens, so its popup menu can copy it together with the
 * message displayed.
 */
#include "errors/U_Erro.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

#include "data/BancoDados.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InputError.h"

// A QPointer goes back to null by itself when the form is destroyed, so a stale address is not
// left behind.
QPointer<TF_Erro> F_Erro;

namespace {

// The window's background: white, a thin grey frame (the window has no border of its own)
// and a soft band on the left under the icon.
QPixmap fundo(int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::white);
    QPainter g(&p);
    QLinearGradient band(0, 0, 0, h);
    band.setColorAt(0.0, QColor(253, 236, 234));
    band.setColorAt(1.0, QColor(246, 212, 208));
    // The band's 78 pixels centre the icon, which the constructor puts at x = 15 with a width of
    // 48: 15 + 48 + 15 = 78. Change them together.
    g.fillRect(0, 0, 78, h, band);
    g.setPen(QColor(200, 200, 200));
    g.drawLine(78, 0, 78, h);
    g.setPen(QColor(150, 150, 150));
    // A one-pixel pen draws a rectangle one pixel larger than the size given, so w - 1 and h - 1
    // keep the right and bottom edges inside the pixmap.
    g.drawRect(0, 0, w - 1, h - 1);
    return p;
}

QPixmap icone() { return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48); }

} // namespace

// The failures that do not come from the plant's rules but from the connection or from
// waiting on other workstations, said by the module itself: the server words them in English,
// and after a lost connection the database cannot be asked for the message at all.
std::string MensagemFalhaComum(const std::exception& E) {
    // Works from the SQLSTATE, which does not vary with the server's language. An empty result
    // means "not one of these failures" and sends Translate on to the database's wording.
    const auto* erro = dynamic_cast<const db::DatabaseError*>(&E);
    if (!erro) return {};
    const std::string& estado = erro->sqlState();
    // rfind with position 0 matches only at the start, so the whole class 08 is covered: "08006"
    // passes, "40008" does not. The other codes are sessions ended or refused by the server,
    // including its idle timeouts.
    if (estado.rfind("08", 0) == 0 || estado == "57P01" || estado == "57P02" || estado == "57P03" ||
        estado == "57P05" || estado == "25P03")
        return "A conexão com o banco de dados foi perdida e a operação não foi concluída. "
               "Feche a tela e abra-a novamente; se persistir, verifique a rede com o suporte.";
    if (estado == "57014")
        return "A operação demorou mais que o tempo permitido e foi cancelada. Nada foi gravado; tente novamente.";
    if (estado == "55P03")
        return "O registro está em uso em outra estação e não pôde ser alterado agora. "
               "Aguarde alguns instantes e tente novamente.";
    // Serialization failure and deadlock: the transaction is lost as a whole, so the user has to
    // repeat the operation from the query on, not just its last step.
    if (estado == "40001" || estado == "40P01")
        return "Outra estação alterou os mesmos dados ao mesmo tempo e a operação foi desfeita. "
               "Consulte novamente e repita a operação.";
    return {};
}

namespace {} // namespace

TF_Erro::TF_Erro(QWidget* owner) : ui::Form(owner) {
    setObjectName("F_Erro");
    setCaption("Mensagem");
    setBorderStyle(ui::BorderStyle::bsNone);
    setPosition(ui::Position::poScreenCenter);
    setColor(ui::clWhite);
    const int w = 460, h = 200;
    setFixedSize(w, h);

    Image1 = new ui::Image(this);
    Image1->setName("Image1");
    ui::setBounds(Image1, 0, 0, w, h);
    Image1->setPicture(fundo(w, h));

    Image2 = new ui::Image(this);
    Image2->setName("Image2");
    ui::setBounds(Image2, 15, 18, 48, 48);
    Image2->setPicture(icone());

    Memo1 = new ui::Memo(this);
    Memo1->setName("Memo1");
    // The text spans x = 92 to 444 and ends at y = 146, clear of the band on the left and of the
    // button, which starts at y = 156 and shares the right edge at 444.
    ui::setBounds(Memo1, 92, 16, w - 108, h - 70);
    Memo1->setColor(ui::clWhite);
    Memo1->setReadOnly(true);
    Memo1->setBorder(false);
    Memo1->setWordWrap(true);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::setFontSize(Memo1, 10);

    SpeedButton1 = new ui::SpeedButton(this, "&OK");
    SpeedButton1->setName("SpeedButton1");
    ui::setBounds(SpeedButton1, w - 100, h - 44, 84, 28);
    SpeedButton1->setAutoRaise(false);
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpeedButton1->onClick = [this](QObject* s) { SpeedButton1Click(s); };

    PopupMenu1 = new ui::PopupMenu(this, "PopupMenu1");
    Copiarinformaestcnicas1 = PopupMenu1->addItem("Copiarinformaestcnicas1", "Copiar informações técnicas", {},
                                                  [this](QObject* s) { Copiarinformaestcnicas1Click(s); });
    Fechar1 = PopupMenu1->addItem("Fechar1", "Fechar", "Enter", [this](QObject* s) { Fechar1Click(s); });
    Memo1->setPopupMenu(PopupMenu1);
    // Enter closes the window wherever the focus is.
    setPopupMenu(PopupMenu1);
}

void TF_Erro::FormShow() { ui::setFocus(Memo1); }

// For a Number field "Peso" holding "12a  " the result is: Campo "Peso": '12a' não é um número
// válido. Corrija o valor digitado.
std::string MensagemDigitacao(const ui::InputError& E) {
    std::string esperado;
    switch (E.kind()) {
    case ui::InputKind::Date: esperado = "não é uma data válida"; break;
    case ui::InputKind::DateTime: esperado = "não é uma data e hora válida"; break;
    case ui::InputKind::Time: esperado = "não é uma hora válida"; break;
    case ui::InputKind::Number: esperado = "não é um número válido"; break;
    case ui::InputKind::Integer: esperado = "não é um número inteiro válido"; break;
    case ui::InputKind::Mask: esperado = "está incompleto"; break;
    case ui::InputKind::Other: esperado = "não é um valor válido"; break;
    }
    std::string digitado = E.text();
    while (!digitado.empty() && digitado.back() == ' ') digitado.pop_back();
    return "Campo \"" + E.field() + "\": '" + digitado + "' " + esperado + ". Corrija o valor digitado.";
}

void TF_Erro::Translate(QObject*, const std::exception& E) {
    if (const auto* digitacao = dynamic_cast<const ui::InputError*>(&E)) {
        ui::messageBox(MensagemDigitacao(*digitacao), "Atenção", ui::Icon::Warning, ui::mbOK);
        return;
    }
    const std::string texto = E.what();
    // The marker may stand anywhere in the text. This test precedes the SQLSTATE one, so a posting
    // failure goes to its list whatever its code.
    if (texto.find("CTB_ONLINE") != std::string::npos) {
        TrataContabilizacaoOnline();
        return;
    }
    sMensagemTecnica = texto;
    // Has to be tried before the query below, which needs a working connection.
    if (const std::string comum = MensagemFalhaComum(E); !comum.empty()) {
        Memo1->setText(comum);
        ShowModal();
        return;
    }
    {
        db::Query q(kNomeBanco);
        q.setName("Q_Mensagem");
        q.sql().add("select talvo.pkg_erro__mensagem_erro(:1) mensagem");
        // Bound as a parameter, so quotes inside the error text cannot break the statement.
        q.paramByName("1").setAsString(texto);
        q.open();
        Memo1->setText(q.fieldByName("MENSAGEM").asString());
        q.close();
    }
    ShowModal();
}

void TF_Erro::TrataContabilizacaoOnline() {
    db::Database& banco = db::Query(kNomeBanco).database();
    // The database writes the problems the failed posting collected into the list table.
    banco.execSQL("CALL talvo_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    // Keeps a failure of the list until the cleanup below has run; without it the exception would
    // skip the cleanup and leave these problems for the next posting error.
    std::exception_ptr falha;
    try {
        auto lista = ui::make<TF_ProcessarContabilizacaoInconsistencia>();
        lista->Q_Inconsistencia.close();
        // Closed first so that the open reads the rows just written; with no rows the window is
        // not shown.
        lista->Q_Inconsistencia.open();
        if (!lista->Q_Inconsistencia.isEmpty()) lista->ShowModal();
    } catch (...) {
        falha = std::current_exception();
    }
    // The list is consumed in every case: the package forgets the problems and the table is
    // emptied, together.
    banco.executeBatch(
        {db::BoundStatement{"CALL talvo_fis.pkg_inconsistencia_contabil__zera_inconsistencia()", {}, {}, {}},
         db::BoundStatement{"DELETE FROM talvo_fis.inconsistencia_contabilizacao", {}, {}, {}}});
    if (falha) std::rethrow_exception(falha);
}

void TF_Erro::SpeedButton1Click(QObject*) { setModalResult(ui::mrOk); }

void TF_Erro::Fechar1Click(QObject* Sender) { SpeedButton1Click(Sender); }

std::string TF_Erro::InformacoesTecnicas() const {
    return "****** Mensagem Exibida ******\n" + Memo1->text() + "\n\n****** Mensagem Técnica ******\n" +
           sMensagemTecnica;
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject*) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(InformacoesTecnicas()));
}
