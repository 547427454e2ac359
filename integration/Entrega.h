#pragma once
// What became of one message sent to an outside system (the integration service, the
// webhook), as the sender knows it once the attempt is over:
//   NaoEnviada  nothing left the workstation (no address, contingency, not reached);
//   Recusada    the peer answered and did not take it (an error status, a refusal);
//   Aceita      the peer answered that it took it;
//   Incerta     it left, but no readable answer came back (no answer within the deadline,
//               the connection dropped, an answer that cannot be read): the peer may hold it.
// Whoever must undo an operation tells the reverse to the peers that may hold the message:
// those whose delivery is Aceita or Incerta.
enum class TEntrega { NaoEnviada, Recusada, Aceita, Incerta };

inline bool PodeTerRecebido(TEntrega e) { return e == TEntrega::Aceita || e == TEntrega::Incerta; }
