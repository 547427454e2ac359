-- Volume of a busy plant for benchmarks: p_dias days of purchase orders ending at p_fim
-- (p_ordens_dia orders a day over four slaughter lines of two companies), with their items;
-- for the days already slaughtered, the closed receptions with head counts, truck weighings,
-- pen weighings and pen allocations, slaughter lots and producer invoices with their items.
-- Orders of the coming days wait for reception ('AP' or 'FE' by company).
--
-- Not loaded with the suite: run volume.sql on a database that has the suite (as the
-- cluster's administrator: rows are written set-based, with triggers and key checks off for
-- the load, and built consistent by construction). Companies 91 and 92 and their registers are
-- the generator's own; running it again adds more orders after the ones already there.
CREATE OR REPLACE PROCEDURE talvo.gerar_volume(
  p_dias integer DEFAULT 730, p_ordens_dia integer DEFAULT 300, p_fim date DEFAULT CURRENT_DATE + 3)
LANGUAGE plpgsql
AS $$
DECLARE
  c_pecuaristas  constant integer := 3000;
  v_inicio       date := p_fim - p_dias + 1;
  v_boi          numeric;
  v_vaca         numeric;
  v_tipo_pec     numeric;
  v_base_ent     numeric;
  v_base_prop    numeric;
  v_base         numeric;
  v_n            bigint;
BEGIN
  IF p_dias < 1 OR p_ordens_dia < 1 THEN
    RAISE EXCEPTION 'Informe ao menos um dia e uma ordem por dia.';
  END IF;
  PERFORM set_config('session_replication_role', 'replica', true);

  ----------------------------------------------------------------------------------------
  -- Registers of the generator's plant
  ----------------------------------------------------------------------------------------
  INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social, cgc, uf) VALUES
    (91, 'Frigorífico Volume Norte Ltda', '11.222.333/0001-81', 'MS'),
    (92, 'Frigorífico Volume Sul Ltda', '22.333.444/0001-90', 'MT')
  ON CONFLICT DO NOTHING;
  INSERT INTO talvo_pec.parametros (codigo_empresa, balanca, aprovacao_ordem_compra, pesagem_recebimento,
         pesagem_item_recebimento, itens_compra_automatico, itens_recebido_automatico, tipo_lote_abate)
  VALUES (91, 'TOLEDO', 1, 0, 1, 1, 1, 'M'), (92, 'LIDER', 0, 1, 0, 1, 1, 'M')
  ON CONFLICT DO NOTHING;
  INSERT INTO talvo_pec.parametro_ordem_compra_gado (codigo_empresa, exibicao_assessor_recebimento)
  VALUES (91, 'R'), (92, 'F') ON CONFLICT DO NOTHING;
  INSERT INTO talvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo,
         pesagem_item_recebimento, utiliza_integ_api_morvanta, modo_operacao_integracao) VALUES
    (91, 91, 'Volume Norte - Abate A', 1, 'M', 1, 0, 0), (92, 91, 'Volume Norte - Abate B', 1, 'M', 0, 0, 0),
    (93, 92, 'Volume Sul - Abate A', 1, 'M', 1, 0, 0), (94, 92, 'Volume Sul - Abate B', 1, 'M', 0, 0, 0)
  ON CONFLICT DO NOTHING;
  INSERT INTO talvo_mat.natureza_operacao (codigo_natureza_operacao, nome)
  VALUES (1101, 'Compra para industrialização - dentro do estado') ON CONFLICT DO NOTHING;

  SELECT min(id_especie_gado) INTO v_boi FROM talvo_pec.especie_gado WHERE sexo = 'M' AND ativo = 1;
  IF v_boi IS NULL THEN
    INSERT INTO talvo_pec.especie_gado (descricao, sexo) VALUES ('Boi', 'M') RETURNING id_especie_gado INTO v_boi;
  END IF;
  SELECT min(id_especie_gado) INTO v_vaca FROM talvo_pec.especie_gado WHERE sexo = 'F' AND ativo = 1;
  IF v_vaca IS NULL THEN
    INSERT INTO talvo_pec.especie_gado (descricao, sexo) VALUES ('Vaca', 'F') RETURNING id_especie_gado INTO v_vaca;
  END IF;
  SELECT id_tipo_entidade INTO v_tipo_pec FROM talvo_ven.tipo_entidade WHERE codigo_tipo_entidade = 5;
  IF v_tipo_pec IS NULL THEN
    INSERT INTO talvo_ven.tipo_entidade (codigo_tipo_entidade, descricao) VALUES (5, 'Pecuarista')
    RETURNING id_tipo_entidade INTO v_tipo_pec;
  END IF;

  -- ranchers with codes 900001.., one property each with its distances to both plants
  IF NOT EXISTS (SELECT 1 FROM talvo_ven.entidade WHERE codigo_entidade = 900001) THEN
    v_base_ent := nextval('talvo_ven.sq_entidade');
    PERFORM setval('talvo_ven.sq_entidade', (v_base_ent + c_pecuaristas)::bigint);
    INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj, ativa)
    SELECT v_base_ent + g, 900000 + g, 'Pecuarista Volume ' || g, lpad((10000000000 + g)::text, 11, '0'), 1
      FROM generate_series(1, c_pecuaristas) g;
    INSERT INTO talvo_ven.relacionamento_entidade (id_entidade, id_tipo_entidade)
    SELECT v_base_ent + g, v_tipo_pec FROM generate_series(1, c_pecuaristas) g;
    v_base_prop := nextval('talvo_pec.sq_propriedade_rural');
    PERFORM setval('talvo_pec.sq_propriedade_rural', (v_base_prop + c_pecuaristas)::bigint);
    INSERT INTO talvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, descricao, inscricao_produtor)
    SELECT v_base_prop + g, v_base_ent + g, 'Fazenda Volume ' || g, '28.' || lpad(g::text, 6, '0')
      FROM generate_series(1, c_pecuaristas) g;
    INSERT INTO talvo_pec.propriedade_rural_distancia (id_propriedade_rural, codigo_empresa, distancia_terra, distancia_asfalto)
    SELECT v_base_prop + g, e, g % 40, 50 + (g * 7) % 500 FROM generate_series(1, c_pecuaristas) g, (VALUES (91), (92)) AS x(e);
  END IF;
  SELECT e.id_entidade - 1, p.id_propriedade_rural - 1 INTO v_base_ent, v_base_prop
    FROM talvo_ven.entidade e JOIN talvo_pec.propriedade_rural p ON p.id_entidade = e.id_entidade
   WHERE e.codigo_entidade = 900001;

  ----------------------------------------------------------------------------------------
  -- Purchase orders and their items
  ----------------------------------------------------------------------------------------
  v_n := p_dias::bigint * p_ordens_dia;
  v_base := nextval('talvo_pec.sq_ordem_compra_gado');
  PERFORM setval('talvo_pec.sq_ordem_compra_gado', (v_base + v_n)::bigint);

  CREATE TEMP TABLE vol_ordem ON COMMIT DROP AS
  SELECT v_base + (d * p_ordens_dia + k) AS id,
         (v_inicio + d)::timestamp AS data_abate,
         CASE WHEN k % 4 < 2 THEN 91 ELSE 92 END AS empresa,
         91 + (k % 4) AS linha,
         k AS sequencia,
         1 + ((d * 7919 + k * 104729) % c_pecuaristas) AS pecuarista,
         10 + (d + k) % 21 AS bois,
         (d * 3 + k) % 16 AS vacas,
         CASE WHEN k % 10 < 3 THEN 2 ELSE 1 END AS recebimentos
    FROM generate_series(0, p_dias - 1) d, generate_series(1, p_ordens_dia) k;

  INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_compra, data_abate,
         usuario, id_entidade_proprietario, id_propriedade_rural, valor_total, situacao, usuario_fechamento, data_fechamento,
         usuario_aprovacao, data_aprovacao, pesar_balanca, peso_morto, rastreado)
  SELECT o.id, o.empresa, o.linha, o.data_abate - interval '7 days', o.data_abate, 'comprador',
         v_base_ent + o.pecuarista, v_base_prop + o.pecuarista, o.bois * 3300 + o.vacas * 2700,
         CASE WHEN o.data_abate < CURRENT_DATE THEN 'RE' WHEN o.empresa = 91 THEN 'AP' ELSE 'FE' END,
         'comprador', o.data_abate - interval '6 days',
         CASE WHEN o.empresa = 91 THEN 'gerente' END, CASE WHEN o.empresa = 91 THEN o.data_abate - interval '5 days' END,
         1, 0, o.sequencia % 2
    FROM vol_ordem o;

  INSERT INTO talvo_pec.item_ordem_compra_gado (id_item_ordem_compra_gado, id_ordem_compra_gado, id_especie_gado, quantidade, valor_unitario)
  SELECT nextval('talvo_pec.sq_item_ordem_compra_gado'), o.id, x.especie, x.quantidade, x.preco
    FROM vol_ordem o
    CROSS JOIN LATERAL (VALUES (v_boi, o.bois, 3300.00), (v_vaca, o.vacas, 2700.00)) AS x(especie, quantidade, preco)
   WHERE x.quantidade > 0;

  INSERT INTO talvo_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, sequencia, numero_lote, integral, situacao_lote,
         rastreado, data_fechamento, usuario_fechamento)
  SELECT nextval('talvo_pec.sq_lote_abate'), o.id, o.data_abate, o.sequencia, o.sequencia, 1, 'C', o.sequencia % 2,
         CASE WHEN o.data_abate < CURRENT_DATE THEN o.data_abate - interval '1 day' + interval '17 hours' END,
         CASE WHEN o.data_abate < CURRENT_DATE THEN 'programador' END
    FROM vol_ordem o;

  ----------------------------------------------------------------------------------------
  -- Receptions of the orders already slaughtered
  ----------------------------------------------------------------------------------------
  CREATE TEMP TABLE vol_receb ON COMMIT DROP AS
  SELECT nextval('talvo_pec.sq_recebimento_gado') AS id_rec, nextval('talvo_pec.sq_pesagem_gado') AS id_pes,
         o.id AS id_ord, o.data_abate, o.empresa, o.linha, o.sequencia, o.pecuarista, r AS ordem_receb,
         -- the first truck brings the remainder
         o.bois / o.recebimentos + CASE WHEN r = 1 THEN o.bois % o.recebimentos ELSE 0 END AS bois_r,
         o.vacas / o.recebimentos + CASE WHEN r = 1 THEN o.vacas % o.recebimentos ELSE 0 END AS vacas_r
    FROM vol_ordem o, generate_series(1, 2) r
   WHERE o.data_abate < CURRENT_DATE AND r <= o.recebimentos;

  INSERT INTO talvo_pec.pesagem_gado (id_pesagem_gado, id_ordem_compra_gado, id_propriedade_rural, peso_bruto, tara, peso_liquido,
         data_peso_bruto, data_tara, data, balanceiro, quantidade_bovino, placa_caminhao, uf_placa, km_rodado, motorista,
         data_embarque, data_chegada)
  SELECT r.id_pes, r.id_ord, v_base_prop + r.pecuarista, 14500 + r.bois_r * 510 + r.vacas_r * 430, 14500,
         r.bois_r * 510 + r.vacas_r * 430,
         r.data_abate - interval '18 hours' + r.sequencia * interval '2 minutes',
         r.data_abate - interval '17 hours' + r.sequencia * interval '2 minutes',
         r.data_abate - interval '18 hours', 'balanceiro', r.bois_r + r.vacas_r,
         'VOL' || lpad(((r.pecuarista * 13 + r.ordem_receb) % 10000)::text, 4, '0'), 'MS', 50 + (r.pecuarista * 7) % 500,
         'Motorista ' || (r.pecuarista % 97), r.data_abate - interval '26 hours',
         r.data_abate - interval '18 hours 30 minutes'
    FROM vol_receb r;

  INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, conferente, data_emissao,
         id_propriedade_rural, id_entidade_proprietario, pecuarista_principal, id_pesagem_gado, tempo_viagem, meio_transporte,
         motorista, data_embarque, data_chegada, km_recebimento, km_negociado, placa_caminhao, uf_placa,
         usuario_fechamento, data_fechamento)
  SELECT r.id_rec, r.id_ord, 'conferente', r.data_abate, v_base_prop + r.pecuarista, v_base_ent + r.pecuarista, 0, r.id_pes,
         '07:50', 'CA', 'Motorista ' || (r.pecuarista % 97),
         r.data_abate - interval '26 hours', r.data_abate - interval '18 hours 30 minutes',
         50 + (r.pecuarista * 7) % 500, 0, 'VOL' || lpad(((r.pecuarista * 13 + r.ordem_receb) % 10000)::text, 4, '0'), 'MS',
         'conferente', r.data_abate - interval '14 hours'
    FROM vol_receb r;

  -- head counts per category
  CREATE TEMP TABLE vol_item ON COMMIT DROP AS
  SELECT nextval('talvo_pec.sq_item_recebimento_gado') AS id_item, r.id_rec, r.linha, r.sequencia, r.ordem_receb,
         x.especie, x.quantidade, x.n AS ordem_item, (r.sequencia % 2) AS rastreado
    FROM vol_receb r
    CROSS JOIN LATERAL (VALUES (v_boi, r.bois_r, 1), (v_vaca, r.vacas_r, 2)) AS x(especie, quantidade, n)
   WHERE x.quantidade > 0;

  INSERT INTO talvo_pec.item_recebimento_gado (id_item_recebimento_gado, id_recebimento_gado, id_especie_gado, quantidade)
  SELECT i.id_item, i.id_rec, i.especie, i.quantidade FROM vol_item i;

  -- lines A weigh their animals by pen in groups of up to eight live head, one dead head in
  -- every twentieth item; lines B type the pens
  CREATE TEMP TABLE vol_pesagem ON COMMIT DROP AS
  SELECT i.id_item, 100 + (i.sequencia * 2 + i.ordem_item) % 80 AS curral, g.tipo, g.quantidade,
         g.quantidade * CASE WHEN i.ordem_item = 1 THEN 510 ELSE 430 END AS peso
    FROM vol_item i
    CROSS JOIN LATERAL (
      SELECT 'V'::varchar AS tipo, least(8, i.quantidade - CASE WHEN i.id_item % 20 = 0 THEN 1 ELSE 0 END - (k - 1) * 8) AS quantidade
        FROM generate_series(1, ((i.quantidade + 7) / 8)::integer) k
      UNION ALL
      SELECT 'M', 1 WHERE i.id_item % 20 = 0
    ) g
   WHERE i.linha IN (91, 93) AND g.quantidade > 0;

  INSERT INTO talvo_pec.lote_abate_curral (id_lote_abate_curral, id_item_recebimento_gado, numero_curral, quantidade,
         quantidade_morto, quantidade_rejeitado, quantidade_emergencia, situacao, rastreado)
  SELECT nextval('talvo_pec.sq_lote_abate_curral'), a.id_item, a.curral, a.vivos, a.mortos, 0, 0, 'C', a.rastreado
    FROM (SELECT p.id_item, p.curral, coalesce(sum(p.quantidade) FILTER (WHERE p.tipo = 'V'), 0) AS vivos,
                 coalesce(sum(p.quantidade) FILTER (WHERE p.tipo = 'M'), 0) AS mortos, min(i.rastreado) AS rastreado
            FROM vol_pesagem p JOIN vol_item i ON i.id_item = p.id_item
           GROUP BY p.id_item, p.curral
          UNION ALL
          SELECT i.id_item, 100 + (i.sequencia * 2 + i.ordem_item) % 80, i.quantidade, 0, i.rastreado
            FROM vol_item i WHERE i.linha IN (92, 94)) a;

  INSERT INTO talvo_pec.lote_abate_pesagem (id_lote_abate_pesagem, id_lote_abate_curral, id_item_recebimento_gado, numero_curral,
         quantidade, peso, tara, manual, tipo_pesagem, data_criacao, usuario_criacao)
  SELECT nextval('talvo_pec.sq_lote_abate_pesagem'), c.id_lote_abate_curral, p.id_item, p.curral, p.quantidade, p.peso, 0,
         0, p.tipo, date_trunc('day', now())::timestamp(0) - interval '1 day', 'balanceiro'
    FROM vol_pesagem p
    JOIN talvo_pec.lote_abate_curral c ON c.id_item_recebimento_gado = p.id_item AND c.numero_curral = p.curral;

  -- pens on the order's slaughter lot
  UPDATE talvo_pec.lote_abate_curral c SET id_lote_abate = l.id_lote_abate
    FROM vol_item i
    JOIN talvo_pec.recebimento_gado r ON r.id_recebimento_gado = i.id_rec
    JOIN talvo_pec.lote_abate l ON l.id_ordem_compra_gado = r.id_ordem_compra_gado
   WHERE c.id_item_recebimento_gado = i.id_item;

  -- one producer invoice per truck, with one item per category
  CREATE TEMP TABLE vol_nota ON COMMIT DROP AS
  SELECT nextval('talvo_pec.sq_nota_fiscal_produtor') AS id_nota, r.*
    FROM vol_receb r;

  INSERT INTO talvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_ordem_compra_gado, id_recebimento_gado,
         id_propriedade_rural, id_entidade, codigo_natureza_operacao, numero_nota_fiscal_produtor, serie, data_emissao,
         data_entrada, modelo_documento_fiscal, especie, base_calculo_icms, aliquota_icms, valor_icms, valor_total)
  SELECT n.id_nota, n.id_ord, n.id_rec, v_base_prop + n.pecuarista, v_base_ent + n.pecuarista, 1101,
         n.id_nota % 1000000, '1', n.data_abate - interval '2 days', n.data_abate - interval '1 day', 4, 'NFP', 0, 0, 0,
         n.bois_r * 3300 + n.vacas_r * 2700
    FROM vol_nota n;

  INSERT INTO talvo_pec.item_nota_fiscal_produtor (id_item_nota_fiscal_produtor, id_nota_fiscal_produtor, id_especie_gado,
         quantidade, valor, base_calculo_icms, aliquota_icms, valor_icms)
  SELECT nextval('talvo_pec.sq_item_nota_fiscal_produtor'), n.id_nota, x.especie, x.quantidade, x.quantidade * x.preco, 0, 0, 0
    FROM vol_nota n
    CROSS JOIN LATERAL (VALUES (v_boi, n.bois_r, 3300), (v_vaca, n.vacas_r, 2700)) AS x(especie, quantidade, preco)
   WHERE x.quantidade > 0;

  PERFORM set_config('session_replication_role', 'origin', true);
END
$$;
