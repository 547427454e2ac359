-- Sets (or changes) the password that enables the suite's role TALVO_USER in a database.
-- The same value goes into the workstations' settings (role_password / TALVO_ROLE_PASSWORD).
--   psql -d DATABASE -f data/sql/tools/senha_papel.sql          asks for the password
--   a script: feed "\set senha_papel '...'" and "\i data/sql/tools/senha_papel.sql" to
--   psql -d DATABASE -f - on its standard input.
-- Never -v senha_papel=... : a command line is readable by every user of the machine.
\set ON_ERROR_STOP on
\if :{?senha_papel}
\else
\prompt 'Senha do papel TALVO_USER: ' senha_papel
\endif
\if :{?senha_papel}
CALL talvo.definir_senha_papel('TALVO_USER', :'senha_papel');
\else
DO $$ BEGIN RAISE EXCEPTION 'Informe a senha do papel TALVO_USER.'; END $$;
\endif
