-- Routines of the suite core (schema TALVO). A routine of a package PKG of a schema is the
-- function or procedure PKG__ROUTINE of that schema (talvo.pkg_talvo__get_empresa).
--
-- Numeric arguments are declared double precision: a caller may pass a float, an integer,
-- a numeric or an untyped literal alike. Inside, keys are turned back into numeric before
-- they meet a column, so the indexes of the numeric keys are used.

------------------------------------------------------------------------------------------
-- Session settings: date style, time zone, numeric characters
------------------------------------------------------------------------------------------

-- Value of one session setting of the suite (null = keep the server's).
CREATE OR REPLACE FUNCTION talvo.parametro_nls(p_parametro text) RETURNS text
LANGUAGE sql STABLE
AS $$
  SELECT nullif(trim(p.valor), '') FROM talvo.parametro_nls p WHERE p.parametro = upper(p_parametro)
$$;

-- Number formatting that follows the session's numeric characters (decimal separator, then
-- group separator: ',.' in Brazil), whatever locale the server's machine has. A configured
-- session finds these before the built-in functions of the same name (talvo_nls comes
-- before pg_catalog in its search path), so "to_char(8.5, 'FM999900D00')" gives "08,50".
-- D and G are the localised decimal and group separators; '.' and ',' stay literal.
CREATE OR REPLACE FUNCTION talvo_nls.caracteres_numericos() RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE
AS $$
  SELECT CASE WHEN length(c) = 2 THEN c ELSE ',.' END
    FROM coalesce(current_setting('talvo.nls_numeric_characters', true), ',.') AS c
$$;

CREATE OR REPLACE FUNCTION talvo_nls.to_char(p_valor numeric, p_formato text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE
AS $$
DECLARE
  v_formato  text := '';
  v_c        text;
  v_aspas    boolean := false;
  v_tem_d    boolean := false;
  v_tem_g    boolean := false;
  v_nls      text;
  v_texto    text;
BEGIN
  IF p_formato IS NULL THEN
    RETURN NULL;
  END IF;
  -- D and G outside quoted text become the fixed '.' and ','
  FOR i IN 1 .. length(p_formato) LOOP
    v_c := substr(p_formato, i, 1);
    IF v_c = '"' THEN
      v_aspas := NOT v_aspas;
    ELSIF NOT v_aspas AND v_c IN ('D', 'd') THEN
      v_c := '.'; v_tem_d := true;
    ELSIF NOT v_aspas AND v_c IN ('G', 'g') THEN
      v_c := ','; v_tem_g := true;
    END IF;
    v_formato := v_formato || v_c;
  END LOOP;
  v_texto := pg_catalog.to_char(p_valor, v_formato);
  IF NOT (v_tem_d OR v_tem_g) THEN
    RETURN v_texto;
  END IF;
  v_nls := talvo_nls.caracteres_numericos();
  IF v_tem_d AND v_tem_g THEN
    RETURN pg_catalog.translate(v_texto, '.,', v_nls);
  ELSIF v_tem_d THEN
    RETURN pg_catalog.translate(v_texto, '.', substr(v_nls, 1, 1));
  ELSE
    RETURN pg_catalog.translate(v_texto, ',', substr(v_nls, 2, 1));
  END IF;
END
$$;

CREATE OR REPLACE FUNCTION talvo_nls.to_char(p_valor double precision, p_formato text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE
AS $$ SELECT talvo_nls.to_char(p_valor::numeric, p_formato) $$;

CREATE OR REPLACE FUNCTION talvo_nls.to_char(p_valor real, p_formato text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE
AS $$ SELECT talvo_nls.to_char(p_valor::numeric, p_formato) $$;

CREATE OR REPLACE FUNCTION talvo_nls.to_char(p_valor bigint, p_formato text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE
AS $$ SELECT talvo_nls.to_char(p_valor::numeric, p_formato) $$;

CREATE OR REPLACE FUNCTION talvo_nls.to_char(p_valor integer, p_formato text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE
AS $$ SELECT talvo_nls.to_char(p_valor::numeric, p_formato) $$;

-- A number as plain text with the session's decimal separator and no trailing zeros.
CREATE OR REPLACE FUNCTION talvo_nls.to_char(p_valor numeric) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE
AS $$
  SELECT pg_catalog.translate(pg_catalog.trim_scale(p_valor)::text, '.',
                              substr(talvo_nls.caracteres_numericos(), 1, 1))
$$;

-- Text to number, reading D and G as the session's separators.
CREATE OR REPLACE FUNCTION talvo_nls.to_number(p_texto text, p_formato text) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE
AS $$
DECLARE
  v_nls     text := talvo_nls.caracteres_numericos();
  v_formato text := pg_catalog.translate(p_formato, 'DdGg', '..,,');
  v_texto   text := p_texto;
BEGIN
  IF p_formato ~ '[DdGg]' THEN
    -- separators of the session become the fixed ones the format now names
    v_texto := pg_catalog.translate(v_texto, v_nls, chr(1) || chr(2));
    v_texto := pg_catalog.translate(v_texto, chr(1) || chr(2), '.,');
  END IF;
  RETURN pg_catalog.to_number(v_texto, v_formato);
END
$$;

-- Text to number with the session's decimal separator ("8,5" is 8.5).
CREATE OR REPLACE FUNCTION talvo_nls.to_number(p_texto text) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE
AS $$
  SELECT pg_catalog.replace(pg_catalog.replace(trim(p_texto),
           substr(talvo_nls.caracteres_numericos(), 2, 1), ''),
           substr(talvo_nls.caracteres_numericos(), 1, 1), '.')::numeric
$$;

-- Rows that belonged to sessions which have ended (a host that stopped between writing its
-- parameters and reading them, inconsistencies nobody cleared, roles enabled by a session
-- that is gone) are removed. Every session of the suite runs it when it starts
-- (set_nls_parameters) and the module when it takes over the host's connection.
-- The moment (epoch seconds) a session id says its session started; null for an id that is
-- not one (talvo.id_sessao() gives "<process id>@<epoch of the start>").
CREATE OR REPLACE FUNCTION talvo.inicio_sessao(p_id_sessao varchar) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$
  SELECT CASE WHEN p_id_sessao ~ '^[0-9]+@[0-9]+(\.[0-9]+)?$' THEN split_part(p_id_sessao, '@', 2)::numeric END
$$;

CREATE OR REPLACE PROCEDURE talvo.limpar_sessoes_encerradas()
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  v_ativas varchar[];
  v_limite numeric;
  v_tabela text;
BEGIN
  -- The activity list is read afresh (inside a transaction the server would keep showing the
  -- first reading), and a session that started after this reading is never taken for ended.
  PERFORM pg_catalog.pg_stat_clear_snapshot();
  v_limite := extract(epoch FROM clock_timestamp());
  v_ativas := ARRAY(SELECT a.pid::text || '@' || extract(epoch FROM a.backend_start)::text
                      FROM pg_catalog.pg_stat_activity a WHERE a.backend_start IS NOT NULL);
  -- Rows another session is removing at this moment are left to it: nobody waits here.
  FOREACH v_tabela IN ARRAY ARRAY['talvo.talvo_session', 'talvo_fis.inconsistencia_contabilizacao',
                                  'talvo.papel_habilitado_sessao'] LOOP
    EXECUTE format('DELETE FROM %s t WHERE t.ctid = ANY (ARRAY(SELECT x.ctid FROM %s x'
                   ' WHERE x.id_sessao <> ALL ($1) AND coalesce(talvo.inicio_sessao(x.id_sessao) < $2, true)'
                   ' FOR UPDATE SKIP LOCKED))', v_tabela, v_tabela)
      USING v_ativas, v_limite;
  END LOOP;
END
$$;

-- Sets the session's date style, time zone and numeric characters from talvo.parametro_nls
-- and puts the number formatting of talvo_nls before the built-in one. Every session of
-- the suite runs it right after connecting.
CREATE OR REPLACE PROCEDURE talvo.set_nls_parameters()
LANGUAGE plpgsql
AS $$
DECLARE
  v_valor text;
BEGIN
  v_valor := talvo.parametro_nls('DATESTYLE');
  IF v_valor IS NOT NULL THEN
    PERFORM set_config('datestyle', v_valor, false);
  END IF;
  v_valor := talvo.parametro_nls('TIMEZONE');
  IF v_valor IS NOT NULL THEN
    PERFORM set_config('timezone', v_valor, false);
  END IF;
  v_valor := coalesce(talvo.parametro_nls('NUMERIC_CHARACTERS'), ',.');
  IF length(v_valor) <> 2 OR substr(v_valor, 1, 1) = substr(v_valor, 2, 1) THEN
    RAISE EXCEPTION 'Parâmetro NUMERIC_CHARACTERS inválido: "%". Informe o separador decimal seguido do separador de milhar, por exemplo ",."', v_valor;
  END IF;
  PERFORM set_config('talvo.nls_numeric_characters', v_valor, false);
  PERFORM set_config('search_path', 'talvo_nls, pg_catalog, "$user", public', false);
  CALL talvo.limpar_sessoes_encerradas();
END
$$;

------------------------------------------------------------------------------------------
-- Session's company, user rights, company permission
------------------------------------------------------------------------------------------

CREATE OR REPLACE PROCEDURE talvo.pkg_talvo__set_empresa(p_codigo_empresa double precision)
LANGUAGE plpgsql
AS $$
BEGIN
  IF p_codigo_empresa IS NULL THEN
    PERFORM set_config('talvo.empresa', '', false);
  ELSE
    PERFORM set_config('talvo.empresa', (p_codigo_empresa::numeric)::text, false);
  END IF;
END
$$;

-- The session's current company; null until one is set.
CREATE OR REPLACE FUNCTION talvo.pkg_talvo__get_empresa() RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE
AS $$
  SELECT nullif(current_setting('talvo.empresa', true), '')::numeric
$$;

-- Rights of a database user: 1 = not allowed; null = allowed (no row or empty column).
CREATE OR REPLACE FUNCTION talvo.direito_usuario(p_usuario text, p_direito text) RETURNS numeric
LANGUAGE sql STABLE
AS $$
  SELECT CASE upper(p_direito)
           WHEN 'INSERT' THEN d.no_insert
           WHEN 'UPDATE' THEN d.no_update
           WHEN 'DELETE' THEN d.no_delete
         END
    FROM talvo.usuario_direito d
   WHERE d.username = p_usuario
$$;

CREATE OR REPLACE FUNCTION talvo.pkg_talvo__get_no_insert() RETURNS numeric
LANGUAGE sql STABLE
AS $$ SELECT talvo.direito_usuario(session_user, 'INSERT') $$;

CREATE OR REPLACE FUNCTION talvo.pkg_talvo__get_no_update() RETURNS numeric
LANGUAGE sql STABLE
AS $$ SELECT talvo.direito_usuario(session_user, 'UPDATE') $$;

CREATE OR REPLACE FUNCTION talvo.pkg_talvo__get_no_delete() RETURNS numeric
LANGUAGE sql STABLE
AS $$ SELECT talvo.direito_usuario(session_user, 'DELETE') $$;

-- 1 when the user may work for the company: he has a row for it in talvo.usuario_empresa.
CREATE OR REPLACE FUNCTION talvo.permissao_empresa_usuario(p_usuario text, p_codigo_empresa double precision)
RETURNS numeric
LANGUAGE sql STABLE
AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM talvo.usuario_empresa u
                            WHERE u.username = p_usuario
                              AND u.codigo_empresa = p_codigo_empresa::numeric)
              THEN 1 ELSE 0 END::numeric
$$;

-- 1 when the session's user may work for the company. The cluster's administrators (who
-- load and maintain the suite) may work for every company.
CREATE OR REPLACE FUNCTION talvo.permissao_empresa(p_codigo_empresa double precision) RETURNS numeric
LANGUAGE sql STABLE
AS $$
  SELECT CASE WHEN p_codigo_empresa IS NULL THEN 0::numeric
              WHEN (SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = session_user) THEN 1::numeric
              ELSE talvo.permissao_empresa_usuario(session_user, p_codigo_empresa)
         END
$$;

------------------------------------------------------------------------------------------
-- Text, date and hour helpers
------------------------------------------------------------------------------------------

-- The digits of a text ("12.345.678/0001-90" gives "12345678000190").
CREATE OR REPLACE FUNCTION talvo.so_numero(p_texto text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$ SELECT pg_catalog.regexp_replace(p_texto, '[^0-9]', '', 'g') $$;

CREATE OR REPLACE FUNCTION talvo.so_numero(p_numero numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$ SELECT pg_catalog.regexp_replace(p_numero::text, '[^0-9]', '', 'g') $$;

-- Later minus earlier date, in days with the time as the fraction (06:00 to 14:30 of the
-- same day is 0.3541666...). Wall-clock difference, as the plant's clocks read.
CREATE OR REPLACE FUNCTION talvo.diferenca_data_hora(p_data_maior timestamp, p_data_menor timestamp)
RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$ SELECT extract(epoch FROM (p_data_maior - p_data_menor)) / 86400 $$;

CREATE OR REPLACE FUNCTION talvo.diferenca_data_hora(p_data_maior timestamptz, p_data_menor timestamptz)
RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE
AS $$ SELECT extract(epoch FROM (p_data_maior::timestamp - p_data_menor::timestamp)) / 86400 $$;

-- A difference in days as hours with a decimal fraction (0.3541666... days is 8.5 hours).
CREATE OR REPLACE FUNCTION talvo.horas(p_dias numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$ SELECT round(p_dias * 24, 4) $$;

------------------------------------------------------------------------------------------
-- Password-enabled role
------------------------------------------------------------------------------------------

-- Stores (or replaces) the password that enables a role, as a salted hash. Run at deployment
-- by the cluster's administrator (data/sql/tools/senha_papel.sql).
CREATE OR REPLACE PROCEDURE talvo.definir_senha_papel(p_papel text, p_senha text)
LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  v_sal bytea := decode(md5(random()::text || clock_timestamp()::text), 'hex')
                 || decode(md5(random()::text || pg_backend_pid()::text), 'hex');
BEGIN
  IF coalesce(p_senha, '') = '' THEN
    RAISE EXCEPTION 'A senha do papel % não pode ser vazia.', upper(p_papel);
  END IF;
  INSERT INTO talvo.papel_senha (papel, sal, hash)
  VALUES (upper(p_papel), v_sal, sha256(v_sal || convert_to(p_senha, 'UTF8')))
  ON CONFLICT (papel) DO UPDATE SET sal = excluded.sal, hash = excluded.hash;
END
$$;
REVOKE ALL ON PROCEDURE talvo.definir_senha_papel(text, text) FROM PUBLIC;

-- Enables a password-protected role for the session, as the connect handler of the screens
-- does right after connecting (and then takes the role on with SET ROLE): the password must
-- match the one stored for the role and the session's user must belong to the role. A wrong
-- password is refused with an error, so the connection goes on without the role being marked
-- enabled. The mark is a row only this procedure writes (talvo.papel_habilitado reads it);
-- a custom setting would not do, since any session can set those to anything.
CREATE OR REPLACE PROCEDURE talvo.set_role(p_papel text, p_senha text)
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  v_papel text := upper(trim(p_papel));
  v_linha talvo.papel_senha%ROWTYPE;
BEGIN
  SELECT * INTO v_linha FROM talvo.papel_senha WHERE papel = v_papel;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'O papel % não está habilitado para uso com senha.', v_papel
      USING ERRCODE = '28000';
  END IF;
  IF p_senha IS NULL OR sha256(v_linha.sal || convert_to(p_senha, 'UTF8')) <> v_linha.hash THEN
    RAISE EXCEPTION 'Senha inválida para o papel %.', v_papel USING ERRCODE = '28P01';
  END IF;
  IF NOT pg_has_role(session_user, lower(v_papel), 'MEMBER') THEN
    RAISE EXCEPTION 'O usuário % não pertence ao papel %.', session_user, v_papel
      USING ERRCODE = '42501';
  END IF;
  INSERT INTO talvo.papel_habilitado_sessao (id_sessao, papel)
  VALUES (talvo.id_sessao(), v_papel)
  ON CONFLICT DO NOTHING;
END
$$;

-- The role this session enabled with its password (talvo.set_role); null when none.
CREATE OR REPLACE FUNCTION talvo.papel_habilitado() RETURNS varchar
LANGUAGE sql STABLE PARALLEL RESTRICTED
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
  SELECT max(p.papel) FROM talvo.papel_habilitado_sessao p WHERE p.id_sessao = talvo.id_sessao()
$$;
