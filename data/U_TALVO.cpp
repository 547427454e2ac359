/*
 * Helpers the forms share: reading single values, configuration, company, user and server time,
 * checking invoice access keys, calling integration procedures and detecting edited records.
 * Several reads are split in two, one function preparing the query and another taking the value
 * from it, so a caller can decide when and how to open it; BuscaValor and DataHoraServidor chain
 * both halves. Table, column and procedure names that become SQL text first pass
 * ExigeNomeSqlSimples, while key values travel as parameters. The only state kept between calls is
 * in TRelogioServidor, which carries a server time forward with local clocks.
 */
#include "data/U_TALVO.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <cstdlib>
#include <string>

#include <QString>
#include <QSysInfo>

#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"

namespace {

// Plain ASCII ranges instead of isalpha: the locale plays no part, and bytes of accented letters
// are refused.
bool letraOuSublinhado(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool digito(char c) { return c >= '0' && c <= '9'; }

// The text of `s` from 1-based position `inicio`, `tamanho` bytes (access keys are ASCII digits).
std::string trecho(const std::string& s, size_t inicio, size_t tamanho) { return s.substr(inicio - 1, tamanho); }

// The text a key value is compared with: numbers without grouping and with "." as the decimal
// point, as the server reads them. Empty for a null key.
std::string textoChave(const rtl::Variant& v) {
    // ConsultaValor takes an empty result as "no key", so an empty string behaves like a null. The
    // float 1234.5 gives "1234.5" whatever the user's regional settings are.
    switch (v.type()) {
    case rtl::Variant::Type::Null: return {};
    case rtl::Variant::Type::Int: return rtl::IntToStr(v.toInt());
    case rtl::Variant::Type::Float: return rtl::FloatToStr(v.toDouble(), rtl::FormatSettings::invariant());
    case rtl::Variant::Type::DateTime: return v.toDateTime().toSqlTimestamp();
    default: return v.toString();
    }
}

} // namespace

std::string NomeRecursoIntegracao(TRecursoIntegracaoProtheus recurso) {
    // ExecutaRecursoProtheus compares these texts, case included, with the NOME_RECURSO column, so
    // changing one here also needs a change in the configured rows. A value outside the
    // enumeration gives an empty name.
    switch (recurso) {
    case riGRUPO: return "GRUPO";
    case riFAMILIA: return "FAMILIA";
    case riPRODUTO: return "PRODUTO";
    case riRECEBIMENTOANIMAIS: return "RECEBIMENTOANIMAIS";
    case riACERTOPECUARISTA: return "ACERTOPECUARISTA";
    case riABATE: return "ABATE";
    case riQUARTEIO: return "QUARTEIO";
    case riDESOSSA: return "DESOSSA";
    case riRECLASSIFICACAO: return "RECLASSIFICACAO";
    case riREPROCESSO: return "REPROCESSO";
    case riINVENTARIO: return "INVENTARIO";
    case riROMANEIOEXPEDICAO: return "ROMANEIOEXPEDICAO";
    case riDEVOLUCAOFISICA: return "DEVOLUCAOFISICA";
    case riRECEPCAOPRODUTO: return "RECEPCAOPRODUTO";
    }
    return {};
}

// ---- names put into SQL text ------------------------------------------------------------------

bool NomeSqlSimples(std::string_view nome, int maxPartes) {
    if (nome.empty()) return false;
    // inicioParte is true while the current part has no character yet, which rules out a leading
    // dot, two dots in a row and, at the final return, a trailing dot. With maxPartes 2,
    // "talvo.config" passes, "a.b.c" fails at its second dot, when partes reaches 3, and "1a"
    // fails because a part may not begin with a digit.
    int partes = 1;
    bool inicioParte = true;
    for (char c : nome) {
        if (c == '.') {
            if (inicioParte || ++partes > maxPartes) return false;
            inicioParte = true;
            continue;
        }
        if (inicioParte) {
            if (!letraOuSublinhado(c)) return false;
            inicioParte = false;
        } else if (!letraOuSublinhado(c) && !digito(c) && c != '$') {
            return false;
        }
    }
    return !inicioParte;
}

void ExigeNomeSqlSimples(std::string_view nome, std::string_view oQue, int maxPartes) {
    // Has to run before the name is joined to the statement, since a name cannot be bound as a
    // parameter. The exception carries oQue and the refused name, so the message tells which of
    // several names was wrong.
    if (!NomeSqlSimples(nome, maxPartes))
        throw db::DatabaseError(std::string(oQue) + " inválido: \"" + std::string(nome) + "\"");
}

// ---- workstation ------------------------------------------------------------------------------

void NomeComputadorCliente(std::string& nome) {
    // In a terminal session ClientName names the remote client; on the console, or when the
    // variable holds nothing usable, the workstation is the computer itself.
    const char* ambiente = std::getenv("ClientName");
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    const std::string bruto = ambiente ? ambiente : "";
    const std::string cliente = rtl::Trim(bruto);
    // Looks for a question mark and for the character U+00FF in both its UTF-8 form and its
    // single-byte Latin-1 form.
    const bool ilegivel = bruto.find('?') != std::string::npos || bruto.find("\xC3\xBF") != std::string::npos ||
                          bruto.find('\xFF') != std::string::npos;
    QString valor = QString::fromStdString(cliente);
    // The length is counted on the QString, in characters rather than bytes: "ção" takes five
    // bytes in UTF-8 but counts as three and is rejected as too short.
    if (cliente.empty() || cliente == "Console" || cliente == "MS Sans Serif" || valor.size() < 4 || ilegivel) {
        // Zero-filled and passed one byte short, so the name stays terminated even if gethostname
        // cuts it.
        char host[HOST_NAME_MAX + 1] = {};
        if (gethostname(host, sizeof host - 1) == 0)
            valor = QString::fromLocal8Bit(host);
        else
            valor = QSysInfo::machineHostName();
    }
    // Upper-casing in Qt also converts accented letters, which a byte-wise conversion of UTF-8
    // would miss.
    nome = valor.toUpper().toStdString();
}

std::string NomeComputadorCliente() {
    std::string nome;
    NomeComputadorCliente(nome);
    return nome;
}

// ---- access key -------------------------------------------------------------------------------

int DigitoVerificadorChaveAcesso(std::string_view digitos) { return rtl::Modulo11Digit(digitos, 9); }

void ValidaChaveAcesso(const std::string& chaveAcesso, int codigoEstado, const std::string& cnpjEmitente,
                       rtl::TDateTime dataEmissao, int modelo, int serie, int numero,
                       const std::string& documentoAlternativo, std::string& mensagem) {
    // An empty mensagem on return means the key was accepted. A wrong length or check digit ends
    // the check at once, because the positions read further down would mean nothing; the
    // disagreements with the typed invoice are gathered and reported together. Positions compared,
    // counted from 1: state 1-2, year 3-4, month 5-6, issuer 7-20, model 21-22, series 23-25,
    // number 26-34.
    mensagem.clear();
    if (chaveAcesso.size() != 44) {
        mensagem = "Chave de Acesso deve possuir 44 dígitos\n";
        return;
    }
    // A key with anything but digits cannot carry a valid check digit either.
    const int dv = DigitoVerificadorChaveAcesso(std::string_view(chaveAcesso).substr(0, 43));
    if (dv < 0 || !digito(chaveAcesso[43]) || dv != chaveAcesso[43] - '0') {
        mensagem = "Chave de Acesso Inválida!\n";
        return;
    }
    // Without an issuer only the key's own consistency is checked, and the other arguments are
    // ignored.
    if (cnpjEmitente.empty()) return;

    // From here on the 43 first characters are digits.
    auto numeroEm = [&](size_t inicio, size_t tamanho) { return std::stoll(trecho(chaveAcesso, inicio, tamanho)); };
    std::string linhas;
    if (numeroEm(1, 2) != codigoEstado) linhas += "   Estado inválido\n";
    // Month and year are compared as two-digit text, zero included: an issue date in March 2024
    // must find "03" and "24" in the key.
    if (trecho(chaveAcesso, 5, 2) != rtl::FormatDateTime("mm", dataEmissao)) linhas += "   Mês Inválido\n";
    if (trecho(chaveAcesso, 3, 2) != rtl::FormatDateTime("yy", dataEmissao)) linhas += "   Ano Inválido\n";

    std::string cnpj = cnpjEmitente;
    // The key's issuer field is 14 digits wide, so an 11-digit CPF gets three zeros in front
    // before the comparison.
    if (cnpj.size() < 14) cnpj.insert(0, 14 - cnpj.size(), '0');
    cnpj = rtl::Trim(cnpj);
    const std::string emitenteChave = trecho(chaveAcesso, 7, 14);
    const long long serieChave = numeroEm(23, 3);
    // Invoices the tax authority issues on the issuer's behalf (series 890 to 899) carry
    // the authority's own CNPJ.
    if (emitenteChave != cnpj && !documentoAlternativo.empty() && documentoAlternativo != emitenteChave &&
        !(serieChave >= 890 && serieChave <= 899))
        linhas += "   CNPJ/CPF inválido\n";
    // Model, series and number are compared as numbers, so the key's zero padding does not count:
    // "001" equals series 1 and "000001234" equals number 1234.
    if (numeroEm(21, 2) != modelo) linhas += "   Modelo inválido\n";
    if (serieChave != serie) linhas += "   Série inválida\n";
    if (numeroEm(26, 9) != numero) linhas += "   Número inválido\n";

    if (!linhas.empty())
        mensagem = "Divergencia entre Chave de Acesso e Informação Digitada na Nota: \n" + linhas +
                   "Por Favor Corrija a Informação e Tente Novamente!";
}

// ---- controls -----------------------------------------------------------------------------------

void HabilitaControles(QWidget* container, bool habilita) {
    if (!container) return;
    // Takes one level at a time and lets the recursion go deeper; a search through all descendants
    // would visit the nested controls again at each level.
    for (QWidget* w : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A control that has children is still tested itself afterwards, so a radio group is
        // switched as a whole too. Kinds not listed below, plain panels for instance, keep their
        // own state and only pass the call on to their children.
        if (!w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) HabilitaControles(w, habilita);
        // The first kind that matches decides; a date edit is an edit box that is switched off
        // rather than made read-only.
        if (dynamic_cast<ui::DateTimeEdit*>(w)) {
            w->setEnabled(habilita);
        } else if (auto* e = dynamic_cast<ui::DBEdit*>(w)) {
            e->setReadOnly(!habilita);
        } else if (auto* e = dynamic_cast<ui::Edit*>(w)) {
            e->setReadOnly(!habilita);
        } else if (dynamic_cast<ui::Memo*>(w) || dynamic_cast<ui::NumEdit*>(w) || dynamic_cast<ui::Button*>(w) ||
                   dynamic_cast<ui::SpeedButton*>(w) || dynamic_cast<ui::RadioGroup*>(w) ||
                   dynamic_cast<ui::CheckBox*>(w) || dynamic_cast<ui::DBLookupComboBox*>(w) ||
                   dynamic_cast<ui::DBGrid*>(w)) {
            w->setEnabled(habilita);
        }
    }
}

// ---- values -------------------------------------------------------------------------------------

rtl::Variant IIf(const rtl::Variant& condicao, const rtl::Variant& verdadeiro, const rtl::Variant& falso) {
    // Unlike the ?: operator, both values are worked out before the call, so an expression that is
    // only valid when the condition holds must not be passed here.
    return condicao.toBool() ? verdadeiro : falso;
}

// ---- company, user and clock ------------------------------------------------------------------

std::string RetornaNomeEmpresa(double codigoEmpresa) {
    // Zero or a negative code stands for all companies and is answered without a query.
    if (codigoEmpresa <= 0) return "<Todas>";
    db::Query q;
    q.sql().setLines({"select RAZAO_SOCIAL NOME from TALVO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"});
    q.paramByName("empresa").setAsFloat(codigoEmpresa);
    q.open();
    return rtl::UpperCase(q.fieldByName("NOME").asString());
}

std::optional<QImage> RetornaLogotipoEmpresa() {
    try {
        db::Query q;
        // Takes the session's current company, so the result changes after SetEmpresa.
        q.sql().setLines(
            {"SELECT LOGOTIPO FROM TALVO_FIS.EMPRESA", " WHERE CODIGO_EMPRESA = TALVO.PKG_TALVO__GET_EMPRESA()"});
        q.open();
        if (q.isEmpty() || q.fieldByName("LOGOTIPO").isNull()) return std::nullopt;
        const rtl::Bytes dados = q.fieldByName("LOGOTIPO").asBytes();
        QImage imagem;
        // loadFromData recognises the image format from the bytes themselves and returns false
        // when it cannot decode them.
        if (!imagem.loadFromData(dados.data(), static_cast<int>(dados.size()))) return std::nullopt;
        return imagem;
    } catch (const std::exception&) {
        // A caller cannot tell a failed query from a company without a logo: both give nullopt.
        return std::nullopt;
    }
}

void RetornaUsuario(std::string& usuario) {
    // The login of the session: the role a connection enables afterwards does not change who
    // is working. libpq knows it without asking the server (the server takes the login's name
    // exactly as the connection gave it, and only a superuser could change it afterwards).
    if (db::Database* d = db::Database::find("Data_Base"); d && d->connected()) {
        if (const char* u = PQuser(d->handle()); u && *u) {
            // The text returned by PQuser belongs to the connection, so it is copied here rather
            // than kept as a pointer.
            usuario = u;
            return;
        }
    }
    db::Query q;
    // session_user keeps the login after SET ROLE, whereas current_user would give the role. USER
    // is a reserved word, hence the quotes around the alias.
    q.sql().setLines({"select session_user \"USER\""});
    q.open();
    usuario = q.fieldByName("USER").asString();
}

std::string RetornaUsuario() {
    std::string usuario;
    RetornaUsuario(usuario);
    return usuario;
}

int RetornaEmpresa() {
    db::Query q;
    // Asks the server at each call, so a company changed by SetEmpresa is seen at the next one.
    q.sql().setLines({"select TALVO.PKG_TALVO__GET_EMPRESA() EMPRESA"});
    q.open();
    return static_cast<int>(q.fieldByName("EMPRESA").asInteger());
}

rtl::TDateTime DataHoraServidor() {
    db::Query q;
    // One round trip per call; TRelogioServidor::Agora avoids most of them where the time is
    // needed often.
    ConsultaDataHoraServidor(q);
    q.open();
    return DataHoraLida(q);
}

// ---- generic reads ------------------------------------------------------------------------------

rtl::Variant BuscaValor(const std::string& tabela, const std::string& coluna, const std::string& campoChave,
                        const rtl::Variant& valorChave, const std::string& condicao) {
    db::Query q;
    ConsultaValor(q, tabela, coluna, campoChave, valorChave);
    // The parentheses keep an OR inside condicao from escaping the key test: without them "A=1 OR
    // B=2" would also return rows of other keys. If several rows match, the value comes from the
    // first.
    if (!condicao.empty()) q.sql().add("AND (" + condicao + ")");
    q.open();
    return ValorLido(q);
}

void ConsultaValor(db::Query& q, const std::string& tabela, const std::string& coluna, const std::string& campoChave,
                   const rtl::Variant& valorChave) {
    // The names are checked before q is touched, so a refused one throws and leaves the caller's
    // query as it was. The table may carry a schema, while the columns are limited to a single
    // part.
    ExigeNomeSqlSimples(tabela, "Nome de tabela");
    ExigeNomeSqlSimples(coluna, "Nome de coluna", 1);
    ExigeNomeSqlSimples(campoChave, "Nome de coluna", 1);
    // Lets the same query be used again: the previous result is dropped before the text changes,
    // and the caller opens it afterwards.
    q.close();
    q.sql().beginUpdate();
    q.sql().add("SELECT " + coluna + " FROM " + tabela + " WHERE " + campoChave + " = :1");
    q.sql().endUpdate();
    // An empty key is no key: it matches no row.
    const std::string chave = textoChave(valorChave);
    // A cleared parameter is sent as SQL NULL, and a comparison with NULL is not true for any row,
    // so the query opens empty and ValorLido returns a null.
    if (chave.empty())
        q.paramByName("1").clear();
    else
        q.paramByName("1").setAsString(chave);
}

rtl::Variant ValorLido(const db::Query& q) {
    // A null therefore means a query not open, no matching row or a null column; callers that must
    // tell these apart have to look at q themselves.
    if (!q.active() || q.isEmpty()) return {};
    return q.field(0).value();
}

rtl::Variant LeConfiguracao(const std::string& coluna) {
    // Runs a query of its own for a single column; when several settings are needed,
    // ConsultaConfiguracao fetches them in one go.
    ExigeNomeSqlSimples(coluna, "Nome de coluna", 1);
    db::Query q;
    q.sql().setLines({"SELECT " + coluna + " FROM TALVO.CONFIG_TALVO"});
    q.open();
    if (q.isEmpty()) return {};
    return q.field(0).value();
}

void ConsultaConfiguracao(db::Query& q, const std::vector<std::string>& colunas) {
    std::string lista;
    for (const std::string& c : colunas) {
        // The columns are all checked while the list is built, before q is closed or changed.
        // {"A", "B"} becomes "A, B".
        ExigeNomeSqlSimples(c, "Nome de coluna", 1);
        lista += (lista.empty() ? "" : ", ") + c;
    }
    q.close();
    q.sql().setLines({"SELECT " + lista + " FROM TALVO.CONFIG_TALVO"});
}

rtl::Variant ValorConfiguracao(const db::Query& q, const std::string& coluna) {
    if (!q.active() || q.isEmpty()) return {};
    // Found by name, so the order given to ConsultaConfiguracao does not matter, but the column
    // must have been in that list.
    return q.fieldByName(coluna).value();
}

void ConsultaDataHoraServidor(db::Query& q) {
    q.close();
    // The quotes keep the mixed case of "Data", the name DataHoraLida looks up. Precision 0 gives
    // whole seconds, which TRelogioServidor::Agora matches by rounding.
    q.sql().setLines({"SELECT LOCALTIMESTAMP(0) \"Data\""});
}

rtl::TDateTime DataHoraLida(const db::Query& q) { return q.fieldByName("Data").asDateTime(); }

void TRelogioServidor::Acerta(const db::Query& lido) {
    // Lets a caller that has just read the server time set the clock without a further query. A
    // closed or empty query leaves the earlier reading in place.
    if (lido.active() && !lido.isEmpty()) guarda(DataHoraLida(lido));
}

void TRelogioServidor::guarda(rtl::TDateTime servidor) {
    lido_ = true;
    servidor_ = servidor;
    // The two local clocks are noted together with the server time: the steady one measures how
    // much time has passed, the wall clock serves only to notice that the two have drifted apart.
    decorrido_ = std::chrono::steady_clock::now();
    parede_ = std::chrono::system_clock::now();
}

bool TRelogioServidor::valido() const {
    if (!lido_) return false;
    using namespace std::chrono;
    const auto passou = steady_clock::now() - decorrido_;
    const auto relogio = system_clock::now() - parede_;
    // A reading lasts less than 15 minutes, and only while both clocks agree to within 2 seconds.
    // With 10 minutes passed on both it holds; if the steady clock shows 10 minutes and the wall
    // clock 70, because someone moved the time or the machine slept, the server is asked again.
    // Both differences are tested because the wall clock can jump forwards or backwards.
    return passou < minutes(15) && relogio - passou < seconds(2) && passou - relogio < seconds(2);
}

rtl::TDateTime TRelogioServidor::Agora() {
    if (!valido()) {
        // guarda has just stored this moment, so there is nothing to add to it.
        guarda(DataHoraServidor());
        return servidor_;
    }
    // to the nearest second, as the server's LOCALTIMESTAMP(0)
    const double passou = std::chrono::duration<double>(std::chrono::steady_clock::now() - decorrido_).count();
    // A TDateTime counts days, so 86400 turns it into seconds: a reading of 10:00:00 with 90.4
    // seconds passed gives 10:01:30. Rounding also removes the small error that fractions of a day
    // bring in.
    const double segundos = std::round(servidor_.value() * 86400.0 + passou);
    return rtl::TDateTime(segundos / 86400.0);
}

double ProximoSequencial(const std::string& sequence) {
    const std::string nome = rtl::Trim(sequence);
    try {
        // The name travels as a value: the server looks the sequence up by it.
        db::Query q;
        // nextval uses the number up for good: a rollback does not give it back, so gaps are
        // normal and this must be called only when the number is needed.
        q.sql().setLines({"SELECT nextval(:sequence) SEQUENCIAL"});
        q.paramByName("sequence").setAsString(nome);
        q.open();
        return q.fieldByName("SEQUENCIAL").asFloat();
    } catch (const std::exception&) {
        throw db::DatabaseError("Sequence " + nome + " não existe!");
    }
}

int EntidadeAtiva(double idEntidade) {
    db::Query q;
    q.sql().setLines({" select ativa ", "   from talvo_ven.entidade ", "  where id_entidade = :id_entidade "});
    q.paramByName("id_entidade").setAsFloat(idEntidade);
    q.open();
    // An entity that does not exist is reported like an inactive one.
    if (q.isEmpty()) return 0;
    return static_cast<int>(q.fieldByName("ativa").asInteger());
}

// ---- integration configuration ------------------------------------------------------------------

bool IntegracaoProtheusAtiva() {
    db::Query q;
    // Active means that some API row has PROTHEUS in its name, in upper or lower case, and a URL
    // filled in. ExecutaRecursoProtheus applies the same two conditions, so keep them in step.
    q.sql().setLines({" SELECT 1 ", "   FROM TALVO_MAT.INTEGRACAO_API I ", "  WHERE UPPER(I.NOME) LIKE '%PROTHEUS%'  ",
                      "    AND I.URL IS NOT NULL "});
    q.open();
    return !q.isEmpty();
}

bool ExecutaRecursoProtheus(TRecursoIntegracaoProtheus recurso, const std::string& chave, int operacao,
                            const std::string& extra) {
    // Looks up the procedure configured for the resource and then calls it. True means the call
    // went through. On false the user has already seen a message, except after an EAbort, which
    // ends silently, so callers should not show another one.
    const std::string nomeRecurso = NomeRecursoIntegracao(recurso);
    try {
        std::string procedimento;
        {
            db::Query q;
            q.sql().setLines({" SELECT IR.STORED_PROCEDURE ",
                              "   FROM TALVO_MAT.INTEGRACAO_RECURSO IR, TALVO_MAT.INTEGRACAO_API IA ",
                              "  WHERE IR.NOME_RECURSO = :NOME_RECURSO ",
                              "    AND IR.ID_INTEGRACAO_API = IA.ID_INTEGRACAO_API ",
                              "    AND UPPER(IA.NOME) LIKE '%PROTHEUS%' ", "    AND IA.URL IS NOT NULL "});
            q.paramByName("NOME_RECURSO").setAsString(nomeRecurso);
            q.open();
            if (q.isEmpty()) {
                ui::messageDlg("Recurso (" + nomeRecurso +
                                   ") não lozalizado no Console de Integração. Por favor verifique.",
                               ui::Icon::Information, ui::mbOK);
                return false;
            }
            procedimento = rtl::Trim(q.fieldByName("STORED_PROCEDURE").asString());
        }
        // A package routine SCHEMA.PKG.ROUTINE lives in the database as schema.pkg__routine.
        ExigeNomeSqlSimples(procedimento, "Procedimento de integração", 3);
        if (std::count(procedimento.begin(), procedimento.end(), '.') == 2) {
            // Only the last dot is replaced: "TALVO_MAT.PKG.ENVIA" becomes "TALVO_MAT.PKG__ENVIA",
            // while "TALVO_MAT.ENVIA" is left as it is.
            const auto ultimo = procedimento.rfind('.');
            procedimento.replace(ultimo, 1, "__");
        }
        // An operation other than 0, 1 or 2 is sent as an empty text and left for the procedure to
        // judge.
        const char* letra = operacao == 0 ? "I" : operacao == 1 ? "U" : operacao == 2 ? "D" : "";
        db::Query q;
        q.sql().beginUpdate();
        q.sql().add(" CALL ");
        // The key, the operation and the extra text are values, never part of the statement.
        if (recurso == riRECLASSIFICACAO)
            q.sql().add("   " + procedimento + "(:CHAVE, :OPERACAO, :EXTRA)");
        else
            q.sql().add("   " + procedimento + "(:CHAVE, :OPERACAO)");
        q.sql().endUpdate();
        q.paramByName("CHAVE").setAsString(chave);
        q.paramByName("OPERACAO").setAsString(letra);
        // Must follow the same condition as the statement above, since :EXTRA exists only in the
        // form with three arguments.
        if (recurso == riRECLASSIFICACAO) q.paramByName("EXTRA").setAsString(extra);
        q.execSQL();
        return true;
    } catch (const db::EAbort&) {
        // The specific handlers have to stay above the one for std::exception, because the first
        // that matches is taken.
        return false;
    } catch (const db::DatabaseError& e) {
        // A lost connection is no answer of the ERP's: it goes on to the caller, who tells the
        // user what became of the operation.
        if (e.sqlState().rfind("08", 0) == 0 || e.sqlState().rfind("57P0", 0) == 0) throw;
        // What remains here is an error reported over a working connection, such as one raised by
        // the procedure itself, and its text is shown as it is.
        ui::messageDlg(e.what(), ui::Icon::Information, ui::mbOK);
        return false;
    } catch (const std::exception& e) {
        ui::messageDlg(e.what(), ui::Icon::Information, ui::mbOK);
        return false;
    }
}

bool RecursoIntegracaoHabilitado(const std::string& nomeApi, const std::string& nomeRecurso) {
    db::Query q;
    // Both names ignore case. The resource must match in full, while nomeApi may be found anywhere
    // in the API's name, so an empty nomeApi accepts any API that has a name and a URL.
    q.sql().setLines({"select 1                                                   ",
                      "from talvo_mat.integracao_api     ia                       ",
                      ",    talvo_mat.integracao_recurso ir                       ",
                      "where upper(ir.nome_recurso) = upper(:NomeRecurso)         ",
                      "and ir.id_integracao_api   = ia.id_integracao_api          ",
                      "and upper(ia.nome)         like ('%'||upper(:nomeApi)||'%')",
                      "and ia.url                 is not null                     "});
    q.paramByName("NomeRecurso").setAsString(nomeRecurso);
    q.paramByName("nomeApi").setAsString(nomeApi);
    q.open();
    return !q.isEmpty();
}

bool UtilizaIntegApiMorvanta(db::Query& dataSet) {
    // Reads the current row, so dataSet must be open and include this column; a value other than 1
    // counts as no.
    return dataSet.fieldByName("utiliza_integ_api_morvanta").asInteger() == 1;
}

int ModoOperacaoIntegracao(db::Query& dataSet) {
    return static_cast<int>(dataSet.fieldByName("modo_operacao_integracao").asInteger());
}

// ---- datasets -------------------------------------------------------------------------------------

bool RegistroAlterado(db::Query* query) {
    // Looks only at the current record and changes nothing in the query.
    if (!query || !query->active()) return false;
    const db::DataSetState estado = query->state();
    // A record being inserted is there even when it is the query's first.
    if (estado != db::DataSetState::Insert && query->isEmpty()) return false;
    for (int i = 0; i < query->fieldCount(); ++i) {
        const db::Field& f = query->field(i);
        // A calculated value is derived from the row, never typed into it.
        if (f.calculated()) continue;
        if (f.isBlob()) {
            // Blobs go by their modified flag instead of having their contents compared, so one
            // set again to the same content can still count as changed.
            if (f.modified()) return true;
        } else if (estado == db::DataSetState::Edit) {
            // Compared by value, not by flag: a field changed from 10 to 12 and back to 10 is not
            // a change.
            if (f.value().toString() != f.oldValue().toString()) return true;
        } else if (estado == db::DataSetState::Insert) {
            // A new record has no earlier values to compare with, so a single filled field is
            // enough, even one filled by code rather than typed.
            if (!f.isNull()) return true;
        }
    }
    // Outside edit and insert only a blob's flag can have given true, so a record merely being
    // browsed normally ends here.
    return false;
}
