-- Routines of the livestock area (schema TALVO_PEC).

------------------------------------------------------------------------------------------
-- PKG_ORDEM_COMPRA_GADO
------------------------------------------------------------------------------------------

-- Description of a purchase order's situation.
CREATE OR REPLACE FUNCTION talvo_pec.pkg_ordem_compra_gado__descricao_situacao(p_situacao text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$
  SELECT CASE upper(trim(p_situacao))
           WHEN 'AB' THEN 'Aberta'
           WHEN 'FE' THEN 'Fechada'
           WHEN 'AP' THEN 'Aprovada'
           WHEN 'RE' THEN 'Recebida'
           WHEN 'CA' THEN 'Cancelada'
           ELSE p_situacao
         END
$$;

-- The slaughter lot numbers of an order, in slaughter order, as one text ("101, 102").
-- PL/pgSQL keeps the statement's plan for the session: the reception list calls it per order.
CREATE OR REPLACE FUNCTION talvo_pec.pkg_ordem_compra_gado__lotes(p_id_ordem_compra_gado double precision) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE
AS $$
DECLARE
  v_lotes text;
BEGIN
  SELECT string_agg(l.numero_lote::text, ', ' ORDER BY l.data, l.sequencia, l.numero_lote) INTO v_lotes
    FROM (SELECT la.numero_lote, min(la.data) AS data, min(la.sequencia) AS sequencia
            FROM talvo_pec.lote_abate la
           WHERE la.id_ordem_compra_gado = p_id_ordem_compra_gado::numeric
             AND la.numero_lote IS NOT NULL
           GROUP BY la.numero_lote) l;
  RETURN v_lotes;
END
$$;

-- Situation an order returns to when its reception is reopened: 'AP' where the company
-- receives approved orders, 'FE' where it receives orders closed by the buyer.
CREATE OR REPLACE FUNCTION talvo_pec.pkg_ordem_compra_gado__situacao_recebivel(p_codigo_empresa numeric) RETURNS text
LANGUAGE sql STABLE
AS $$
  SELECT CASE WHEN coalesce((SELECT p.aprovacao_ordem_compra FROM talvo_pec.parametros p
                              WHERE p.codigo_empresa = p_codigo_empresa), 1) = 1
              THEN 'AP' ELSE 'FE' END
$$;

------------------------------------------------------------------------------------------
-- PKG_PROPRIEDADE_RURAL_DISTANC
------------------------------------------------------------------------------------------

-- Road distance in km from the company's plant to the property: 'T' dirt road, 'A' paved
-- road; 0 when the distance is not registered.
CREATE OR REPLACE FUNCTION talvo_pec.pkg_propriedade_rural_distanc__distancia_propriedade_rural(
  p_id_propriedade_rural double precision, p_codigo_empresa double precision, p_tipo text)
RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE
AS $$
DECLARE
  v_tipo  text := upper(p_tipo);
  v_terra numeric;
  v_asfalto numeric;
BEGIN
  IF v_tipo IS NULL OR v_tipo NOT IN ('T', 'A') THEN
    RETURN NULL;
  END IF;
  SELECT d.distancia_terra, d.distancia_asfalto INTO v_terra, v_asfalto
    FROM talvo_pec.propriedade_rural_distancia d
   WHERE d.id_propriedade_rural = p_id_propriedade_rural::numeric
     AND d.codigo_empresa = p_codigo_empresa::numeric;
  RETURN coalesce(CASE v_tipo WHEN 'T' THEN v_terra ELSE v_asfalto END, 0);
END
$$;

------------------------------------------------------------------------------------------
-- PKG_RECEBIMENTO_GADO
------------------------------------------------------------------------------------------

-- Closes ('F') or reopens ('R') the reception of a purchase order.
--   Closing stamps every open reception of the order with the session's user and the server
--   time and moves the order to 'RE' (received).
--   Reopening clears the stamps of all its receptions and puts the order back to the
--   situation in which its company receives orders ('AP' or 'FE').
-- The order row is locked first, so two workstations closing and reopening the same order
-- at once are done one after the other, and the state is judged under that lock: closing a
-- reception that is already closed, or reopening one that is open, is refused (a second
-- workstation on a stale screen must not announce the same close twice). A reception is
-- closed when the order's first reception has a closing date; an order without receptions
-- counts as closed once it is received ('RE'). A settled order can be neither closed nor
-- reopened.
CREATE OR REPLACE PROCEDURE talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc(
  p_id_ordem_compra_gado double precision, p_operacao text)
LANGUAGE plpgsql
AS $$
DECLARE
  v_id        numeric := p_id_ordem_compra_gado::numeric;
  v_operacao  text := upper(trim(p_operacao));
  v_ordem     talvo_pec.ordem_compra_gado%ROWTYPE;
  v_recebivel text;
  v_possui    boolean := false;
  v_data      timestamp;
  v_fechado   boolean;
BEGIN
  IF v_operacao IS NULL OR v_operacao NOT IN ('F', 'R') THEN
    RAISE EXCEPTION 'Operação de recebimento inválida: "%". Use F para fechar ou R para reabrir.', p_operacao;
  END IF;

  SELECT * INTO v_ordem FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = v_id FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Ordem de Compra % não encontrada.', v_id;
  END IF;

  IF EXISTS (SELECT 1 FROM talvo_pec.acerto a
              WHERE a.id_ordem_compra_gado = v_id AND a.encerrado = 1 AND a.cancelado <> 1) THEN
    RAISE EXCEPTION 'Atenção! Ordem de Compra % já possui acerto encerrado; o recebimento não pode ser %.',
      v_id, CASE v_operacao WHEN 'F' THEN 'fechado' ELSE 'reaberto' END;
  END IF;

  SELECT true, r.data_fechamento INTO v_possui, v_data
    FROM talvo_pec.recebimento_gado r
   WHERE r.id_ordem_compra_gado = v_id
   ORDER BY r.id_recebimento_gado
   LIMIT 1;
  v_fechado := CASE WHEN coalesce(v_possui, false) THEN v_data IS NOT NULL ELSE v_ordem.situacao = 'RE' END;
  IF v_operacao = 'F' AND v_fechado THEN
    RAISE EXCEPTION 'Atenção! O recebimento da Ordem de Compra % já está fechado.', v_id;
  END IF;
  IF v_operacao = 'R' AND NOT v_fechado THEN
    RAISE EXCEPTION 'Atenção! O recebimento da Ordem de Compra % já está aberto.', v_id;
  END IF;

  v_recebivel := talvo_pec.pkg_ordem_compra_gado__situacao_recebivel(v_ordem.codigo_empresa);

  IF v_operacao = 'F' THEN
    IF v_ordem.situacao NOT IN (v_recebivel, 'RE') THEN
      RAISE EXCEPTION 'Atenção! Ordem de Compra % está na situação "%" e não pode ter o recebimento fechado.',
        v_id, talvo_pec.pkg_ordem_compra_gado__descricao_situacao(v_ordem.situacao);
    END IF;
    UPDATE talvo_pec.recebimento_gado
       SET data_fechamento = LOCALTIMESTAMP(0),
           usuario_fechamento = session_user
     WHERE id_ordem_compra_gado = v_id
       AND data_fechamento IS NULL;
    UPDATE talvo_pec.ordem_compra_gado SET situacao = 'RE' WHERE id_ordem_compra_gado = v_id;
  ELSE
    IF v_ordem.situacao NOT IN (v_recebivel, 'RE') THEN
      RAISE EXCEPTION 'Atenção! Ordem de Compra % está na situação "%" e não pode ter o recebimento reaberto.',
        v_id, talvo_pec.pkg_ordem_compra_gado__descricao_situacao(v_ordem.situacao);
    END IF;
    UPDATE talvo_pec.recebimento_gado
       SET data_fechamento = NULL,
           usuario_fechamento = NULL
     WHERE id_ordem_compra_gado = v_id;
    UPDATE talvo_pec.ordem_compra_gado SET situacao = v_recebivel WHERE id_ordem_compra_gado = v_id;
  END IF;
END
$$;

------------------------------------------------------------------------------------------
-- PKG_ITEM_RECEBIMENTO_GADO
------------------------------------------------------------------------------------------

-- Creates the head counts of a new reception from the order's items: per category, what
-- the order bought minus what other receptions of the order already received (categories
-- fully received are left out). A reception that already has items is left alone.
CREATE OR REPLACE PROCEDURE talvo_pec.pkg_item_recebimento_gado__inserir_itens_automatico(
  p_id_ordem_compra_gado double precision, p_id_recebimento_gado double precision)
LANGUAGE plpgsql
AS $$
DECLARE
  v_ordem        numeric := p_id_ordem_compra_gado::numeric;
  v_recebimento  numeric := p_id_recebimento_gado::numeric;
  v_ordem_receb  numeric;
BEGIN
  SELECT r.id_ordem_compra_gado INTO v_ordem_receb
    FROM talvo_pec.recebimento_gado r WHERE r.id_recebimento_gado = v_recebimento FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Recebimento % não encontrado.', v_recebimento;
  END IF;
  IF v_ordem_receb <> v_ordem THEN
    RAISE EXCEPTION 'Recebimento % não pertence à Ordem de Compra %.', v_recebimento, v_ordem;
  END IF;
  IF EXISTS (SELECT 1 FROM talvo_pec.item_recebimento_gado i WHERE i.id_recebimento_gado = v_recebimento) THEN
    RETURN;
  END IF;

  INSERT INTO talvo_pec.item_recebimento_gado (id_item_recebimento_gado, id_recebimento_gado, id_especie_gado, quantidade)
  SELECT nextval('talvo_pec.sq_item_recebimento_gado'), v_recebimento, c.id_especie_gado, c.quantidade - coalesce(r.quantidade, 0)
    FROM (SELECT io.id_especie_gado, sum(io.quantidade) AS quantidade, min(io.id_item_ordem_compra_gado) AS primeiro
            FROM talvo_pec.item_ordem_compra_gado io
           WHERE io.id_ordem_compra_gado = v_ordem
           GROUP BY io.id_especie_gado) c
    LEFT JOIN (SELECT i.id_especie_gado, sum(i.quantidade) AS quantidade
                 FROM talvo_pec.item_recebimento_gado i
                 JOIN talvo_pec.recebimento_gado rg ON rg.id_recebimento_gado = i.id_recebimento_gado
                WHERE rg.id_ordem_compra_gado = v_ordem
                GROUP BY i.id_especie_gado) r ON r.id_especie_gado = c.id_especie_gado
   WHERE c.quantidade - coalesce(r.quantidade, 0) > 0
   ORDER BY c.primeiro;
END
$$;

------------------------------------------------------------------------------------------
-- PKG_NOTA_FISCAL_PRODUTOR
------------------------------------------------------------------------------------------

-- Creates the items of a producer invoice from the head received: one item per category,
-- its value at the price per head of the order's item (0 where the order has none). With a
-- reception id of 0 or null the receptions of the whole order count. An invoice that
-- already has items is left alone.
CREATE OR REPLACE PROCEDURE talvo_pec.pkg_nota_fiscal_produtor__inserir_itens_nota_automatico(
  p_id_recebimento_gado double precision, p_id_nota_fiscal_produtor double precision)
LANGUAGE plpgsql
AS $$
DECLARE
  v_nota         numeric := p_id_nota_fiscal_produtor::numeric;
  v_recebimento  numeric := nullif(p_id_recebimento_gado::numeric, 0);
  v_ordem        numeric;
BEGIN
  SELECT n.id_ordem_compra_gado INTO v_ordem
    FROM talvo_pec.nota_fiscal_produtor n WHERE n.id_nota_fiscal_produtor = v_nota FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'Nota Fiscal de Produtor % não encontrada.', v_nota;
  END IF;
  IF v_recebimento IS NOT NULL AND NOT EXISTS (
       SELECT 1 FROM talvo_pec.recebimento_gado r
        WHERE r.id_recebimento_gado = v_recebimento AND r.id_ordem_compra_gado = v_ordem) THEN
    RAISE EXCEPTION 'Recebimento % não pertence à Ordem de Compra % da nota fiscal.', v_recebimento, v_ordem;
  END IF;
  IF EXISTS (SELECT 1 FROM talvo_pec.item_nota_fiscal_produtor i WHERE i.id_nota_fiscal_produtor = v_nota) THEN
    RETURN;
  END IF;

  INSERT INTO talvo_pec.item_nota_fiscal_produtor
         (id_item_nota_fiscal_produtor, id_nota_fiscal_produtor, id_especie_gado, quantidade, valor,
          base_calculo_icms, aliquota_icms, valor_icms)
  SELECT nextval('talvo_pec.sq_item_nota_fiscal_produtor'), v_nota, r.id_especie_gado, r.quantidade,
         round(r.quantidade * coalesce(p.valor_unitario, 0), 2), 0, 0, 0
    FROM (SELECT i.id_especie_gado, sum(i.quantidade) AS quantidade, min(i.id_item_recebimento_gado) AS primeiro
            FROM talvo_pec.item_recebimento_gado i
            JOIN talvo_pec.recebimento_gado rg ON rg.id_recebimento_gado = i.id_recebimento_gado
           WHERE rg.id_ordem_compra_gado = v_ordem
             AND (v_recebimento IS NULL OR rg.id_recebimento_gado = v_recebimento)
           GROUP BY i.id_especie_gado) r
    LEFT JOIN (SELECT io.id_especie_gado, max(io.valor_unitario) AS valor_unitario
                 FROM talvo_pec.item_ordem_compra_gado io
                WHERE io.id_ordem_compra_gado = v_ordem
                GROUP BY io.id_especie_gado) p ON p.id_especie_gado = r.id_especie_gado
   WHERE r.quantidade > 0
   ORDER BY r.primeiro;
END
$$;

------------------------------------------------------------------------------------------
-- Pen allocations derived from the pen weighings
------------------------------------------------------------------------------------------

-- Adds (p_sinal 1) or takes out (p_sinal -1) the head of one weighing in the allocation of
-- its item and pen, creating the allocation when the pen has none yet; returns its id. The
-- allocation row stays locked until the end of the transaction, so weighings of the same pen
-- from two scales add up.
CREATE OR REPLACE FUNCTION talvo_pec.curral_somar_pesagem(
  p_id_item numeric, p_numero_curral numeric, p_tipo text, p_quantidade numeric, p_sinal integer)
RETURNS numeric
LANGUAGE plpgsql
AS $$
DECLARE
  v_vivo       numeric := CASE WHEN p_tipo = 'V' THEN p_quantidade * p_sinal ELSE 0 END;
  v_morto      numeric := CASE WHEN p_tipo = 'M' THEN p_quantidade * p_sinal ELSE 0 END;
  v_rejeitado  numeric := CASE WHEN p_tipo = 'R' THEN p_quantidade * p_sinal ELSE 0 END;
  v_emergencia numeric := CASE WHEN p_tipo = 'E' THEN p_quantidade * p_sinal ELSE 0 END;
  v_id         numeric;
BEGIN
  IF p_sinal > 0 THEN
    INSERT INTO talvo_pec.lote_abate_curral AS c
           (id_lote_abate_curral, id_item_recebimento_gado, numero_curral, quantidade, quantidade_morto,
            quantidade_rejeitado, quantidade_emergencia, situacao, rastreado)
    SELECT nextval('talvo_pec.sq_lote_abate_curral'), p_id_item, p_numero_curral, v_vivo, v_morto,
           v_rejeitado, v_emergencia, 'C', coalesce(o.rastreado, 0)
      FROM talvo_pec.item_recebimento_gado i
      JOIN talvo_pec.recebimento_gado r ON r.id_recebimento_gado = i.id_recebimento_gado
      JOIN talvo_pec.ordem_compra_gado o ON o.id_ordem_compra_gado = r.id_ordem_compra_gado
     WHERE i.id_item_recebimento_gado = p_id_item
    ON CONFLICT (id_item_recebimento_gado, numero_curral) DO UPDATE
       SET quantidade            = coalesce(c.quantidade, 0) + excluded.quantidade,
           quantidade_morto      = coalesce(c.quantidade_morto, 0) + excluded.quantidade_morto,
           quantidade_rejeitado  = coalesce(c.quantidade_rejeitado, 0) + excluded.quantidade_rejeitado,
           quantidade_emergencia = coalesce(c.quantidade_emergencia, 0) + excluded.quantidade_emergencia
    RETURNING c.id_lote_abate_curral INTO v_id;
    -- an item that does not exist adds nothing: the weighing itself is then refused by its
    -- foreign key
  ELSE
    UPDATE talvo_pec.lote_abate_curral c
       SET quantidade            = greatest(coalesce(c.quantidade, 0) + v_vivo, 0),
           quantidade_morto      = greatest(coalesce(c.quantidade_morto, 0) + v_morto, 0),
           quantidade_rejeitado  = greatest(coalesce(c.quantidade_rejeitado, 0) + v_rejeitado, 0),
           quantidade_emergencia = greatest(coalesce(c.quantidade_emergencia, 0) + v_emergencia, 0)
     WHERE c.id_item_recebimento_gado = p_id_item
       AND c.numero_curral IS NOT DISTINCT FROM p_numero_curral
    RETURNING c.id_lote_abate_curral INTO v_id;
  END IF;
  RETURN v_id;
END
$$;

-- An allocation left with no head, no weighing and no slaughter lot goes away with the last
-- weighing taken out of it.
CREATE OR REPLACE FUNCTION talvo_pec.curral_remover_vazio(p_id_lote_abate_curral numeric, p_excluir_pesagem numeric)
RETURNS void
LANGUAGE sql
AS $$
  DELETE FROM talvo_pec.lote_abate_curral c
   WHERE c.id_lote_abate_curral = p_id_lote_abate_curral
     AND c.id_lote_abate IS NULL
     AND coalesce(c.quantidade, 0) = 0 AND coalesce(c.quantidade_morto, 0) = 0
     AND coalesce(c.quantidade_rejeitado, 0) = 0 AND coalesce(c.quantidade_emergencia, 0) = 0
     AND NOT EXISTS (SELECT 1 FROM talvo_pec.lote_abate_pesagem p
                      WHERE p.id_lote_abate_curral = c.id_lote_abate_curral
                        AND p.id_lote_abate_pesagem IS DISTINCT FROM p_excluir_pesagem)
$$;

-- Before a weighing is written: its head go into the allocation of its item and pen, and
-- the weighing points at that allocation (whatever the screen sent in that column).
CREATE OR REPLACE FUNCTION talvo_pec.tg_lote_abate_pesagem_antes() RETURNS trigger
LANGUAGE plpgsql
AS $$
BEGIN
  IF TG_OP = 'UPDATE' THEN
    IF NEW.id_item_recebimento_gado = OLD.id_item_recebimento_gado
       AND NEW.numero_curral IS NOT DISTINCT FROM OLD.numero_curral
       AND NEW.tipo_pesagem = OLD.tipo_pesagem
       AND NEW.quantidade = OLD.quantidade
       AND OLD.id_lote_abate_curral IS NOT NULL THEN
      NEW.id_lote_abate_curral := OLD.id_lote_abate_curral;
      RETURN NEW;
    END IF;
    PERFORM talvo_pec.curral_somar_pesagem(OLD.id_item_recebimento_gado, OLD.numero_curral,
                                           OLD.tipo_pesagem, OLD.quantidade, -1);
  END IF;
  NEW.id_lote_abate_curral := talvo_pec.curral_somar_pesagem(NEW.id_item_recebimento_gado, NEW.numero_curral,
                                                             NEW.tipo_pesagem, NEW.quantidade, 1);
  RETURN NEW;
END
$$;

-- After a weighing moved to another pen or was deleted: an allocation it left empty goes.
CREATE OR REPLACE FUNCTION talvo_pec.tg_lote_abate_pesagem_depois() RETURNS trigger
LANGUAGE plpgsql
AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    PERFORM talvo_pec.curral_somar_pesagem(OLD.id_item_recebimento_gado, OLD.numero_curral,
                                           OLD.tipo_pesagem, OLD.quantidade, -1);
    IF OLD.id_lote_abate_curral IS NOT NULL THEN
      PERFORM talvo_pec.curral_remover_vazio(OLD.id_lote_abate_curral, OLD.id_lote_abate_pesagem);
    END IF;
    RETURN OLD;
  END IF;
  IF OLD.id_lote_abate_curral IS NOT NULL
     AND OLD.id_lote_abate_curral IS DISTINCT FROM NEW.id_lote_abate_curral THEN
    PERFORM talvo_pec.curral_remover_vazio(OLD.id_lote_abate_curral, NULL);
  END IF;
  RETURN NEW;
END
$$;

CREATE OR REPLACE TRIGGER tg_lote_abate_pesagem_antes
  BEFORE INSERT OR UPDATE ON talvo_pec.lote_abate_pesagem
  FOR EACH ROW EXECUTE FUNCTION talvo_pec.tg_lote_abate_pesagem_antes();

CREATE OR REPLACE TRIGGER tg_lote_abate_pesagem_depois
  AFTER UPDATE OR DELETE ON talvo_pec.lote_abate_pesagem
  FOR EACH ROW EXECUTE FUNCTION talvo_pec.tg_lote_abate_pesagem_depois();
