-- Sets (or changes) the password that enables the suite's role TALVO_USER in a database.
-- The same value goes into the workstations' settings (role_password / TALVO_ROLE_PASSWORD).
--   psql -d DATABASE -v senha_papel='...' -f data/sql/tools/senha_papel.sql
\set ON_ERROR_STOP on
\if :{?senha_papel}
CALL talvo.definir_senha_papel('TALVO_USER', :'senha_papel');
\else
DO $$ BEGIN RAISE EXCEPTION 'Informe a senha do papel com -v senha_papel=...'; END $$;
\endif
