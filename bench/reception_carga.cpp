// Many gates at once: eight workstations (eight clerk connections, one thread each) run the
// road's database work in a loop against one cluster for a fixed number of rounds: an arrival
// with its truck weighing and head count, a pen weighing (whose allocation the database
// derives), a producer invoice with its item, the reception closed and reopened. Six
// workstations work each on an order of its own; the last two share one order and weigh into
// the same pen of the same item. Afterwards: no deadlock, no row lost or doubled (every row a
// workstation was told was written is there once, and nothing else), the shared pen holds
// exactly what was weighed into it. Prints p50/p95 of each action with eight workstations next
// to the same with one. A bounded run, not a test: TALVO_BENCH_RODADAS rounds (default 20).
// What limits it: on a machine of two cores the eight workstations and their server processes
// queue for the processor (p50 of each action goes from about 1 ms to 5-15 ms), and the two
// workstations of the shared order wait for each other on the order's row, which the arrival
// and the close lock; a close of a reception the other one closed a moment before is refused by
// the closing routine, as on the screen (counted, not a failure).
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/Volume.h"
#include "tests/support/TestDb.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Estacao {
    int numero = 0;
    std::string ordem, entidade, propriedade, especie, itemComum;
    PGconn* conn = nullptr;
    std::map<std::string, std::vector<double>> ms; // per action
    std::map<std::string, int> recusas;            // SQLSTATE of each refusal
    std::set<std::string> chegadas, pesagens, notas;
    int deadlocks = 0;
};

// Runs `sql` and returns the first column of the first row, or the SQLSTATE after "!" when the
// server refused it.
std::string roda(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    std::string out;
    const auto st = PQresultStatus(r);
    if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
        out = (st == PGRES_TUPLES_OK && PQntuples(r) > 0) ? PQgetvalue(r, 0, 0) : "";
    } else {
        const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        out = std::string("!") + (s ? s : "?????");
    }
    PQclear(r);
    return out;
}

bool recusado(const std::string& r) { return !r.empty() && r[0] == '!'; }

// One action in a transaction: statements in turn, rolled back at the first refusal. Returns
// the value of the statement `guarda` (its first column), "" when refused.
std::string transacao(Estacao& e, const char* acao, const std::vector<std::string>& sqls, size_t guarda) {
    const auto t0 = Clock::now();
    std::string guardado;
    std::string r = roda(e.conn, "BEGIN");
    for (size_t i = 0; i < sqls.size() && !recusado(r); ++i) {
        r = roda(e.conn, sqls[i]);
        if (i == guarda) guardado = r;
    }
    if (!recusado(r)) r = roda(e.conn, "COMMIT");
    if (recusado(r)) {
        roda(e.conn, "ROLLBACK");
        ++e.recusas[std::string(acao) + " " + r.substr(1)];
        if (r == "!40P01") ++e.deadlocks;
        guardado.clear();
    }
    e.ms[acao].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    return guardado;
}

void rodada(Estacao& e, int n) {
    const std::string marca = "'carga " + std::to_string(e.numero) + "'";
    // the arrival: its truck weighing, the arrival, its head count
    std::string chegada =
        transacao(e, "chegada",
                  {"SELECT id_ordem_compra_gado FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = " +
                       e.ordem + " FOR UPDATE",
                   "INSERT INTO talvo_pec.pesagem_gado (id_ordem_compra_gado, peso_bruto, tara, peso_liquido, observacao)"
                   " VALUES (" +
                       e.ordem + ", 30000, 12000, 18000, " + marca + ")",
                   "INSERT INTO talvo_pec.recebimento_gado (id_ordem_compra_gado, conferente, data_emissao,"
                   " id_entidade_proprietario, id_propriedade_rural, km_recebimento, id_pesagem_gado, observacao)"
                   " VALUES (" +
                       e.ordem + ", session_user, CURRENT_DATE, " + e.entidade + ", " + e.propriedade +
                       ", 120, currval('talvo_pec.sq_pesagem_gado'), " + marca + ") RETURNING id_recebimento_gado",
                   "INSERT INTO talvo_pec.item_recebimento_gado (id_recebimento_gado, id_especie_gado, quantidade)"
                   " VALUES (currval('talvo_pec.sq_recebimento_gado'), " +
                       e.especie + ", 10)"},
                  2);
    if (!chegada.empty()) e.chegadas.insert(chegada);
    // a pen weighing: into the item both workstations of the shared order weigh into, else
    // into the arrival's own item
    const std::string item = !e.itemComum.empty()
                                 ? e.itemComum
                                 : (chegada.empty() ? std::string()
                                                    : "(SELECT max(id_item_recebimento_gado) FROM"
                                                      " talvo_pec.item_recebimento_gado WHERE id_recebimento_gado = " +
                                                          chegada + ")");
    if (!item.empty()) {
        std::string p = transacao(
            e, "pesagem",
            {"INSERT INTO talvo_pec.lote_abate_pesagem (id_lote_abate_pesagem, id_item_recebimento_gado, numero_curral,"
             " quantidade, peso, tara, manual, tipo_pesagem, data_criacao, usuario_criacao) VALUES"
             " (nextval('talvo_pec.sq_lote_abate_pesagem'), " +
             item + ", 7, 2, 1020, 0, 0, 'V', CURRENT_DATE, session_user) RETURNING id_lote_abate_pesagem"},
            0);
        if (!p.empty()) e.pesagens.insert(p);
    }
    // a producer invoice with its item
    std::string nota = transacao(
        e, "nota",
        {"INSERT INTO talvo_pec.nota_fiscal_produtor (id_ordem_compra_gado, id_entidade, id_propriedade_rural,"
         " codigo_natureza_operacao, numero_nota_fiscal_produtor, serie, data_emissao, modelo_documento_fiscal,"
         " especie, valor_total) VALUES (" +
             e.ordem + ", " + e.entidade + ", " + e.propriedade + ", 1101, " +
             std::to_string(900000 + e.numero * 1000 + n) + ", 'C" + std::to_string(e.numero) +
             "', CURRENT_DATE, 4, 'NFP', 1000) RETURNING id_nota_fiscal_produtor",
         "INSERT INTO talvo_pec.item_nota_fiscal_produtor (id_nota_fiscal_produtor, id_especie_gado, quantidade, valor)"
         " VALUES (currval('talvo_pec.sq_nota_fiscal_produtor'), " +
             e.especie + ", 10, 1000)"},
        0);
    if (!nota.empty()) e.notas.insert(nota);
    // the reception closed, then reopened
    transacao(e, "fecha", {"CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc(" + e.ordem + ", 'F')"},
              0);
    transacao(e, "reabre", {"CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc(" + e.ordem + ", 'R')"},
              0);
}

double percentil(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Runs `estacoes` for `rodadas` rounds, one thread each; the actions' times of all of them.
std::map<std::string, std::vector<double>> corre(std::vector<Estacao*> estacoes, int rodadas) {
    std::vector<std::thread> ts;
    for (Estacao* e : estacoes)
        ts.emplace_back([e, rodadas] {
            for (int n = 0; n < rodadas; ++n) rodada(*e, n);
        });
    for (auto& t : ts) t.join();
    std::map<std::string, std::vector<double>> todos;
    for (Estacao* e : estacoes)
        for (auto& [a, v] : e->ms) todos[a].insert(todos[a].end(), v.begin(), v.end());
    return todos;
}

} // namespace

int main() {
    const char* r = std::getenv("TALVO_BENCH_RODADAS");
    const int rodadas = r && std::atoi(r) > 0 ? std::atoi(r) : 20;
    PGconn* adm = bench::conexaoVolume();
    bench::exec(adm, "CALL talvo.gerar_volume(20, 300, CURRENT_DATE + 7)");
    bench::exec(adm, "ANALYZE");
    // Orders waiting for their cattle, of a company that receives approved orders.
    std::vector<std::string> ordens;
    {
        PGresult* q = PQexec(adm, "SELECT id_ordem_compra_gado FROM talvo_pec.ordem_compra_gado o"
                                  " WHERE o.codigo_empresa = 91 AND o.situacao = 'AP' AND o.data_abate > CURRENT_DATE"
                                  "   AND o.id_propriedade_rural IS NOT NULL ORDER BY 1 LIMIT 8");
        for (int i = 0; i < PQntuples(q); ++i) ordens.push_back(PQgetvalue(q, i, 0));
        PQclear(q);
    }
    if (ordens.size() < 8) {
        std::fprintf(stderr, "not enough waiting orders\n");
        return 1;
    }
    const std::string especie = bench::scalar(
        adm, "SELECT min(id_especie_gado) FROM talvo_pec.especie_gado WHERE sexo = 'M' AND ativo = 1");

    // workstation 0 alone on order 0 first; then eight: 0..5 on orders 1..6, 6 and 7 on order 7
    std::vector<Estacao> est(9);
    for (int i = 0; i < 9; ++i) {
        Estacao& e = est[static_cast<size_t>(i)];
        e.numero = i;
        e.ordem = i == 0 ? ordens[0] : ordens[static_cast<size_t>(std::min(i, 7))];
        e.entidade = bench::scalar(adm, "SELECT id_entidade_proprietario FROM talvo_pec.ordem_compra_gado"
                                        " WHERE id_ordem_compra_gado = " + e.ordem);
        e.propriedade = bench::scalar(adm, "SELECT id_propriedade_rural FROM talvo_pec.ordem_compra_gado"
                                           " WHERE id_ordem_compra_gado = " + e.ordem);
        e.especie = especie;
        e.conn = testdb::connectClerk();
        bench::exec(e.conn, "SELECT set_config('talvo.empresa', '91', false), set_config('lock_timeout', '5000', false)");
    }
    // the item the two workstations of the shared order weigh into
    bench::exec(adm, "INSERT INTO talvo_pec.recebimento_gado (id_ordem_compra_gado, conferente, data_emissao,"
                     " id_entidade_proprietario, id_propriedade_rural, observacao) VALUES (" +
                         ordens[7] + ", 'CARGA', CURRENT_DATE, " + est[7].entidade + ", " + est[7].propriedade +
                         ", 'carga comum');"
                         "INSERT INTO talvo_pec.item_recebimento_gado (id_recebimento_gado, id_especie_gado, quantidade)"
                         " VALUES (currval('talvo_pec.sq_recebimento_gado'), " +
                         especie + ", 500)");
    const std::string itemComum =
        bench::scalar(adm, "SELECT max(id_item_recebimento_gado) FROM talvo_pec.item_recebimento_gado");
    est[7].itemComum = est[8].itemComum = itemComum;

    const auto t1 = Clock::now();
    auto uma = corre({&est[0]}, rodadas);
    const double s1 = std::chrono::duration<double>(Clock::now() - t1).count();
    std::vector<Estacao*> oito;
    for (int i = 1; i <= 8; ++i) oito.push_back(&est[static_cast<size_t>(i)]);
    const auto t8 = Clock::now();
    auto todas = corre(oito, rodadas);
    const double s8 = std::chrono::duration<double>(Clock::now() - t8).count();

    std::printf("\n%d rounds; one workstation %.1f s, eight %.1f s\n", rodadas, s1, s8);
    std::printf("%-10s | %9s %9s | %9s %9s\n", "action", "1: p50", "p95", "8: p50", "p95");
    for (const char* a : {"chegada", "pesagem", "nota", "fecha", "reabre"})
        std::printf("%-10s | %7.1fms %7.1fms | %7.1fms %7.1fms\n", a, percentil(uma[a], 0.5), percentil(uma[a], 0.95),
                    percentil(todas[a], 0.5), percentil(todas[a], 0.95));

    // What each workstation was told was written is there once, and nothing else is.
    int perdidos = 0, dobrados = 0, deadlocks = 0;
    for (Estacao& e : est) {
        deadlocks += e.deadlocks;
        const std::string marca = "'carga " + std::to_string(e.numero) + "'";
        const auto conta = [&](const std::string& sql) { return std::stoi(bench::scalar(adm, sql)); };
        const auto lista = [](const std::set<std::string>& s) {
            std::string l;
            for (const auto& x : s) l += (l.empty() ? "" : ",") + x;
            return l.empty() ? std::string("NULL") : l;
        };
        const int chegadas = conta("SELECT count(*) FROM talvo_pec.recebimento_gado WHERE observacao = " + marca);
        const int achadas = conta("SELECT count(*) FROM talvo_pec.recebimento_gado WHERE id_recebimento_gado IN (" +
                                  lista(e.chegadas) + ")");
        const int notas = conta("SELECT count(*) FROM talvo_pec.nota_fiscal_produtor WHERE serie = 'C" +
                                std::to_string(e.numero) + "'");
        const int pesagens = conta("SELECT count(*) FROM talvo_pec.lote_abate_pesagem WHERE id_lote_abate_pesagem IN (" +
                                   lista(e.pesagens) + ")");
        perdidos += static_cast<int>(e.chegadas.size()) - achadas + static_cast<int>(e.pesagens.size()) - pesagens;
        dobrados += std::max(0, chegadas - static_cast<int>(e.chegadas.size())) +
                    std::max(0, notas - static_cast<int>(e.notas.size()));
        perdidos += std::max(0, static_cast<int>(e.notas.size()) - notas);
        for (const auto& [k, n] : e.recusas) std::printf("workstation %d refused: %s x%d\n", e.numero, k.c_str(), n);
    }
    const std::string pen = bench::scalar(
        adm, "SELECT (SELECT coalesce(sum(quantidade), 0) FROM talvo_pec.lote_abate_curral WHERE id_item_recebimento_gado = " +
                 itemComum + " AND numero_curral = 7) || ' / ' || (SELECT coalesce(sum(quantidade), 0) FROM"
                 " talvo_pec.lote_abate_pesagem WHERE id_item_recebimento_gado = " +
                 itemComum + " AND numero_curral = 7)");
    std::printf("deadlocks: %d; rows lost: %d; rows doubled: %d; shared pen allocated / weighed: %s\n", deadlocks,
                perdidos, dobrados, pen.c_str());
    for (Estacao& e : est) PQfinish(e.conn);
    PQfinish(adm);
    return deadlocks == 0 && perdidos == 0 && dobrados == 0 ? 0 : 1;
}
