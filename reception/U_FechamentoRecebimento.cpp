#include "reception/U_FechamentoRecebimento.h"

#include <libpq-fe.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "data/U_TALVO.h"
#include "errors/U_Erro.h"
#include "integration/U_ConexaoLog.h"
#include "integration/U_MorvantaAPI.h"
#include "integration/Webhooks_API_RecebimentoAnimais.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/rtl/Format.h"
#include "reception/SqlFechamentoRecebimento.h"
#include "reception/SqlRecebimentoGadoDetalhe.h"

using namespace sql::FechamentoRecebimento;

namespace {

using TEntregaNota = TRecebimentoAnimais::TEntregaNota;

const char* const kApiWebhook = "MorvantaWebhooks";
const char* const kRecursoWebhook = "RecebimentoAnimais";
const char* const kPrefixoWebhook = "Erro ao comunicar com o WebHooks \r";
const char* const kLinha = "\r\n";

// A failure of the webhook, worded as the suite has always shown it.
struct FalhaWebhook : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A cause as long as a peer's answer can be is cut short: the whole answer is in the log.
std::string Resumo(std::string texto) {
    constexpr std::size_t kMaximo = 600;
    if (texto.size() <= kMaximo) return texto;
    std::size_t corte = kMaximo;
    while (corte > 0 && (static_cast<unsigned char>(texto[corte]) & 0xC0) == 0x80) --corte;
    texto.resize(corte);
    return texto + " (...)";
}

bool ConexaoPerdida(const db::Database& b) { return !b.connected() || PQstatus(b.handle()) != CONNECTION_OK; }

bool FalhaDeConexao(const std::exception& e) {
    const auto* erro = dynamic_cast<const db::DatabaseError*>(&e);
    return erro && (erro->sqlState().rfind("08", 0) == 0 || erro->sqlState().rfind("57P0", 0) == 0);
}

struct Estado {
    bool existe = false;
    bool fechado = false;
    std::string principal; // the first reception's id, as the ERP's key
};

// The order's reception state, read under the order's lock (waiting at most the database's
// LOCK TIMEOUT for another workstation). Inside the caller's transaction.
Estado LeEstadoTravado(db::Database& b, double idOrdem) {
    if (const int espera = b.lockTimeout(); espera > 0) {
        db::Query limite(b);
        limite.sql().setLines(SqlLimiteEsperaTrava(espera));
        limite.execSQL();
    }
    db::Query q(b);
    q.sql().setLines(SqlEstadoRecebimentoTravado());
    q.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(idOrdem);
    try {
        q.open();
    } catch (const db::DatabaseError& e) {
        if (e.sqlState() == "55P03") throw db::RecordInUseError(e.what());
        throw;
    }
    Estado s;
    if (q.isEmpty()) return s;
    s.existe = true;
    const bool possui = !q.fieldByName("ID_RECEBIMENTO_PRINCIPAL").isNull();
    s.fechado =
        RecebimentoFechado(possui, !q.fieldByName("DATA_FECHAMENTO").isNull(), q.fieldByName("SITUACAO").asString());
    if (possui) s.principal = q.fieldByName("ID_RECEBIMENTO_PRINCIPAL").asString();
    return s;
}

void ExecutaRotina(db::Database& b, double idOrdem, const char* operacao) {
    db::Query q(b);
    q.sql().setLines(sql::RecebimentoGadoDetalhe::SqlFecharReabrirRecebimento());
    q.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(idOrdem);
    q.paramByName("OPERACAO").setAsString(operacao);
    q.execSQL();
}

// What each peer got from this click.
struct Andamento {
    bool servicoChamado = false;
    TEntrega servico = TEntrega::NaoEnviada;
    std::vector<TEntregaNota> notas;
};

// What the reverse achieved.
struct Correcao {
    bool feita = false; // the reverse was sent where needed (false: the database could not be reached)
    TEntrega servico = TEntrega::NaoEnviada;
    std::vector<TEntregaNota> notas;
};

// Tells the reverse of the failed operation to every peer that may hold it, reading the
// documents through `propria`, which sees the database without the failed change.
Correcao Corrige(db::Database& propria, bool fechar, double idOrdem, const Andamento& a) {
    Correcao c;
    c.feita = true;
    if (PodeTerRecebido(a.servico)) {
        std::unique_ptr<tMorvantaApi> api;
        try {
            api = std::make_unique<tMorvantaApi>(propria);
            api->integrarRecebimentoGado(idOrdem, fechar ? tDelete : tInsere);
        } catch (const std::exception&) {
            // Logged (pending) by the client when the request went out; told below.
        }
        c.servico = api ? api->UltimaEntrega() : TEntrega::NaoEnviada;
    }
    std::set<std::string> notas;
    for (const TEntregaNota& n : a.notas)
        if (PodeTerRecebido(n.entrega)) notas.insert(n.id);
    if (!notas.empty()) {
        TRecebimentoAnimais webhook(propria);
        webhook.SomenteNotas(notas);
        try {
            webhook.Post_RecebimentoAnimais(rtl::FloatToStrPlain(idOrdem), fechar ? "D" : "I", "N");
        } catch (const std::exception&) {
            // Each invoice's outcome is in Entregas(); the attempts are in the log.
        }
        c.notas = webhook.Entregas();
    }
    return c;
}

// One peer's line of the account: what it got and what became of the reverse.
std::string Situacao(bool fechar, TEntrega entrega, bool chamado, TEstadoRecebimento estado, bool corrigida,
                     TEntrega correcao, bool feminino) {
    const std::string acao = fechar ? "o fechamento" : "a reabertura";
    const std::string desfeito = fechar ? "o recebimento continua aberto" : "o recebimento continua fechado";
    const std::string avisado = feminino ? "avisada" : "avisado";
    if (!PodeTerRecebido(entrega)) {
        // Refused in its answer, or never reached (nobody listening, certificate refused).
        if (chamado && entrega == TEntrega::Recusada) return "não aceitou " + acao + "; nada mudou lá.";
        return std::string("não foi ") + avisado + ".";
    }
    const bool alvo = (estado == TEstadoRecebimento::Fechado) == fechar && estado != TEstadoRecebimento::Desconhecido;
    // Accepted: it holds the message; uncertain: no readable answer came, it may.
    const std::string recebeu = (entrega == TEntrega::Aceita ? "registrou " : "pode ter registrado ") + acao;
    if (alvo) return recebeu + ".";
    if (!corrigida) return recebeu + "; confira no log de integração.";
    if (correcao == TEntrega::Aceita) return recebeu + " e já foi " + avisado + " de que " + desfeito + ".";
    return recebeu + "; o aviso de que " + desfeito +
           " não foi aceito e ficou pendente no log de integração, para ser reenviado.";
}

std::string Relato(bool fechar, TEstadoRecebimento estado, const Andamento& a, const Correcao& c) {
    std::string r;
    if (estado == TEstadoRecebimento::Desconhecido)
        r = "Não foi possível ler o banco de dados para confirmar a situação do recebimento.";
    else if ((estado == TEstadoRecebimento::Fechado) == fechar)
        r = fechar ? "O banco de dados tem o recebimento fechado." : "O banco de dados tem o recebimento reaberto.";
    else
        r = fechar ? "O recebimento não foi fechado: o banco de dados continua com ele aberto."
                   : "O recebimento não foi reaberto: o banco de dados continua com ele fechado.";
    r += kLinha + std::string("Serviço de integração: ") +
         Situacao(fechar, a.servico, a.servicoChamado, estado, c.feita, c.servico, false);
    r += kLinha + std::string("WebHooks: ");
    if (a.notas.empty()) return r + "não foi avisado.";
    for (const TEntregaNota& n : a.notas) {
        TEntrega correcao = TEntrega::NaoEnviada;
        for (const TEntregaNota& k : c.notas)
            if (k.id == n.id) correcao = k.entrega;
        r += kLinha + std::string("  ") + n.nome + ": " +
             Situacao(fechar, n.entrega, n.entrega != TEntrega::NaoEnviada, estado, c.feita, correcao, true);
    }
    return r;
}

} // namespace

bool RecebimentoFechado(bool possuiRecebimento, bool comDataFechamento, const std::string& situacao) {
    return possuiRecebimento ? comDataFechamento : situacao == "RE";
}

TFechamentoRecebimento::TFechamentoRecebimento(db::Database& banco, tMorvantaApi& servico,
                                               std::unique_ptr<TRecebimentoAnimais>* webhook)
    : banco_(banco), servico_(servico), webhook_(webhook) {}

TResultadoFechamento TFechamentoRecebimento::Fechar(double idOrdemCompraGado) {
    return Executa(true, idOrdemCompraGado);
}

TResultadoFechamento TFechamentoRecebimento::Reabrir(double idOrdemCompraGado) {
    return Executa(false, idOrdemCompraGado);
}

TResultadoFechamento TFechamentoRecebimento::Executa(bool fechar, double idOrdem) {
    const TEstadoRecebimento alvo = fechar ? TEstadoRecebimento::Fechado : TEstadoRecebimento::Aberto;
    const TEstadoRecebimento original = fechar ? TEstadoRecebimento::Aberto : TEstadoRecebimento::Fechado;
    const std::string textoOrdem = rtl::FloatToStrPlain(idOrdem);
    TResultadoFechamento r;
    Andamento a;

    auto desfaz = [this] {
        try {
            if (!ConexaoPerdida(banco_)) banco_.rollback();
        } catch (const std::exception&) {
            // The transaction ends with the connection anyway.
        }
    };

    if (banco_.inTransaction()) throw std::logic_error("closing a reception inside an open transaction");
    banco_.startTransaction();
    try {
        const Estado e = LeEstadoTravado(banco_, idOrdem);
        if (!e.existe) {
            desfaz();
            r.mensagem = "Ordem de Compra " + textoOrdem + " não encontrada.";
            return r;
        }
        if (e.fechado == fechar) {
            // Another workstation got there first: the screen was stale.
            desfaz();
            r.estado = e.fechado ? TEstadoRecebimento::Fechado : TEstadoRecebimento::Aberto;
            r.icone = ui::Icon::Warning;
            r.mensagem = "Atenção! O recebimento da Ordem de Compra " + textoOrdem +
                         (fechar ? " já está fechado" : " já está aberto") +
                         " (alterado em outra estação); nada foi enviado. A tela mostra a situação atual.";
            return r;
        }
        // The ERP's resource runs inside this transaction: a refusal (shown by the routine
        // itself) ends the operation with nothing changed and nobody told.
        const bool erpAtivo = IntegracaoProtheusAtiva();
        if (fechar) {
            if (erpAtivo && !ExecutaRecursoProtheus(riRECEBIMENTOANIMAIS, e.principal, 0)) {
                desfaz();
                r.estado = original;
                return r;
            }
            ExecutaRotina(banco_, idOrdem, "F");
        } else {
            ExecutaRotina(banco_, idOrdem, "R");
            if (erpAtivo && !ExecutaRecursoProtheus(riRECEBIMENTOANIMAIS, e.principal, 2)) {
                desfaz();
                r.estado = original;
                return r;
            }
        }

        a.servicoChamado = true;
        try {
            servico_.integrarRecebimentoGado(idOrdem, fechar ? tInsere : tDelete);
            a.servico = servico_.UltimaEntrega();
        } catch (...) {
            a.servico = servico_.UltimaEntrega();
            throw;
        }

        if (RecursoIntegracaoHabilitado(kApiWebhook, kRecursoWebhook)) {
            std::unique_ptr<TRecebimentoAnimais> proprio;
            std::unique_ptr<TRecebimentoAnimais>& guardado = webhook_ ? *webhook_ : proprio;
            if (!guardado) guardado = std::make_unique<TRecebimentoAnimais>(banco_);
            TRecebimentoAnimais& webhook = *guardado;
            std::string resultado;
            try {
                resultado = webhook.Post_RecebimentoAnimais(textoOrdem, fechar ? "I" : "D", "N");
            } catch (const std::exception& ex) {
                a.notas = webhook.Entregas();
                throw FalhaWebhook(kPrefixoWebhook + std::string(ex.what()));
            }
            a.notas = webhook.Entregas();
            // The operation goes through only when every invoice was accepted.
            if (resultado != "OK") throw FalhaWebhook(kPrefixoWebhook + resultado);
        }

        // A connection lost meanwhile has no transaction left to commit: that is no success.
        if (ConexaoPerdida(banco_) || !banco_.inTransaction())
            throw db::DatabaseError("connection to the server was lost before the commit", "08006");
        banco_.commit();
        r.concluido = true;
        r.estado = alvo;
        return r;
    } catch (const db::RecordInUseError& e) {
        desfaz();
        r.icone = ui::Icon::Warning;
        r.mensagem = e.what();
        return r;
    } catch (const db::EAbort&) {
        desfaz();
        throw;
    } catch (const std::exception& e) {
        const bool perdida = ConexaoPerdida(banco_) || FalhaDeConexao(e);
        std::string motivo = MensagemFalhaComum(e);
        if (motivo.empty()) motivo = Resumo(e.what());

        Correcao c;
        TEstadoRecebimento estado = TEstadoRecebimento::Desconhecido;
        try {
            TConexaoLog propria(banco_, "Conexao_Fechamento");
            db::Database& p = propria.Conexao();
            if (!perdida && banco_.inTransaction()) {
                // The failed transaction still holds the order: nobody can change it while the
                // reverse goes out, and what the reverse reads is what the rollback leaves.
                c = Corrige(p, fechar, idOrdem, a);
                banco_.rollback();
                estado = original;
            } else {
                // The transaction is over (connection lost, commit refused): the order is locked
                // again and its state read; the reverse goes only when the change is not there.
                db::Transaction t(p);
                const Estado s = LeEstadoTravado(p, idOrdem);
                estado = s.fechado ? TEstadoRecebimento::Fechado : TEstadoRecebimento::Aberto;
                if (estado == original)
                    c = Corrige(p, fechar, idOrdem, a);
                else
                    c.feita = true;
                t.commit();
            }
        } catch (const std::exception&) {
            // The database cannot be reached on a connection of the module's own either: the
            // account says so, and the attempts are in the integration log.
            if (!perdida && banco_.inTransaction()) {
                desfaz();
                estado = original;
            }
        }
        r.concluido = estado == alvo;
        r.estado = estado;
        r.conexaoPerdida = ConexaoPerdida(banco_);
        r.mensagem = motivo + kLinha + kLinha + Relato(fechar, estado, a, c);
        return r;
    }
}
