-- Document checks of the demo.
--
-- The supervisor who authorizes a document check (demo_supervisor) logs in with a password of
-- his own, which the gate operator does not know. The check's login form types passwords in
-- lower case, so it is made of lower-case letters and digits.
--
-- psql variables (optional):
--   senha_supervisor   password of demo_supervisor; unset leaves the login as 10_demo.sql made it

\if :{?senha_supervisor}
ALTER ROLE demo_supervisor PASSWORD :'senha_supervisor';
\endif

-- Order 1002 goes to the European Union, whose documents are checked against the rancher's
-- card; its two slaughter lots are on tomorrow's schedule. Refusing the documents moves them
-- to the next destination that needs no check.
INSERT INTO talvo_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, sequencia, numero_lote, integral, situacao_lote,
       rastreado, habilitado_ue, data_fechamento, usuario_fechamento, id_destino_abate) VALUES
  (5, 1002, CURRENT_DATE + 1, 2, 102, 0, 'C', 1, 1, NULL, NULL, 1),
  (6, 1002, CURRENT_DATE + 1, 4, 104, 0, 'C', 1, 1, NULL, NULL, 1)
ON CONFLICT (id_lote_abate) DO UPDATE SET data = excluded.data, id_destino_abate = excluded.id_destino_abate;
