-- Identity of the current database session: the backend's process id and the moment it
-- started, so that a process id reused by a later session never names the same session.
-- Rows that belong to one session only (host parameters, accounting inconsistencies) carry it.
CREATE OR REPLACE FUNCTION talvo.id_sessao() RETURNS varchar
LANGUAGE sql STABLE PARALLEL SAFE
AS $$
  SELECT pg_backend_pid()::text || '@' ||
         coalesce((SELECT extract(epoch FROM a.backend_start)::text
                     FROM pg_catalog.pg_stat_activity a
                    WHERE a.pid = pg_backend_pid()), '0')
$$;
