#include "integration/U_ConexaoLog.h"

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

TConexaoLog::~TConexaoLog() { conexao_.close(); }

void TConexaoLog::Abre() {
    if (conexao_.connected() && !Perdida(conexao_)) return;
    conexao_.close();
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
    Abre();
    return conexao_;
}

template <typename Fn>
void TConexaoLog::Repete(db::Query& q, Fn&& passo) {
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
