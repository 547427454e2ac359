-- Roles of the suite. Roles belong to the whole cluster, so every statement here is guarded
-- and the file can run again on a cluster that already has them.
--
-- talvo_user: the group role of everyone who works with the suite's screens. Its privileges
-- (granted at the end of the load) reach a login through membership. The connect handler of
-- the screens "enables" it with a password (talvo.set_role); the password is kept as a salted
-- hash in talvo.papel_senha and set at deployment (data/sql/tools/senha_papel.sql), never here.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'talvo_user') THEN
    CREATE ROLE talvo_user NOLOGIN;
  END IF;
END
$$;

-- talvo_supervisor: the right to authorize what needs a supervisor (a document check). A login
-- proves it by logging in with its own password; the right gives no access to any table.
-- talvo_consulta: reading the suite's tables without changing any (granted at the end of the
-- load), for logins that only look.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'talvo_supervisor') THEN
    CREATE ROLE talvo_supervisor NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'talvo_consulta') THEN
    CREATE ROLE talvo_consulta NOLOGIN;
  END IF;
END
$$;
