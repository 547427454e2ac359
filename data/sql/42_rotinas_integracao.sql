-- Routines of integration (TALVO_MAT), scale parameters (TALVO_PCP) and accounting
-- inconsistencies (TALVO_FIS).

------------------------------------------------------------------------------------------
-- PKG_INTEGRACAO_LOG
------------------------------------------------------------------------------------------

-- Adds one row to the integration log. The key is kept as a number when it is one (an
-- order or lot id) and as text otherwise (a date such as "15/03/2025"); a contingency id of
-- 0 or null means no contingency.
CREATE OR REPLACE PROCEDURE talvo_mat.pkg_integracao_log__inserir_log(
  p_id_integracao_recurso        double precision,
  p_identificador                text,
  p_chave                        text,
  p_situacao                     text,
  p_jsonenvio                    text,
  p_jsonretorno                  text,
  p_mensagemretorno              text,
  p_resolve_pendencia            double precision,
  p_id_morvantaapi_contingencia  double precision)
LANGUAGE plpgsql
AS $$
DECLARE
  v_chave         text := trim(p_chave);
  v_numero        boolean := v_chave ~ '^[0-9]{1,20}(\.0+)?$';
BEGIN
  INSERT INTO talvo_mat.integracao_log
         (id_integracao_log, id_integracao_recurso, timestamp_log, identificador, chave, chave_caracter,
          situacao, json_envio, json_retorno, mensagem_retorno, resolve_integracao, id_morvantaapi_contingencia)
  VALUES (nextval('talvo_mat.sq_integracao_log'), p_id_integracao_recurso::numeric, LOCALTIMESTAMP(0),
          p_identificador,
          CASE WHEN v_numero THEN v_chave::numeric END,
          CASE WHEN NOT v_numero THEN v_chave END,
          p_situacao, p_jsonenvio, p_jsonretorno, p_mensagemretorno,
          CASE WHEN coalesce(p_resolve_pendencia, 0) = 0 THEN 0 ELSE 1 END,
          nullif(p_id_morvantaapi_contingencia::numeric, 0));
END
$$;

------------------------------------------------------------------------------------------
-- PKG_PARAMETRO_BALANCA_ITEM
------------------------------------------------------------------------------------------

-- Stores the serial port on which a station's scale was found ("COM3"). A blank port or an
-- item that does not exist (a station without scale items) changes nothing.
CREATE OR REPLACE PROCEDURE talvo_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(
  p_id_parametro_balanca_item double precision, p_porta text)
LANGUAGE plpgsql
AS $$
DECLARE
  v_porta text := upper(trim(p_porta));
BEGIN
  IF coalesce(v_porta, '') = '' THEN
    RETURN;
  END IF;
  IF length(v_porta) > 20 THEN
    RAISE EXCEPTION 'Porta serial inválida: "%".', p_porta;
  END IF;
  UPDATE talvo_pcp.parametro_balanca_item
     SET porta = v_porta
   WHERE id_parametro_balanca_item = p_id_parametro_balanca_item::numeric;
END
$$;

------------------------------------------------------------------------------------------
-- PKG_INCONSISTENCIA_CONTABIL
------------------------------------------------------------------------------------------
-- The online accounting posting collects the problems it meets in the session
-- (REGISTRAR_INCONSISTENCIA) before it fails with the CTB_ONLINE marker. GRAVA_INCONSISTENCIA
-- writes them into INCONSISTENCIA_CONTABILIZACAO for the user to see, ZERA_INCONSISTENCIA
-- forgets them. The collected list lives in a session setting.

CREATE OR REPLACE PROCEDURE talvo_fis.pkg_inconsistencia_contabil__registrar_inconsistencia(
  p_codigo_empresa double precision, p_chave text, p_especie text, p_documento text, p_descricao_erro text)
LANGUAGE plpgsql
AS $$
DECLARE
  v_lista jsonb := coalesce(nullif(current_setting('talvo.inconsistencias', true), '')::jsonb, '[]'::jsonb);
BEGIN
  v_lista := v_lista || jsonb_build_array(jsonb_build_object(
               'codigo_empresa', p_codigo_empresa::numeric,
               'chave', p_chave,
               'especie', p_especie,
               'documento', p_documento,
               'descricao_erro', p_descricao_erro,
               'data', to_char(LOCALTIMESTAMP(0), 'YYYY-MM-DD"T"HH24:MI:SS')));
  PERFORM set_config('talvo.inconsistencias', v_lista::text, false);
END
$$;

CREATE OR REPLACE PROCEDURE talvo_fis.pkg_inconsistencia_contabil__grava_inconsistencia()
LANGUAGE plpgsql
AS $$
DECLARE
  v_lista jsonb := coalesce(nullif(current_setting('talvo.inconsistencias', true), '')::jsonb, '[]'::jsonb);
BEGIN
  CALL talvo.limpar_sessoes_encerradas();
  INSERT INTO talvo_fis.inconsistencia_contabilizacao
         (id_inconsistencia_contabilizacao, codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT nextval('talvo_fis.sq_inconsistencia_contabilizacao'),
         (e ->> 'codigo_empresa')::numeric, (e ->> 'data')::timestamp(0),
         e ->> 'chave', e ->> 'especie', e ->> 'documento', e ->> 'descricao_erro'
    FROM jsonb_array_elements(v_lista) WITH ORDINALITY AS t(e, n)
   ORDER BY n;
  PERFORM set_config('talvo.inconsistencias', '', false);
END
$$;

CREATE OR REPLACE PROCEDURE talvo_fis.pkg_inconsistencia_contabil__zera_inconsistencia()
LANGUAGE plpgsql
AS $$
BEGIN
  PERFORM set_config('talvo.inconsistencias', '', false);
END
$$;
