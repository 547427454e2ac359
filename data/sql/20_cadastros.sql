-- Registers shared by the whole suite: companies, addresses, entities, suppliers, staff,
-- fleet, production lines and the scale parameters of the workstations.
--
-- Conventions: numbers (keys, amounts, weights, flags) are numeric, so that a key bound as
-- "1234" or "1234.0" finds its row; names and codes are text; dates with time are
-- timestamp(0). A surrogate key draws from the sequence SQ_<table> of the table's schema
-- (the screens draw it themselves; the column default serves loaders). Flags are 0/1.

------------------------------------------------------------------------------------------
-- TALVO: suite core
------------------------------------------------------------------------------------------

-- One row: the suite-wide configuration, read column by column.
CREATE TABLE IF NOT EXISTS talvo.config_talvo (
  id_config_talvo                numeric(1) DEFAULT 1 NOT NULL
                                   CONSTRAINT pk_config_talvo PRIMARY KEY
                                   CONSTRAINT ck_config_talvo_uma_linha CHECK (id_config_talvo = 1),
  codigo_pais_empresa            numeric(5) DEFAULT 55 NOT NULL,
  lotes_abate_manual_reservados  numeric(1) DEFAULT 0 NOT NULL,
  utiliza_ordem_recebimento      numeric(1) DEFAULT 0 NOT NULL,
  arquivo_balancao               varchar(260),
  permite_pecuarista_nulo_oc     numeric(1) DEFAULT 0 NOT NULL,
  layout_ticket_balancao_receb   varchar(20),
  calculo_faturamento            varchar(20)
);
INSERT INTO talvo.config_talvo (id_config_talvo) VALUES (1) ON CONFLICT DO NOTHING;

-- Parameters that a host program hands to the screens it loads. Each row belongs to the
-- session that wrote it (rows of one session are invisible to the others, see the policy
-- below), so two workstations starting at once never read or delete each other's
-- parameters, among them the connection password. Unlogged: the rows live for seconds.
CREATE UNLOGGED TABLE IF NOT EXISTS talvo.talvo_session (
  name       varchar(100) NOT NULL,
  c_value    varchar(4000),
  n_value    numeric,
  id_sessao  varchar(60) DEFAULT talvo.id_sessao() NOT NULL
);
CREATE INDEX IF NOT EXISTS ix_talvo_session_sessao ON talvo.talvo_session (id_sessao, name);

-- Roles a session has enabled with their password (talvo.set_role, the only writer); read
-- through talvo.papel_habilitado(). Rows of ended sessions are removed with the session rows.
CREATE UNLOGGED TABLE IF NOT EXISTS talvo.papel_habilitado_sessao (
  id_sessao  varchar(60) NOT NULL,
  papel      varchar(128) NOT NULL,
  CONSTRAINT pk_papel_habilitado_sessao PRIMARY KEY (id_sessao, papel)
);

-- Rights of a database user over the screens: 1 = may not insert / change / delete;
-- no row or a null column means allowed.
CREATE TABLE IF NOT EXISTS talvo.usuario_direito (
  username   varchar(128) NOT NULL CONSTRAINT pk_usuario_direito PRIMARY KEY,
  no_insert  numeric(1) CONSTRAINT ck_usuario_direito_no_insert CHECK (no_insert IN (0, 1)),
  no_update  numeric(1) CONSTRAINT ck_usuario_direito_no_update CHECK (no_update IN (0, 1)),
  no_delete  numeric(1) CONSTRAINT ck_usuario_direito_no_delete CHECK (no_delete IN (0, 1))
);

-- Session settings of the suite (date style, time zone, numeric characters), applied to a
-- session by talvo.set_nls_parameters. A null value leaves the server's own setting.
CREATE TABLE IF NOT EXISTS talvo.parametro_nls (
  parametro  varchar(30) NOT NULL CONSTRAINT pk_parametro_nls PRIMARY KEY,
  valor      varchar(100)
);
INSERT INTO talvo.parametro_nls (parametro, valor) VALUES
  ('DATESTYLE', 'ISO, DMY'),
  ('TIMEZONE', NULL),
  ('NUMERIC_CHARACTERS', ',.')
ON CONFLICT DO NOTHING;

-- Passwords of the password-enabled roles, as salted SHA-256 hashes. Only the owner reads it;
-- talvo.set_role checks a password against it.
CREATE TABLE IF NOT EXISTS talvo.papel_senha (
  papel  varchar(63) NOT NULL CONSTRAINT pk_papel_senha PRIMARY KEY,
  sal    bytea NOT NULL,
  hash   bytea NOT NULL
);
REVOKE ALL ON talvo.papel_senha FROM PUBLIC;

------------------------------------------------------------------------------------------
-- Addresses and states
------------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS talvo_mat.estado (
  uf                  varchar(2) NOT NULL CONSTRAINT pk_estado PRIMARY KEY,
  nome                varchar(60),
  codigo_regiao_uf    varchar(5),
  codigo_orgao_sefaz  numeric(2)
);

CREATE SEQUENCE IF NOT EXISTS talvo_fin.sq_cidade;
CREATE TABLE IF NOT EXISTS talvo_fin.cidade (
  id_cidade  numeric(10) DEFAULT nextval('talvo_fin.sq_cidade') NOT NULL CONSTRAINT pk_cidade PRIMARY KEY,
  codigo     numeric(10),
  descricao  varchar(100) NOT NULL,
  uf         varchar(2)
);
ALTER SEQUENCE talvo_fin.sq_cidade OWNED BY talvo_fin.cidade.id_cidade;
CREATE INDEX IF NOT EXISTS ix_cidade_codigo ON talvo_fin.cidade (codigo);

CREATE TABLE IF NOT EXISTS talvo_fin.cep (
  cep            varchar(9) NOT NULL CONSTRAINT pk_cep PRIMARY KEY,
  codigo_cidade  numeric(10) CONSTRAINT fk_cep_cidade REFERENCES talvo_fin.cidade (id_cidade),
  logradouro     varchar(150)
);

------------------------------------------------------------------------------------------
-- TALVO_FIS: companies and fiscal registers
------------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS talvo_fis.empresa (
  codigo_empresa  numeric(4) NOT NULL CONSTRAINT pk_empresa PRIMARY KEY,
  razao_social    varchar(150) NOT NULL,
  logotipo        bytea,
  cgc             varchar(20),
  uf              varchar(2)
);

-- Companies a database user may work for (see talvo.permissao_empresa).
CREATE TABLE IF NOT EXISTS talvo.usuario_empresa (
  username        varchar(128) NOT NULL,
  codigo_empresa  numeric(4) NOT NULL CONSTRAINT fk_usuario_empresa_empresa
                    REFERENCES talvo_fis.empresa (codigo_empresa) ON DELETE CASCADE,
  CONSTRAINT pk_usuario_empresa PRIMARY KEY (username, codigo_empresa)
);

CREATE TABLE IF NOT EXISTS talvo_fis.situacao_tributaria (
  codigo_situacao_tributaria  varchar(3) NOT NULL CONSTRAINT pk_situacao_tributaria PRIMARY KEY,
  descricao                   varchar(100),
  -- 1 = taxed (ICMS due on the invoice)
  codigo_tipo_tributacao      numeric(2) NOT NULL
);

-- Accounting inconsistencies of a failed online posting. Rows belong to the session that
-- recorded them (policy below), like a temporary table: a user's "clear" never empties the
-- list of another user.
CREATE SEQUENCE IF NOT EXISTS talvo_fis.sq_inconsistencia_contabilizacao;
CREATE TABLE IF NOT EXISTS talvo_fis.inconsistencia_contabilizacao (
  id_inconsistencia_contabilizacao  numeric(15) DEFAULT nextval('talvo_fis.sq_inconsistencia_contabilizacao') NOT NULL
                                      CONSTRAINT pk_inconsistencia_contabilizacao PRIMARY KEY,
  codigo_empresa  numeric(4),
  data            timestamp(0) DEFAULT LOCALTIMESTAMP(0) NOT NULL,
  chave           varchar(100),
  especie         varchar(30),
  documento       varchar(60),
  descricao_erro  varchar(4000),
  usuario         varchar(128) DEFAULT session_user,
  id_sessao       varchar(60) DEFAULT talvo.id_sessao() NOT NULL
);
ALTER SEQUENCE talvo_fis.sq_inconsistencia_contabilizacao
  OWNED BY talvo_fis.inconsistencia_contabilizacao.id_inconsistencia_contabilizacao;
CREATE INDEX IF NOT EXISTS ix_inconsistencia_contabilizacao_sessao
  ON talvo_fis.inconsistencia_contabilizacao (id_sessao);

------------------------------------------------------------------------------------------
-- TALVO_VEN: entities (every person or firm), their roles, carriers, ICMS groups, products
------------------------------------------------------------------------------------------

CREATE SEQUENCE IF NOT EXISTS talvo_ven.sq_tipo_entidade;
CREATE TABLE IF NOT EXISTS talvo_ven.tipo_entidade (
  id_tipo_entidade      numeric(10) DEFAULT nextval('talvo_ven.sq_tipo_entidade') NOT NULL
                          CONSTRAINT pk_tipo_entidade PRIMARY KEY,
  codigo_tipo_entidade  numeric(10) NOT NULL CONSTRAINT uk_tipo_entidade_codigo UNIQUE,
  descricao             varchar(60)
);
ALTER SEQUENCE talvo_ven.sq_tipo_entidade OWNED BY talvo_ven.tipo_entidade.id_tipo_entidade;

CREATE SEQUENCE IF NOT EXISTS talvo_ven.sq_entidade;
CREATE TABLE IF NOT EXISTS talvo_ven.entidade (
  id_entidade      numeric(15) DEFAULT nextval('talvo_ven.sq_entidade') NOT NULL CONSTRAINT pk_entidade PRIMARY KEY,
  codigo_entidade  numeric(10) NOT NULL CONSTRAINT uk_entidade_codigo UNIQUE,
  nome             varchar(150) NOT NULL,
  fantasia         varchar(150),
  cpf_cnpj         varchar(20),
  ativa            numeric(1) DEFAULT 1 NOT NULL CONSTRAINT ck_entidade_ativa CHECK (ativa IN (0, 1))
);
ALTER SEQUENCE talvo_ven.sq_entidade OWNED BY talvo_ven.entidade.id_entidade;

CREATE TABLE IF NOT EXISTS talvo_ven.relacionamento_entidade (
  id_entidade       numeric(15) NOT NULL CONSTRAINT fk_relacionamento_entidade_entidade
                      REFERENCES talvo_ven.entidade (id_entidade) ON DELETE CASCADE,
  id_tipo_entidade  numeric(10) NOT NULL CONSTRAINT fk_relacionamento_entidade_tipo
                      REFERENCES talvo_ven.tipo_entidade (id_tipo_entidade),
  CONSTRAINT pk_relacionamento_entidade PRIMARY KEY (id_entidade, id_tipo_entidade)
);
CREATE INDEX IF NOT EXISTS ix_relacionamento_entidade_tipo
  ON talvo_ven.relacionamento_entidade (id_tipo_entidade, id_entidade);

CREATE OR REPLACE VIEW talvo_ven.v_entidade AS
  SELECT e.id_entidade, e.codigo_entidade, e.nome, e.fantasia, e.cpf_cnpj, e.ativa
    FROM talvo_ven.entidade e;

CREATE SEQUENCE IF NOT EXISTS talvo_ven.sq_transportadora;
CREATE TABLE IF NOT EXISTS talvo_ven.transportadora (
  sequencial_transportadora  numeric(10) DEFAULT nextval('talvo_ven.sq_transportadora') NOT NULL
                               CONSTRAINT pk_transportadora PRIMARY KEY,
  id_entidade                numeric(15) NOT NULL CONSTRAINT fk_transportadora_entidade
                               REFERENCES talvo_ven.entidade (id_entidade),
  razao_social               varchar(150) NOT NULL
);
ALTER SEQUENCE talvo_ven.sq_transportadora OWNED BY talvo_ven.transportadora.sequencial_transportadora;

CREATE TABLE IF NOT EXISTS talvo_mat.natureza_operacao (
  codigo_natureza_operacao  numeric(5) NOT NULL CONSTRAINT pk_natureza_operacao PRIMARY KEY,
  nome                      varchar(100) NOT NULL
);

CREATE SEQUENCE IF NOT EXISTS talvo_ven.sq_grupo_icms;
CREATE TABLE IF NOT EXISTS talvo_ven.grupo_icms (
  sequencial_grupo_icms  numeric(10) DEFAULT nextval('talvo_ven.sq_grupo_icms') NOT NULL
                           CONSTRAINT pk_grupo_icms PRIMARY KEY,
  descricao              varchar(100) NOT NULL
);
ALTER SEQUENCE talvo_ven.sq_grupo_icms OWNED BY talvo_ven.grupo_icms.sequencial_grupo_icms;

-- The ICMS rule of a group for one operation nature and one destination region.
CREATE SEQUENCE IF NOT EXISTS talvo_ven.sq_item_grupo_icms;
CREATE TABLE IF NOT EXISTS talvo_ven.item_grupo_icms (
  sequencial_item_grupo_icms  numeric(10) DEFAULT nextval('talvo_ven.sq_item_grupo_icms') NOT NULL
                                CONSTRAINT pk_item_grupo_icms PRIMARY KEY,
  sequencial_grupo_icms       numeric(10) NOT NULL CONSTRAINT fk_item_grupo_icms_grupo
                                REFERENCES talvo_ven.grupo_icms (sequencial_grupo_icms),
  destino                     varchar(5) NOT NULL,
  codigo_natureza_operacao    numeric(5) NOT NULL CONSTRAINT fk_item_grupo_icms_natureza
                                REFERENCES talvo_mat.natureza_operacao (codigo_natureza_operacao),
  codigo_situacao_tributaria  varchar(3) NOT NULL CONSTRAINT fk_item_grupo_icms_situacao
                                REFERENCES talvo_fis.situacao_tributaria (codigo_situacao_tributaria),
  CONSTRAINT uk_item_grupo_icms UNIQUE (sequencial_grupo_icms, destino, codigo_natureza_operacao)
);
ALTER SEQUENCE talvo_ven.sq_item_grupo_icms OWNED BY talvo_ven.item_grupo_icms.sequencial_item_grupo_icms;

CREATE TABLE IF NOT EXISTS talvo_ven.produto (
  codigo_material  numeric(10) NOT NULL CONSTRAINT pk_produto PRIMARY KEY,
  descricao        varchar(150) NOT NULL
);

------------------------------------------------------------------------------------------
-- TALVO_MAT: suppliers, stamped forms, entry invoices' parameters
------------------------------------------------------------------------------------------

CREATE SEQUENCE IF NOT EXISTS talvo_mat.sq_fornecedor;
CREATE TABLE IF NOT EXISTS talvo_mat.fornecedor (
  codigo_fornecedor  numeric(10) DEFAULT nextval('talvo_mat.sq_fornecedor') NOT NULL
                       CONSTRAINT pk_fornecedor PRIMARY KEY,
  razao_social       varchar(150) NOT NULL,
  id_entidade        numeric(15) CONSTRAINT fk_fornecedor_entidade REFERENCES talvo_ven.entidade (id_entidade)
);
ALTER SEQUENCE talvo_mat.sq_fornecedor OWNED BY talvo_mat.fornecedor.codigo_fornecedor;
CREATE INDEX IF NOT EXISTS ix_fornecedor_entidade ON talvo_mat.fornecedor (id_entidade);

-- Stamped-form ("timbrado") numbers of a supplier, with their validity (Paraguay).
CREATE SEQUENCE IF NOT EXISTS talvo_fis.sq_controle_timbrado;
CREATE TABLE IF NOT EXISTS talvo_fis.controle_timbrado (
  id_controle_timbrado  numeric(15) DEFAULT nextval('talvo_fis.sq_controle_timbrado') NOT NULL
                          CONSTRAINT pk_controle_timbrado PRIMARY KEY,
  codigo_fornecedor     numeric(10) NOT NULL CONSTRAINT fk_controle_timbrado_fornecedor
                          REFERENCES talvo_mat.fornecedor (codigo_fornecedor),
  numero_timbrado       varchar(20) NOT NULL,
  data_validade         timestamp(0)
);
ALTER SEQUENCE talvo_fis.sq_controle_timbrado OWNED BY talvo_fis.controle_timbrado.id_controle_timbrado;
CREATE INDEX IF NOT EXISTS ix_controle_timbrado_fornecedor
  ON talvo_fis.controle_timbrado (codigo_fornecedor, numero_timbrado);

CREATE TABLE IF NOT EXISTS talvo_mat.nota_entrada_parametros (
  codigo_empresa            numeric(4) NOT NULL CONSTRAINT pk_nota_entrada_parametros PRIMARY KEY
                              CONSTRAINT fk_nota_entrada_parametros_empresa REFERENCES talvo_fis.empresa (codigo_empresa),
  mascara_numero_documento  varchar(40)
);

CREATE SEQUENCE IF NOT EXISTS talvo_mat.sq_nota_entrada;
CREATE TABLE IF NOT EXISTS talvo_mat.nota_entrada (
  sequencial_nota_entrada  numeric(15) DEFAULT nextval('talvo_mat.sq_nota_entrada') NOT NULL
                             CONSTRAINT pk_nota_entrada PRIMARY KEY,
  nota_entrada             numeric(10) NOT NULL,
  serie                    varchar(5),
  data_entrada             timestamp(0),
  codigo_empresa           numeric(4) NOT NULL CONSTRAINT fk_nota_entrada_empresa REFERENCES talvo_fis.empresa (codigo_empresa)
);
ALTER SEQUENCE talvo_mat.sq_nota_entrada OWNED BY talvo_mat.nota_entrada.sequencial_nota_entrada;

------------------------------------------------------------------------------------------
-- TALVO_RH and TALVO_FRO: staff (drivers too) and fleet
------------------------------------------------------------------------------------------

CREATE SEQUENCE IF NOT EXISTS talvo_rh.sq_funcionario;
CREATE TABLE IF NOT EXISTS talvo_rh.funcionario (
  codigo_funcionario              numeric(10) DEFAULT nextval('talvo_rh.sq_funcionario') NOT NULL
                                    CONSTRAINT pk_funcionario PRIMARY KEY,
  nome                            varchar(150) NOT NULL,
  id_entidade                     numeric(15) CONSTRAINT fk_funcionario_entidade REFERENCES talvo_ven.entidade (id_entidade),
  -- 'A' active
  situacao                        varchar(1) DEFAULT 'A' NOT NULL,
  -- the database user of the employee, when he has one
  username                        varchar(128),
  permite_recepcionar_especie     numeric(1) DEFAULT 0 NOT NULL
                                    CONSTRAINT ck_funcionario_permite_especie CHECK (permite_recepcionar_especie IN (0, 1)),
  permite_pesomanual_recebimento  numeric(1) DEFAULT 0 NOT NULL
                                    CONSTRAINT ck_funcionario_permite_peso CHECK (permite_pesomanual_recebimento IN (0, 1))
);
ALTER SEQUENCE talvo_rh.sq_funcionario OWNED BY talvo_rh.funcionario.codigo_funcionario;
CREATE INDEX IF NOT EXISTS ix_funcionario_username ON talvo_rh.funcionario (username);

CREATE SEQUENCE IF NOT EXISTS talvo_fro.sq_tipo_frota;
CREATE TABLE IF NOT EXISTS talvo_fro.tipo_frota (
  codigo_tipo           numeric(10) DEFAULT nextval('talvo_fro.sq_tipo_frota') NOT NULL CONSTRAINT pk_tipo_frota PRIMARY KEY,
  descricao             varchar(100) NOT NULL,
  visibilidade_compras  numeric(1) DEFAULT 1 NOT NULL
);
ALTER SEQUENCE talvo_fro.sq_tipo_frota OWNED BY talvo_fro.tipo_frota.codigo_tipo;

CREATE SEQUENCE IF NOT EXISTS talvo_fro.sq_equipamento;
CREATE TABLE IF NOT EXISTS talvo_fro.equipamento (
  codigo_equipamento  numeric(10) DEFAULT nextval('talvo_fro.sq_equipamento') NOT NULL CONSTRAINT pk_equipamento PRIMARY KEY,
  numero_placa        varchar(10) NOT NULL,
  uf_placa            varchar(2),
  carimbo_recepcao    varchar(30),
  -- 'A' active
  ativo_inativo       varchar(1) DEFAULT 'A' NOT NULL,
  codigo_tipo         numeric(10) NOT NULL CONSTRAINT fk_equipamento_tipo_frota REFERENCES talvo_fro.tipo_frota (codigo_tipo)
);
ALTER SEQUENCE talvo_fro.sq_equipamento OWNED BY talvo_fro.equipamento.codigo_equipamento;
CREATE INDEX IF NOT EXISTS ix_equipamento_placa ON talvo_fro.equipamento (numero_placa, uf_placa);

------------------------------------------------------------------------------------------
-- TALVO_PCP: production lines, integration contingencies, scales and station parameters
------------------------------------------------------------------------------------------

CREATE SEQUENCE IF NOT EXISTS talvo_pcp.sq_linha_producao;
CREATE TABLE IF NOT EXISTS talvo_pcp.linha_producao (
  id_linha_producao           numeric(10) DEFAULT nextval('talvo_pcp.sq_linha_producao') NOT NULL
                                CONSTRAINT pk_linha_producao PRIMARY KEY,
  codigo_empresa              numeric(4) NOT NULL CONSTRAINT fk_linha_producao_empresa REFERENCES talvo_fis.empresa (codigo_empresa),
  descricao                   varchar(100) NOT NULL,
  ativa                       numeric(1) DEFAULT 1 NOT NULL,
  -- 'M' slaughter
  tipo_processo               varchar(1) NOT NULL,
  -- 1 = received animals are weighed by pen
  pesagem_item_recebimento    numeric(1) DEFAULT 0 NOT NULL,
  utiliza_integ_api_morvanta  numeric(1) DEFAULT 0 NOT NULL,
  -- 0 online, other = contingency
  modo_operacao_integracao    numeric(1) DEFAULT 0 NOT NULL
);
ALTER SEQUENCE talvo_pcp.sq_linha_producao OWNED BY talvo_pcp.linha_producao.id_linha_producao;

-- Periods in which a line sends to the integration service only later; open while DATA_FIM
-- is null.
CREATE SEQUENCE IF NOT EXISTS talvo_pcp.sq_morvantaapi_contingencia;
CREATE TABLE IF NOT EXISTS talvo_pcp.morvantaapi_contingencia (
  id_morvantaapi_contingencia  numeric(15) DEFAULT nextval('talvo_pcp.sq_morvantaapi_contingencia') NOT NULL
                                 CONSTRAINT pk_morvantaapi_contingencia PRIMARY KEY,
  id_linha_producao            numeric(10) NOT NULL CONSTRAINT fk_morvantaapi_contingencia_linha
                                 REFERENCES talvo_pcp.linha_producao (id_linha_producao),
  data_inicio                  timestamp(0) DEFAULT LOCALTIMESTAMP(0) NOT NULL,
  data_fim                     timestamp(0)
);
ALTER SEQUENCE talvo_pcp.sq_morvantaapi_contingencia
  OWNED BY talvo_pcp.morvantaapi_contingencia.id_morvantaapi_contingencia;
CREATE INDEX IF NOT EXISTS ix_morvantaapi_contingencia_linha
  ON talvo_pcp.morvantaapi_contingencia (id_linha_producao, data_fim);

-- Scale models.
CREATE SEQUENCE IF NOT EXISTS talvo_pcp.sq_balanca;
CREATE TABLE IF NOT EXISTS talvo_pcp.balanca (
  id_balanca                  numeric(10) DEFAULT nextval('talvo_pcp.sq_balanca') NOT NULL CONSTRAINT pk_balanca PRIMARY KEY,
  nome_modelo_balanca         varchar(30) NOT NULL,
  -- 'G' generic parser, anything else the model parser
  rotina                      varchar(1),
  forma_envio_peso            numeric(2),
  posicao_inicio_seq_pesagem  numeric(4),
  tamanho_seq_pesagem         numeric(4)
);
ALTER SEQUENCE talvo_pcp.sq_balanca OWNED BY talvo_pcp.balanca.id_balanca;

-- Scale and reader parameters of one workstation (ESTACAO, its name in upper case) for one
-- company. The scale items of the station (below) override these column by column.
CREATE SEQUENCE IF NOT EXISTS talvo_pcp.sq_parametro_balanca;
CREATE TABLE IF NOT EXISTS talvo_pcp.parametro_balanca (
  id_parametro_balanca            numeric(10) DEFAULT nextval('talvo_pcp.sq_parametro_balanca') NOT NULL
                                    CONSTRAINT pk_parametro_balanca PRIMARY KEY,
  estacao                         varchar(60) NOT NULL,
  codigo_empresa                  numeric(4) NOT NULL CONSTRAINT fk_parametro_balanca_empresa
                                    REFERENCES talvo_fis.empresa (codigo_empresa),
  balanca                         varchar(30),
  armazena_buffer                 numeric(1),
  bits_dados                      numeric(2),
  bits_parada                     numeric(3,1),
  bits_segundos                   numeric(7),
  caracter_estab                  varchar(5),
  caracter_zerada                 varchar(5),
  controle_fluxo                  varchar(20),
  fim_string                      numeric(3),
  inicio_string                   numeric(3),
  intervalo_peso                  numeric(7),
  mascara_string_peso             varchar(30),
  numero_decimais                 numeric(2),
  paridade                        varchar(20),
  porta                           varchar(20),
  posicoes_estab                  numeric(4),
  posicoes_peso                   numeric(4),
  quantidade_verificacao_peso     numeric(4),
  sleep                           numeric(7),
  tamanho_string                  numeric(4),
  utiliza_estabilizacao_balanca   numeric(1),
  utiliza_estabilizacao_balancao  numeric(1),
  variacao_verificacao_peso       numeric(10),
  casas_decimais_arredonda_peso   numeric(2),
  -- serial reader 1
  porta_leitor                    varchar(20),
  tipo_leitor                     varchar(20),
  string_inicio_leitor            varchar(10),
  string_fim_leitor               varchar(10),
  bits_segundos_leitor            numeric(7),
  bits_dados_leitor               numeric(2),
  bits_parada_leitor              numeric(3,1),
  paridade_leitor                 varchar(20),
  controle_fluxo_leitor           varchar(20),
  enviar_feedback_leitor_serial   numeric(1),
  -- serial reader 2
  ativa_leitor_2                  numeric(1),
  porta_leitor_2                  varchar(20),
  tipo_leitor_2                   varchar(20),
  string_inicio_leitor_2          varchar(10),
  string_fim_leitor_2             varchar(10),
  bits_segundos_leitor_2          numeric(7),
  bits_dados_leitor_2             numeric(2),
  bits_parada_leitor_2            numeric(3,1),
  paridade_leitor_2               varchar(20),
  controle_fluxo_leitor_2         varchar(20),
  env_feedback_leitor_serial_2    numeric(1),
  tamanho_string_leitor_2         numeric(4),
  -- pH meter
  utiliza_leitor_ph               numeric(1),
  porta_leitor_ph                 varchar(20),
  tipo_leitor_ph                  varchar(20),
  bits_segundos_leitor_ph         numeric(7),
  bits_dados_leitor_ph            numeric(2),
  bits_parada_leitor_ph           numeric(3,1),
  paridade_leitor_ph              varchar(20),
  controle_fluxo_leitor_ph        varchar(20),
  string_inicio_leitor_ph         varchar(10),
  string_fim_leitor_ph            varchar(10),
  tamanho_medicao_ph              numeric(4),
  posicao_inicio_medicao_ph       numeric(4),
  numero_decimais_medicao_ph      numeric(2),
  tamanho_string_leitor_ph        numeric(4),
  -- printing, serial port, RFID
  usa_spool_impressao_etiqueta    numeric(1),
  terminal_sem_porta_serial       numeric(1) DEFAULT 0,
  utiliza_rfid                    numeric(1),
  porta_impressora_1              varchar(60),
  porta_impressora_2              varchar(60),
  terminal_dif                    numeric(2),
  trocar_prod_balanca_zerada      numeric(1),
  -- carcass classification equipment
  equip_clas_utiliza              numeric(1),
  equip_clas_confirmacao_auto     numeric(1),
  equip_clas_carc_ini_str         varchar(10),
  equip_clas_carc_fim_str         varchar(10),
  equip_clas_porta                varchar(20),
  equip_clas_bits_segundos        numeric(7),
  equip_clas_bits_dados           numeric(2),
  equip_clas_bits_parada          numeric(3,1),
  equip_clas_paridade             varchar(20),
  equip_clas_controle_fluxo       varchar(20),
  equip_clas_inicio_toucinho      numeric(4),
  equip_clas_tamanho_toucinho     numeric(4),
  equip_clas_inicio_lombo         numeric(4),
  equip_clas_tamanho_lombo        numeric(4),
  equip_clas_inicio_pcm           numeric(4),
  equip_clas_tamanho_pcm          numeric(4),
  CONSTRAINT uk_parametro_balanca_estacao UNIQUE (estacao, codigo_empresa)
);
ALTER SEQUENCE talvo_pcp.sq_parametro_balanca OWNED BY talvo_pcp.parametro_balanca.id_parametro_balanca;

-- Scale items of a station (a station may have several scales; PADRAO = 1 marks the default).
CREATE SEQUENCE IF NOT EXISTS talvo_pcp.sq_parametro_balanca_item;
CREATE TABLE IF NOT EXISTS talvo_pcp.parametro_balanca_item (
  id_parametro_balanca_item      numeric(10) DEFAULT nextval('talvo_pcp.sq_parametro_balanca_item') NOT NULL
                                   CONSTRAINT pk_parametro_balanca_item PRIMARY KEY,
  id_parametro_balanca           numeric(10) NOT NULL CONSTRAINT fk_parametro_balanca_item_parametro
                                   REFERENCES talvo_pcp.parametro_balanca (id_parametro_balanca) ON DELETE CASCADE,
  id_balanca                     numeric(10) CONSTRAINT fk_parametro_balanca_item_balanca
                                   REFERENCES talvo_pcp.balanca (id_balanca),
  padrao                         numeric(1),
  descricao                      varchar(60),
  armazena_buffer                numeric(1),
  bits_dados                     numeric(2),
  bits_parada                    numeric(3,1),
  bits_segundos                  numeric(7),
  caracter_estab                 varchar(5),
  caracter_zerada                varchar(5),
  controle_fluxo                 varchar(20),
  fim_string                     numeric(3),
  inicio_string                  numeric(3),
  intervalo_peso                 numeric(7),
  mascara_string_peso            varchar(30),
  numero_decimais                numeric(2),
  paridade                       varchar(20),
  porta                          varchar(20),
  posicoes_estab                 numeric(4),
  posicoes_peso                  numeric(4),
  quantidade_verificacao_peso    numeric(4),
  sleep                          numeric(7),
  tamanho_string                 numeric(4),
  utiliza_estabilizacao_balanca  numeric(1),
  variacao_verificacao_peso      numeric(10),
  tamanho_buffer                 numeric(4),
  forma_envio_peso               numeric(2),
  posicao_inicio_seq_pesagem     numeric(4),
  tamanho_seq_pesagem            numeric(4),
  comando_leitura_balanca        numeric(4),
  protocolo_captura_peso         numeric(2),
  -- 'S' serial port, 'I' network socket
  comunicacao                    varchar(1),
  ip                             varchar(60),
  ip_porta                       numeric(5),
  detectar_porta_serial          numeric(1)
);
ALTER SEQUENCE talvo_pcp.sq_parametro_balanca_item OWNED BY talvo_pcp.parametro_balanca_item.id_parametro_balanca_item;
CREATE INDEX IF NOT EXISTS ix_parametro_balanca_item_parametro
  ON talvo_pcp.parametro_balanca_item (id_parametro_balanca);
