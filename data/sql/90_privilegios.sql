-- Dictionary views, row policies and the privileges of the suite's role.

------------------------------------------------------------------------------------------
-- Dictionary: the one-row table and the list of database users
------------------------------------------------------------------------------------------

CREATE OR REPLACE VIEW public.dual AS SELECT 'X'::varchar(1) AS dummy;

-- Database users (logins) with their ids, for the supervisor's authorization.
CREATE OR REPLACE VIEW public.all_users AS
  SELECT r.rolname::varchar(128) AS username,
         r.oid::bigint::numeric AS user_id,
         NULL::timestamp(0) AS created
    FROM pg_catalog.pg_roles r
   WHERE r.rolcanlogin;

GRANT SELECT ON public.dual, public.all_users TO talvo_user;

------------------------------------------------------------------------------------------
-- Rows private to their session
------------------------------------------------------------------------------------------

ALTER TABLE talvo.talvo_session ENABLE ROW LEVEL SECURITY;
ALTER TABLE talvo.talvo_session FORCE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS talvo_session_da_sessao ON talvo.talvo_session;
CREATE POLICY talvo_session_da_sessao ON talvo.talvo_session
  USING (id_sessao = talvo.id_sessao())
  WITH CHECK (id_sessao = talvo.id_sessao());

ALTER TABLE talvo_fis.inconsistencia_contabilizacao ENABLE ROW LEVEL SECURITY;
ALTER TABLE talvo_fis.inconsistencia_contabilizacao FORCE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS inconsistencia_da_sessao ON talvo_fis.inconsistencia_contabilizacao;
CREATE POLICY inconsistencia_da_sessao ON talvo_fis.inconsistencia_contabilizacao
  USING (id_sessao = talvo.id_sessao())
  WITH CHECK (id_sessao = talvo.id_sessao());

------------------------------------------------------------------------------------------
-- Privileges of talvo_user
------------------------------------------------------------------------------------------

GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA
  talvo, talvo_pec, talvo_ven, talvo_fis, talvo_fin, talvo_mat, talvo_pcp, talvo_fro, talvo_rh
  TO talvo_user;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA
  talvo, talvo_pec, talvo_ven, talvo_fis, talvo_fin, talvo_mat, talvo_pcp, talvo_fro, talvo_rh
  TO talvo_user;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA
  talvo, talvo_pec, talvo_ven, talvo_fis, talvo_fin, talvo_mat, talvo_pcp, talvo_fro, talvo_rh, talvo_nls
  TO talvo_user;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA
  talvo, talvo_pec, talvo_ven, talvo_fis, talvo_fin, talvo_mat, talvo_pcp, talvo_fro, talvo_rh, talvo_nls
  TO talvo_user;

-- A user reads his rights, companies and the session settings, but does not grant them to
-- himself; role passwords and the deployment routines are the administrator's.
REVOKE INSERT, UPDATE, DELETE ON talvo.usuario_direito, talvo.usuario_empresa, talvo.parametro_nls
  FROM talvo_user;
REVOKE ALL ON talvo.papel_senha FROM talvo_user;
REVOKE ALL ON PROCEDURE talvo.definir_senha_papel(text, text) FROM talvo_user;
-- The roles a session enabled are written by talvo.set_role alone.
REVOKE ALL ON talvo.papel_habilitado_sessao FROM talvo_user;
-- The integration's configuration (the services' addresses and credentials, the routine each
-- resource calls) is the administrator's: the screens read it and run what it names, so a
-- user who could change it would have the module call anything with his rights.
REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON talvo_mat.integracao_api, talvo_mat.integracao_recurso
  FROM talvo_user;
REVOKE USAGE, UPDATE ON SEQUENCE talvo_mat.sq_integracao_api, talvo_mat.sq_integracao_recurso
  FROM talvo_user;
-- What the webhook connection records of its last delivery on the resource row (when it last
-- ran, its last message) is the module's to write; the rest of the row stays the administrator's.
GRANT UPDATE (ponteiro_integracao, ultima_mensagem) ON talvo_mat.integracao_recurso TO talvo_user;
------------------------------------------------------------------------------------------
-- Privileges of talvo_consulta: reading only
------------------------------------------------------------------------------------------

-- A login that only looks reads the suite's tables and its plain routines; it writes nothing:
-- no table privilege but SELECT, no sequence to draw keys from. (The routines run with the
-- caller's rights, so one that writes fails for it.) The role passwords and the session marks
-- stay closed to it as well.
GRANT USAGE ON SCHEMA talvo, talvo_pec, talvo_ven, talvo_fis, talvo_fin, talvo_mat,
  talvo_pcp, talvo_fro, talvo_rh, talvo_nls TO talvo_consulta;
GRANT SELECT ON ALL TABLES IN SCHEMA
  talvo, talvo_pec, talvo_ven, talvo_fis, talvo_fin, talvo_mat, talvo_pcp, talvo_fro, talvo_rh
  TO talvo_consulta;
REVOKE ALL ON talvo.papel_senha, talvo.papel_habilitado_sessao FROM talvo_consulta;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA
  talvo, talvo_pec, talvo_ven, talvo_fis, talvo_fin, talvo_mat, talvo_pcp, talvo_fro, talvo_rh, talvo_nls
  TO talvo_consulta;
GRANT SELECT ON public.dual, public.all_users TO talvo_consulta;

-- A login of the suite inherits nothing from talvo_user: before it takes the role on, all it
-- can do is enable it. So every login sees the schema talvo, but of its routines only those
-- of enabling the role are open to all.
GRANT USAGE ON SCHEMA talvo TO PUBLIC;
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA talvo FROM PUBLIC;
REVOKE EXECUTE ON ALL PROCEDURES IN SCHEMA talvo FROM PUBLIC;
GRANT EXECUTE ON PROCEDURE talvo.set_role(text, text) TO PUBLIC;
GRANT EXECUTE ON FUNCTION talvo.papel_habilitado(), talvo.id_sessao() TO PUBLIC;
