-- Messages for the user. The error form of the screens hands the server's failure text to
-- talvo.pkg_erro__mensagem_erro, which says in Portuguese what went wrong, naming tables,
-- fields and rules by the descriptions below (COMMENT ON ...). Texts it does not recognise
-- are returned as they came.

------------------------------------------------------------------------------------------
-- Descriptions of tables, fields and rules
------------------------------------------------------------------------------------------

COMMENT ON TABLE talvo.config_talvo IS 'Configurações do Sistema';
COMMENT ON TABLE talvo.talvo_session IS 'Parâmetros da Sessão';
COMMENT ON TABLE talvo.usuario_direito IS 'Direitos do Usuário';
COMMENT ON TABLE talvo.usuario_empresa IS 'Empresas do Usuário';
COMMENT ON TABLE talvo.parametro_nls IS 'Parâmetros Regionais da Sessão';
COMMENT ON TABLE talvo.papel_senha IS 'Senhas de Papéis';
COMMENT ON TABLE talvo_mat.estado IS 'Estado';
COMMENT ON TABLE talvo_fin.cidade IS 'Cidade';
COMMENT ON TABLE talvo_fin.cep IS 'CEP';
COMMENT ON TABLE talvo_fis.empresa IS 'Empresa';
COMMENT ON TABLE talvo_fis.situacao_tributaria IS 'Situação Tributária';
COMMENT ON TABLE talvo_fis.inconsistencia_contabilizacao IS 'Inconsistências da Contabilização';
COMMENT ON TABLE talvo_fis.controle_timbrado IS 'Controle de Timbrado';
COMMENT ON TABLE talvo_ven.tipo_entidade IS 'Tipo de Entidade';
COMMENT ON TABLE talvo_ven.entidade IS 'Entidade';
COMMENT ON TABLE talvo_ven.relacionamento_entidade IS 'Relacionamento da Entidade';
COMMENT ON TABLE talvo_ven.transportadora IS 'Transportadora';
COMMENT ON TABLE talvo_ven.grupo_icms IS 'Grupo de ICMS';
COMMENT ON TABLE talvo_ven.item_grupo_icms IS 'Item do Grupo de ICMS';
COMMENT ON TABLE talvo_ven.produto IS 'Produto';
COMMENT ON TABLE talvo_mat.natureza_operacao IS 'Natureza de Operação';
COMMENT ON TABLE talvo_mat.fornecedor IS 'Fornecedor';
COMMENT ON TABLE talvo_mat.nota_entrada_parametros IS 'Parâmetros da Nota de Entrada';
COMMENT ON TABLE talvo_mat.nota_entrada IS 'Nota de Entrada';
COMMENT ON TABLE talvo_mat.nota_entrada_documentos IS 'Documentos da Nota de Entrada';
COMMENT ON TABLE talvo_mat.integracao_api IS 'API de Integração';
COMMENT ON TABLE talvo_mat.integracao_recurso IS 'Recurso de Integração';
COMMENT ON TABLE talvo_mat.integracao_log IS 'Log de Integração';
COMMENT ON TABLE talvo_rh.funcionario IS 'Funcionário';
COMMENT ON TABLE talvo_fro.tipo_frota IS 'Tipo de Frota';
COMMENT ON TABLE talvo_fro.equipamento IS 'Veículo';
COMMENT ON TABLE talvo_pcp.linha_producao IS 'Linha de Produção';
COMMENT ON TABLE talvo_pcp.morvantaapi_contingencia IS 'Contingência da Integração';
COMMENT ON TABLE talvo_pcp.balanca IS 'Modelo de Balança';
COMMENT ON TABLE talvo_pcp.parametro_balanca IS 'Parâmetros de Balança da Estação';
COMMENT ON TABLE talvo_pcp.parametro_balanca_item IS 'Balança da Estação';
COMMENT ON TABLE talvo_pec.especie_gado IS 'Espécie de Gado';
COMMENT ON TABLE talvo_pec.raca IS 'Raça';
COMMENT ON TABLE talvo_pec.propriedade_rural IS 'Propriedade Rural';
COMMENT ON TABLE talvo_pec.propriedade_rural_distancia IS 'Distância da Propriedade Rural';
COMMENT ON TABLE talvo_pec.historico_bloqueio_propriedade IS 'Histórico de Bloqueio da Propriedade';
COMMENT ON TABLE talvo_pec.pecuarista IS 'Pecuarista';
COMMENT ON TABLE talvo_pec.pecuarista_assinatura IS 'Cartão de Assinatura do Pecuarista';
COMMENT ON TABLE talvo_pec.motivo_recusa_documentacao IS 'Motivo de Recusa da Documentação';
COMMENT ON TABLE talvo_pec.destino_abate IS 'Destino de Abate';
COMMENT ON TABLE talvo_pec.parametros IS 'Parâmetros da Pecuária';
COMMENT ON TABLE talvo_pec.parametro_ordem_compra_gado IS 'Parâmetros da Ordem de Compra de Gado';
COMMENT ON TABLE talvo_pec.ordem_compra_gado IS 'Ordem de Compra de Gado';
COMMENT ON TABLE talvo_pec.item_ordem_compra_gado IS 'Item da Ordem de Compra de Gado';
COMMENT ON TABLE talvo_pec.acerto IS 'Acerto do Pecuarista';
COMMENT ON TABLE talvo_pec.categoria_pesagem IS 'Categoria de Pesagem';
COMMENT ON TABLE talvo_pec.pesagem IS 'Pesagem do Balancão';
COMMENT ON TABLE talvo_pec.pesagem_gado IS 'Pesagem do Caminhão';
COMMENT ON TABLE talvo_pec.recebimento_gado_assinatura IS 'Conferência da Documentação';
COMMENT ON TABLE talvo_pec.recebimento_gado IS 'Recebimento de Gado';
COMMENT ON TABLE talvo_pec.item_recebimento_gado IS 'Item do Recebimento de Gado';
COMMENT ON TABLE talvo_pec.lote_abate IS 'Lote de Abate';
COMMENT ON TABLE talvo_pec.lote_abate_curral IS 'Alocação de Curral';
COMMENT ON TABLE talvo_pec.lote_abate_pesagem IS 'Pesagem por Curral';
COMMENT ON TABLE talvo_pec.lote_matanca IS 'Lote de Matança';
COMMENT ON TABLE talvo_pec.carcaca_pesagem IS 'Pesagem de Carcaça';
COMMENT ON TABLE talvo_pec.nota_fiscal_produtor IS 'Nota Fiscal de Produtor';
COMMENT ON TABLE talvo_pec.item_nota_fiscal_produtor IS 'Item da Nota Fiscal de Produtor';
COMMENT ON TABLE talvo_pec.atestado_sanitario IS 'Atestado Sanitário';

-- Fields the user fills in and the database requires or checks
COMMENT ON COLUMN talvo_ven.entidade.codigo_entidade IS 'Código da Entidade';
COMMENT ON COLUMN talvo_ven.entidade.nome IS 'Nome';
COMMENT ON COLUMN talvo_ven.transportadora.razao_social IS 'Razão Social';
COMMENT ON COLUMN talvo_pec.propriedade_rural.descricao IS 'Descrição da Propriedade';
COMMENT ON COLUMN talvo_pec.propriedade_rural.id_entidade IS 'Pecuarista';
COMMENT ON COLUMN talvo_pec.raca.codigo_raca IS 'Código da Raça';
COMMENT ON COLUMN talvo_pec.ordem_compra_gado.id_linha_producao IS 'Linha de Produção';
COMMENT ON COLUMN talvo_pec.ordem_compra_gado.situacao IS 'Situação';
COMMENT ON COLUMN talvo_pec.recebimento_gado.id_ordem_compra_gado IS 'Ordem de Compra';
COMMENT ON COLUMN talvo_pec.recebimento_gado.id_propriedade_rural IS 'Propriedade Rural';
COMMENT ON COLUMN talvo_pec.recebimento_gado.id_entidade_proprietario IS 'Pecuarista';
COMMENT ON COLUMN talvo_pec.recebimento_gado.sequencial_transportadora IS 'Transportadora';
COMMENT ON COLUMN talvo_pec.recebimento_gado.codigo_motorista IS 'Motorista';
COMMENT ON COLUMN talvo_pec.recebimento_gado.codigo_tipo_frota IS 'Tipo de Frota';
COMMENT ON COLUMN talvo_pec.recebimento_gado.equipamento_codigo IS 'Veículo';
COMMENT ON COLUMN talvo_pec.recebimento_gado.placa_caminhao IS 'Placa';
COMMENT ON COLUMN talvo_pec.recebimento_gado.uf_placa IS 'UF da Placa';
COMMENT ON COLUMN talvo_pec.item_recebimento_gado.id_recebimento_gado IS 'Recebimento';
COMMENT ON COLUMN talvo_pec.item_recebimento_gado.id_especie_gado IS 'Espécie';
COMMENT ON COLUMN talvo_pec.item_recebimento_gado.quantidade IS 'Quantidade';
COMMENT ON COLUMN talvo_pec.item_recebimento_gado.id_raca IS 'Raça';
COMMENT ON COLUMN talvo_pec.pesagem_gado.id_ordem_compra_gado IS 'Ordem de Compra';
COMMENT ON COLUMN talvo_pec.pesagem_gado.placa_caminhao IS 'Placa';
COMMENT ON COLUMN talvo_pec.lote_abate_curral.numero_curral IS 'Curral';
COMMENT ON COLUMN talvo_pec.lote_abate_curral.id_item_recebimento_gado IS 'Item do Recebimento';
COMMENT ON COLUMN talvo_pec.lote_abate_pesagem.id_item_recebimento_gado IS 'Item do Recebimento';
COMMENT ON COLUMN talvo_pec.lote_abate_pesagem.numero_curral IS 'Curral';
COMMENT ON COLUMN talvo_pec.lote_abate_pesagem.quantidade IS 'Quantidade';
COMMENT ON COLUMN talvo_pec.lote_abate_pesagem.peso IS 'Peso';
COMMENT ON COLUMN talvo_pec.lote_abate_pesagem.tipo_pesagem IS 'Tipo de Pesagem';
COMMENT ON COLUMN talvo_pec.nota_fiscal_produtor.id_ordem_compra_gado IS 'Ordem de Compra';
COMMENT ON COLUMN talvo_pec.nota_fiscal_produtor.id_recebimento_gado IS 'Recebimento';
COMMENT ON COLUMN talvo_pec.nota_fiscal_produtor.id_propriedade_rural IS 'Propriedade Rural';
COMMENT ON COLUMN talvo_pec.nota_fiscal_produtor.id_entidade IS 'Pecuarista';
COMMENT ON COLUMN talvo_pec.nota_fiscal_produtor.codigo_natureza_operacao IS 'Natureza de Operação';
COMMENT ON COLUMN talvo_pec.nota_fiscal_produtor.numero_nota_fiscal_produtor IS 'Número da Nota Fiscal';
COMMENT ON COLUMN talvo_pec.nota_fiscal_produtor.modelo_documento_fiscal IS 'Modelo do Documento Fiscal';
COMMENT ON COLUMN talvo_pec.nota_fiscal_produtor.valor_total IS 'Valor Total';
COMMENT ON COLUMN talvo_pec.nota_fiscal_produtor.id_controle_timbrado IS 'Número do Timbrado';
COMMENT ON COLUMN talvo_pec.item_nota_fiscal_produtor.id_nota_fiscal_produtor IS 'Nota Fiscal';
COMMENT ON COLUMN talvo_pec.item_nota_fiscal_produtor.id_especie_gado IS 'Espécie';
COMMENT ON COLUMN talvo_pec.item_nota_fiscal_produtor.quantidade IS 'Quantidade';
COMMENT ON COLUMN talvo_pec.item_nota_fiscal_produtor.valor IS 'Valor Total';
COMMENT ON COLUMN talvo_pec.atestado_sanitario.numero_atestado IS 'Número do Atestado';
COMMENT ON COLUMN talvo_pec.recebimento_gado_assinatura.documentacao_aceita IS 'Documentação Aceita';
COMMENT ON COLUMN talvo_pec.recebimento_gado_assinatura.usuario_conferencia IS 'Usuário da Conferência';
COMMENT ON COLUMN talvo_pec.recebimento_gado_assinatura.data_conferencia IS 'Data da Conferência';
COMMENT ON COLUMN talvo_pec.recebimento_gado_assinatura.usuario_autorizacao IS 'Supervisor que Autorizou';

-- Rules whose breach deserves its own sentence
COMMENT ON CONSTRAINT uk_atestado_sanitario_numero ON talvo_pec.atestado_sanitario
  IS 'Este atestado sanitário já foi informado nesta nota fiscal.';
COMMENT ON CONSTRAINT uk_entidade_codigo ON talvo_ven.entidade
  IS 'Já existe uma entidade com este código.';
COMMENT ON CONSTRAINT uk_raca_codigo ON talvo_pec.raca
  IS 'Já existe uma raça com este código.';
COMMENT ON CONSTRAINT uk_parametro_balanca_estacao ON talvo_pcp.parametro_balanca
  IS 'Esta estação já possui parâmetros de balança para a empresa.';
COMMENT ON INDEX talvo_pec.uk_lote_abate_curral_item_curral
  IS 'Este item do recebimento já possui uma alocação neste curral.';
COMMENT ON CONSTRAINT ck_lote_abate_pesagem_quantidade ON talvo_pec.lote_abate_pesagem
  IS 'A quantidade de cabeças da pesagem deve ser maior que zero.';
COMMENT ON CONSTRAINT ck_lote_abate_pesagem_peso ON talvo_pec.lote_abate_pesagem
  IS 'O peso da pesagem não pode ser negativo.';
COMMENT ON CONSTRAINT ck_lote_abate_pesagem_tipo ON talvo_pec.lote_abate_pesagem
  IS 'O tipo da pesagem deve ser Vivos (V), Mortos (M), Rejeitados (R) ou Emergência (E).';
COMMENT ON CONSTRAINT ck_item_recebimento_gado_quantidade ON talvo_pec.item_recebimento_gado
  IS 'A quantidade de cabeças recebidas não pode ser negativa.';
COMMENT ON CONSTRAINT ck_lote_abate_curral_quantidade ON talvo_pec.lote_abate_curral
  IS 'A quantidade de vivos do curral não pode ser negativa.';
COMMENT ON CONSTRAINT ck_lote_abate_curral_morto ON talvo_pec.lote_abate_curral
  IS 'A quantidade de mortos do curral não pode ser negativa.';
COMMENT ON CONSTRAINT ck_lote_abate_curral_rejeitado ON talvo_pec.lote_abate_curral
  IS 'A quantidade de rejeitados do curral não pode ser negativa.';
COMMENT ON CONSTRAINT ck_lote_abate_curral_emergencia ON talvo_pec.lote_abate_curral
  IS 'A quantidade de emergência do curral não pode ser negativa.';
COMMENT ON CONSTRAINT ck_nota_fiscal_produtor_chave ON talvo_pec.nota_fiscal_produtor
  IS 'A chave de acesso deve possuir 44 dígitos.';
COMMENT ON CONSTRAINT ck_ordem_compra_gado_situacao ON talvo_pec.ordem_compra_gado
  IS 'Situação da Ordem de Compra inválida.';
COMMENT ON CONSTRAINT ck_especie_gado_sexo ON talvo_pec.especie_gado
  IS 'O sexo da espécie deve ser M (machos) ou F (fêmeas).';

------------------------------------------------------------------------------------------
-- PKG_ERRO
------------------------------------------------------------------------------------------

-- The description of a table of the suite named in a server message (first match over the
-- suite's schemas), or its name in words.
CREATE OR REPLACE FUNCTION talvo.erro_descricao_tabela(p_tabela text) RETURNS text
LANGUAGE sql STABLE
AS $$
  SELECT coalesce(
           (SELECT obj_description(c.oid, 'pg_class')
              FROM pg_catalog.pg_class c
              JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
             WHERE c.relname = p_tabela AND n.nspname LIKE 'talvo%'
             ORDER BY n.nspname LIMIT 1),
           initcap(replace(p_tabela, '_', ' ')))
$$;

CREATE OR REPLACE FUNCTION talvo.erro_descricao_coluna(p_tabela text, p_coluna text) RETURNS text
LANGUAGE sql STABLE
AS $$
  SELECT coalesce(
           (SELECT col_description(c.oid, a.attnum)
              FROM pg_catalog.pg_class c
              JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
              JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attname = p_coluna
             WHERE c.relname = p_tabela AND n.nspname LIKE 'talvo%'
             ORDER BY n.nspname LIMIT 1),
           (SELECT string_agg(CASE w
                                WHEN 'descricao' THEN 'Descrição' WHEN 'observacao' THEN 'Observação'
                                WHEN 'numero' THEN 'Número' WHEN 'razao' THEN 'Razão'
                                WHEN 'situacao' THEN 'Situação' WHEN 'especie' THEN 'Espécie'
                                WHEN 'emissao' THEN 'Emissão' WHEN 'aliquota' THEN 'Alíquota'
                                WHEN 'natureza' THEN 'Natureza' WHEN 'operacao' THEN 'Operação'
                                WHEN 'recebimento' THEN 'Recebimento' WHEN 'conferencia' THEN 'Conferência'
                                WHEN 'usuario' THEN 'Usuário' WHEN 'calculo' THEN 'Cálculo'
                                WHEN 'de' THEN 'de' WHEN 'da' THEN 'da' WHEN 'do' THEN 'do'
                                ELSE initcap(w) END, ' ' ORDER BY n)
              FROM regexp_split_to_table(regexp_replace(p_coluna, '^(id|codigo|sequencial)_', ''), '_')
                   WITH ORDINALITY AS t(w, n)))
$$;

-- Turns the server's failure text into a message for the user. Handles the text alone or
-- as the client library shows it ("ERROR:  ...", with DETAIL lines).
CREATE OR REPLACE FUNCTION talvo.pkg_erro__mensagem_erro(p_mensagem text) RETURNS text
LANGUAGE plpgsql STABLE
AS $$
DECLARE
  m             text[];
  v_tabela      text;
  v_restricao   text;
  v_comentario  text;
  v_referencia  text;
  v_colunas     text;
BEGIN
  IF p_mensagem IS NULL THEN
    RETURN NULL;
  END IF;

  -- unique key
  m := regexp_match(p_mensagem, 'duplicate key value violates unique constraint "([^"]+)"');
  IF m IS NOT NULL THEN
    v_restricao := m[1];
    SELECT coalesce(obj_description(con.oid, 'pg_constraint'), obj_description(i.oid, 'pg_class')),
           t.relname,
           (SELECT string_agg(talvo.erro_descricao_coluna(t.relname, a.attname), ', ' ORDER BY k.n)
              FROM unnest(ix.indkey::int2[]) WITH ORDINALITY AS k(attnum, n)
              JOIN pg_catalog.pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum)
      INTO v_comentario, v_tabela, v_colunas
      FROM pg_catalog.pg_class i
      JOIN pg_catalog.pg_namespace n ON n.oid = i.relnamespace AND n.nspname LIKE 'talvo%'
      JOIN pg_catalog.pg_index ix ON ix.indexrelid = i.oid
      JOIN pg_catalog.pg_class t ON t.oid = ix.indrelid
      LEFT JOIN pg_catalog.pg_constraint con ON con.conindid = i.oid AND con.conrelid = t.oid
     WHERE i.relname = v_restricao
     LIMIT 1;
    IF v_comentario IS NOT NULL THEN
      RETURN 'Registro duplicado! ' || v_comentario;
    ELSIF v_tabela IS NOT NULL THEN
      RETURN 'Registro duplicado! Já existe ' || talvo.erro_descricao_tabela(v_tabela)
             || ' com o mesmo valor em: ' || coalesce(v_colunas, v_restricao) || '.';
    END IF;
    RETURN 'Registro duplicado! Já existe um registro com estes dados (' || v_restricao || ').';
  END IF;

  -- foreign key, on delete: rows of another table still point at the row
  m := regexp_match(p_mensagem, 'update or delete on table "([^"]+)" violates foreign key constraint "([^"]+)" on table "([^"]+)"');
  IF m IS NOT NULL THEN
    RETURN 'Não é possível excluir ou alterar o registro de ' || talvo.erro_descricao_tabela(m[1])
           || ': existem registros de ' || talvo.erro_descricao_tabela(m[3])
           || ' vinculados a ele. Exclua-os primeiro.';
  END IF;

  -- foreign key, on insert or update: the value points at nothing
  m := regexp_match(p_mensagem, 'insert or update on table "([^"]+)" violates foreign key constraint "([^"]+)"');
  IF m IS NOT NULL THEN
    v_tabela := m[1];
    v_restricao := m[2];
    SELECT rt.relname,
           (SELECT string_agg(talvo.erro_descricao_coluna(t.relname, a.attname), ', ' ORDER BY k.n)
              FROM unnest(con.conkey) WITH ORDINALITY AS k(attnum, n)
              JOIN pg_catalog.pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum)
      INTO v_referencia, v_colunas
      FROM pg_catalog.pg_constraint con
      JOIN pg_catalog.pg_class t ON t.oid = con.conrelid AND t.relname = v_tabela
      JOIN pg_catalog.pg_class rt ON rt.oid = con.confrelid
      JOIN pg_catalog.pg_namespace n ON n.oid = con.connamespace AND n.nspname LIKE 'talvo%'
     WHERE con.conname = v_restricao AND con.contype = 'f'
     LIMIT 1;
    IF v_referencia IS NULL THEN
      RETURN 'Não foi possível gravar ' || talvo.erro_descricao_tabela(v_tabela)
             || ': um dos valores informados não está cadastrado (' || v_restricao || ').';
    END IF;
    RETURN 'Não foi possível gravar ' || talvo.erro_descricao_tabela(v_tabela)
           || ': o valor informado em ' || v_colunas || ' não está cadastrado em '
           || talvo.erro_descricao_tabela(v_referencia) || '.';
  END IF;

  -- required field left empty
  m := regexp_match(p_mensagem, 'null value in column "([^"]+)" of relation "([^"]+)" violates not-null constraint');
  IF m IS NOT NULL THEN
    RETURN 'O campo ' || talvo.erro_descricao_coluna(m[2], m[1]) || ' de '
           || talvo.erro_descricao_tabela(m[2]) || ' deve ser informado.';
  END IF;

  -- check rule
  m := regexp_match(p_mensagem, 'new row for relation "([^"]+)" violates check constraint "([^"]+)"');
  IF m IS NOT NULL THEN
    SELECT obj_description(con.oid, 'pg_constraint') INTO v_comentario
      FROM pg_catalog.pg_constraint con
      JOIN pg_catalog.pg_class t ON t.oid = con.conrelid AND t.relname = m[1]
      JOIN pg_catalog.pg_namespace n ON n.oid = con.connamespace AND n.nspname LIKE 'talvo%'
     WHERE con.conname = m[2]
     LIMIT 1;
    IF v_comentario IS NOT NULL THEN
      RETURN 'Valor inválido em ' || talvo.erro_descricao_tabela(m[1]) || ': ' || v_comentario;
    END IF;
    RETURN 'Valor inválido em ' || talvo.erro_descricao_tabela(m[1]) || ' (regra ' || m[2] || ').';
  END IF;

  -- text longer than its field
  m := regexp_match(p_mensagem, 'value too long for type character varying\((\d+)\)');
  IF m IS NOT NULL THEN
    RETURN 'Valor informado maior que o permitido para o campo (máximo de ' || m[1] || ' caracteres).';
  END IF;

  -- number larger than its field
  IF p_mensagem ~ 'numeric field overflow' THEN
    RETURN 'Valor numérico informado maior que o permitido para o campo.';
  END IF;

  -- rights
  m := regexp_match(p_mensagem, 'permission denied for (?:table|relation|sequence|view) ([A-Za-z0-9_."]+)');
  IF m IS NOT NULL THEN
    RETURN 'Usuário sem permissão de acesso a ' || talvo.erro_descricao_tabela(replace(m[1], '"', '')) || '.';
  END IF;

  -- locks
  IF p_mensagem ~ '(deadlock detected|could not obtain lock|could not serialize access)' THEN
    RETURN 'O registro está sendo alterado por outro usuário. Aguarde um instante e tente novamente.';
  END IF;

  RETURN p_mensagem;
END
$$;
