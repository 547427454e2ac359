#include "integration/U_ConexaoLog.h"

#include <utility>
#include <vector>

#include "data/U_DataModule_Library.h"
#include "platform/db/Query.h"

namespace {

bool Perdida(const db::Database& banco) { return banco.connected() && PQstatus(banco.handle()) != CONNECTION_OK; }

} // namespace

TConexaoLog::TConexaoLog(db::Database& compartilhado, std::string nome)
    : compartilhado_(compartilhado), conexao_(std::move(nome)) {
    conexao_.afterConnect = [](db::Database& banco) {
        PreparaConexaoPropria(banco);
        banco.execSQL("SET lock_timeout = '10s'");
    };
}

TConexaoLog::~TConexaoLog() {
    // A read nobody took goes with the connection; rows still in flight are waited for:
    // closing first could lose them.
    consulta_.reset();
    try {
        Esvazia();
    } catch (...) {
        // Nobody is left to hear about it; the rows that came back are written.
    }
    conexao_.close();
}

void TConexaoLog::Abre() {
    if (conexao_.connected() && !Perdida(conexao_)) return;
    conexao_.close();
    preparados_.clear();
    pipeline_ = false;
    std::vector<std::string> parametros;
    for (const char* nome : {"SERVER NAME", "USER NAME", "PASSWORD", "DEFAULT COMPANY"})
        parametros.push_back(std::string(nome) + "=" + compartilhado_.paramValue(nome));
    conexao_.setParams(std::move(parametros));
    try {
        conexao_.connect();
    } catch (...) {
        // Half-prepared (the role refused...): next time starts from scratch.
        conexao_.close();
        throw;
    }
}

db::Database& TConexaoLog::Conexao() {
    DescartaConsulta();
    Abre();
    return conexao_;
}

template <typename Fn>
void TConexaoLog::Repete(db::Query& q, Fn&& passo) {
    Esvazia();
    q.setDatabase(&Conexao());
    try {
        passo();
    } catch (const db::DatabaseError&) {
        if (!Perdida(conexao_)) throw;
        q.close();
        q.setDatabase(&Conexao());
        passo();
    }
}

void TConexaoLog::Executa(db::Query& q) {
    Repete(q, [&q] { q.execSQL(); });
}

void TConexaoLog::Consulta(db::Query& q) {
    Repete(q, [&q] {
        q.close();
        q.open();
    });
}

// ---- the prepared statement and the batch -------------------------------------------------

namespace {

// The values of a statement for libpq, all as text.
struct Valores {
    std::vector<const char*> valores;
    std::vector<int> tamanhos;
    std::vector<int> formatos;

    explicit Valores(const db::BoundStatement& st) {
        for (size_t i = 0; i < st.values.size(); ++i) {
            const bool nulo = i < st.nulls.size() && st.nulls[i];
            valores.push_back(nulo ? nullptr : st.values[i].c_str());
            tamanhos.push_back(static_cast<int>(st.values[i].size()));
            formatos.push_back(0);
        }
    }
    int n() const { return static_cast<int>(valores.size()); }
};

bool Sucesso(const PGresult* r) {
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

} // namespace

void TConexaoLog::Prepara(const std::string& nome, const std::string& sql) {
    if (preparados_.count(nome)) return;
    PGconn* c = conexao_.handle();
    db::PgResult r(PQprepare(c, nome.c_str(), sql.c_str(), 0, nullptr));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) throw db::errorFromResult(r.get(), c);
    preparados_.insert(nome);
}

db::PgResult TConexaoLog::ExecutaJa(const std::string& nome, const db::BoundStatement& st) {
    Esvazia();
    for (int tentativa = 0;; ++tentativa) {
        Abre();
        try {
            Prepara(nome, st.sql);
            const Valores v(st);
            PGconn* c = conexao_.handle();
            db::PgResult r(
                PQexecPrepared(c, nome.c_str(), v.n(), v.valores.data(), v.tamanhos.data(), v.formatos.data(), 0));
            if (!Sucesso(r.get())) throw db::errorFromResult(r.get(), c);
            return r;
        } catch (const db::DatabaseError&) {
            // Lost on the way (the server restarted, the session was ended): once more.
            if (tentativa > 0 || !Perdida(conexao_)) throw;
        }
    }
}

void TConexaoLog::ExecutaPreparado(const std::string& nome, const db::BoundStatement& st) {
    if (!lote_) {
        ExecutaJa(nome, st);
        return;
    }
    if (perdida_) {
        // The connection went with rows in flight: they are sent again first, in order.
        Esvazia();
    }
    if (!pipeline_ || !preparados_.count(nome)) {
        Esvazia();
        Abre();
        Prepara(nome, st.sql);
        if (PQenterPipelineMode(conexao_.handle()) != 1)
            throw db::DatabaseError(std::string("Pipeline mode refused: ") + PQerrorMessage(conexao_.handle()));
        pipeline_ = true;
    }
    Envia(nome, st);
}

void TConexaoLog::Envia(const std::string& nome, const db::BoundStatement& st) {
    PGconn* c = conexao_.handle();
    emVoo_.push_back({nome, st});
    const Valores v(st);
    // Each statement with its own sync: committed by itself, and a failure stops no other.
    if (PQsendQueryPrepared(c, nome.c_str(), v.n(), v.valores.data(), v.tamanhos.data(), v.formatos.data(), 0) != 1 ||
        PQpipelineSync(c) != 1) {
        perdida_ = true;
        return;
    }
    Le(false);
}

void TConexaoLog::Le(bool espera) {
    PGconn* c = conexao_.handle();
    while (!emVoo_.empty() && !perdida_) {
        if (!espera) {
            if (PQconsumeInput(c) != 1) {
                perdida_ = true;
                return;
            }
            if (PQisBusy(c)) return;
        }
        db::PgResult r(PQgetResult(c));
        if (etapa_ == 1) {
            // The end of the statement's results. Anything else here is the session ending
            // before its commit (which happens at the sync): the row goes again.
            if (!r) {
                etapa_ = 2;
                continue;
            }
            perdida_ = true;
            return;
        }
        if (!r || PQstatus(c) != CONNECTION_OK) {
            perdida_ = true;
            return;
        }
        if (etapa_ == 2 && PQresultStatus(r.get()) != PGRES_PIPELINE_SYNC) {
            // An error where the sync belongs: the statement ran but its implicit transaction
            // was not committed (the session was ended between the two).
            perdida_ = true;
            return;
        }
        if (etapa_ == 0) {
            if (!Sucesso(r.get())) {
                // The session ended (an administrator, a server shutting down) or the link
                // broke: the statement is still in flight, to be sent again.
                const char* estado = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
                const std::string classe = estado ? std::string(estado).substr(0, 2) : std::string();
                if (classe == "57" || classe == "08") {
                    perdida_ = true;
                    return;
                }
                GuardaFalha(db::errorFromResult(r.get(), c));
            }
            etapa_ = 1;
        } else {
            // Its sync: the statement is done with.
            emVoo_.pop_front();
            etapa_ = 0;
        }
    }
}

void TConexaoLog::Esvazia() {
    DescartaConsulta();
    if (pipeline_ && !perdida_) Le(true);
    if (pipeline_ && !perdida_ && PQexitPipelineMode(conexao_.handle()) != 1) perdida_ = true;
    pipeline_ = false;
    etapa_ = 0;
    if (!perdida_) return;
    // Whatever the connection took with it is sent again, in order, on a new one.
    std::deque<EmVoo> semResposta;
    semResposta.swap(emVoo_);
    perdida_ = false;
    conexao_.close();
    preparados_.clear();
    for (const EmVoo& e : semResposta) {
        try {
            ExecutaJa(e.nome, e.st);
        } catch (const db::DatabaseError& erro) {
            GuardaFalha(erro);
        }
    }
}

void TConexaoLog::GuardaFalha(const db::DatabaseError& e) {
    if (!falha_) falha_ = std::make_exception_ptr(e);
    if (!lote_) {
        std::exception_ptr f = falha_;
        falha_ = nullptr;
        std::rethrow_exception(f);
    }
}

void TConexaoLog::IniciaLote() {
    lote_ = true;
    falha_ = nullptr;
}

void TConexaoLog::VerificaLote() {
    if (pipeline_ && !perdida_) Le(false);
    if (std::exception_ptr f = std::exchange(falha_, nullptr)) std::rethrow_exception(f);
}

void TConexaoLog::ConcluiLote() {
    Esvazia();
    lote_ = false;
    if (std::exception_ptr f = std::exchange(falha_, nullptr)) std::rethrow_exception(f);
}

// ---- a read sent ahead -------------------------------------------------------------------

void TConexaoLog::EnviaConsulta(const std::string& nome, const db::BoundStatement& st) {
    Esvazia();
    Abre();
    consulta_ = EmVoo{nome, st};
    consultaEnviada_ = false;
    PGconn* c = conexao_.handle();
    // The statement and its run (and its preparation, the first time) go in one flight.
    if (PQenterPipelineMode(c) != 1) return; // it runs when taken
    consultaPrepara_ = !preparados_.count(nome);
    const Valores v(st);
    consultaEnviada_ =
        (!consultaPrepara_ || PQsendPrepare(c, nome.c_str(), st.sql.c_str(), 0, nullptr) == 1) &&
        PQsendQueryPrepared(c, nome.c_str(), v.n(), v.valores.data(), v.tamanhos.data(), v.formatos.data(), 0) == 1 &&
        PQpipelineSync(c) == 1;
    if (!consultaEnviada_) {
        // Broken on the way out: taken, it is sent again on a new connection.
        conexao_.close();
        preparados_.clear();
    }
}

db::PgResult TConexaoLog::RecebeConsulta() {
    if (!consulta_) throw db::DatabaseError("No read was sent on the log connection");
    const EmVoo consulta = std::move(*consulta_);
    consulta_.reset();
    if (std::exchange(consultaEnviada_, false)) {
        PGconn* c = conexao_.handle();
        db::PgResult linhas;
        db::PgResult falha;
        bool preparado = !consultaPrepara_;
        bool perdida = false;
        // The preparation's outcome (the first time), the rows, the sync; a null result
        // after each statement's.
        for (int nulos = 0;;) {
            db::PgResult r(PQgetResult(c));
            if (PQstatus(c) != CONNECTION_OK) {
                perdida = true;
                break;
            }
            if (!r) {
                if (++nulos > 1) {
                    perdida = true;
                    break;
                }
                continue;
            }
            nulos = 0;
            const ExecStatusType estado = PQresultStatus(r.get());
            if (estado == PGRES_PIPELINE_SYNC) break;
            if (estado == PGRES_COMMAND_OK && !preparado)
                preparado = true;
            else if (estado == PGRES_TUPLES_OK)
                linhas = std::move(r);
            else if (estado != PGRES_PIPELINE_ABORTED && !falha)
                falha = std::move(r);
        }
        if (!perdida && falha) {
            // The session ended (an administrator, a server shutting down) before the read.
            const char* estado = PQresultErrorField(falha.get(), PG_DIAG_SQLSTATE);
            const std::string classe = estado ? std::string(estado).substr(0, 2) : std::string();
            perdida = classe == "57" || classe == "08";
        }
        if (!perdida && PQexitPipelineMode(c) != 1) perdida = true;
        if (!perdida) {
            if (consultaPrepara_ && preparado) preparados_.insert(consulta.nome);
            if (falha) throw db::errorFromResult(falha.get(), c);
            if (linhas) return linhas;
            throw db::DatabaseError("The read on the log connection returned no rows");
        }
        // Lost with the read in flight: once more, on a new connection.
        conexao_.close();
        preparados_.clear();
    }
    return ExecutaJa(consulta.nome, consulta.st);
}

void TConexaoLog::DescartaConsulta() {
    if (!consulta_) return;
    try {
        RecebeConsulta();
    } catch (const db::DatabaseError&) {
        // Nobody asked for its rows.
    }
}
