#pragma once
// Small database questions every screen asks (who the user is, which company is current,
// one value of a table, the next number of a sequence, the server's clock), the checks of an
// NF-e access key, and the calls into the ERP integration configuration.
//
// Each routine that queries uses a query of its own on the shared database "Data_Base" and
// so runs on the host's connection, inside whatever transaction a screen has open.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "platform/rtl/TDateTime.h"
#include "platform/rtl/Variant.h"

class QWidget;

namespace db {
class Query;
}

// Resources of the ERP integration console. A resource's name in INTEGRACAO_RECURSO is the
// enumerator's name without the leading "ri" (riRECEBIMENTOANIMAIS is RECEBIMENTOANIMAIS).
enum TRecursoIntegracaoProtheus {
    riGRUPO,
    riFAMILIA,
    riPRODUTO,
    riRECEBIMENTOANIMAIS,
    riACERTOPECUARISTA,
    riABATE,
    riQUARTEIO,
    riDESOSSA,
    riRECLASSIFICACAO,
    riREPROCESSO,
    riINVENTARIO,
    riROMANEIOEXPEDICAO,
    riDEVOLUCAOFISICA,
    riRECEPCAOPRODUTO,
};

// "RECEBIMENTOANIMAIS" for riRECEBIMENTOANIMAIS; empty for a value outside the list.
std::string NomeRecursoIntegracao(TRecursoIntegracaoProtheus recurso);

// ---- company, user and clock ---------------------------------------------------------------

// "<Todas>" for a code of 0 or less (no database access); otherwise the company's legal
// name in upper case, empty when the company does not exist.
std::string RetornaNomeEmpresa(double codigoEmpresa);
// The current company's logo; nothing when there is no company row, no logo, or the logo
// cannot be read.
std::optional<QImage> RetornaLogotipoEmpresa();
// The database user of the session.
void RetornaUsuario(std::string& usuario);
std::string RetornaUsuario();
// The session's current company.
int RetornaEmpresa();
// The server's date and time (seconds, no fraction).
rtl::TDateTime DataHoraServidor();
// The workstation's name in upper case: the remote-desktop client's name when the module runs
// in a terminal session, otherwise the computer's own name.
void NomeComputadorCliente(std::string& nome);
std::string NomeComputadorCliente();

// ---- generic reads ---------------------------------------------------------------------------

// The first column of the first row of
//   SELECT <coluna> FROM <tabela> WHERE <campoChave> = :1
//   AND (<condicao>)                      -- only when a condition is given
// with :1 bound to the key as text (a null or empty key matches nothing); Null when there is
// no row. Table, column and key column must be plain names (schema.table allowed): anything
// else is refused with a DatabaseError before reaching the server. The condition is a fixed
// SQL fragment of the caller.
rtl::Variant BuscaValor(const std::string& tabela, const std::string& coluna, const std::string& campoChave,
                        const rtl::Variant& valorChave, const std::string& condicao = {});
// The same read as a query to be opened along with others (without a condition); ValorLido
// reads it once open (Null when it found no row or was not opened).
void ConsultaValor(db::Query& q, const std::string& tabela, const std::string& coluna, const std::string& campoChave,
                   const rtl::Variant& valorChave);
rtl::Variant ValorLido(const db::Query& q);
// A column of the suite's one-row configuration table TALVO.CONFIG_TALVO; Null when the table
// is empty. The column must be a plain name.
rtl::Variant LeConfiguracao(const std::string& coluna);
// The same read for several columns, as a query to be opened along with others of a form's
// opening (db::Query::openTogether): one statement, one row. ValorConfiguracao reads a
// column of it once it is open (Null when the table is empty).
void ConsultaConfiguracao(db::Query& q, const std::vector<std::string>& colunas);
rtl::Variant ValorConfiguracao(const db::Query& q, const std::string& coluna);
// DataHoraServidor as a query to be opened along with others; DataHoraLida reads it.
void ConsultaDataHoraServidor(db::Query& q);
rtl::TDateTime DataHoraLida(const db::Query& q);
// The server's clock as a form read it last, kept: Agora() is that reading moved on by the
// time elapsed since (to the second, as DataHoraServidor), so a form asks the server for its
// clock once rather than at every new row. The server is asked again when nothing was read
// yet, when the reading is older than a quarter of an hour (a change of the server's summer
// time shows within that), or when the workstation's clock moved apart from the time elapsed
// (set by hand, or the workstation slept).
class TRelogioServidor {
public:
    // Keeps the reading of an open ConsultaDataHoraServidor (nothing when it is not open).
    void Acerta(const db::Query& lido);
    rtl::TDateTime Agora();

private:
    bool valido() const;
    void guarda(rtl::TDateTime servidor);
    bool lido_ = false;
    rtl::TDateTime servidor_;
    std::chrono::steady_clock::time_point decorrido_;
    std::chrono::system_clock::time_point parede_;
};
// The next number of a sequence (schema-qualified name allowed, blanks around it ignored).
// Every failure becomes a DatabaseError "Sequence <name> não existe!".
double ProximoSequencial(const std::string& sequence);
// ATIVA of the entity (1 active); 0 when the entity does not exist.
int EntidadeAtiva(double idEntidade);

// ---- integration configuration ----------------------------------------------------------------

// An integration with the Protheus ERP is configured (a Protheus API with a URL).
bool IntegracaoProtheusAtiva();
// Calls the stored procedure configured for the resource with the key and the operation
// letter (0 "I", 1 "U", 2 "D"), and for riRECLASSIFICACAO the extra text as well. A missing
// resource or a failing call is reported in a message box and gives false; only a lost
// connection raises (it is no answer of the ERP's, and its text is the server's English).
bool ExecutaRecursoProtheus(TRecursoIntegracaoProtheus recurso, const std::string& chave, int operacao,
                            const std::string& extra = {});
// A resource of that name (any case) exists for a configured API whose name contains nomeApi.
bool RecursoIntegracaoHabilitado(const std::string& nomeApi, const std::string& nomeRecurso);
// The dataset's field utiliza_integ_api_morvanta holds 1.
bool UtilizaIntegApiMorvanta(db::Query& dataSet);
// The dataset's field modo_operacao_integracao (0 online, other: contingency).
int ModoOperacaoIntegracao(db::Query& dataSet);

// ---- invoices, datasets, values ------------------------------------------------------------------

// Checks a 44-digit NF-e access key against what was typed for the invoice. `mensagem` is
// empty when every check passes, otherwise the text to show.
void ValidaChaveAcesso(const std::string& chaveAcesso, int codigoEstado, const std::string& cnpjEmitente,
                       rtl::TDateTime dataEmissao, int modelo, int serie, int numero,
                       const std::string& documentoAlternativo, std::string& mensagem);
// The modulus-11 check digit of an access key's first 43 digits; -1 when they are not all digits.
int DigitoVerificadorChaveAcesso(std::string_view digitos);

// Whether the query's current row holds a change: in edit, a field whose text differs from
// its old text; in insert, a field that is not null; a blob counts when it was modified.
bool RegistroAlterado(db::Query* query);

// Makes the editing controls inside `container` (at any depth, inner ones first) usable or
// not: edit boxes (plain or data-aware) become read-only or editable; other edits (memos,
// numeric edits, date edits), buttons, radio groups, check boxes, lookup combo boxes and
// grids are disabled or enabled. Labels, panels and other controls are left alone.
void HabilitaControles(QWidget* container, bool habilita);

rtl::Variant IIf(const rtl::Variant& condicao, const rtl::Variant& verdadeiro, const rtl::Variant& falso);

// ---- names put into SQL text ----------------------------------------------------------------

// A plain SQL name: letters, digits, "_" and "$", not starting with a digit or "$", with up to
// `maxPartes` parts separated by single dots ("talvo_pec.raca"). Nothing else (blanks, quotes,
// operators, comments, parentheses) passes.
bool NomeSqlSimples(std::string_view nome, int maxPartes = 2);
// Throws a DatabaseError "<o que> inválido: <nome>" unless NomeSqlSimples(nome, maxPartes).
void ExigeNomeSqlSimples(std::string_view nome, std::string_view oQue, int maxPartes = 2);
