#pragma once
// Closing and reopening the reception of a purchase order: the stored routine, the ERP's
// resource, the integration service and the reception webhook, as one operation whose outcome
// the record form shows.
//
// The database, the integration service and the webhook must never disagree about an order
// once a click is over. The order's row is locked (waiting at most the database's LOCK
// TIMEOUT) and its state read again under the lock, so a close of a closed reception, or a
// reopening of an open one, is refused before anything is sent. Then, in one transaction of
// the screen's connection: the ERP's resource and the stored routine (both inside the
// database), the service, one document per invoice at the webhook, the commit. The peers are
// called while the transaction still holds the lock, and every call has a deadline.
//
// When a step fails the database keeps what it had, and every peer that took the message, or
// may have taken it (no readable answer came), is told the reverse in its own words: the
// withdrawal or the sending again of the reception at the service, "delete" or "insert" of
// exactly those invoices at the webhook. The reverse is sent from a connection of the
// module's own, which reads what the database holds without the failed change, under the
// order's lock (still held by the failed transaction, or taken again when that connection was
// lost). A reverse that fails stays in the integration log as a pending attempt, to be sent
// again from there. The result says in Portuguese what each system holds.
#include <memory>
#include <string>

#include "platform/ui/Dialogs.h"

namespace db {
class Database;
}
class tMorvantaApi;
class TRecebimentoAnimais;

enum class TEstadoRecebimento { Aberto, Fechado, Desconhecido };

// The reception of an order is closed when its first reception has a closing date; an order
// without receptions is closed once it is received (situation 'RE').
bool RecebimentoFechado(bool possuiRecebimento, bool comDataFechamento, const std::string& situacao);

struct TResultadoFechamento {
    // The change is in the database (committed).
    bool concluido = false;
    // What the database holds after the click (Desconhecido when it could not be read).
    TEstadoRecebimento estado = TEstadoRecebimento::Desconhecido;
    // The screen's connection is gone: the screen cannot read anything more.
    bool conexaoPerdida = false;
    // What the user reads; empty when there is nothing to say (a change that went through, or
    // a refusal whose own message was shown already).
    std::string mensagem;
    ui::Icon icone = ui::Icon::Error;
};

class TFechamentoRecebimento {
public:
    // `banco`: the screen's connection; `servico`: the screen's integration client;
    // `webhook`: where the screen keeps its webhook client between clicks (created there at the
    // first close that needs it, so that its logging session and its TLS session are opened
    // once per screen, not per click). Without it each click uses a client of its own.
    TFechamentoRecebimento(db::Database& banco, tMorvantaApi& servico,
                           std::unique_ptr<TRecebimentoAnimais>* webhook = nullptr);

    TResultadoFechamento Fechar(double idOrdemCompraGado);
    TResultadoFechamento Reabrir(double idOrdemCompraGado);

private:
    TResultadoFechamento Executa(bool fechar, double idOrdemCompraGado);

    db::Database& banco_;
    tMorvantaApi& servico_;
    std::unique_ptr<TRecebimentoAnimais>* webhook_;
};
