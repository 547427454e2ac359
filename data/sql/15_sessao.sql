-- Identity of the current database session: the backend's process id and the moment it
-- started, so that a process id reused by a later session never names the same session.
-- Rows that belong to one session only (host parameters, accounting inconsistencies) carry it.
-- It runs with its owner's rights because the activity list shows the start time of a
-- session only to privileged roles, even to the session itself when it acts under a group role.
-- Never in a parallel worker: a worker is a process of its own, and would name itself instead
-- of the session that runs the query.
CREATE OR REPLACE FUNCTION talvo.id_sessao() RETURNS varchar
LANGUAGE sql STABLE PARALLEL RESTRICTED
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
  SELECT pg_backend_pid()::text || '@' ||
         coalesce((SELECT extract(epoch FROM a.backend_start)::text
                     FROM pg_catalog.pg_stat_activity a
                    WHERE a.pid = pg_backend_pid()), '0')
$$;
