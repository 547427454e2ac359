/*
 * Runs the check of a rancher's signature card against the documents received for a cattle
 * purchase order, and tells the caller whether the reception may go ahead. The destination is read
 * first; if it requires no check, the form does not open. Otherwise a new check row is prepared in
 * memory and shown modally. Confirming validates it, asks for a supervisor's login and writes
 * everything in one transaction, while cancelling discards it. The caller reads the outcome from
 * the form's public fields after it closes. The card can be viewed beside the form meanwhile.
 */
#include "documents/U_RecebimentoConferenciaDocumentacao.h"

#include <cctype>

#include "data/U_TALVO.h"
#include "documents/SqlRecebimentoConferenciaDocumentacao.h"
#include "documents/U_LoginOrdemCompra.h"
#include "framework/LayoutFormulario.h"
#include "platform/db/Errors.h"
#include "platform/db/Transaction.h"
#include "platform/rtl/PrivateFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Dialogs.h"
#include "weighing/Rotinas.h"

using namespace sql::RecebimentoConferenciaDocumentacao;

// A QPointer turns null by itself when the form is destroyed, so test it before use.
QPointer<TF_RecebimentoConferenciaDocumentacao> F_RecebimentoConferenciaDocumentacao;

namespace {

const TLayoutFormulario kLayoutConferencia(TLayoutFormulario::Estilo::Dialogo, 140);

constexpr const char* kMsgErroCartao = "Erro ao Abrir o Cartão de Assinatura!";

// Common setup of the queries that are just read. The parameters exist once the SQL is set, so
// values and types are given after this call.
void prepara(db::Query& q, const char* nome, std::vector<std::string> linhas) {
    q.setName(nome);
    q.setReadOnly(true);
    q.sql().setLines(std::move(linhas));
}

// The digits of a text.
std::string digitos(const std::string& s) {
    // Everything that is not an ASCII digit falls away: "111.444.777-35" becomes "11144477735".
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// The two check digits of a CPF's first nine digits agree with its last two.
bool digitosCpfConferem(const std::string& d) {
    // The first pass weighs nine digits by 10 down to 2, the second ten digits by 11 down to 2.
    // For 11144477735 the first sum is 162, and 1620 mod 11 is 3; the second is 204, and 2040 mod
    // 11 is 5, which matches the final "35". The text must hold 11 digits, as d[10] is read.
    for (int n = 9; n <= 10; ++n) {
        int soma = 0;
        for (int i = 0; i < n; ++i) soma += (d[i] - '0') * (n + 1 - i);
        int dv = (soma * 10) % 11;
        // A remainder of 10 does not fit in one digit and is written as 0.
        if (dv == 10) dv = 0;
        if (dv != d[n] - '0') return false;
    }
    return true;
}

} // namespace

// Reduces a stored path to a bare file name, cutting at the last slash of either kind:
// "C:\cartoes\card.pdf" gives "card.pdf". The result is empty when nothing usable remains: a blank
// name, "." or "..", or a name with control characters. Bytes from 0x80 up pass, so accented UTF-8
// names survive.
std::string NomeArquivoCartao(const std::string& nome) {
    const auto corte = nome.find_last_of("/\\");
    std::string base = rtl::Trim(corte == std::string::npos ? nome : nome.substr(corte + 1));
    if (base.empty() || base == "." || base == "..") return {};
    for (unsigned char c : base)
        if (c < 0x20 || c == 0x7f) return {};
    return base;
}

// Builds the controls and loads the statements without opening a query or attaching a handler; the
// derived class connects the clicks.
TCF_RecebimentoConferenciaDocumentacao::TCF_RecebimentoConferenciaDocumentacao(QWidget* owner)
    : TF_Consult_Form5(owner) {
    setObjectName("F_RecebimentoConferenciaDocumentacao");
    setCaption("Conferência Cartão de Assinatura x Documentação Recebida");
    setBorderStyle(ui::BorderStyle::bsDialog);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setPosition(ui::Position::poScreenCenter);
    resize(560, 400);

    // Of the query commands only the card's viewing is offered.
    for (ui::SpeedButton* b : {B_Localiza, b_detalhe, b_imprime, b_grafico, B_Sair}) {
        b->hide();
        b->setEnabled(false);
    }
    B_VisualizarCartao = ToolBar1->insertButton(0, "B_VisualizarCartao", "&Visualizar Cartão de Assinatura",
                                                "Abrir o cartão de assinatura do pecuarista");
    B_VisualizarCartao->setFixedWidth(210);

    prepara(Q_Procedencia, "Q_Procedencia", SqlProcedencia());
    prepara(Q_MOTIVO, "Q_MOTIVO", SqlMotivos());
    prepara(Q_Pecuarista, "Q_Pecuarista", SqlPecuarista());
    prepara(Q_CartaoAssinatura, "Q_CartaoAssinatura", SqlCartaoAssinatura());
    prepara(Q_ProximaProcedencia, "Q_ProximaProcedencia", SqlProximaProcedencia());
    Q_ProximaProcedencia.paramByName("PRIORIDADE").setDataType(db::FieldType::Float);
    Q_RECEBIMENTO_GADO_ASSINATURA.setName("Q_RECEBIMENTO_GADO_ASSINATURA");
    Q_RECEBIMENTO_GADO_ASSINATURA.sql().setLines(SqlConferencia());
    // The type is fixed here because the parameter is later cleared to null, and a null value
    // carries no type of its own.
    Q_RECEBIMENTO_GADO_ASSINATURA.paramByName("ID_RECEBIMENTO_GADO_ASSINATURA").setDataType(db::FieldType::Float);
    // With cached updates a posted row stays in memory until applyUpdates sends it, so the user
    // can fill in or abandon the check without touching the table.
    Q_RECEBIMENTO_GADO_ASSINATURA.setCachedUpdates(true);
    UPD_RECEBIMENTO_GADO_ASSINATURA.insertSQL().setLines(SqlInsereConferencia());
    UPD_RECEBIMENTO_GADO_ASSINATURA.modifySQL().setLines(SqlAlteraConferencia());
    UPD_RECEBIMENTO_GADO_ASSINATURA.deleteSQL().setLines(SqlExcluiConferencia());
    Q_RECEBIMENTO_GADO_ASSINATURA.setUpdateObject(&UPD_RECEBIMENTO_GADO_ASSINATURA);

    Panel_Dados = new ui::Panel(this);
    Panel_Dados->setName("Panel_Dados");
    Panel_Dados->setBevel(ui::Panel::Bevel::None);
    ui::setAlign(Panel_Dados, ui::Align::alClient);

    Label_OrdemCompra = kLayoutConferencia.rotulo(Panel_Dados, "ID Ordem Compra", 16, 14, 0, "Label_OrdemCompra");
    DBText_OrdemCompra = kLayoutConferencia.texto(Panel_Dados, "DBText_OrdemCompra", "ID_ORDEM_COMPRA_GADO", 164, 14, 120);
    Label_Fornecedor = kLayoutConferencia.rotulo(Panel_Dados, "Fornecedor", 16, 38, 0, "Label_Fornecedor");
    DBText_Fornecedor = kLayoutConferencia.texto(Panel_Dados, "DBText_Fornecedor", "PECUARISTA", 164, 38, 380);
    Label_Cartao = kLayoutConferencia.rotulo(Panel_Dados, "Cartão de Assinatura", 16, 62, 0, "Label_Cartao");
    DBText_Cartao = kLayoutConferencia.texto(Panel_Dados, "DBText_Cartao", "CARTAO_ASSINATURA_NOME", 164, 62, 380);
    Label_ConferidoPor = kLayoutConferencia.rotulo(Panel_Dados, "Conferido por", 16, 86, 0, "Label_ConferidoPor");
    DBText_ConferidoPor = kLayoutConferencia.texto(Panel_Dados, "DBText_ConferidoPor", "USUARIO_CONFERENCIA", 164, 86, 200);
    Label_DataConferencia = kLayoutConferencia.rotulo(Panel_Dados, "Data Conferência", 16, 110, 0, "Label_DataConferencia");
    DBText_DataConferencia = kLayoutConferencia.texto(Panel_Dados, "DBText_DataConferencia", "DATA_CONFERENCIA", 164, 110, 200);

    GroupBox_Responsavel = new ui::GroupBox(Panel_Dados, "Responsável Legal");
    GroupBox_Responsavel->setName("GroupBox_Responsavel");
    ui::setBounds(GroupBox_Responsavel, 12, 138, 532, 84);
    Label_Nome = kLayoutConferencia.rotulo(GroupBox_Responsavel, "Nome", 12, 24, 60, "Label_Nome");
    DBEdit_Nome = kLayoutConferencia.edicao(GroupBox_Responsavel, "DBEdit_Nome", "RESPONSAVEL_PROPRIEDADE_NOME", 72, 22, 444);
    DBEdit_Nome->setMaxLength(150);
    Label_Nome->setFocusControl(DBEdit_Nome);
    Label_CPF = kLayoutConferencia.rotulo(GroupBox_Responsavel, "CPF", 12, 52, 60, "Label_CPF");
    DBEdit_CPF = kLayoutConferencia.edicao(GroupBox_Responsavel, "DBEdit_CPF", "RESPONSAVEL_PROPRIEDADE_CPF", 72, 50, 120);
    Label_CPF->setFocusControl(DBEdit_CPF);

    DBCheckBox_Recusar = new ui::DBCheckBox(Panel_Dados, "Recusar Documentação");
    DBCheckBox_Recusar->setName("DBCheckBox_Recusar");
    DBCheckBox_Recusar->setDataField("DOCUMENTACAO_ACEITA");
    // The column says whether the documents were accepted: the box is checked when they were not.
    DBCheckBox_Recusar->setValues("0", "1");
    ui::setBounds(DBCheckBox_Recusar, 16, 232, 200, 20);

    Panel_Motivo = new ui::Panel(Panel_Dados);
    Panel_Motivo->setName("Panel_Motivo");
    Panel_Motivo->setBevel(ui::Panel::Bevel::Lowered);
    ui::setBounds(Panel_Motivo, 12, 256, 532, 40);
    Label_Motivo = kLayoutConferencia.rotulo(Panel_Motivo, "Motivo", 12, 12, 60, "Label_Motivo");
    DBLookupComboBox_Motivo = new ui::DBLookupComboBox(Panel_Motivo);
    DBLookupComboBox_Motivo->setName("DBLookupComboBox_Motivo");
    DBLookupComboBox_Motivo->setDataField("ID_MOTIVO_RECUSA_DOCUMENTACAO");
    DBLookupComboBox_Motivo->setKeyField("ID_MOTIVO_RECUSA_DOCUMENTACAO");
    DBLookupComboBox_Motivo->setListField("MOTIVO");
    // The combo box has two sources: its list comes from the reasons, while the chosen key goes to
    // the check row bound below.
    DBLookupComboBox_Motivo->setListSource(&DS_MOTIVO);
    ui::setBounds(DBLookupComboBox_Motivo, 72, 9, 444, 22);
    Label_Motivo->setFocusControl(DBLookupComboBox_Motivo);

    B_Confirmar = new ui::Button(Panel_Dados, "&Confirmar");
    B_Confirmar->setName("B_Confirmar");
    ui::setBounds(B_Confirmar, 360, 310, 88, 27);
    B_Cancelar = new ui::Button(Panel_Dados, "C&ancelar");
    B_Cancelar->setName("B_Cancelar");
    ui::setBounds(B_Cancelar, 456, 310, 88, 27);

    // All of these controls show or edit the single check row, so they share one data source.
    for (ui::DataAware* c : std::initializer_list<ui::DataAware*>{
             DBText_OrdemCompra, DBText_Fornecedor, DBText_Cartao, DBText_ConferidoPor, DBText_DataConferencia,
             DBEdit_Nome, DBEdit_CPF, DBCheckBox_Recusar, DBLookupComboBox_Motivo})
        c->setDataSource(&DS_RECEBIMENTO_GADO_ASSINATURA);
}

TF_RecebimentoConferenciaDocumentacao::TF_RecebimentoConferenciaDocumentacao(QWidget* owner)
    : TCF_RecebimentoConferenciaDocumentacao(owner) {
    B_Confirmar->onClick = [this](QObject* s) { B_ConfirmarClick(s); };
    B_Cancelar->onClick = [this](QObject* s) { B_CancelarClick(s); };
    DBCheckBox_Recusar->onClick = [this](QObject* s) { DBCheckBox_RecusarClick(s); };
    B_VisualizarCartao->onClick = [this](QObject* s) { B_VisualizarCartaoClick(s); };
}

// The simple way in: opens the two initial reads and goes straight on. A caller with other queries
// to open can take LeiturasConferencia, open them together with its own, and then call
// ConferirAssinaturaLida.
void TF_RecebimentoConferenciaDocumentacao::ConferirAssinatura(double id_ordem_compra) {
    db::Query::openTogether(LeiturasConferencia(id_ordem_compra)); // one round trip
    ConferirAssinaturaLida(id_ordem_compra);
}

// Returns pointers to this form's own queries, so the form must outlive their opening. They are
// closed first so that a form used again reads afresh for the new order.
std::vector<db::Query*> TF_RecebimentoConferenciaDocumentacao::LeiturasConferencia(double id_ordem_compra) {
    Q_Procedencia.close();
    Q_Procedencia.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(id_ordem_compra);
    Q_MOTIVO.close();
    return {&Q_Procedencia, &Q_MOTIVO};
}

// Expects the queries of LeiturasConferencia to be open already, for the same order. It may show a
// message or the modal form, and returns when that is done.
void TF_RecebimentoConferenciaDocumentacao::ConferirAssinaturaLida(double id_ordem_compra) {
    // The results of a previous order are cleared first, so each early return below leaves a
    // consistent answer.
    id_recebimento_gado_assinatura = rtl::Variant();
    documentacao_aceita = false;
    conferencia_cancelada = false;
    conferencia_exigida = false;
    inserir_recebimento = false;

    // An order without a destination row counts as one that needs no check.
    conferencia_exigida =
        !Q_Procedencia.isEmpty() && Q_Procedencia.fieldByName("EXIGE_CONFERENCIA_ASSINATURA").asInteger() == 1;
    if (!conferencia_exigida) {
        // Nothing to check: the reception may go ahead, with a null check id.
        inserir_recebimento = true;
        return;
    }

    Q_Pecuarista.close();
    Q_Pecuarista.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(id_ordem_compra);
    Q_Pecuarista.open();
    Q_CartaoAssinatura.close();
    // The rancher id is null when the order's owner is not registered as a rancher. Equality with
    // null matches no card, so that case ends in the warning below.
    Q_CartaoAssinatura.paramByName("ID_PECUARISTA").setValue(Q_Pecuarista.fieldByName("ID_PECUARISTA").value());
    Q_CartaoAssinatura.paramByName("ID_PECUARISTA").setDataType(db::FieldType::Float);
    Q_CartaoAssinatura.open();
    const std::string pecuarista = Q_Pecuarista.fieldByName("PECUARISTA").asString();
    if (Q_CartaoAssinatura.isEmpty()) {
        ui::messageDlg("O fornecedor " + pecuarista +
                           " não possui Cartão de Assinatura Vigente! Verifique o Cadastro de Entidades - Pecuarista!",
                       ui::Icon::Warning, ui::mbOK);
        // Leaves inserir_recebimento false: a required check without a card blocks the reception,
        // though conferencia_cancelada stays false as nobody cancelled.
        return;
    }

    db::Query& q = Q_RECEBIMENTO_GADO_ASSINATURA;
    q.close();
    // A null key finds no row; the query is opened just to get its fields for the new record.
    q.paramByName("ID_RECEBIMENTO_GADO_ASSINATURA").clear();
    q.open();
    // The CPF is kept with its dots and hyphen.
    q.fieldByName("RESPONSAVEL_PROPRIEDADE_CPF").setEditMask("999.999.999-99;1;_");
    q.insert();
    q.fieldByName("ID_PECUARISTA_ASSINATURA")
        .setValue(Q_CartaoAssinatura.fieldByName("ID_PECUARISTA_ASSINATURA").value());
    q.fieldByName("ID_ORDEM_COMPRA_GADO").setAsFloat(id_ordem_compra);
    // The date comes from the server's clock, so a wrong clock on the workstation does not reach
    // the record.
    q.fieldByName("DATA_CONFERENCIA").setAsDateTime(DataHoraServidor());
    q.fieldByName("USUARIO_CONFERENCIA").setAsString(RetornaUsuario());
    // The check starts as accepted, which shows the refusal box unchecked.
    q.fieldByName("DOCUMENTACAO_ACEITA").setAsInteger(1);
    // This and the card's name merely fill the labels; the insert statement does not store them.
    q.fieldByName("PECUARISTA").setAsString(pecuarista);
    q.fieldByName("CARTAO_ASSINATURA_NOME").setValue(Q_CartaoAssinatura.fieldByName("CARTAO_ASSINATURA_NOME").value());
    // Blocks until the form closes. By then the buttons and FormClose have set the results.
    ShowModal();
}

void TF_RecebimentoConferenciaDocumentacao::FormShow() {
    TCF_RecebimentoConferenciaDocumentacao::FormShow();
    // Called by hand to bring the reason panel into line with the row before any click: a new
    // check is accepted, so the panel starts disabled.
    DBCheckBox_RecusarClick(DBCheckBox_Recusar);
    DBEdit_Nome->SetFocus();
}

void TF_RecebimentoConferenciaDocumentacao::FormClose(ui::CloseAction& Action) {
    TCF_RecebimentoConferenciaDocumentacao::FormClose(Action);
    // the card goes with the check it was shown for
    if (Visualizador_Cartao) Visualizador_Cartao->release();
    // Runs on every way of closing. Closing by the window's own button leaves documentacao_aceita
    // false, so a required check that was not confirmed does not let the reception in.
    inserir_recebimento = !conferencia_exigida || documentacao_aceita;
}

void TF_RecebimentoConferenciaDocumentacao::DBCheckBox_RecusarClick(QObject*) {
    // Affects the reason's editing controls alone; a reason already chosen stays in the row when
    // the box is unchecked again.
    HabilitaControles(Panel_Motivo, DBCheckBox_Recusar->isChecked());
}

// Shows its own message on failure, leaving focus and abort to the caller. A text without digits,
// made of the permitted characters, passes here, so the caller must refuse an empty CPF
// beforehand.
bool TF_RecebimentoConferenciaDocumentacao::ValidaCPF(const std::string& cpf) {
    bool valido = true;
    // Only digits, blanks, dots and hyphens may appear. A leftover mask blank such as
    // "111.444.777-3_" fails on the underscore.
    for (char c : cpf)
        if (!(c >= '0' && c <= '9') && c != ' ' && c != '.' && c != '-') valido = false;
    const std::string d = digitos(cpf);
    // The length is tested first because the check digit routine reads eleven positions without
    // looking at the size.
    if (valido && !d.empty()) valido = d.size() == 11 && digitosCpfConferem(d);
    if (!valido) ui::messageDlg("CPF inválido !", ui::Icon::Error, ui::mbOK);
    return valido;
}

// Validates, authorizes, then saves, in that order, so the supervisor is not asked to approve an
// incomplete check. db::Abort leaves the handler by an exception, with the form still open and
// nothing written.
void TF_RecebimentoConferenciaDocumentacao::B_ConfirmarClick(QObject*) {
    db::Query& q = Q_RECEBIMENTO_GADO_ASSINATURA;
    // What is being typed reaches the row first.
    setActiveControl(nullptr);
    // Created here but shown only after the validations; its result fields remain readable until
    // this handler ends.
    auto login = ui::make<TF_LoginOrdemCompra>(this);

    if (rtl::Trim(q.fieldByName("RESPONSAVEL_PROPRIEDADE_NOME").asString()).empty()) {
        ui::messageDlg("Informe o Nome do Responsável Legal!", ui::Icon::Warning, ui::mbOK);
        DBEdit_Nome->SetFocus();
        db::Abort();
    }
    // The edit keeps the mask's dots and hyphen: a CPF without a digit was not typed.
    const std::string cpf = q.fieldByName("RESPONSAVEL_PROPRIEDADE_CPF").asString();
    // Catches a CPF field left as the bare mask. Text without digits but with other characters,
    // such as letters, goes on to ValidaCPF and is refused there as invalid.
    if (digitos(cpf).empty() && rtl::Trim(cpf).find_first_not_of(" .-_") == std::string::npos) {
        ui::messageDlg("Informe o CPF do Responsável Legal!", ui::Icon::Warning, ui::mbOK);
        DBEdit_CPF->SetFocus();
        db::Abort();
    }
    if (!ValidaCPF(rtl::Trim(cpf))) {
        DBEdit_CPF->SetFocus();
        db::Abort();
    }
    // DOCUMENTACAO_ACEITA is 0 when the refusal box is checked, and a refusal needs a reason.
    const bool recusada = q.fieldByName("DOCUMENTACAO_ACEITA").asInteger() == 0;
    if (recusada && q.fieldByName("ID_MOTIVO_RECUSA_DOCUMENTACAO").isNull()) {
        ui::messageDlg("Informe o motivo da recusa!", ui::Icon::Warning, ui::mbOK);
        DBLookupComboBox_Motivo->SetFocus();
        db::Abort();
    }

    login->ShowModal();
    // Without a successful login the form stays open with the typed data, and the user may confirm
    // again.
    if (!login->conectou) return;

    // On the first try the row is still being inserted. If an earlier try posted it and then
    // failed, it is back in browse state and must be reopened before fields are set.
    if (q.state() == db::DataSetState::Browse) q.edit();
    q.fieldByName("USUARIO_CONFERENCIA").setAsString(RetornaUsuario());
    // who authorized it is kept with the check
    q.fieldByName("USUARIO_AUTORIZACAO").setAsString(login->current_user);
    // Taken anew on each confirmation. Sequence numbers are not returned by a rollback, so a
    // failed save leaves a gap.
    const double id = ProximoSequencial("TALVO_PEC.SQ_RECEBIMENTO_GADO_ASSINATURA");
    q.fieldByName("ID_RECEBIMENTO_GADO_ASSINATURA").setAsFloat(id);
    const double ordem = q.fieldByName("ID_ORDEM_COMPRA_GADO").asFloat();
    // Starts as the user's answer and may turn true below. It is what the caller sees, separate
    // from the stored DOCUMENTACAO_ACEITA.
    bool aceita = !recusada;

    // The lots' move, the order's earlier checks and the new one are one piece of work: none
    // of it stays when any of it fails.
    db::Transaction t(q.database());
    // A refusal moves the lots only if the destination says so; otherwise the order keeps its
    // destination and the reception is held back.
    if (recusada && Q_Procedencia.fieldByName("REBAIXA_PROCEDENCIA_LOTE_AUT").asInteger() == 1) {
        Q_ProximaProcedencia.close();
        Q_ProximaProcedencia.paramByName("PRIORIDADE").setAsFloat(Q_Procedencia.fieldByName("PRIORIDADE").asFloat());
        Q_ProximaProcedencia.open();
        // With no destination further down the priorities there is nowhere to move the lots, so
        // the refusal stands.
        if (!Q_ProximaProcedencia.isEmpty()) {
            db::Query lotes(kNomeBanco);
            lotes.sql().setLines(SqlRebaixaLotes());
            lotes.paramByName("id_destino_abate")
                .setValue(Q_ProximaProcedencia.fieldByName("ID_DESTINO_ABATE").value());
            lotes.paramByName("id_ordem_compra_gado").setAsFloat(ordem);
            lotes.execSQL();
            // With the lots moved to a destination that needs no check, the reception may go ahead
            // although the row itself still records a refusal.
            aceita = true;
        }
    }
    // Must come before applyUpdates: the new check has no reception yet, and this delete would
    // take it too.
    db::Query anteriores(kNomeBanco);
    anteriores.sql().setLines(SqlExcluiConferenciasSemRecebimento());
    anteriores.paramByName("id_ordem_compra_gado").setAsFloat(ordem);
    anteriores.execSQL();
    if (q.state() != db::DataSetState::Browse) q.post();
    // Sends the cached row to the database inside the transaction opened above.
    q.applyUpdates();
    t.commit();
    // The cache is let go only after the commit. Had anything failed before, the row would still
    // be pending and could be sent on the next try.
    q.commitUpdates();

    // Only a check on record lets the reception go ahead.
    id_recebimento_gado_assinatura = rtl::Variant(id);
    // Set before Close, because FormClose works out inserir_recebimento from it.
    documentacao_aceita = aceita;
    Close();
}

// Ends without a check: the id is null, conferencia_cancelada tells the caller why, and
// documentacao_aceita keeps its initial false.
void TF_RecebimentoConferenciaDocumentacao::B_CancelarClick(QObject*) {
    id_recebimento_gado_assinatura = rtl::Variant();
    conferencia_cancelada = true;
    db::Query& q = Q_RECEBIMENTO_GADO_ASSINATURA;
    if (q.active()) {
        // The edit in progress is dropped first, then whatever was posted to the cache; nothing
        // goes to the database.
        if (q.state() != db::DataSetState::Browse) q.cancel();
        q.cancelUpdates();
    }
    Close();
}

void TF_RecebimentoConferenciaDocumentacao::B_VisualizarCartaoClick(QObject*) { VisualizarCartaoAssinatura(); }

// The card is shown in a window of the module's own whenever its content is a picture or a
// PDF: it comes up over the form on any workstation, with or without a desktop that knows the
// file's type, and stays beside the form while the name and CPF are typed. Only a card of
// another kind is handed to the desktop. Every failure names the file.
void TF_RecebimentoConferenciaDocumentacao::VisualizarCartaoAssinatura() {
    // Still empty while the card is being read. The lambda holds it by reference, so a failure
    // after the path is known names the file and an earlier one does not.
    std::string caminho;
    const auto falha = [&caminho](const std::string& porque) {
        std::string texto = kMsgErroCartao;
        if (!caminho.empty()) texto += "\rArquivo: " + caminho;
        if (!porque.empty()) texto += "\r" + porque;
        ui::messageDlg(texto, ui::Icon::Error, ui::mbOK);
    };
    try {
        // The file is read by a query of its own at each viewing, using the card id kept in the
        // check row.
        db::Query cartao(kNomeBanco);
        cartao.sql().setLines(SqlArquivoCartao());
        cartao.paramByName("ID_PECUARISTA_ASSINATURA")
            .setValue(Q_RECEBIMENTO_GADO_ASSINATURA.fieldByName("ID_PECUARISTA_ASSINATURA").value());
        cartao.paramByName("ID_PECUARISTA_ASSINATURA").setDataType(db::FieldType::Float);
        cartao.open();
        const std::string guardado = cartao.fieldByName("CARTAO_ASSINATURA_NOME").asString();
        if (rtl::Trim(guardado).empty()) {
            ui::messageDlg("Cartão de Assinatura não anexado! Verifique.", ui::Icon::Information, ui::mbOK);
            return;
        }
        // The stored name may carry the folders of the workstation that attached the card:
        // only its last component is used, so the file lands in the module's folder.
        const std::string nome = NomeArquivoCartao(guardado);
        // The name cannot be used as a file name, so nothing is written and the user is told to
        // attach the card again.
        if (nome.empty()) {
            falha("O nome do arquivo guardado com o cartão (\"" + guardado +
                  "\") não serve para gravá-lo. Anexe o cartão de novo no Cadastro de Entidades - Pecuarista.");
            return;
        }
        const std::string pasta = DiretorioTemporario();
        caminho = pasta + nome;
        const rtl::Bytes conteudo = cartao.fieldByName("CARTAO_ASSINATURA_ARQUIVO").asBytes();
        // the card carries a signature and a CPF: a new file of the user's alone (0600), put
        // in place by renaming, so a link planted under its name is replaced, never followed
        rtl::writePrivateFile(caminho,
                              std::string_view(reinterpret_cast<const char*>(conteudo.data()), conteudo.size()));
        std::string porque;
        // No pages means the viewer could not show the content; the reason comes back in porque
        // and is reported only if the desktop cannot open the file either.
        std::vector<QImage> paginas = ui::PageViewer::loadPages(caminho, &porque);
        if (paginas.empty()) {
            if (!ui::desktop().openFile(caminho))
                falha("O cartão não pôde ser mostrado aqui (" + porque + ") e nenhum aplicativo do sistema o abriu.");
            return;
        }
        // One viewer serves repeated clicks: it is created on the first and afterwards just
        // receives new pages.
        if (!Visualizador_Cartao) {
            Visualizador_Cartao = ui::create<ui::PageViewer>(this);
            Visualizador_Cartao->setObjectName("Visualizador_Cartao");
        }
        ui::PageViewer& v = *Visualizador_Cartao;
        v.setCaption("Cartão de Assinatura - " + Q_Pecuarista.fieldByName("PECUARISTA").asString());
        v.setPages(std::move(paginas));
        v.setFileName(caminho);
        // The path is captured by value because the viewer may call this long after the method has
        // returned.
        v.setOpenExternally([caminho] {
            if (!ui::desktop().openFile(caminho))
                ui::messageDlg(std::string(kMsgErroCartao) + "\rArquivo: " + caminho +
                                   "\rNenhum aplicativo do sistema abriu o arquivo.",
                               ui::Icon::Error, ui::mbOK);
        });
        // Sized and placed only when not on screen, so a window the user has moved stays where it
        // is.
        if (!v.isVisible()) {
            // beside the check, so the card can be read while the name and CPF are typed
            v.sizeToPages();
            v.placeBeside(this);
        }
        v.Show();
    } catch (const db::EAbort&) {
        // An abort is a silent stop, so it is passed on instead of being reported as a card error.
        // It has to be caught ahead of the general handler at the end.
        throw;
    } catch (const db::DatabaseError&) {
        throw; // the error form says it in the database's words
    } catch (const rtl::UnsafePathError& e) {
        falha(e.what());
    } catch (const std::exception& e) {
        // Other standard exceptions, such as a failure to write the file, become a message and
        // leave the check form usable.
        falha(e.what());
    }
}

// Gives the id of the order's latest check, or Null when it has none. It opens the query at once,
// for callers with nothing else to read.
rtl::Variant UltimaConferenciaAssinatura(double id_ordem_compra) {
    db::Query q(kNomeBanco);
    ConsultaUltimaConferenciaAssinatura(q, id_ordem_compra);
    q.open();
    return ConferenciaLida(q);
}

// Prepares the read without opening it, so it can share a round trip with other queries. Sorting
// by date, latest first, puts the wanted check in the first row.
void ConsultaUltimaConferenciaAssinatura(db::Query& q, double id_ordem_compra) {
    q.close();
    q.sql().setLines({
        "SELECT RA.ID_RECEBIMENTO_GADO_ASSINATURA",
        "  FROM TALVO_PEC.RECEBIMENTO_GADO_ASSINATURA RA",
        " WHERE RA.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        " order by ra.data_conferencia desc",
    });
    q.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(id_ordem_compra);
}

// Reads the first row of the prepared query. A query not opened and one without rows both give
// Null, so the caller cannot tell them apart.
rtl::Variant ConferenciaLida(const db::Query& q) {
    if (!q.active() || q.isEmpty()) return rtl::Variant();
    return q.fieldByName("ID_RECEBIMENTO_GADO_ASSINATURA").value();
}
