-- TALVO_PEC: cattle purchasing, reception at the plant gate, weighings, pens, slaughter lots
-- and the ranchers' producer invoices.
--
-- Foreign keys follow the order in which the screens write: a reception reserves the id of
-- its truck weighing before that weighing is written, so RECEBIMENTO_GADO.ID_PESAGEM_GADO has
-- no foreign key; everything else points at rows that exist when the row is written. Deletes
-- never cascade into weighings, head counts or invoices: a reception or an item with rows
-- hanging on it is refused with a message, so nothing weighed is lost by one click.

------------------------------------------------------------------------------------------
-- Registers of the livestock area
------------------------------------------------------------------------------------------

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_especie_gado;
CREATE TABLE IF NOT EXISTS talvo_pec.especie_gado (
  id_especie_gado              numeric(10) DEFAULT nextval('talvo_pec.sq_especie_gado') NOT NULL
                                 CONSTRAINT pk_especie_gado PRIMARY KEY,
  descricao                    varchar(60) NOT NULL,
  -- 'M' bulls, 'F' cows
  sexo                         varchar(1) NOT NULL CONSTRAINT ck_especie_gado_sexo CHECK (sexo IN ('M', 'F')),
  ativo                        numeric(1) DEFAULT 1 NOT NULL CONSTRAINT ck_especie_gado_ativo CHECK (ativo IN (0, 1)),
  codigo_material_recebimento  numeric(10)
);
ALTER SEQUENCE talvo_pec.sq_especie_gado OWNED BY talvo_pec.especie_gado.id_especie_gado;

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_raca;
CREATE TABLE IF NOT EXISTS talvo_pec.raca (
  id_raca      numeric(10) DEFAULT nextval('talvo_pec.sq_raca') NOT NULL CONSTRAINT pk_raca PRIMARY KEY,
  codigo_raca  varchar(10) NOT NULL CONSTRAINT uk_raca_codigo UNIQUE,
  descricao    varchar(60) NOT NULL
);
ALTER SEQUENCE talvo_pec.sq_raca OWNED BY talvo_pec.raca.id_raca;

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_propriedade_rural;
CREATE TABLE IF NOT EXISTS talvo_pec.propriedade_rural (
  id_propriedade_rural  numeric(15) DEFAULT nextval('talvo_pec.sq_propriedade_rural') NOT NULL
                          CONSTRAINT pk_propriedade_rural PRIMARY KEY,
  id_entidade           numeric(15) NOT NULL CONSTRAINT fk_propriedade_rural_entidade
                          REFERENCES talvo_ven.entidade (id_entidade),
  descricao             varchar(150) NOT NULL,
  cep                   varchar(9),
  inscricao_produtor    varchar(30),
  cnpj_propriedade      varchar(20),
  endereco              varchar(150),
  numero                varchar(10),
  telefone              varchar(30)
);
ALTER SEQUENCE talvo_pec.sq_propriedade_rural OWNED BY talvo_pec.propriedade_rural.id_propriedade_rural;
CREATE INDEX IF NOT EXISTS ix_propriedade_rural_entidade ON talvo_pec.propriedade_rural (id_entidade);

-- Road distance from each company's plant to a property: dirt road and paved road, in km.
CREATE TABLE IF NOT EXISTS talvo_pec.propriedade_rural_distancia (
  id_propriedade_rural  numeric(15) NOT NULL CONSTRAINT fk_propriedade_rural_distancia_propriedade
                          REFERENCES talvo_pec.propriedade_rural (id_propriedade_rural) ON DELETE CASCADE,
  codigo_empresa        numeric(4) NOT NULL CONSTRAINT fk_propriedade_rural_distancia_empresa
                          REFERENCES talvo_fis.empresa (codigo_empresa),
  distancia_terra       numeric(10,2) DEFAULT 0 NOT NULL CONSTRAINT ck_propriedade_rural_distancia_terra CHECK (distancia_terra >= 0),
  distancia_asfalto     numeric(10,2) DEFAULT 0 NOT NULL CONSTRAINT ck_propriedade_rural_distancia_asfalto CHECK (distancia_asfalto >= 0),
  CONSTRAINT pk_propriedade_rural_distancia PRIMARY KEY (id_propriedade_rural, codigo_empresa)
);

-- Blocking history of a property: the latest row (greatest DATA) is its state; 'B' blocked.
CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_historico_bloqueio_propriedade;
CREATE TABLE IF NOT EXISTS talvo_pec.historico_bloqueio_propriedade (
  id_historico_bloqueio_propriedade  numeric(15) DEFAULT nextval('talvo_pec.sq_historico_bloqueio_propriedade') NOT NULL
                                       CONSTRAINT pk_historico_bloqueio_propriedade PRIMARY KEY,
  id_propriedade_rural               numeric(15) NOT NULL CONSTRAINT fk_historico_bloqueio_propriedade
                                       REFERENCES talvo_pec.propriedade_rural (id_propriedade_rural) ON DELETE CASCADE,
  data                               timestamp(0) DEFAULT LOCALTIMESTAMP(0) NOT NULL,
  tipo                               varchar(1) NOT NULL,
  motivo                             varchar(4000)
);
ALTER SEQUENCE talvo_pec.sq_historico_bloqueio_propriedade
  OWNED BY talvo_pec.historico_bloqueio_propriedade.id_historico_bloqueio_propriedade;
CREATE INDEX IF NOT EXISTS ix_historico_bloqueio_propriedade
  ON talvo_pec.historico_bloqueio_propriedade (id_propriedade_rural, data DESC);

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_pecuarista;
CREATE TABLE IF NOT EXISTS talvo_pec.pecuarista (
  id_pecuarista       numeric(15) DEFAULT nextval('talvo_pec.sq_pecuarista') NOT NULL CONSTRAINT pk_pecuarista PRIMARY KEY,
  id_entidade         numeric(15) NOT NULL CONSTRAINT uk_pecuarista_entidade UNIQUE
                        CONSTRAINT fk_pecuarista_entidade REFERENCES talvo_ven.entidade (id_entidade),
  cpf_cnpj            varchar(20),
  cnpj                varchar(20),
  possui_cnpj         numeric(1) DEFAULT 0 NOT NULL,
  utiliza_cnpj_sefaz  numeric(1) DEFAULT 0 NOT NULL
);
ALTER SEQUENCE talvo_pec.sq_pecuarista OWNED BY talvo_pec.pecuarista.id_pecuarista;

-- Signature cards of a rancher; the current one has no DATA_VIGENCIA.
CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_pecuarista_assinatura;
CREATE TABLE IF NOT EXISTS talvo_pec.pecuarista_assinatura (
  id_pecuarista_assinatura   numeric(15) DEFAULT nextval('talvo_pec.sq_pecuarista_assinatura') NOT NULL
                               CONSTRAINT pk_pecuarista_assinatura PRIMARY KEY,
  id_pecuarista              numeric(15) NOT NULL CONSTRAINT fk_pecuarista_assinatura_pecuarista
                               REFERENCES talvo_pec.pecuarista (id_pecuarista),
  cartao_assinatura_nome     varchar(260),
  cartao_assinatura_arquivo  bytea,
  data_vigencia              timestamp(0)
);
ALTER SEQUENCE talvo_pec.sq_pecuarista_assinatura OWNED BY talvo_pec.pecuarista_assinatura.id_pecuarista_assinatura;
CREATE INDEX IF NOT EXISTS ix_pecuarista_assinatura_pecuarista ON talvo_pec.pecuarista_assinatura (id_pecuarista);

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_motivo_recusa_documentacao;
CREATE TABLE IF NOT EXISTS talvo_pec.motivo_recusa_documentacao (
  id_motivo_recusa_documentacao  numeric(10) DEFAULT nextval('talvo_pec.sq_motivo_recusa_documentacao') NOT NULL
                                   CONSTRAINT pk_motivo_recusa_documentacao PRIMARY KEY,
  motivo                         varchar(150) NOT NULL
);
ALTER SEQUENCE talvo_pec.sq_motivo_recusa_documentacao
  OWNED BY talvo_pec.motivo_recusa_documentacao.id_motivo_recusa_documentacao;

-- Slaughter destinations; a refused document check may move the lots to the next one.
CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_destino_abate;
CREATE TABLE IF NOT EXISTS talvo_pec.destino_abate (
  id_destino_abate               numeric(10) DEFAULT nextval('talvo_pec.sq_destino_abate') NOT NULL
                                   CONSTRAINT pk_destino_abate PRIMARY KEY,
  descricao                      varchar(100) NOT NULL,
  exige_conferencia_assinatura   numeric(1) DEFAULT 0 NOT NULL,
  rebaixa_procedencia_lote_aut   numeric(1) DEFAULT 0 NOT NULL,
  prioridade                     numeric(5),
  tipo_destino                   varchar(1),
  ativo                          numeric(1) DEFAULT 1 NOT NULL
);
ALTER SEQUENCE talvo_pec.sq_destino_abate OWNED BY talvo_pec.destino_abate.id_destino_abate;

-- Livestock parameters of a company.
CREATE TABLE IF NOT EXISTS talvo_pec.parametros (
  codigo_empresa              numeric(4) NOT NULL CONSTRAINT pk_parametros PRIMARY KEY
                                CONSTRAINT fk_parametros_empresa REFERENCES talvo_fis.empresa (codigo_empresa),
  -- default scale model of the company
  balanca                     varchar(30),
  -- 1: orders are received once approved ('AP'); 0: once closed by the buyer ('FE')
  aprovacao_ordem_compra      numeric(1) DEFAULT 1 NOT NULL,
  -- <> 0: truck weighings per purchase order; 0: one per reception
  pesagem_recebimento         numeric(1) DEFAULT 0 NOT NULL,
  pesagem_item_recebimento    numeric(1) DEFAULT 0 NOT NULL,
  itens_compra_automatico     numeric(1) DEFAULT 0 NOT NULL,
  itens_recebido_automatico   numeric(1) DEFAULT 0 NOT NULL,
  -- 'M': slaughter lot numbers typed by hand
  tipo_lote_abate             varchar(1),
  informar_veiculo_ponto1     numeric(1) DEFAULT 0 NOT NULL,
  sequencial_grupo_icms       numeric(10) CONSTRAINT fk_parametros_grupo_icms
                                REFERENCES talvo_ven.grupo_icms (sequencial_grupo_icms),
  local_recebimento_animais   varchar(30),
  natureza_dentro_estado      numeric(5) CONSTRAINT fk_parametros_natureza_dentro
                                REFERENCES talvo_mat.natureza_operacao (codigo_natureza_operacao),
  natureza_fora_estado        numeric(5) CONSTRAINT fk_parametros_natureza_fora
                                REFERENCES talvo_mat.natureza_operacao (codigo_natureza_operacao)
);

CREATE TABLE IF NOT EXISTS talvo_pec.parametro_ordem_compra_gado (
  codigo_empresa                 numeric(4) NOT NULL CONSTRAINT pk_parametro_ordem_compra_gado PRIMARY KEY
                                   CONSTRAINT fk_parametro_ordem_compra_gado_empresa REFERENCES talvo_fis.empresa (codigo_empresa),
  -- 'R': the agent is shown by legal name, otherwise by trade name
  exibicao_assessor_recebimento  varchar(1)
);

------------------------------------------------------------------------------------------
-- Purchase orders
------------------------------------------------------------------------------------------

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_ordem_compra_gado;
CREATE TABLE IF NOT EXISTS talvo_pec.ordem_compra_gado (
  id_ordem_compra_gado            numeric(15) DEFAULT nextval('talvo_pec.sq_ordem_compra_gado') NOT NULL
                                    CONSTRAINT pk_ordem_compra_gado PRIMARY KEY,
  codigo_empresa                  numeric(4) NOT NULL CONSTRAINT fk_ordem_compra_gado_empresa
                                    REFERENCES talvo_fis.empresa (codigo_empresa),
  id_linha_producao               numeric(10) NOT NULL CONSTRAINT fk_ordem_compra_gado_linha
                                    REFERENCES talvo_pcp.linha_producao (id_linha_producao),
  data_compra                     timestamp(0) DEFAULT LOCALTIMESTAMP(0) NOT NULL,
  data_abate                      timestamp(0),
  -- the buyer (database user)
  usuario                         varchar(128),
  id_entidade_acessor             numeric(15) CONSTRAINT fk_ordem_compra_gado_acessor
                                    REFERENCES talvo_ven.entidade (id_entidade),
  id_entidade_proprietario        numeric(15) CONSTRAINT fk_ordem_compra_gado_proprietario
                                    REFERENCES talvo_ven.entidade (id_entidade),
  id_propriedade_rural            numeric(15) CONSTRAINT fk_ordem_compra_gado_propriedade
                                    REFERENCES talvo_pec.propriedade_rural (id_propriedade_rural),
  -- rancher and property the animals were received from, when other than the order's
  id_propriedade_rural_receb      numeric(15) CONSTRAINT fk_ordem_compra_gado_propriedade_receb
                                    REFERENCES talvo_pec.propriedade_rural (id_propriedade_rural),
  id_entidade_proprietario_receb  numeric(15) CONSTRAINT fk_ordem_compra_gado_proprietario_receb
                                    REFERENCES talvo_ven.entidade (id_entidade),
  valor_total                     numeric(15,2),
  -- 'AB' open, 'FE' closed by the buyer, 'AP' approved, 'RE' received, 'CA' cancelled
  situacao                        varchar(2) DEFAULT 'AB' NOT NULL
                                    CONSTRAINT ck_ordem_compra_gado_situacao CHECK (situacao IN ('AB', 'FE', 'AP', 'RE', 'CA')),
  usuario_fechamento              varchar(128),
  data_fechamento                 timestamp(0),
  usuario_aprovacao               varchar(128),
  data_aprovacao                  timestamp(0),
  pesar_balanca                   numeric(1) DEFAULT 1,
  sequencial_transportadora       numeric(10) CONSTRAINT fk_ordem_compra_gado_transportadora
                                    REFERENCES talvo_ven.transportadora (sequencial_transportadora),
  observacao_recebimento          varchar(4000),
  -- the integration service's own id of an order that came from it
  id_ordem_compra_integracao      numeric(15),
  -- 1 = bought by carcass weight
  peso_morto                      numeric(1) DEFAULT 0 NOT NULL,
  rastreado                       numeric(1),
  id_destino_abate                numeric(10) CONSTRAINT fk_ordem_compra_gado_destino
                                    REFERENCES talvo_pec.destino_abate (id_destino_abate)
);
ALTER SEQUENCE talvo_pec.sq_ordem_compra_gado OWNED BY talvo_pec.ordem_compra_gado.id_ordem_compra_gado;
-- the reception list: orders of a line due on a slaughter date
CREATE INDEX IF NOT EXISTS ix_ordem_compra_gado_linha_abate
  ON talvo_pec.ordem_compra_gado (id_linha_producao, data_abate);
CREATE INDEX IF NOT EXISTS ix_ordem_compra_gado_abate ON talvo_pec.ordem_compra_gado (data_abate);

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_item_ordem_compra_gado;
CREATE TABLE IF NOT EXISTS talvo_pec.item_ordem_compra_gado (
  id_item_ordem_compra_gado  numeric(15) DEFAULT nextval('talvo_pec.sq_item_ordem_compra_gado') NOT NULL
                               CONSTRAINT pk_item_ordem_compra_gado PRIMARY KEY,
  id_ordem_compra_gado       numeric(15) NOT NULL CONSTRAINT fk_item_ordem_compra_gado_ordem
                               REFERENCES talvo_pec.ordem_compra_gado (id_ordem_compra_gado) ON DELETE CASCADE,
  id_especie_gado            numeric(10) NOT NULL CONSTRAINT fk_item_ordem_compra_gado_especie
                               REFERENCES talvo_pec.especie_gado (id_especie_gado),
  quantidade                 numeric(10) DEFAULT 0 NOT NULL CONSTRAINT ck_item_ordem_compra_gado_quantidade CHECK (quantidade >= 0),
  -- price per head agreed for the category (invoice items drawn from a reception use it)
  valor_unitario             numeric(15,2)
);
ALTER SEQUENCE talvo_pec.sq_item_ordem_compra_gado OWNED BY talvo_pec.item_ordem_compra_gado.id_item_ordem_compra_gado;
CREATE INDEX IF NOT EXISTS ix_item_ordem_compra_gado_ordem ON talvo_pec.item_ordem_compra_gado (id_ordem_compra_gado);

-- Settlement with the rancher; ENCERRADO = 1 and CANCELADO <> 1 settles the order.
CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_acerto;
CREATE TABLE IF NOT EXISTS talvo_pec.acerto (
  id_acerto             numeric(15) DEFAULT nextval('talvo_pec.sq_acerto') NOT NULL CONSTRAINT pk_acerto PRIMARY KEY,
  id_ordem_compra_gado  numeric(15) NOT NULL CONSTRAINT fk_acerto_ordem
                          REFERENCES talvo_pec.ordem_compra_gado (id_ordem_compra_gado),
  data                  timestamp(0) DEFAULT LOCALTIMESTAMP(0),
  encerrado             numeric(1) DEFAULT 0 NOT NULL,
  cancelado             numeric(1) DEFAULT 0 NOT NULL
);
ALTER SEQUENCE talvo_pec.sq_acerto OWNED BY talvo_pec.acerto.id_acerto;
CREATE INDEX IF NOT EXISTS ix_acerto_ordem ON talvo_pec.acerto (id_ordem_compra_gado);

------------------------------------------------------------------------------------------
-- Weighbridge weighings
------------------------------------------------------------------------------------------

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_categoria_pesagem;
CREATE TABLE IF NOT EXISTS talvo_pec.categoria_pesagem (
  id_categoria_pesagem    numeric(10) DEFAULT nextval('talvo_pec.sq_categoria_pesagem') NOT NULL
                            CONSTRAINT pk_categoria_pesagem PRIMARY KEY,
  descricao               varchar(60) NOT NULL,
  -- 1 = weighings of the category are offered to the cattle reception
  visualiza_recebimento   numeric(1) DEFAULT 0 NOT NULL
);
ALTER SEQUENCE talvo_pec.sq_categoria_pesagem OWNED BY talvo_pec.categoria_pesagem.id_categoria_pesagem;

-- General weighbridge weighings, recorded elsewhere in the suite.
CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_pesagem;
CREATE TABLE IF NOT EXISTS talvo_pec.pesagem (
  id_pesagem            numeric(15) DEFAULT nextval('talvo_pec.sq_pesagem') NOT NULL CONSTRAINT pk_pesagem PRIMARY KEY,
  placa                 varchar(10),
  uf_placa              varchar(2),
  data_criacao          timestamp(0) DEFAULT LOCALTIMESTAMP(0) NOT NULL,
  peso_bruto            numeric(15,3),
  data_peso_bruto       timestamp(0),
  tara                  numeric(15,3),
  data_tara             timestamp(0),
  peso_liquido          numeric(15,3),
  observacao            varchar(4000),
  id_categoria_pesagem  numeric(10) CONSTRAINT fk_pesagem_categoria REFERENCES talvo_pec.categoria_pesagem (id_categoria_pesagem),
  cancelado             numeric(1) DEFAULT 0
);
ALTER SEQUENCE talvo_pec.sq_pesagem OWNED BY talvo_pec.pesagem.id_pesagem;
CREATE INDEX IF NOT EXISTS ix_pesagem_data_criacao ON talvo_pec.pesagem (data_criacao);

-- Truck weighing of an order (per reception or per order, by company parameter).
CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_pesagem_gado;
CREATE TABLE IF NOT EXISTS talvo_pec.pesagem_gado (
  id_pesagem_gado       numeric(15) DEFAULT nextval('talvo_pec.sq_pesagem_gado') NOT NULL
                          CONSTRAINT pk_pesagem_gado PRIMARY KEY,
  id_ordem_compra_gado  numeric(15) NOT NULL CONSTRAINT fk_pesagem_gado_ordem
                          REFERENCES talvo_pec.ordem_compra_gado (id_ordem_compra_gado),
  id_propriedade_rural  numeric(15) CONSTRAINT fk_pesagem_gado_propriedade
                          REFERENCES talvo_pec.propriedade_rural (id_propriedade_rural),
  peso_bruto            numeric(15,3),
  tara                  numeric(15,3),
  peso_liquido          numeric(15,3),
  data_peso_bruto       timestamp(0),
  data_tara             timestamp(0),
  -- when the weighing was recorded (the screens never write it)
  data                  timestamp(0) DEFAULT LOCALTIMESTAMP(0) NOT NULL,
  -- the scale operator (database user)
  balanceiro            varchar(128),
  quantidade_bovino     numeric(10),
  placa_caminhao        varchar(10),
  uf_placa              varchar(2),
  km_rodado             numeric(10,2),
  motorista             varchar(150),
  data_embarque         timestamp(0),
  data_chegada          timestamp(0),
  observacao            varchar(4000)
);
ALTER SEQUENCE talvo_pec.sq_pesagem_gado OWNED BY talvo_pec.pesagem_gado.id_pesagem_gado;
CREATE INDEX IF NOT EXISTS ix_pesagem_gado_ordem ON talvo_pec.pesagem_gado (id_ordem_compra_gado, id_pesagem_gado);

------------------------------------------------------------------------------------------
-- Document check against the rancher's signature card
------------------------------------------------------------------------------------------

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_recebimento_gado_assinatura;
CREATE TABLE IF NOT EXISTS talvo_pec.recebimento_gado_assinatura (
  id_recebimento_gado_assinatura  numeric(15) DEFAULT nextval('talvo_pec.sq_recebimento_gado_assinatura') NOT NULL
                                    CONSTRAINT pk_recebimento_gado_assinatura PRIMARY KEY,
  id_pecuarista_assinatura        numeric(15) CONSTRAINT fk_recebimento_gado_assinatura_cartao
                                    REFERENCES talvo_pec.pecuarista_assinatura (id_pecuarista_assinatura),
  id_ordem_compra_gado            numeric(15) NOT NULL CONSTRAINT fk_recebimento_gado_assinatura_ordem
                                    REFERENCES talvo_pec.ordem_compra_gado (id_ordem_compra_gado),
  data_conferencia                timestamp(0) NOT NULL,
  usuario_conferencia             varchar(128) NOT NULL,
  responsavel_propriedade_nome    varchar(150),
  -- stored formatted as 999.999.999-99
  responsavel_propriedade_cpf     varchar(14),
  id_motivo_recusa_documentacao   numeric(10) CONSTRAINT fk_recebimento_gado_assinatura_motivo
                                    REFERENCES talvo_pec.motivo_recusa_documentacao (id_motivo_recusa_documentacao),
  -- 1 accepted, 0 refused
  documentacao_aceita             numeric(1) NOT NULL
                                    CONSTRAINT ck_recebimento_gado_assinatura_aceita CHECK (documentacao_aceita IN (0, 1)),
  -- the supervisor who authorized the check (his database login)
  usuario_autorizacao             varchar(128)
);
ALTER TABLE talvo_pec.recebimento_gado_assinatura ADD COLUMN IF NOT EXISTS usuario_autorizacao varchar(128);
ALTER SEQUENCE talvo_pec.sq_recebimento_gado_assinatura
  OWNED BY talvo_pec.recebimento_gado_assinatura.id_recebimento_gado_assinatura;
CREATE INDEX IF NOT EXISTS ix_recebimento_gado_assinatura_ordem
  ON talvo_pec.recebimento_gado_assinatura (id_ordem_compra_gado, data_conferencia DESC);

------------------------------------------------------------------------------------------
-- Receptions, their head counts, slaughter lots, pens and pen weighings
------------------------------------------------------------------------------------------

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_recebimento_gado;
CREATE TABLE IF NOT EXISTS talvo_pec.recebimento_gado (
  id_recebimento_gado             numeric(15) DEFAULT nextval('talvo_pec.sq_recebimento_gado') NOT NULL
                                    CONSTRAINT pk_recebimento_gado PRIMARY KEY,
  id_ordem_compra_gado            numeric(15) NOT NULL CONSTRAINT fk_recebimento_gado_ordem
                                    REFERENCES talvo_pec.ordem_compra_gado (id_ordem_compra_gado),
  -- who checked the arrival (database user)
  conferente                      varchar(128),
  data_emissao                    timestamp(0),
  id_propriedade_rural            numeric(15) CONSTRAINT fk_recebimento_gado_propriedade
                                    REFERENCES talvo_pec.propriedade_rural (id_propriedade_rural),
  id_entidade_proprietario        numeric(15) CONSTRAINT fk_recebimento_gado_proprietario
                                    REFERENCES talvo_ven.entidade (id_entidade),
  -- 1 = the animals come from a rancher other than the order's
  pecuarista_principal            numeric(1) DEFAULT 0,
  observacao                      varchar(4000),
  -- the truck weighing of the arrival (id reserved before the weighing is written)
  id_pesagem_gado                 numeric(15),
  -- "hh:mm"
  tempo_viagem                    varchar(10),
  meio_transporte                 varchar(2) DEFAULT 'CA',
  sequencial_transportadora       numeric(10) CONSTRAINT fk_recebimento_gado_transportadora
                                    REFERENCES talvo_ven.transportadora (sequencial_transportadora),
  motorista                       varchar(150),
  codigo_motorista                numeric(10) CONSTRAINT fk_recebimento_gado_motorista
                                    REFERENCES talvo_rh.funcionario (codigo_funcionario),
  data_embarque                   timestamp(0),
  data_chegada                    timestamp(0),
  km_recebimento                  numeric(10,2),
  km_negociado                    numeric(10,2),
  km_negociado_terra              numeric(10,2),
  placa_caminhao                  varchar(10),
  uf_placa                        varchar(2),
  minuta                          varchar(20),
  codigo_tipo_frota               numeric(10) CONSTRAINT fk_recebimento_gado_tipo_frota
                                    REFERENCES talvo_fro.tipo_frota (codigo_tipo),
  equipamento_codigo              numeric(10) CONSTRAINT fk_recebimento_gado_equipamento
                                    REFERENCES talvo_fro.equipamento (codigo_equipamento),
  valor_frete                     numeric(15,2),
  cabecas_negociada               numeric(10),
  id_recebimento_gado_assinatura  numeric(15) CONSTRAINT fk_recebimento_gado_assinatura
                                    REFERENCES talvo_pec.recebimento_gado_assinatura (id_recebimento_gado_assinatura),
  -- set when the reception came from the integration service
  id_recebimento_gado_integra     numeric(15),
  -- closing of the order's reception; empty = open
  usuario_fechamento              varchar(128),
  data_fechamento                 timestamp(0)
);
ALTER SEQUENCE talvo_pec.sq_recebimento_gado OWNED BY talvo_pec.recebimento_gado.id_recebimento_gado;
CREATE INDEX IF NOT EXISTS ix_recebimento_gado_ordem ON talvo_pec.recebimento_gado (id_ordem_compra_gado, id_recebimento_gado);
CREATE INDEX IF NOT EXISTS ix_recebimento_gado_pesagem ON talvo_pec.recebimento_gado (id_pesagem_gado);
CREATE INDEX IF NOT EXISTS ix_recebimento_gado_assinatura ON talvo_pec.recebimento_gado (id_recebimento_gado_assinatura);

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_item_recebimento_gado;
CREATE TABLE IF NOT EXISTS talvo_pec.item_recebimento_gado (
  id_item_recebimento_gado  numeric(15) DEFAULT nextval('talvo_pec.sq_item_recebimento_gado') NOT NULL
                              CONSTRAINT pk_item_recebimento_gado PRIMARY KEY,
  id_recebimento_gado       numeric(15) NOT NULL CONSTRAINT fk_item_recebimento_gado_recebimento
                              REFERENCES talvo_pec.recebimento_gado (id_recebimento_gado),
  id_especie_gado           numeric(10) NOT NULL CONSTRAINT fk_item_recebimento_gado_especie
                              REFERENCES talvo_pec.especie_gado (id_especie_gado),
  quantidade                numeric(10) DEFAULT 0 NOT NULL CONSTRAINT ck_item_recebimento_gado_quantidade CHECK (quantidade >= 0),
  id_raca                   numeric(10) CONSTRAINT fk_item_recebimento_gado_raca REFERENCES talvo_pec.raca (id_raca)
);
ALTER SEQUENCE talvo_pec.sq_item_recebimento_gado OWNED BY talvo_pec.item_recebimento_gado.id_item_recebimento_gado;
CREATE INDEX IF NOT EXISTS ix_item_recebimento_gado_recebimento ON talvo_pec.item_recebimento_gado (id_recebimento_gado);

-- Slaughter lots of an order, put on the slaughter schedule outside the reception.
CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_lote_abate;
CREATE TABLE IF NOT EXISTS talvo_pec.lote_abate (
  id_lote_abate          numeric(15) DEFAULT nextval('talvo_pec.sq_lote_abate') NOT NULL CONSTRAINT pk_lote_abate PRIMARY KEY,
  id_ordem_compra_gado   numeric(15) NOT NULL CONSTRAINT fk_lote_abate_ordem
                           REFERENCES talvo_pec.ordem_compra_gado (id_ordem_compra_gado),
  data                   timestamp(0),
  sequencia              numeric(6),
  numero_lote            numeric(10),
  integral               numeric(1),
  situacao_lote          varchar(1),
  rastreado              numeric(1),
  habilitado_ue          numeric(1),
  qtde_graxa_boi         numeric(10),
  qtde_graxa_vaca        numeric(10),
  -- set = the lot belongs to a closed slaughter schedule
  data_fechamento        timestamp(0),
  usuario_fechamento     varchar(128),
  data_encerramento      timestamp(0),
  usuario_encerramento   varchar(128),
  -- both set = released for invoicing
  data_liberacao_fat     timestamp(0),
  usuario_liberacao_fat  varchar(128),
  id_destino_abate       numeric(10) CONSTRAINT fk_lote_abate_destino REFERENCES talvo_pec.destino_abate (id_destino_abate)
);
ALTER SEQUENCE talvo_pec.sq_lote_abate OWNED BY talvo_pec.lote_abate.id_lote_abate;
CREATE INDEX IF NOT EXISTS ix_lote_abate_ordem ON talvo_pec.lote_abate (id_ordem_compra_gado, sequencia);
CREATE INDEX IF NOT EXISTS ix_lote_abate_data ON talvo_pec.lote_abate (data);

-- Head of an item put in a pen: live, dead, rejected and emergency counts. Where the
-- animals are weighed by pen, the rows come from the pen weighings (trigger below).
CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_lote_abate_curral;
CREATE TABLE IF NOT EXISTS talvo_pec.lote_abate_curral (
  id_lote_abate_curral      numeric(15) DEFAULT nextval('talvo_pec.sq_lote_abate_curral') NOT NULL
                              CONSTRAINT pk_lote_abate_curral PRIMARY KEY,
  id_lote_abate             numeric(15) CONSTRAINT fk_lote_abate_curral_lote REFERENCES talvo_pec.lote_abate (id_lote_abate),
  id_item_recebimento_gado  numeric(15) NOT NULL CONSTRAINT fk_lote_abate_curral_item
                              REFERENCES talvo_pec.item_recebimento_gado (id_item_recebimento_gado),
  numero_curral             numeric(6),
  quantidade                numeric(10) DEFAULT 0 NOT NULL CONSTRAINT ck_lote_abate_curral_quantidade CHECK (quantidade >= 0),
  quantidade_morto          numeric(10) DEFAULT 0 CONSTRAINT ck_lote_abate_curral_morto CHECK (quantidade_morto >= 0),
  quantidade_rejeitado      numeric(10) DEFAULT 0 CONSTRAINT ck_lote_abate_curral_rejeitado CHECK (quantidade_rejeitado >= 0),
  quantidade_emergencia     numeric(10) DEFAULT 0 CONSTRAINT ck_lote_abate_curral_emergencia CHECK (quantidade_emergencia >= 0),
  observacao                varchar(4000),
  -- 'C' on a new allocation; copied into the lot's SITUACAO_LOTE
  situacao                  varchar(1) DEFAULT 'C',
  rastreado                 numeric(1)
);
ALTER SEQUENCE talvo_pec.sq_lote_abate_curral OWNED BY talvo_pec.lote_abate_curral.id_lote_abate_curral;
-- one allocation per item and pen (a pen left empty counts as one pen too)
CREATE UNIQUE INDEX IF NOT EXISTS uk_lote_abate_curral_item_curral
  ON talvo_pec.lote_abate_curral (id_item_recebimento_gado, numero_curral) NULLS NOT DISTINCT;
CREATE INDEX IF NOT EXISTS ix_lote_abate_curral_lote ON talvo_pec.lote_abate_curral (id_lote_abate);

-- Weighing of a group of animals on the livestock scale.
CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_lote_abate_pesagem;
CREATE TABLE IF NOT EXISTS talvo_pec.lote_abate_pesagem (
  id_lote_abate_pesagem     numeric(15) DEFAULT nextval('talvo_pec.sq_lote_abate_pesagem') NOT NULL
                              CONSTRAINT pk_lote_abate_pesagem PRIMARY KEY,
  -- the pen allocation the weighing counts in; kept by the database
  id_lote_abate_curral      numeric(15) CONSTRAINT fk_lote_abate_pesagem_curral
                              REFERENCES talvo_pec.lote_abate_curral (id_lote_abate_curral),
  id_item_recebimento_gado  numeric(15) NOT NULL CONSTRAINT fk_lote_abate_pesagem_item
                              REFERENCES talvo_pec.item_recebimento_gado (id_item_recebimento_gado),
  numero_curral             numeric(6),
  quantidade                numeric(10) NOT NULL CONSTRAINT ck_lote_abate_pesagem_quantidade CHECK (quantidade > 0),
  -- net weight in kilograms
  peso                      numeric(15,3) NOT NULL CONSTRAINT ck_lote_abate_pesagem_peso CHECK (peso >= 0),
  tara                      numeric(15,4),
  -- 1 typed, 0 from the scale
  manual                    numeric(1) DEFAULT 0 NOT NULL CONSTRAINT ck_lote_abate_pesagem_manual CHECK (manual IN (0, 1)),
  -- 'V' live, 'M' dead, 'R' rejected, 'E' emergency
  tipo_pesagem              varchar(1) NOT NULL CONSTRAINT ck_lote_abate_pesagem_tipo CHECK (tipo_pesagem IN ('V', 'M', 'R', 'E')),
  data_criacao              timestamp(0) DEFAULT CURRENT_DATE NOT NULL,
  usuario_criacao           varchar(128) DEFAULT session_user
);
ALTER SEQUENCE talvo_pec.sq_lote_abate_pesagem OWNED BY talvo_pec.lote_abate_pesagem.id_lote_abate_pesagem;
CREATE INDEX IF NOT EXISTS ix_lote_abate_pesagem_item ON talvo_pec.lote_abate_pesagem (id_item_recebimento_gado, id_lote_abate_pesagem);
CREATE INDEX IF NOT EXISTS ix_lote_abate_pesagem_curral ON talvo_pec.lote_abate_pesagem (id_lote_abate_curral);

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_lote_matanca;
CREATE TABLE IF NOT EXISTS talvo_pec.lote_matanca (
  id_lote_matanca           numeric(15) DEFAULT nextval('talvo_pec.sq_lote_matanca') NOT NULL CONSTRAINT pk_lote_matanca PRIMARY KEY,
  id_item_recebimento_gado  numeric(15) NOT NULL CONSTRAINT fk_lote_matanca_item
                              REFERENCES talvo_pec.item_recebimento_gado (id_item_recebimento_gado),
  numero_lote               numeric(10),
  quantidade                numeric(10),
  sequencia_lote_abate      numeric(6),
  data_abate                timestamp(0)
);
ALTER SEQUENCE talvo_pec.sq_lote_matanca OWNED BY talvo_pec.lote_matanca.id_lote_matanca;
CREATE INDEX IF NOT EXISTS ix_lote_matanca_item ON talvo_pec.lote_matanca (id_item_recebimento_gado);

-- Carcass weighings on the slaughter line.
CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_carcaca_pesagem;
CREATE TABLE IF NOT EXISTS talvo_pec.carcaca_pesagem (
  id_carcaca_pesagem        numeric(15) DEFAULT nextval('talvo_pec.sq_carcaca_pesagem') NOT NULL
                              CONSTRAINT pk_carcaca_pesagem PRIMARY KEY,
  id_classificacao_pesagem  numeric(10),
  carcaca1                  numeric(10),
  carcaca2                  numeric(10),
  peso1                     numeric(15,3),
  peso2                     numeric(15,3),
  id_qualidade_carcaca      numeric(10),
  id_tipificacao_gado       numeric(10),
  id_lote_abate             numeric(15) NOT NULL CONSTRAINT fk_carcaca_pesagem_lote REFERENCES talvo_pec.lote_abate (id_lote_abate),
  id_especie_gado           numeric(10) CONSTRAINT fk_carcaca_pesagem_especie REFERENCES talvo_pec.especie_gado (id_especie_gado),
  id_tipificacao_carcaca    numeric(10),
  id_endereco_almoxarifado  numeric(10),
  origem                    varchar(10),
  modificado                numeric(1),
  tara                      numeric(15,3),
  id_ocorrencia_abate       numeric(10),
  nome_terminal             varchar(60)
);
ALTER SEQUENCE talvo_pec.sq_carcaca_pesagem OWNED BY talvo_pec.carcaca_pesagem.id_carcaca_pesagem;
CREATE INDEX IF NOT EXISTS ix_carcaca_pesagem_lote ON talvo_pec.carcaca_pesagem (id_lote_abate);

------------------------------------------------------------------------------------------
-- Producer invoices
------------------------------------------------------------------------------------------

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_nota_fiscal_produtor;
CREATE TABLE IF NOT EXISTS talvo_pec.nota_fiscal_produtor (
  id_nota_fiscal_produtor      numeric(15) DEFAULT nextval('talvo_pec.sq_nota_fiscal_produtor') NOT NULL
                                 CONSTRAINT pk_nota_fiscal_produtor PRIMARY KEY,
  id_ordem_compra_gado         numeric(15) NOT NULL CONSTRAINT fk_nota_fiscal_produtor_ordem
                                 REFERENCES talvo_pec.ordem_compra_gado (id_ordem_compra_gado),
  id_recebimento_gado          numeric(15) CONSTRAINT fk_nota_fiscal_produtor_recebimento
                                 REFERENCES talvo_pec.recebimento_gado (id_recebimento_gado),
  id_propriedade_rural         numeric(15) CONSTRAINT fk_nota_fiscal_produtor_propriedade
                                 REFERENCES talvo_pec.propriedade_rural (id_propriedade_rural),
  id_entidade                  numeric(15) NOT NULL CONSTRAINT fk_nota_fiscal_produtor_entidade
                                 REFERENCES talvo_ven.entidade (id_entidade),
  codigo_natureza_operacao     numeric(5) NOT NULL CONSTRAINT fk_nota_fiscal_produtor_natureza
                                 REFERENCES talvo_mat.natureza_operacao (codigo_natureza_operacao),
  numero_nota_fiscal_produtor  numeric(15) NOT NULL,
  serie                        varchar(5),
  data_emissao                 timestamp(0),
  data_entrada                 timestamp(0),
  -- 1 "1B", 4 producer invoice, 5 electronic invoice (55), 6 model 1, 7 animal transit guide
  modelo_documento_fiscal      numeric(2) NOT NULL,
  -- 'NF', 'NFP', 'NFe', 'GTA'
  especie                      varchar(5),
  -- 44 digits, for 'NFe'
  chave_acesso                 varchar(44) CONSTRAINT ck_nota_fiscal_produtor_chave CHECK (chave_acesso ~ '^[0-9]{44}$' OR chave_acesso = ''),
  base_calculo_icms            numeric(15,2) DEFAULT 0,
  aliquota_icms                numeric(7,4) DEFAULT 0,
  valor_icms                   numeric(15,2) DEFAULT 0,
  valor_icms_frete_rec_origem  numeric(15,2),
  valor_total                  numeric(15,2) NOT NULL,
  id_controle_timbrado         numeric(15) CONSTRAINT fk_nota_fiscal_produtor_timbrado
                                 REFERENCES talvo_fis.controle_timbrado (id_controle_timbrado),
  -- 'CONTADO' or 'CREDITO'
  forma_pagamento              varchar(10)
);
ALTER SEQUENCE talvo_pec.sq_nota_fiscal_produtor OWNED BY talvo_pec.nota_fiscal_produtor.id_nota_fiscal_produtor;
CREATE INDEX IF NOT EXISTS ix_nota_fiscal_produtor_ordem
  ON talvo_pec.nota_fiscal_produtor (id_ordem_compra_gado, numero_nota_fiscal_produtor);
CREATE INDEX IF NOT EXISTS ix_nota_fiscal_produtor_recebimento ON talvo_pec.nota_fiscal_produtor (id_recebimento_gado);

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_item_nota_fiscal_produtor;
CREATE TABLE IF NOT EXISTS talvo_pec.item_nota_fiscal_produtor (
  id_item_nota_fiscal_produtor  numeric(15) DEFAULT nextval('talvo_pec.sq_item_nota_fiscal_produtor') NOT NULL
                                  CONSTRAINT pk_item_nota_fiscal_produtor PRIMARY KEY,
  id_nota_fiscal_produtor       numeric(15) NOT NULL CONSTRAINT fk_item_nota_fiscal_produtor_nota
                                  REFERENCES talvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor),
  id_especie_gado               numeric(10) NOT NULL CONSTRAINT fk_item_nota_fiscal_produtor_especie
                                  REFERENCES talvo_pec.especie_gado (id_especie_gado),
  quantidade                    numeric(10) DEFAULT 0 NOT NULL CONSTRAINT ck_item_nota_fiscal_produtor_quantidade CHECK (quantidade >= 0),
  valor                         numeric(15,2) DEFAULT 0 NOT NULL,
  observacao                    varchar(4000),
  base_calculo_icms             numeric(15,2) DEFAULT 0,
  aliquota_icms                 numeric(7,4) DEFAULT 0,
  valor_icms                    numeric(15,2) DEFAULT 0
);
ALTER SEQUENCE talvo_pec.sq_item_nota_fiscal_produtor
  OWNED BY talvo_pec.item_nota_fiscal_produtor.id_item_nota_fiscal_produtor;
CREATE INDEX IF NOT EXISTS ix_item_nota_fiscal_produtor_nota ON talvo_pec.item_nota_fiscal_produtor (id_nota_fiscal_produtor);

CREATE SEQUENCE IF NOT EXISTS talvo_pec.sq_atestado_sanitario;
CREATE TABLE IF NOT EXISTS talvo_pec.atestado_sanitario (
  id_atestado_sanitario    numeric(15) DEFAULT nextval('talvo_pec.sq_atestado_sanitario') NOT NULL
                             CONSTRAINT pk_atestado_sanitario PRIMARY KEY,
  id_nota_fiscal_produtor  numeric(15) NOT NULL CONSTRAINT fk_atestado_sanitario_nota
                             REFERENCES talvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor) ON DELETE CASCADE,
  numero_atestado          varchar(30) NOT NULL,
  CONSTRAINT uk_atestado_sanitario_numero UNIQUE (id_nota_fiscal_produtor, numero_atestado)
);
ALTER SEQUENCE talvo_pec.sq_atestado_sanitario OWNED BY talvo_pec.atestado_sanitario.id_atestado_sanitario;

-- Producer invoices that a supplies entry invoice took over.
CREATE SEQUENCE IF NOT EXISTS talvo_mat.sq_nota_entrada_documentos;
CREATE TABLE IF NOT EXISTS talvo_mat.nota_entrada_documentos (
  id_nota_entrada_documentos  numeric(15) DEFAULT nextval('talvo_mat.sq_nota_entrada_documentos') NOT NULL
                                CONSTRAINT pk_nota_entrada_documentos PRIMARY KEY,
  sequencial_nota_entrada     numeric(15) NOT NULL CONSTRAINT fk_nota_entrada_documentos_nota_entrada
                                REFERENCES talvo_mat.nota_entrada (sequencial_nota_entrada) ON DELETE CASCADE,
  id_nota_fiscal_produtor     numeric(15) CONSTRAINT fk_nota_entrada_documentos_nota_produtor
                                REFERENCES talvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor)
);
ALTER SEQUENCE talvo_mat.sq_nota_entrada_documentos OWNED BY talvo_mat.nota_entrada_documentos.id_nota_entrada_documentos;
CREATE INDEX IF NOT EXISTS ix_nota_entrada_documentos_nota_produtor
  ON talvo_mat.nota_entrada_documentos (id_nota_fiscal_produtor);

------------------------------------------------------------------------------------------
-- TALVO_MAT: integration with outside services and its log
------------------------------------------------------------------------------------------

-- One row per outside service. The service's password is needed in clear to authenticate
-- against it, so only the suite's role may read the table (grants at the end of the load).
CREATE SEQUENCE IF NOT EXISTS talvo_mat.sq_integracao_api;
CREATE TABLE IF NOT EXISTS talvo_mat.integracao_api (
  id_integracao_api  numeric(10) DEFAULT nextval('talvo_mat.sq_integracao_api') NOT NULL
                       CONSTRAINT pk_integracao_api PRIMARY KEY,
  nome               varchar(60) NOT NULL,
  -- configured only when not null
  url                varchar(500),
  usuario            varchar(100),
  senha              varchar(200)
);
ALTER SEQUENCE talvo_mat.sq_integracao_api OWNED BY talvo_mat.integracao_api.id_integracao_api;
CREATE UNIQUE INDEX IF NOT EXISTS uk_integracao_api_nome ON talvo_mat.integracao_api (upper(nome));

CREATE SEQUENCE IF NOT EXISTS talvo_mat.sq_integracao_recurso;
CREATE TABLE IF NOT EXISTS talvo_mat.integracao_recurso (
  id_integracao_recurso  numeric(10) DEFAULT nextval('talvo_mat.sq_integracao_recurso') NOT NULL
                           CONSTRAINT pk_integracao_recurso PRIMARY KEY,
  id_integracao_api      numeric(10) NOT NULL CONSTRAINT fk_integracao_recurso_api
                           REFERENCES talvo_mat.integracao_api (id_integracao_api),
  nome_recurso           varchar(60) NOT NULL,
  -- a stored procedure, or the URL path of the resource for web services
  stored_procedure       varchar(200),
  frequencia             numeric(10),
  id_job                 numeric(10),
  ponteiro_integracao    varchar(60),
  ultima_mensagem        varchar(4000),
  resolve_automatico     numeric(1) DEFAULT 0
);
ALTER SEQUENCE talvo_mat.sq_integracao_recurso OWNED BY talvo_mat.integracao_recurso.id_integracao_recurso;
CREATE UNIQUE INDEX IF NOT EXISTS uk_integracao_recurso_nome
  ON talvo_mat.integracao_recurso (id_integracao_api, upper(nome_recurso));

CREATE SEQUENCE IF NOT EXISTS talvo_mat.sq_integracao_log;
CREATE TABLE IF NOT EXISTS talvo_mat.integracao_log (
  id_integracao_log            numeric(15) DEFAULT nextval('talvo_mat.sq_integracao_log') NOT NULL
                                 CONSTRAINT pk_integracao_log PRIMARY KEY,
  id_integracao_recurso        numeric(10) NOT NULL CONSTRAINT fk_integracao_log_recurso
                                 REFERENCES talvo_mat.integracao_recurso (id_integracao_recurso),
  timestamp_log                timestamp(0) DEFAULT LOCALTIMESTAMP(0) NOT NULL,
  identificador                varchar(100),
  chave                        numeric(20),
  chave_caracter               varchar(100),
  situacao                     varchar(100),
  json_envio                   text,
  json_retorno                 text,
  mensagem_retorno             text,
  -- 1 pending, 0 done or resolved
  resolve_integracao           numeric(1) DEFAULT 0 NOT NULL,
  id_resolve_integracao        numeric(15) CONSTRAINT fk_integracao_log_resolve
                                 REFERENCES talvo_mat.integracao_log (id_integracao_log),
  id_morvantaapi_contingencia  numeric(15) CONSTRAINT fk_integracao_log_contingencia
                                 REFERENCES talvo_pcp.morvantaapi_contingencia (id_morvantaapi_contingencia)
);
ALTER SEQUENCE talvo_mat.sq_integracao_log OWNED BY talvo_mat.integracao_log.id_integracao_log;
-- earlier attempts of a key, by resource
CREATE INDEX IF NOT EXISTS ix_integracao_log_recurso_chave
  ON talvo_mat.integracao_log (id_integracao_recurso, chave, identificador);
CREATE INDEX IF NOT EXISTS ix_integracao_log_recurso_chave_caracter
  ON talvo_mat.integracao_log (id_integracao_recurso, chave_caracter, identificador);
-- the attempts still pending, which every new attempt of the same resource, operation and key
-- resolves: a handful, where the log of a resource grows by one row per document sent
CREATE INDEX IF NOT EXISTS ix_integracao_log_pendente
  ON talvo_mat.integracao_log (id_integracao_recurso, identificador) WHERE resolve_integracao = 1;
