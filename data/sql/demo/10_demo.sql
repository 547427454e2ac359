-- Demonstration plant: two meat-packing companies with three slaughter lines, thirty
-- ranchers of Mato Grosso do Sul, Mato Grosso, Goiás and São Paulo with their properties and
-- road distances, purchasing advisors, carriers with their trucks and drivers, and a week of
-- purchase orders around today (10 to 20 a line and day) in every state of the reception:
-- to receive, partly received, fully received, closed, slaughter schedule closed, settled;
-- with their receptions, truck and pen weighings, producer invoices and document checks.
-- Also the scale parameters of the demo's workstation and integration rows pointing at the
-- local stubs. Slaughter dates follow the day the demo is loaded; loading again (on the same
-- or another day) rebuilds the week around that day. Every name is made up.
--
-- psql variables (all optional):
--   workstation    the workstation's name as the screens see it (upper-cased); default DEMO.
--                  The station DEMO always gets the scale parameters too (scripts/demo runs
--                  the screens under that name).
--   codigo_pais    55 Brazil (default) or 5860 Paraguay (shows the stamped-form fields)
--   balanca_porta  TCP port of the scale-indicator simulator on 127.0.0.1; default 4001
--   api_url        integration service, "http://host:port"; default http://127.0.0.1:8091
--   webhook_url    webhook endpoint; default http://127.0.0.1:8092
--   api_usuario, api_senha          Basic authentication of both services (none by default)
--   senha_papel    password that enables TALVO_USER (see talvo.set_role); unset leaves it as is
--   senha_demo     password of the demo logins demo_operador, demo_consulta, demo_supervisor;
--                  unset creates them without password (they cannot log in with one)

\if :{?workstation}
\else
\set workstation 'DEMO'
\endif
\if :{?codigo_pais}
\else
\set codigo_pais 55
\endif
\if :{?balanca_porta}
\else
\set balanca_porta 4001
\endif
\if :{?api_url}
\else
\set api_url 'http://127.0.0.1:8091'
\endif
\if :{?webhook_url}
\else
\set webhook_url 'http://127.0.0.1:8092'
\endif
\if :{?api_usuario}
\else
\set api_usuario ''
\endif
\if :{?api_senha}
\else
\set api_senha ''
\endif

SET client_min_messages = warning;
-- a few hundred rows: compiling the generating statements would cost more than running them
SET jit = off;

------------------------------------------------------------------------------------------
-- Demo logins: an operator with every right, a read-only user and a supervisor
------------------------------------------------------------------------------------------

-- Logins that do not inherit the rights of their roles: a login can do nothing in the
-- suite's tables until it takes a role on. Each holds only the role it needs:
--   demo_operador    talvo_user (talvo.set_role, then SET ROLE talvo_user): works the screens;
--   demo_consulta    talvo_consulta (SET ROLE talvo_consulta): reads, changes nothing;
--   demo_supervisor  talvo_supervisor: authorizes document checks with his own password, and
--                    reads like demo_consulta; he does not work the screens.
-- Run again on a cluster whose logins were made otherwise, it takes away what they must not hold.
DO $$
DECLARE
  r record;
  papel text;
BEGIN
  FOR r IN SELECT * FROM (VALUES ('demo_operador', ARRAY['talvo_user']),
                                 ('demo_consulta', ARRAY['talvo_consulta']),
                                 ('demo_supervisor', ARRAY['talvo_supervisor', 'talvo_consulta'])) AS l(login, papeis) LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r.login) THEN
      EXECUTE format('CREATE ROLE %I LOGIN NOINHERIT', r.login);
    END IF;
    EXECUTE format('ALTER ROLE %I NOINHERIT', r.login);
    FOREACH papel IN ARRAY ARRAY['talvo_user', 'talvo_consulta', 'talvo_supervisor'] LOOP
      IF papel = ANY (r.papeis) THEN
        EXECUTE format('GRANT %I TO %I', papel, r.login);
      ELSIF pg_has_role(r.login, papel, 'MEMBER') THEN
        EXECUTE format('REVOKE %I FROM %I', papel, r.login);
      END IF;
    END LOOP;
  END LOOP;
END
$$;
\if :{?senha_demo}
ALTER ROLE demo_operador PASSWORD :'senha_demo';
ALTER ROLE demo_consulta PASSWORD :'senha_demo';
ALTER ROLE demo_supervisor PASSWORD :'senha_demo';
\endif
\if :{?senha_papel}
CALL talvo.definir_senha_papel('TALVO_USER', :'senha_papel');
\endif

------------------------------------------------------------------------------------------
-- Suite configuration
------------------------------------------------------------------------------------------

UPDATE talvo.config_talvo
   SET codigo_pais_empresa = :codigo_pais,
       lotes_abate_manual_reservados = 0,
       utiliza_ordem_recebimento = 0,
       permite_pecuarista_nulo_oc = 1,
       layout_ticket_balancao_receb = 'LAYOUT_B',
       calculo_faturamento = 'METODO_A';

------------------------------------------------------------------------------------------
-- States, cities, postal codes (city id = IBGE code)
------------------------------------------------------------------------------------------

INSERT INTO talvo_mat.estado (uf, nome, codigo_regiao_uf, codigo_orgao_sefaz) VALUES
  ('MS', 'Mato Grosso do Sul', 'CO', 50),
  ('MT', 'Mato Grosso', 'CO', 51),
  ('GO', 'Goiás', 'CO', 52),
  ('SP', 'São Paulo', 'SE', 35)
ON CONFLICT DO NOTHING;

INSERT INTO talvo_fin.cidade (id_cidade, codigo, descricao, uf) VALUES
  (5002704, 5002704, 'Campo Grande', 'MS'),
  (5003702, 5003702, 'Dourados', 'MS'),
  (5008305, 5008305, 'Três Lagoas', 'MS'),
  (5006200, 5006200, 'Nova Andradina', 'MS'),
  (5103403, 5103403, 'Cuiabá', 'MT'),
  (5107602, 5107602, 'Rondonópolis', 'MT'),
  (5208707, 5208707, 'Goiânia', 'GO'),
  (3541406, 3541406, 'Presidente Prudente', 'SP'),
  (5001102, 5001102, 'Aquidauana', 'MS'),
  (5003306, 5003306, 'Coxim', 'MS'),
  (5005400, 5005400, 'Maracaju', 'MS'),
  (5006606, 5006606, 'Ponta Porã', 'MS'),
  (5007208, 5007208, 'Ribas do Rio Pardo', 'MS'),
  (5002605, 5002605, 'Camapuã', 'MS'),
  (5003207, 5003207, 'Corumbá', 'MS'),
  (5006309, 5006309, 'Paranaíba', 'MS'),
  (5002209, 5002209, 'Bonito', 'MS'),
  (5005707, 5005707, 'Naviraí', 'MS'),
  (5007406, 5007406, 'Rio Verde de Mato Grosso', 'MS'),
  (5101803, 5101803, 'Barra do Garças', 'MT'),
  (5102504, 5102504, 'Cáceres', 'MT'),
  (5100201, 5100201, 'Água Boa', 'MT'),
  (5106752, 5106752, 'Pontes e Lacerda', 'MT'),
  (5211909, 5211909, 'Jataí', 'GO'),
  (5218805, 5218805, 'Rio Verde', 'GO'),
  (5213103, 5213103, 'Mineiros', 'GO'),
  (3502101, 3502101, 'Andradina', 'SP'),
  (3502804, 3502804, 'Araçatuba', 'SP')
ON CONFLICT DO NOTHING;

INSERT INTO talvo_fin.cep (cep, codigo_cidade, logradouro) VALUES
  ('79002000', 5002704, 'Rodovia BR-163, km 480'),
  ('79800000', 5003702, 'Estrada Vicinal Picadinha'),
  ('79600000', 5008305, 'Rodovia MS-395'),
  ('79750000', 5006200, 'Estrada do Baile'),
  ('78005000', 5103403, 'Rodovia MT-251'),
  ('78700000', 5107602, 'Rodovia BR-364'),
  ('74000000', 5208707, 'GO-060'),
  ('19000000', 3541406, 'Rodovia Raposo Tavares'),
  ('79200000', 5001102, 'Rodovia BR-419'),
  ('79400000', 5003306, 'Rodovia BR-163, km 740'),
  ('79150000', 5005400, 'Rodovia MS-157'),
  ('79900000', 5006606, 'Rodovia MS-164'),
  ('79180000', 5007208, 'Rodovia BR-262, km 410'),
  ('79420000', 5002605, 'Rodovia MS-436'),
  ('79300000', 5003207, 'Estrada Parque do Pantanal'),
  ('79500000', 5006309, 'Rodovia BR-158'),
  ('79290000', 5002209, 'Rodovia MS-382'),
  ('79950000', 5005707, 'Rodovia MS-141'),
  ('79480000', 5007406, 'Rodovia MS-427'),
  ('78600000', 5101803, 'Rodovia BR-070'),
  ('78200000', 5102504, 'Rodovia MT-343'),
  ('78635000', 5100201, 'Rodovia BR-158, km 320'),
  ('78250000', 5106752, 'Rodovia BR-174'),
  ('75800000', 5211909, 'Rodovia BR-364, km 190'),
  ('75900000', 5218805, 'Rodovia GO-174'),
  ('75830000', 5213103, 'Rodovia GO-341'),
  ('16900000', 3502101, 'Rodovia Marechal Rondon'),
  ('16000000', 3502804, 'Estrada Vicinal Água Limpa')
ON CONFLICT DO NOTHING;

------------------------------------------------------------------------------------------
-- Companies and their parameters
------------------------------------------------------------------------------------------

INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social, logotipo, cgc, uf) VALUES
  (1, 'Frigorífico Ipê Dourado Ltda', decode('iVBORw0KGgoAAAANSUhEUgAAAKAAAAAwCAIAAAAZy+Y5AAAAwklEQVR42u3cgRGEIAwEQGqxDguzey1BzBAMzN5cBVlHfR5st2ydZgSABbAAFsCSAHxcp27cOPDrtWO4SwIH7hKmvAxw+Elg0NWBhzzwjbso8MCXOhMvBzz8xd3QCwEn/Tgzd8CaD5y6wmL0PwNPWEUzfcAKWAPA0/7rAABYAStgwIABAwYMGDBgwApYAau1aMCAAQO2o4OuPVkKWO2LVicbADub5HQhWueD6a4K3C9tuCWAfabEV3YEsAAWwAJYPuYBpzque/OuZQoAAAAASUVORK5CYII=', 'base64'), '12.345.678/0001-95', 'MS'),
  (2, 'Frigorífico Serra do Jatobá S.A.', decode('iVBORw0KGgoAAAANSUhEUgAAAKAAAAAwCAIAAAAZy+Y5AAAAwklEQVR42u3cgRGEIAwEQMqxJmuyZy1BzBAMzN5cBVlHfR5st2ydZgSABbAAFsCSAHydh27cOPDrtWO4SwIH7hKmvAxw+Elg0NWBhzzwjbso8MCXOhMvBzz8xd3QCwEn/Tgzd8CaD5y6wmL0PwNPWEUzfcAKWAPA0/7rAABYAStgwIABAwYMGDBgwApYAau1aMCAAQO2o4OuPVkKWO2LVicbADub5HQhWueD6a4K3C9tuCWAfabEV3YEsAAWwAJYPuYBpPi+38WdFPcAAAAASUVORK5CYII=', 'base64'), '23.456.789/0001-01', 'MT')
ON CONFLICT DO NOTHING;

INSERT INTO talvo.usuario_empresa (username, codigo_empresa) VALUES
  ('demo_operador', 1), ('demo_operador', 2), ('demo_consulta', 1), ('demo_supervisor', 1), ('demo_supervisor', 2)
ON CONFLICT DO NOTHING;

-- The read-only user may open everything but insert, change or delete nothing.
INSERT INTO talvo.usuario_direito (username, no_insert, no_update, no_delete) VALUES
  ('demo_consulta', 1, 1, 1)
ON CONFLICT DO NOTHING;

INSERT INTO talvo_mat.natureza_operacao (codigo_natureza_operacao, nome) VALUES
  (1101, 'Compra para industrialização - dentro do estado'),
  (2101, 'Compra para industrialização - fora do estado'),
  (1901, 'Entrada para industrialização por encomenda - dentro do estado'),
  (2901, 'Entrada para industrialização por encomenda - fora do estado'),
  (5101, 'Venda de produção do estabelecimento')
ON CONFLICT DO NOTHING;

INSERT INTO talvo_fis.situacao_tributaria (codigo_situacao_tributaria, descricao, codigo_tipo_tributacao) VALUES
  ('000', 'Tributada integralmente', 1),
  ('040', 'Isenta', 2),
  ('051', 'Diferimento', 3),
  ('090', 'Outras', 3)
ON CONFLICT DO NOTHING;

INSERT INTO talvo_ven.grupo_icms (sequencial_grupo_icms, descricao) VALUES
  (1, 'Compra de gado bovino'), (2, 'Compra de gado - Serra do Jatobá')
ON CONFLICT DO NOTHING;

INSERT INTO talvo_ven.item_grupo_icms (sequencial_grupo_icms, destino, codigo_natureza_operacao, codigo_situacao_tributaria) VALUES
  (1, 'CO', 1101, '051'),
  (1, 'CO', 2101, '000'),
  (1, 'SE', 2101, '000'),
  (1, 'CO', 1901, '090'),
  (1, 'CO', 2901, '090'),
  (2, 'CO', 1101, '051'),
  (2, 'CO', 2101, '000'),
  (2, 'SE', 2101, '000')
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pec.parametros (codigo_empresa, balanca, aprovacao_ordem_compra, pesagem_recebimento,
       pesagem_item_recebimento, itens_compra_automatico, itens_recebido_automatico, tipo_lote_abate,
       informar_veiculo_ponto1, sequencial_grupo_icms, local_recebimento_animais, natureza_dentro_estado,
       natureza_fora_estado) VALUES
  -- weighs each truck with its reception; checks the truck's reception stamp
  (1, 'TOLEDO', 1, 0, 1, 1, 1, 'M', 1, 1, 'Curral', 1101, 2101),
  -- weighs the trucks of an order on their own; receives orders closed by the buyer
  (2, 'LIDER', 0, 1, 0, 1, 1, 'A', 0, 2, NULL, 1101, 2101)
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pec.parametro_ordem_compra_gado (codigo_empresa, exibicao_assessor_recebimento) VALUES
  (1, 'R'), (2, 'F')
ON CONFLICT DO NOTHING;

INSERT INTO talvo_mat.nota_entrada_parametros (codigo_empresa, mascara_numero_documento) VALUES
  (1, '000-000-0000000;0;_'), (2, '000-000-0000000;0;_')
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo,
       pesagem_item_recebimento, utiliza_integ_api_morvanta, modo_operacao_integracao) VALUES
  -- the three slaughter lines of the demo (lines 3 and 5 are not offered to the reception)
  (1, 1, 'Abate Bovinos - Turno A', 1, 'M', 1, 1, 0),
  (2, 1, 'Abate Bovinos - Turno B', 1, 'M', 0, 0, 0),
  (3, 1, 'Desossa', 1, 'D', 0, 0, 0),
  (4, 2, 'Abate Bovinos - Unidade Jatobá', 1, 'M', 0, 0, 0),
  (5, 2, 'Abate Bovinos - Desativada', 0, 'M', 0, 0, 0)
ON CONFLICT DO NOTHING;

------------------------------------------------------------------------------------------
-- Entities: ranchers (type 5), livestock agents, carriers, drivers
------------------------------------------------------------------------------------------

INSERT INTO talvo_ven.tipo_entidade (id_tipo_entidade, codigo_tipo_entidade, descricao) VALUES
  (1, 1, 'Cliente'), (5, 5, 'Pecuarista'), (6, 6, 'Assessor Pecuário'), (7, 7, 'Transportadora'),
  (8, 8, 'Motorista'), (9, 9, 'Funcionário')
ON CONFLICT DO NOTHING;

INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome, fantasia, cpf_cnpj, ativa) VALUES
  (101, 1001, 'Antônio Carlos Ribeiro', 'Fazenda Boa Vista', '123.456.789-09', 1),
  (102, 1002, 'Agropecuária Santa Clara Ltda', 'Santa Clara', '34.567.890/0001-12', 1),
  (103, 1003, 'Maria Helena Fonseca', 'Estância Bela Aurora', '987.654.321-00', 1),
  (104, 1004, 'José Aparecido Moura', 'Sítio Três Irmãos', '111.444.777-35', 1),
  (105, 1005, 'Agropecuária Córrego Fundo S.A.', 'Córrego Fundo', '45.678.901/0001-23', 1),
  (106, 1006, 'Geraldo Teixeira Nunes', 'Fazenda Esperança', '222.333.444-05', 0),
  -- purchasing advisors: one person each; the trade name is the short form of the same name
  -- (company 1 shows the legal name on the reception list, company 2 the trade name)
  (111, 2001, 'Roberto Carvalho Prates', 'Roberto Prates', '618.244.907-12', 1),
  (112, 2002, 'Luciana Prado Siqueira', 'Luciana Prado', '333.222.111-96', 1),
  (113, 2003, 'Wanderley Macedo Fontes', 'Wanderley Fontes', '714.602.380-01', 1),
  (114, 2004, 'Cláudio Rezende Barbosa', 'Cláudio Rezende', '286.411.930-73', 1),
  (115, 2005, 'Sebastião Lemos Arruda', 'Sebastião Arruda', '463.818.270-41', 1),
  (121, 3001, 'Transportadora Vasconcelos & Arruda Ltda', 'Vasconcelos & Arruda', '67.890.123/0001-45', 1),
  (122, 3002, 'Rota Boiadeira Transportes Ltda', 'Rota Boiadeira', '78.901.234/0001-56', 1),
  (123, 3003, 'Transportes Santa Rita Ltda (encerrada)', 'Santa Rita', '89.012.345/0001-67', 0),
  (124, 3004, 'Expresso Gado Bom Transportes Ltda', 'Gado Bom', '12.604.338/0001-31', 1),
  (125, 3005, 'Transportes Irmãos Bertoldi Ltda', 'Irmãos Bertoldi', '31.845.226/0001-17', 1),
  (126, 3006, 'Carreteiros do Chapadão Transportes Ltda', 'Carreteiros do Chapadão', '40.377.512/0001-96', 1),
  (131, 4001, 'Valdir Souza Lima', NULL, '444.555.666-70', 1),
  (132, 4002, 'Edson Pereira Gomes', NULL, '555.666.777-81', 1),
  (133, 4003, 'Marcos Antunes (afastado)', NULL, '666.777.888-92', 0),
  (134, 4004, 'Claudinei Rocha Alves', NULL, '318.044.619-62', 1),
  (135, 4005, 'Josué Martins Ferreira', NULL, '702.513.886-03', 1),
  (136, 4006, 'Reinaldo Campos Duarte', NULL, '155.932.470-80', 1),
  (137, 4007, 'Adilson Souza Nascimento', NULL, '840.276.153-44', 1),
  (138, 4008, 'Luiz Fernando Bueno', NULL, '593.170.428-05', 1),
  (139, 4009, 'Genivaldo Lopes Cruz', NULL, '267.839.501-40', 1),
  (140, 4010, 'Ronaldo Vieira Sampaio', NULL, '931.605.274-25', 1)
ON CONFLICT DO NOTHING;

INSERT INTO talvo_ven.relacionamento_entidade (id_entidade, id_tipo_entidade) VALUES
  (101, 5), (102, 5), (103, 5), (104, 5), (105, 5), (106, 5),
  (111, 6), (112, 6), (113, 6), (114, 6), (115, 6), (121, 7), (122, 7), (123, 7), (124, 7), (125, 7), (126, 7),
  (131, 8), (132, 8), (133, 8), (134, 8), (135, 8), (136, 8), (137, 8), (138, 8), (139, 8), (140, 8), (105, 1)
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pec.pecuarista (id_pecuarista, id_entidade, cpf_cnpj, cnpj, possui_cnpj, utiliza_cnpj_sefaz) VALUES
  (1, 101, '12345678909', NULL, 0, 0),
  (2, 102, '34567890000112', '34567890000112', 1, 1),
  (3, 103, '98765432100', NULL, 0, 0),
  (4, 104, '11144477735', NULL, 0, 0),
  (5, 105, '45678901000123', '45678901000123', 1, 1),
  (6, 106, '22233344405', NULL, 0, 0)
ON CONFLICT DO NOTHING;

-- Signature cards: ranchers 1 to 3 and 5 have a current card; rancher 4's card expired.
INSERT INTO talvo_pec.pecuarista_assinatura (id_pecuarista_assinatura, id_pecuarista, cartao_assinatura_nome,
       cartao_assinatura_arquivo, data_vigencia) VALUES
  (1, 1, 'cartao_antonio_ribeiro.png', decode('iVBORw0KGgoAAAANSUhEUgAAAMgAAABQCAIAAADTD63nAAAB7ElEQVR42u3cy23DQBAE0Q1C0Tn/FHzRyQFYgCR+htPDB9TV4PZ0WaCo5a7n8xc4nGUEIBaIBWIBxAKxQCyAWCAWiAUQC8QCsQBigVggFkAsEAvEAogFYoFY1/J4/Pwnd8TD4kSK9bKD3D6GxUkV620NWWUMi5Mq1ttZZ5UxLE6qWJ+POKKMYXFSxfp2uM3LGBYnVaxtY23bxLA48WJV/qE488XaOc1uZQyLkyrW/jm2ujsZFidVrKOGOEmsYR9aK7eGPmUMi5Mq1uGzu7aMYXGyxWpeLbHyxDppaleVMSxOqlinzqu+ibPjRLu1NCFOsFg1D2kqy5gR58O9PRtWssbUUPmMsczgsy+ULVblM+XK//IBo4sXa8ytT/3dT+jN1ho5l/MuOixOqlgeL+U+TCFW3aXnxYkU6/IP8GMXIE4LsWw6INbk+82jliFOC7FafYs5am+nOBeL1XMr+uYljYyTJ1bPjds7X57pGWfDqirjrPFWbXarf5yv1lYcZ93Bqg1upcT5cIX1cdZNrHp+cw5HyptYneOssrZS3Mp6v69tnLWnG8dWpSQK+K1wxulhww5Daxhnr1i5m7KHHbHXLY5Tk0EsEAvEMgUQC8QCsQBigVggFkAsEAvEAogFYoFYALFALBALIBaIhVvxB3KPKuNAMMfdAAAAAElFTkSuQmCC', 'base64'), NULL),
  (2, 2, 'cartao_santa_clara.png', decode('iVBORw0KGgoAAAANSUhEUgAAAMgAAABQCAIAAADTD63nAAAB7ElEQVR42u3cy23DQBAE0Q1C0Tn/FHzRyQFYgCR+htPDB9TV4PZ0WaCo5a7n8xc4nGUEIBaIBWIBxAKxQCyAWCAWiAUQC8QCsQBigVggFkAsEAvEAogFYoFY1/J4/Pwnd8TD4kSK9bKD3D6GxUkV620NWWUMi5Mq1ttZZ5UxLE6qWJ+POKKMYXFSxfp2uM3LGBYnVaxtY23bxLA48WJV/qE488XaOc1uZQyLkyrW/jm2ujsZFidVrKOGOEmsYR9aK7eGPmUMi5Mq1uGzu7aMYXGyxWpeLbHyxDppaleVMSxOqlinzqu+ibPjRLu1NCFOsFg1D2kqy5gR58O9PRtWssbUUPmMsczgsy+ULVblM+XK//IBo4sXa8ytT/3dT+jN1ho5l/MuOixOqlgeL+U+TCFW3aXnxYkU6/IP8GMXIE4LsWw6INbk+82jliFOC7FafYs5am+nOBeL1XMr+uYljYyTJ1bPjds7X57pGWfDqirjrPFWbXarf5yv1lYcZ93Bqg1upcT5cIX1cdZNrHp+cw5HyptYneOssrZS3Mp6v69tnLWnG8dWpSQK+K1wxulhww5Daxhnr1i5m7KHHbHXLY5Tk0EsEAvEMgUQC8QCsQBigVggFkAsEAvEAogFYoFYALFALBALIBaIhVvxB3KPKuNAMMfdAAAAAElFTkSuQmCC', 'base64'), NULL),
  (3, 3, 'cartao_maria_fonseca.png', decode('iVBORw0KGgoAAAANSUhEUgAAAMgAAABQCAIAAADTD63nAAAB7ElEQVR42u3cy23DQBAE0Q1C0Tn/FHzRyQFYgCR+htPDB9TV4PZ0WaCo5a7n8xc4nGUEIBaIBWIBxAKxQCyAWCAWiAUQC8QCsQBigVggFkAsEAvEAogFYoFY1/J4/Pwnd8TD4kSK9bKD3D6GxUkV620NWWUMi5Mq1ttZZ5UxLE6qWJ+POKKMYXFSxfp2uM3LGBYnVaxtY23bxLA48WJV/qE488XaOc1uZQyLkyrW/jm2ujsZFidVrKOGOEmsYR9aK7eGPmUMi5Mq1uGzu7aMYXGyxWpeLbHyxDppaleVMSxOqlinzqu+ibPjRLu1NCFOsFg1D2kqy5gR58O9PRtWssbUUPmMsczgsy+ULVblM+XK//IBo4sXa8ytT/3dT+jN1ho5l/MuOixOqlgeL+U+TCFW3aXnxYkU6/IP8GMXIE4LsWw6INbk+82jliFOC7FafYs5am+nOBeL1XMr+uYljYyTJ1bPjds7X57pGWfDqirjrPFWbXarf5yv1lYcZ93Bqg1upcT5cIX1cdZNrHp+cw5HyptYneOssrZS3Mp6v69tnLWnG8dWpSQK+K1wxulhww5Daxhnr1i5m7KHHbHXLY5Tk0EsEAvEMgUQC8QCsQBigVggFkAsEAvEAogFYoFYALFALBALIBaIhVvxB3KPKuNAMMfdAAAAAElFTkSuQmCC', 'base64'), NULL),
  (4, 4, 'cartao_jose_moura_2019.png', decode('iVBORw0KGgoAAAANSUhEUgAAAMgAAABQCAIAAADTD63nAAAB7ElEQVR42u3cy23DQBAE0Q1C0Tn/FHzRyQFYgCR+htPDB9TV4PZ0WaCo5a7n8xc4nGUEIBaIBWIBxAKxQCyAWCAWiAUQC8QCsQBigVggFkAsEAvEAogFYoFY1/J4/Pwnd8TD4kSK9bKD3D6GxUkV620NWWUMi5Mq1ttZZ5UxLE6qWJ+POKKMYXFSxfp2uM3LGBYnVaxtY23bxLA48WJV/qE488XaOc1uZQyLkyrW/jm2ujsZFidVrKOGOEmsYR9aK7eGPmUMi5Mq1uGzu7aMYXGyxWpeLbHyxDppaleVMSxOqlinzqu+ibPjRLu1NCFOsFg1D2kqy5gR58O9PRtWssbUUPmMsczgsy+ULVblM+XK//IBo4sXa8ytT/3dT+jN1ho5l/MuOixOqlgeL+U+TCFW3aXnxYkU6/IP8GMXIE4LsWw6INbk+82jliFOC7FafYs5am+nOBeL1XMr+uYljYyTJ1bPjds7X57pGWfDqirjrPFWbXarf5yv1lYcZ93Bqg1upcT5cIX1cdZNrHp+cw5HyptYneOssrZS3Mp6v69tnLWnG8dWpSQK+K1wxulhww5Daxhnr1i5m7KHHbHXLY5Tk0EsEAvEMgUQC8QCsQBigVggFkAsEAvEAogFYoFYALFALBALIBaIhVvxB3KPKuNAMMfdAAAAAElFTkSuQmCC', 'base64'), DATE '2023-06-30'),
  (5, 5, 'cartao_corrego_fundo.png', decode('iVBORw0KGgoAAAANSUhEUgAAAMgAAABQCAIAAADTD63nAAAB7ElEQVR42u3cy23DQBAE0Q1C0Tn/FHzRyQFYgCR+htPDB9TV4PZ0WaCo5a7n8xc4nGUEIBaIBWIBxAKxQCyAWCAWiAUQC8QCsQBigVggFkAsEAvEAogFYoFY1/J4/Pwnd8TD4kSK9bKD3D6GxUkV620NWWUMi5Mq1ttZZ5UxLE6qWJ+POKKMYXFSxfp2uM3LGBYnVaxtY23bxLA48WJV/qE488XaOc1uZQyLkyrW/jm2ujsZFidVrKOGOEmsYR9aK7eGPmUMi5Mq1uGzu7aMYXGyxWpeLbHyxDppaleVMSxOqlinzqu+ibPjRLu1NCFOsFg1D2kqy5gR58O9PRtWssbUUPmMsczgsy+ULVblM+XK//IBo4sXa8ytT/3dT+jN1ho5l/MuOixOqlgeL+U+TCFW3aXnxYkU6/IP8GMXIE4LsWw6INbk+82jliFOC7FafYs5am+nOBeL1XMr+uYljYyTJ1bPjds7X57pGWfDqirjrPFWbXarf5yv1lYcZ93Bqg1upcT5cIX1cdZNrHp+cw5HyptYneOssrZS3Mp6v69tnLWnG8dWpSQK+K1wxulhww5Daxhnr1i5m7KHHbHXLY5Tk0EsEAvEMgUQC8QCsQBigVggFkAsEAvEAogFYoFYALFALBALIBaIhVvxB3KPKuNAMMfdAAAAAElFTkSuQmCC', 'base64'), NULL)
ON CONFLICT DO NOTHING;

INSERT INTO talvo_mat.fornecedor (codigo_fornecedor, razao_social, id_entidade) VALUES
  (1001, 'Antônio Carlos Ribeiro', 101),
  (1002, 'Agropecuária Santa Clara Ltda', 102),
  (1003, 'Maria Helena Fonseca', 103),
  (1004, 'José Aparecido Moura', 104),
  (1005, 'Agropecuária Córrego Fundo S.A.', 105),
  (1006, 'Geraldo Teixeira Nunes', 106)
ON CONFLICT DO NOTHING;

-- Stamped forms (Paraguay): one valid for a year, one that expired yesterday.
INSERT INTO talvo_fis.controle_timbrado (id_controle_timbrado, codigo_fornecedor, numero_timbrado, data_validade) VALUES
  (1, 1001, '12345678', CURRENT_DATE + 365),
  (2, 1002, '23456789', CURRENT_DATE - 1),
  (3, 1003, '34567890', CURRENT_DATE + 180)
ON CONFLICT (id_controle_timbrado) DO UPDATE SET data_validade = excluded.data_validade;

INSERT INTO talvo_ven.transportadora (sequencial_transportadora, id_entidade, razao_social) VALUES
  (1, 121, 'Transportadora Vasconcelos & Arruda Ltda'),
  (2, 122, 'Rota Boiadeira Transportes Ltda'),
  (3, 123, 'Transportes Santa Rita Ltda (encerrada)'),
  (4, 124, 'Expresso Gado Bom Transportes Ltda'),
  (5, 125, 'Transportes Irmãos Bertoldi Ltda'),
  (6, 126, 'Carreteiros do Chapadão Transportes Ltda')
ON CONFLICT DO NOTHING;

INSERT INTO talvo_rh.funcionario (codigo_funcionario, nome, id_entidade, situacao, username,
       permite_recepcionar_especie, permite_pesomanual_recebimento) VALUES
  (1, 'Valdir Souza Lima', 131, 'A', NULL, 0, 0),
  (2, 'Edson Pereira Gomes', 132, 'A', NULL, 0, 0),
  (3, 'Marcos Antunes', 133, 'I', NULL, 0, 0),
  (20, 'Claudinei Rocha Alves', 134, 'A', NULL, 0, 0),
  (21, 'Josué Martins Ferreira', 135, 'A', NULL, 0, 0),
  (22, 'Reinaldo Campos Duarte', 136, 'A', NULL, 0, 0),
  (23, 'Adilson Souza Nascimento', 137, 'A', NULL, 0, 0),
  (24, 'Luiz Fernando Bueno', 138, 'A', NULL, 0, 0),
  (25, 'Genivaldo Lopes Cruz', 139, 'A', NULL, 0, 0),
  (26, 'Ronaldo Vieira Sampaio', 140, 'A', NULL, 0, 0),
  (10, 'Operador da Balança', NULL, 'A', 'demo_operador', 1, 1),
  (11, 'Consulta', NULL, 'A', 'demo_consulta', 0, 0),
  (12, 'Supervisor do Recebimento', NULL, 'A', 'demo_supervisor', 1, 1)
ON CONFLICT DO NOTHING;

------------------------------------------------------------------------------------------
-- Fleet: types and trucks with and without reception stamp
------------------------------------------------------------------------------------------

INSERT INTO talvo_fro.tipo_frota (codigo_tipo, descricao, visibilidade_compras) VALUES
  (1, 'Carreta Boiadeira', 1), (2, 'Truck Boiadeiro', 1), (3, 'Veículo Administrativo', 0)
ON CONFLICT DO NOTHING;

-- Plates as the gate's screens keep them: the three letters, a space, the rest ("LLL 0A00").
INSERT INTO talvo_fro.equipamento (codigo_equipamento, numero_placa, uf_placa, carimbo_recepcao, ativo_inativo, codigo_tipo) VALUES
  (1, 'ABC 1D23', 'MS', 'CR-000123', 'A', 1),
  (2, 'QWE 4R56', 'MS', NULL, 'A', 2),
  (3, 'JKL 7M89', 'MT', 'CR-000456', 'I', 1),
  (4, 'BRA 2E19', 'MS', 'CR-000789', 'A', 2),
  (5, 'HAB 123', 'PY', 'CR-PY-001', 'A', 1),
  (6, 'XYZ 9A87', 'MS', NULL, 'A', 3),
  -- the cattle trailers of the carriers that bring the week's orders
  (7, 'RVA 3E52', 'MS', 'CR-001207', 'A', 1),
  (8, 'QAZ 6H18', 'MS', 'CR-001208', 'A', 1),
  (9, 'NRT 2J66', 'MS', 'CR-001209', 'A', 1),
  (10, 'REH 8B04', 'MS', 'CR-001210', 'A', 1),
  (11, 'QJP 9D30', 'MT', 'CR-001211', 'A', 1),
  (12, 'OOK 4B18', 'MT', 'CR-001212', 'A', 1),
  (13, 'RBE 3F41', 'GO', 'CR-001213', 'A', 1),
  (14, 'QAX 8C12', 'MT', 'CR-001214', 'A', 1),
  (15, 'RCL 5H07', 'MS', 'CR-001215', 'A', 1),
  (16, 'NRS 1G93', 'MS', 'CR-001216', 'A', 1),
  (17, 'QBT 7A25', 'MT', 'CR-001217', 'A', 1),
  (18, 'RFD 2C71', 'GO', 'CR-001218', 'A', 1)
ON CONFLICT DO NOTHING;

------------------------------------------------------------------------------------------
-- Livestock registers
------------------------------------------------------------------------------------------

INSERT INTO talvo_ven.produto (codigo_material, descricao) VALUES
  (50001, 'Boi gordo para abate'), (50002, 'Vaca gorda para abate'), (50003, 'Novilha para abate'),
  (50004, 'Garrote para abate')
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pec.especie_gado (id_especie_gado, descricao, sexo, ativo, codigo_material_recebimento) VALUES
  (1, 'Boi', 'M', 1, 50001),
  (2, 'Vaca', 'F', 1, 50002),
  (3, 'Novilha', 'F', 1, 50003),
  (4, 'Garrote', 'M', 1, 50004),
  (5, 'Touro (descontinuado)', 'M', 0, NULL)
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pec.raca (id_raca, codigo_raca, descricao) VALUES
  (1, 'NEL', 'Nelore'), (2, 'ANG', 'Angus'), (3, 'CRU', 'Cruzamento Industrial'), (4, 'BRA', 'Brahman'),
  (5, 'SRD', 'Sem raça definida')
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, descricao, cep, inscricao_produtor,
       cnpj_propriedade, endereco, numero, telefone) VALUES
  (1, 101, 'Fazenda Boa Vista', '79002000', '28.123.456-7', NULL, 'Rodovia BR-163, km 480', 'S/N', '(67) 99901-2345'),
  (2, 101, 'Fazenda Boa Vista II', '79750000', '28.123.457-5', NULL, 'Estrada do Baile', 'km 12', '(67) 99901-2345'),
  (3, 102, 'Fazenda Santa Clara', '79600000', '28.234.567-8', '34567890000294', 'Rodovia MS-395', 'km 30', '(67) 3521-1000'),
  (4, 103, 'Estância Bela Aurora', '79800000', '28.345.678-9', NULL, 'Estrada Vicinal Picadinha', 'km 8', '(67) 99822-3344'),
  (5, 104, 'Sítio Três Irmãos', '19000000', '562.123.456.110', NULL, 'Rodovia Raposo Tavares', 'km 570', '(18) 99711-2233'),
  (6, 105, 'Fazenda Córrego Fundo', '78700000', '13.456.789-0', '45678901000204', 'Rodovia BR-364', 'km 210', '(66) 3411-5000'),
  (7, 105, 'Fazenda Córrego Fundo - Retiro', '78005000', '13.456.790-3', '45678901000387', 'Rodovia MT-251', 'km 45', '(65) 3322-1100'),
  (8, 106, 'Fazenda Esperança', '74000000', '10.567.890-1', NULL, 'GO-060', 'km 99', '(62) 99655-4433')
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pec.propriedade_rural_distancia (id_propriedade_rural, codigo_empresa, distancia_terra, distancia_asfalto) VALUES
  (1, 1, 12, 85), (2, 1, 35, 160), (3, 1, 20, 310), (4, 1, 8, 230), (5, 1, 5, 420), (6, 1, 40, 520),
  (1, 2, 12, 710), (3, 2, 20, 880), (6, 2, 40, 215), (7, 2, 25, 110)
ON CONFLICT DO NOTHING;

-- Property 2 is blocked (latest history row).
INSERT INTO talvo_pec.historico_bloqueio_propriedade (id_historico_bloqueio_propriedade, id_propriedade_rural, data, tipo, motivo) VALUES
  (1, 2, TIMESTAMP '2024-01-10 09:00:00', 'B', 'Pendência de vacinação contra aftosa'),
  (2, 2, TIMESTAMP '2024-03-02 14:30:00', 'D', 'Vacinação comprovada'),
  (3, 2, TIMESTAMP '2025-02-15 10:00:00', 'B', 'Embargo ambiental (área de preservação)')
ON CONFLICT DO NOTHING;

------------------------------------------------------------------------------------------
-- The region's other ranchers: one property each (the city's postal code, dirt and paved
-- road to both plants), a current signature card and a supplier row. Ranchers of Mato
-- Grosso do Sul and São Paulo sell to company 1, those of Mato Grosso and Goiás to company 2.
------------------------------------------------------------------------------------------

-- Check digit (modulus 11) of a string of digits, weights 2, 3, ... up to the given one from
-- the right and again from 2 (CPF and CNPJ, electronic invoices' access keys).
CREATE FUNCTION pg_temp.digito_mod11(p_digitos text, p_peso_maximo int) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
  SELECT (CASE WHEN s % 11 < 2 THEN 0 ELSE 11 - s % 11 END)::text
    FROM (SELECT sum(substr(reverse(p_digitos), i, 1)::int * (2 + (i - 1) % (p_peso_maximo - 1))) AS s
            FROM generate_series(1, length(p_digitos)) i) t
$$;

-- A CPF (9 digits) or CNPJ (12 digits) completed with its two check digits.
CREATE FUNCTION pg_temp.com_digitos(p_base text, p_peso_maximo int) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
  SELECT b || pg_temp.digito_mod11(b, p_peso_maximo)
    FROM (SELECT p_base || pg_temp.digito_mod11(p_base, p_peso_maximo) AS b) x
$$;
CREATE FUNCTION pg_temp.cpf(p_base bigint) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$ SELECT pg_temp.com_digitos(lpad(p_base::text, 9, '0'), 11) $$;
CREATE FUNCTION pg_temp.cnpj(p_base bigint) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$ SELECT pg_temp.com_digitos(lpad(p_base::text, 12, '0'), 9) $$;
CREATE FUNCTION pg_temp.formatar_documento(p_digitos text) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
  SELECT CASE length(p_digitos)
           WHEN 11 THEN regexp_replace(p_digitos, '^(\d{3})(\d{3})(\d{3})(\d{2})$', '\1.\2.\3-\4')
           ELSE regexp_replace(p_digitos, '^(\d{2})(\d{3})(\d{3})(\d{4})(\d{2})$', '\1.\2.\3/\4-\5')
         END
$$;

-- n: entity 140 + n, code 1006 + n, rancher 6 + n, property 8 + n, card 5 + n.
-- asfalto_1/asfalto_2: paved road to the plant of company 1 (MS) and of company 2 (MT).
CREATE TEMP TABLE demo_pecuarista (n, nome, juridica, propriedade, cep, terra, asfalto_1, asfalto_2, ddd) AS VALUES
  (1, 'Osvaldo Pereira Lacerda', false, 'Fazenda São Bento', '79200000', 18, 140, 560, 67),
  (2, 'Sueli Aparecida Camargo', false, 'Fazenda Cachoeirinha', '79400000', 32, 250, 260, 67),
  (3, 'Ademir Luiz Bortolotto', false, 'Fazenda Bortolotto', '79150000', 9, 160, 680, 67),
  (4, 'Cleusa Maria Dalpiaz', false, 'Fazenda Dois Irmãos', '79900000', 24, 330, 900, 67),
  (5, 'Jorge Haruo Nakamura', false, 'Fazenda Sol Nascente', '79180000', 41, 100, 560, 67),
  (6, 'Lourival Batista Queiroz', false, 'Fazenda Barreiro', '79420000', 27, 140, 420, 67),
  (7, 'Agropecuária Campo Alegre Ltda', true, 'Fazenda Campo Alegre', '79300000', 45, 420, 830, 67),
  (8, 'Nilton César Arantes', false, 'Fazenda Capão Bonito', '79500000', 15, 410, 560, 67),
  (9, 'Valdemar Rosa Cardoso', false, 'Sítio Recanto da Serra', '79290000', 6, 300, 780, 67),
  (10, 'Terezinha de Jesus Amorim', false, 'Fazenda Santa Terezinha', '79950000', 21, 360, 950, 67),
  (11, 'Edmar Gonçalves Pacheco', false, 'Fazenda Pontal do Taquari', '79480000', 38, 200, 300, 67),
  (12, 'Ivone Schmidt Kreutz', false, 'Fazenda Nova Esperança', '79750000', 12, 160, 700, 67),
  (13, 'Agropecuária Três Barras Ltda', true, 'Fazenda Três Barras', '79002000', 20, 60, 470, 67),
  (14, 'Rogério Tavares Bastos', false, 'Fazenda Água Limpa', '16900000', 8, 420, 990, 18),
  (15, 'Hélio Nogueira Franco', false, 'Fazenda Boqueirão', '16000000', 11, 520, 1100, 18),
  (16, 'Darci Antônio Zanella', false, 'Fazenda Zanella', '78600000', 35, 750, 330, 66),
  (17, 'Marlene Ferraz Cintra', false, 'Estância Ferraz', '78200000', 28, 900, 420, 65),
  (18, 'Wilson Roberto Mattos', false, 'Fazenda Serra Dourada', '78635000', 42, 900, 480, 66),
  (19, 'Gilberto Kenji Yamada', false, 'Fazenda Ouro Verde', '78250000', 30, 1100, 600, 65),
  (20, 'Agropecuária Rio Manso Ltda', true, 'Fazenda Rio Manso', '78005000', 25, 720, 215, 65),
  (21, 'Aparecida Lima Brandão', false, 'Fazenda Lagoa Grande', '78700000', 14, 640, 60, 66),
  (22, 'Joaquim Severino Dantas', false, 'Fazenda Pedra Branca', '75800000', 19, 700, 470, 64),
  (23, 'Sérgio Luís Albuquerque', false, 'Fazenda Palmeiras', '75900000', 23, 780, 560, 64),
  (24, 'Benedito Xavier Couto', false, 'Fazenda Cabeceira Alta', '75830000', 17, 580, 360, 64);

CREATE TEMP TABLE demo_pecuarista_doc AS
SELECT p.*, CASE WHEN p.juridica THEN pg_temp.cnpj(310000000000 + p.n * 7919 * 10000 + 1)
                 ELSE pg_temp.cpf(100000000 + p.n * 36524071 % 800000000) END AS documento,
       ci.uf
  FROM demo_pecuarista p
  JOIN talvo_fin.cep ce ON ce.cep = p.cep
  JOIN talvo_fin.cidade ci ON ci.id_cidade = ce.codigo_cidade;

INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome, fantasia, cpf_cnpj, ativa)
SELECT 140 + n, 1006 + n, nome, propriedade, pg_temp.formatar_documento(documento), 1 FROM demo_pecuarista_doc
ON CONFLICT DO NOTHING;
INSERT INTO talvo_ven.relacionamento_entidade (id_entidade, id_tipo_entidade)
SELECT 140 + n, 5 FROM demo_pecuarista_doc
ON CONFLICT DO NOTHING;
INSERT INTO talvo_pec.pecuarista (id_pecuarista, id_entidade, cpf_cnpj, cnpj, possui_cnpj, utiliza_cnpj_sefaz)
SELECT 6 + n, 140 + n, documento, CASE WHEN juridica THEN documento END, juridica::int, juridica::int FROM demo_pecuarista_doc
ON CONFLICT DO NOTHING;
INSERT INTO talvo_pec.pecuarista_assinatura (id_pecuarista_assinatura, id_pecuarista, cartao_assinatura_nome,
       cartao_assinatura_arquivo, data_vigencia)
SELECT 5 + p.n, 6 + p.n, 'cartao_' || p.n || '.png', c.cartao_assinatura_arquivo, NULL
  FROM demo_pecuarista_doc p, talvo_pec.pecuarista_assinatura c
 WHERE c.id_pecuarista_assinatura = 1
ON CONFLICT DO NOTHING;
INSERT INTO talvo_mat.fornecedor (codigo_fornecedor, razao_social, id_entidade)
SELECT 1006 + n, nome, 140 + n FROM demo_pecuarista_doc
ON CONFLICT DO NOTHING;
INSERT INTO talvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, descricao, cep, inscricao_produtor,
       cnpj_propriedade, endereco, numero, telefone)
SELECT 8 + p.n, 140 + p.n, p.propriedade, p.cep,
       CASE p.uf WHEN 'MS' THEN '28.' WHEN 'MT' THEN '13.' WHEN 'GO' THEN '10.' ELSE '' END ||
         CASE p.uf WHEN 'SP' THEN to_char(561000000000 + p.n * 7127, 'FM000"."000"."000"."000')
                   ELSE to_char(300000 + p.n * 4177, 'FM000"."000') || '-' || p.n % 10 END,
       CASE WHEN p.juridica THEN substr(p.documento, 1, 8) || '0002' || right(pg_temp.cnpj(substr(p.documento, 1, 8)::bigint * 10000 + 2), 2) END,
       ce.logradouro, 'km ' || p.terra,
       '(' || p.ddd || ') 99' || lpad((p.n * 613 % 1000)::text, 3, '0') || '-' || lpad((p.n * 7451 % 10000)::text, 4, '0')
  FROM demo_pecuarista_doc p JOIN talvo_fin.cep ce ON ce.cep = p.cep
ON CONFLICT DO NOTHING;
INSERT INTO talvo_pec.propriedade_rural_distancia (id_propriedade_rural, codigo_empresa, distancia_terra, distancia_asfalto)
SELECT 8 + p.n, e.codigo_empresa, p.terra, CASE e.codigo_empresa WHEN 1 THEN p.asfalto_1 ELSE p.asfalto_2 END
  FROM demo_pecuarista_doc p, talvo_fis.empresa e
 WHERE e.codigo_empresa IN (1, 2)
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pec.destino_abate (id_destino_abate, descricao, exige_conferencia_assinatura, rebaixa_procedencia_lote_aut,
       prioridade, tipo_destino, ativo) VALUES
  (1, 'Exportação União Europeia', 1, 1, 1, 'P', 1),
  (2, 'Exportação China', 1, 0, 2, 'P', 1),
  (3, 'Mercado Interno', 0, 0, 3, 'P', 1),
  (4, 'Mercado Interno - Varejo', 0, 0, 4, 'P', 0)
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pec.motivo_recusa_documentacao (id_motivo_recusa_documentacao, motivo) VALUES
  (1, 'Assinatura divergente do cartão'), (2, 'GTA ilegível ou rasurada'), (3, 'Documento sem assinatura do produtor'),
  (4, 'Responsável legal não identificado')
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pec.categoria_pesagem (id_categoria_pesagem, descricao, visualiza_recebimento) VALUES
  (1, 'Gado em pé', 1), (2, 'Insumos', 0)
ON CONFLICT DO NOTHING;

-- General weighbridge weighings of the last days (offered by the reception's import button).
INSERT INTO talvo_pec.pesagem (id_pesagem, placa, uf_placa, data_criacao, peso_bruto, data_peso_bruto, tara, data_tara,
       peso_liquido, observacao, id_categoria_pesagem, cancelado) VALUES
  (1, 'ABC 1D23', 'MS', CURRENT_DATE, 32000, CURRENT_DATE + TIME '06:10', 14500, CURRENT_DATE + TIME '07:05', 17500,
   'Carreta com 38 cabeças', 1, 0),
  (2, 'BRA 2E19', 'MS', CURRENT_DATE - 1, 21400, CURRENT_DATE - 1 + TIME '15:20', 9800, CURRENT_DATE - 1 + TIME '16:00', 11600,
   'Truck com 24 cabeças', 1, 0),
  (3, 'QWE 4R56', 'MS', CURRENT_DATE - 1, 20000, CURRENT_DATE - 1 + TIME '11:00', 9500, CURRENT_DATE - 1 + TIME '11:40', 10500,
   'Pesagem cancelada', 1, 1),
  (4, 'XYZ 9A87', 'MS', CURRENT_DATE, 5200, CURRENT_DATE + TIME '08:00', 2100, CURRENT_DATE + TIME '08:10', 3100,
   'Ração', 2, 0),
  (5, 'JKL 7M89', 'MT', CURRENT_DATE - 5, 30500, CURRENT_DATE - 5 + TIME '05:40', 14200, CURRENT_DATE - 5 + TIME '06:30', 16300,
   'Pesagem antiga', 1, 0)
ON CONFLICT (id_pesagem) DO UPDATE
  SET data_criacao = excluded.data_criacao, data_peso_bruto = excluded.data_peso_bruto, data_tara = excluded.data_tara;

------------------------------------------------------------------------------------------
-- Purchase orders around tomorrow's slaughter
------------------------------------------------------------------------------------------
-- Company 1 (receives approved orders): line 1 weighs animals by pen, line 2 types them.
-- Company 2 (receives orders closed by the buyer): line 4.

INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_compra, data_abate,
       usuario, id_entidade_acessor, id_entidade_proprietario, id_propriedade_rural, valor_total, situacao,
       usuario_fechamento, data_fechamento, usuario_aprovacao, data_aprovacao, pesar_balanca, sequencial_transportadora,
       observacao_recebimento, id_ordem_compra_integracao, peso_morto, rastreado, id_destino_abate) VALUES
  (1001, 1, 1, CURRENT_DATE - 6, CURRENT_DATE + 1, 'demo_operador', 111, 101, 1, 114000.00, 'AP',
   'demo_operador', CURRENT_DATE - 5 + TIME '10:00', 'demo_supervisor', CURRENT_DATE - 4 + TIME '09:30', 1, 1,
   'Descarregar no curral 5. Animais mansos.', 90001, 0, 1, 3),
  (1002, 1, 1, CURRENT_DATE - 5, CURRENT_DATE + 1, 'demo_operador', 112, 102, 3, 171000.00, 'AP',
   'demo_operador', CURRENT_DATE - 4 + TIME '11:00', 'demo_supervisor', CURRENT_DATE - 3 + TIME '08:00', 1, 2,
   'Lote para União Europeia: conferir documentação com o cartão de assinatura.', 90002, 0, 1, 1),
  (1003, 1, 1, CURRENT_DATE - 7, CURRENT_DATE + 1, 'demo_operador', 111, 103, 4, 96000.00, 'RE',
   'demo_operador', CURRENT_DATE - 6 + TIME '10:00', 'demo_supervisor', CURRENT_DATE - 5 + TIME '09:00', 1, 1,
   NULL, 90003, 0, 1, 3),
  (1004, 1, 1, CURRENT_DATE - 4, CURRENT_DATE + 1, 'demo_operador', 112, 105, 6, 88000.00, 'FE',
   'demo_operador', CURRENT_DATE - 3 + TIME '16:00', NULL, NULL, 1, NULL,
   'Aguardando aprovação do gerente.', NULL, 0, 0, 3),
  (1005, 1, 1, CURRENT_DATE - 8, CURRENT_DATE, 'demo_operador', 111, 101, 2, 62000.00, 'AP',
   'demo_operador', CURRENT_DATE - 7 + TIME '10:00', 'demo_supervisor', CURRENT_DATE - 6 + TIME '09:00', 1, NULL,
   NULL, 90005, 0, 0, 3),
  (1006, 1, 1, CURRENT_DATE - 3, CURRENT_DATE + 2, 'demo_operador', 112, 104, 5, 133000.00, 'AP',
   'demo_operador', CURRENT_DATE - 2 + TIME '10:00', 'demo_supervisor', CURRENT_DATE - 1 + TIME '09:00', 1, 2,
   'Rancher sem cartão de assinatura vigente.', 90006, 0, 1, 2),
  (1007, 1, 1, CURRENT_DATE - 10, CURRENT_DATE - 1, 'demo_operador', 111, 102, 3, 75000.00, 'RE',
   'demo_operador', CURRENT_DATE - 9 + TIME '10:00', 'demo_supervisor', CURRENT_DATE - 8 + TIME '09:00', 1, 1,
   'Acerto encerrado.', 90007, 0, 1, 3),
  (1008, 1, 1, CURRENT_DATE - 5, CURRENT_DATE + 1, 'demo_operador', NULL, NULL, NULL, 41000.00, 'AP',
   'demo_operador', CURRENT_DATE - 4 + TIME '10:00', 'demo_supervisor', CURRENT_DATE - 3 + TIME '09:00', 1, NULL,
   'Compra por peso morto, fornecedor a definir na chegada.', 90008, 1, 0, 3),
  (1010, 1, 2, CURRENT_DATE - 5, CURRENT_DATE + 1, 'demo_operador', 112, 105, 6, 102000.00, 'AP',
   'demo_operador', CURRENT_DATE - 4 + TIME '10:00', 'demo_supervisor', CURRENT_DATE - 3 + TIME '09:00', 0, 2,
   'Pesagem do caminhão dispensada.', NULL, 0, 0, 3),
  (1011, 1, 2, CURRENT_DATE - 6, CURRENT_DATE + 1, 'demo_operador', 111, 101, 1, 58000.00, 'RE',
   'demo_operador', CURRENT_DATE - 5 + TIME '10:00', 'demo_supervisor', CURRENT_DATE - 4 + TIME '09:00', 1, 1,
   NULL, NULL, 0, 0, 3),
  (2001, 2, 4, CURRENT_DATE - 6, CURRENT_DATE + 1, 'demo_operador', 111, 105, 7, 140000.00, 'FE',
   'demo_operador', CURRENT_DATE - 5 + TIME '10:00', NULL, NULL, 1, 2, NULL, NULL, 0, 1, 3),
  (2002, 2, 4, CURRENT_DATE - 7, CURRENT_DATE + 1, 'demo_operador', 112, 105, 6, 91000.00, 'RE',
   'demo_operador', CURRENT_DATE - 6 + TIME '10:00', NULL, NULL, 1, 1, NULL, NULL, 0, 1, 3),
  (2003, 2, 4, CURRENT_DATE - 4, CURRENT_DATE + 1, 'demo_operador', 111, 102, 3, 77000.00, 'AP',
   'demo_operador', CURRENT_DATE - 3 + TIME '10:00', 'demo_supervisor', CURRENT_DATE - 2 + TIME '09:00', 1, NULL,
   'Aprovada sem fechamento do comprador: não aparece no recebimento.', NULL, 0, 0, 3),
  (2004, 2, 4, CURRENT_DATE - 2, CURRENT_DATE + 2, 'demo_operador', 112, 103, 4, 66000.00, 'FE',
   'demo_operador', CURRENT_DATE - 1 + TIME '10:00', NULL, NULL, 1, NULL, NULL, NULL, 0, 0, 3)
ON CONFLICT (id_ordem_compra_gado) DO UPDATE
  SET data_compra = excluded.data_compra, data_abate = excluded.data_abate,
      data_fechamento = excluded.data_fechamento, data_aprovacao = excluded.data_aprovacao;

INSERT INTO talvo_pec.item_ordem_compra_gado (id_item_ordem_compra_gado, id_ordem_compra_gado, id_especie_gado, quantidade, valor_unitario) VALUES
  (1, 1001, 1, 24, 3200.00), (2, 1001, 2, 14, 2650.00),
  (3, 1002, 1, 36, 3400.00), (4, 1002, 3, 16, 3037.50),
  (5, 1003, 1, 20, 3300.00), (6, 1003, 2, 10, 2700.00),
  (7, 1004, 1, 28, 3142.86),
  (8, 1005, 2, 24, 2583.33),
  (9, 1006, 1, 30, 3300.00), (10, 1006, 4, 12, 2833.33),
  (11, 1007, 1, 25, 3000.00),
  (12, 1008, 1, 0, NULL),
  (13, 1010, 1, 20, 3300.00), (14, 1010, 2, 13, 2769.23),
  (15, 1011, 2, 22, 2636.36),
  (16, 2001, 1, 40, 3500.00),
  (17, 2002, 1, 18, 3300.00), (18, 2002, 2, 12, 2633.33),
  (19, 2003, 2, 30, 2566.67),
  (20, 2004, 1, 20, 3300.00)
ON CONFLICT DO NOTHING;

-- Order 1007 is settled with the rancher.
INSERT INTO talvo_pec.acerto (id_acerto, id_ordem_compra_gado, data, encerrado, cancelado) VALUES
  (1, 1007, CURRENT_DATE - 1 + TIME '18:00', 1, 0)
ON CONFLICT (id_acerto) DO UPDATE SET data = excluded.data;

-- Slaughter lots: order 1003 has one on tomorrow's schedule; order 1007's schedule is closed.
INSERT INTO talvo_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, sequencia, numero_lote, integral, situacao_lote,
       rastreado, habilitado_ue, data_fechamento, usuario_fechamento, id_destino_abate) VALUES
  (1, 1003, CURRENT_DATE + 1, 3, 103, 1, 'C', 1, 0, NULL, NULL, 3),
  (2, 1007, CURRENT_DATE - 1, 1, 95, 1, 'C', 1, 0, CURRENT_DATE - 2 + TIME '17:00', 'demo_supervisor', 3),
  (3, 1011, CURRENT_DATE + 1, 5, 105, 1, 'C', 0, 0, NULL, NULL, 3),
  (4, 2002, CURRENT_DATE + 1, 1, 201, 1, 'C', 1, 0, NULL, NULL, 3)
ON CONFLICT (id_lote_abate) DO UPDATE SET data = excluded.data, data_fechamento = excluded.data_fechamento;

------------------------------------------------------------------------------------------
-- Receptions already made (orders in 'RE'), with weighings, head counts and invoices
------------------------------------------------------------------------------------------

-- Truck weighings: 1, 2 and 4 per reception (company 1); 3 per order (company 2).
INSERT INTO talvo_pec.pesagem_gado (id_pesagem_gado, id_ordem_compra_gado, id_propriedade_rural, peso_bruto, tara, peso_liquido,
       data_peso_bruto, data_tara, data, balanceiro, quantidade_bovino, placa_caminhao, uf_placa, km_rodado, motorista,
       data_embarque, data_chegada, observacao) VALUES
  (1, 1003, 4, 31240, 14520, 16720, CURRENT_DATE - 1 + TIME '06:12', CURRENT_DATE - 1 + TIME '07:03',
   CURRENT_DATE - 1 + TIME '06:12', 'demo_operador', 30, 'ABC 1D23', 'MS', 238, 'Valdir Souza Lima',
   CURRENT_DATE - 2 + TIME '21:30', CURRENT_DATE - 1 + TIME '05:50', 'Chegada sem ocorrências'),
  (2, 1007, 3, 29800, 14400, 15400, CURRENT_DATE - 2 + TIME '06:40', CURRENT_DATE - 2 + TIME '07:20',
   CURRENT_DATE - 2 + TIME '06:40', 'demo_operador', 25, 'BRA 2E19', 'MS', 330, 'Edson Pereira Gomes',
   CURRENT_DATE - 3 + TIME '20:00', CURRENT_DATE - 2 + TIME '06:30', NULL),
  (3, 2002, 6, 30120, 14300, 15820, CURRENT_DATE - 1 + TIME '09:10', CURRENT_DATE - 1 + TIME '10:00',
   CURRENT_DATE - 1 + TIME '09:10', 'demo_operador', 30, 'JKL 7M89', 'MT', 255, 'Valdir Souza Lima',
   CURRENT_DATE - 1 + TIME '02:00', CURRENT_DATE - 1 + TIME '08:45', NULL),
  (4, 1011, 1, 23100, 9900, 13200, CURRENT_DATE - 1 + TIME '10:30', CURRENT_DATE - 1 + TIME '11:00',
   CURRENT_DATE - 1 + TIME '10:30', 'demo_operador', 22, 'BRA 2E19', 'MS', 97, 'Edson Pereira Gomes',
   CURRENT_DATE - 1 + TIME '06:00', CURRENT_DATE - 1 + TIME '08:30', NULL)
ON CONFLICT (id_pesagem_gado) DO NOTHING;

-- The document check of order 1002's destination is done when a reception is added; order
-- 1007's was accepted.
INSERT INTO talvo_pec.recebimento_gado_assinatura (id_recebimento_gado_assinatura, id_pecuarista_assinatura, id_ordem_compra_gado,
       data_conferencia, usuario_conferencia, responsavel_propriedade_nome, responsavel_propriedade_cpf,
       id_motivo_recusa_documentacao, documentacao_aceita, usuario_autorizacao) VALUES
  (1, 2, 1007, CURRENT_DATE - 2 + TIME '06:20', 'demo_operador', 'Paulo Henrique Clara', '529.982.247-25', NULL, 1,
   'demo_supervisor')
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, conferente, data_emissao, id_propriedade_rural,
       id_entidade_proprietario, pecuarista_principal, observacao, id_pesagem_gado, tempo_viagem, meio_transporte,
       sequencial_transportadora, motorista, codigo_motorista, data_embarque, data_chegada, km_recebimento, km_negociado,
       km_negociado_terra, placa_caminhao, uf_placa, minuta, codigo_tipo_frota, equipamento_codigo, valor_frete,
       cabecas_negociada, id_recebimento_gado_assinatura, id_recebimento_gado_integra, usuario_fechamento, data_fechamento) VALUES
  (1, 1003, 'demo_operador', CURRENT_DATE + 1, 4, 103, 0, 'Dois animais mancando.', 1, '08:33', 'CA',
   1, 'Valdir Souza Lima', 1, CURRENT_DATE - 2 + TIME '21:30', CURRENT_DATE - 1 + TIME '05:50', 238, 0,
   8, 'ABC 1D23', 'MS', '000123', 1, 1, 2850.00, 30, NULL, NULL, 'demo_operador', CURRENT_DATE - 1 + TIME '08:00'),
  (2, 1007, 'demo_operador', CURRENT_DATE - 1, 3, 102, 0, NULL, 2, '10:50', 'CA',
   1, 'Edson Pereira Gomes', 2, CURRENT_DATE - 3 + TIME '20:00', CURRENT_DATE - 2 + TIME '06:30', 330, 0,
   20, 'BRA 2E19', 'MS', '000124', 2, 4, 3600.00, 25, 1, NULL, 'demo_operador', CURRENT_DATE - 2 + TIME '09:00'),
  (3, 2002, 'demo_operador', CURRENT_DATE + 1, 6, 105, 0, NULL, 3, '06:75', 'CA',
   2, 'Valdir Souza Lima', 1, CURRENT_DATE - 1 + TIME '02:00', CURRENT_DATE - 1 + TIME '08:45', 255, 0,
   40, 'JKL 7M89', 'MT', '000125', 1, 3, 3100.00, 30, NULL, NULL, 'demo_operador', CURRENT_DATE - 1 + TIME '12:00'),
  (4, 1011, 'demo_operador', CURRENT_DATE + 1, 1, 101, 0, NULL, 4, '02:50', 'CA',
   1, 'Edson Pereira Gomes', 2, CURRENT_DATE - 1 + TIME '06:00', CURRENT_DATE - 1 + TIME '08:30', 97, 0,
   12, 'BRA 2E19', 'MS', '000126', 2, 4, 1250.00, 22, NULL, NULL, 'demo_operador', CURRENT_DATE - 1 + TIME '11:30')
ON CONFLICT (id_recebimento_gado) DO NOTHING;

INSERT INTO talvo_pec.item_recebimento_gado (id_item_recebimento_gado, id_recebimento_gado, id_especie_gado, quantidade, id_raca) VALUES
  (1, 1, 1, 20, 1), (2, 1, 2, 10, 3),
  (3, 2, 1, 25, 1),
  (4, 3, 1, 18, 2), (5, 3, 2, 12, 1),
  (6, 4, 2, 22, 1)
ON CONFLICT DO NOTHING;

-- Pen weighings of order 1003 (line 1 weighs by pen): the database puts them in the pens.
INSERT INTO talvo_pec.lote_abate_pesagem (id_lote_abate_pesagem, id_item_recebimento_gado, numero_curral, quantidade, peso, tara,
       manual, tipo_pesagem, data_criacao, usuario_criacao)
SELECT v.id, v.item, v.curral, v.qtd, v.peso, 0, v.manual, v.tipo, CURRENT_DATE - 1, 'demo_operador'
  FROM (VALUES (1, 1, 5, 10, 5640.0, 0, 'V'), (2, 1, 5, 8, 4480.0, 0, 'V'), (3, 1, 6, 1, 510.0, 1, 'M'),
               (4, 1, 6, 1, 545.0, 0, 'R'), (5, 2, 7, 9, 4050.0, 0, 'V'), (6, 2, 7, 1, 432.0, 0, 'E'))
       AS v(id, item, curral, qtd, peso, manual, tipo)
 WHERE NOT EXISTS (SELECT 1 FROM talvo_pec.lote_abate_pesagem p WHERE p.id_lote_abate_pesagem = v.id);

UPDATE talvo_pec.lote_abate_curral SET id_lote_abate = 1, observacao = 'Baia coberta'
 WHERE id_item_recebimento_gado IN (1, 2) AND id_lote_abate IS NULL;

-- Pens typed by hand for the receptions of lines without pen weighing.
INSERT INTO talvo_pec.lote_abate_curral (id_item_recebimento_gado, id_lote_abate, numero_curral, quantidade, quantidade_morto,
       quantidade_rejeitado, quantidade_emergencia, observacao, situacao, rastreado)
SELECT v.item, v.lote, v.curral, v.vivos, v.mortos, 0, 0, NULL, 'C', v.rastreado
  FROM (VALUES (3, 2, 11, 24, 1, 1), (4, 4, 21, 18, 0, 1), (5, 4, 22, 12, 0, 1), (6, 3, 12, 22, 0, 0))
       AS v(item, lote, curral, vivos, mortos, rastreado)
ON CONFLICT DO NOTHING;

-- An electronic invoice's access key: the first 43 digits and their check digit.
CREATE FUNCTION pg_temp.chave_acesso(p_43 text) RETURNS text
LANGUAGE sql IMMUTABLE
AS $$ SELECT p_43 || pg_temp.digito_mod11(p_43, 9) $$;

INSERT INTO talvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_ordem_compra_gado, id_recebimento_gado, id_propriedade_rural,
       id_entidade, codigo_natureza_operacao, numero_nota_fiscal_produtor, serie, data_emissao, data_entrada,
       modelo_documento_fiscal, especie, chave_acesso, base_calculo_icms, aliquota_icms, valor_icms,
       valor_icms_frete_rec_origem, valor_total, id_controle_timbrado, forma_pagamento) VALUES
  (1, 1003, 1, 4, 103, 1101, 4521, '1', CURRENT_DATE - 2, CURRENT_DATE - 1, 4, 'NFP', NULL, 0, 0, 0, NULL, 93000.00, NULL, NULL),
  (2, 1007, 2, 3, 102, 1101, 88213, '2', CURRENT_DATE - 3, CURRENT_DATE - 2, 5, 'NFe',
   pg_temp.chave_acesso('50' || to_char(CURRENT_DATE - 3, 'YYMM') || '34567890000112' || '55' || '002' || '000088213' || '1' || '00088213'), 0, 0, 0, NULL, 75000.00, NULL, NULL),
  (3, 2002, 3, 6, 105, 2101, 1207, '1', CURRENT_DATE - 2, CURRENT_DATE - 1, 4, 'NFP', NULL, 90990.00, 7.0000, 6369.30,
   180.00, 90990.00, NULL, NULL),
  (4, 1011, 4, 1, 101, 1901, 733, '1', CURRENT_DATE - 2, CURRENT_DATE - 1, 7, 'GTA', NULL, 0, 0, 0, NULL, 58000.00, NULL, NULL)
ON CONFLICT (id_nota_fiscal_produtor) DO NOTHING;

INSERT INTO talvo_pec.item_nota_fiscal_produtor (id_item_nota_fiscal_produtor, id_nota_fiscal_produtor, id_especie_gado, quantidade,
       valor, observacao, base_calculo_icms, aliquota_icms, valor_icms) VALUES
  (1, 1, 1, 20, 66000.00, NULL, 0, 0, 0),
  (2, 1, 2, 10, 27000.00, NULL, 0, 0, 0),
  (3, 2, 1, 25, 75000.00, NULL, 0, 0, 0),
  (4, 3, 1, 18, 59400.00, NULL, 59400.00, 7.0000, 4158.00),
  (5, 3, 2, 12, 31590.00, NULL, 31590.00, 7.0000, 2211.30),
  (6, 4, 2, 22, 58000.00, NULL, 0, 0, 0)
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pec.atestado_sanitario (id_atestado_sanitario, id_nota_fiscal_produtor, numero_atestado) VALUES
  (1, 1, 'GTA-MS-458712'), (2, 2, 'GTA-MS-458990'), (3, 3, 'GTA-MT-102233')
ON CONFLICT DO NOTHING;

-- The invoice of order 1007 was taken over by a supplies entry invoice.
INSERT INTO talvo_mat.nota_entrada (sequencial_nota_entrada, nota_entrada, serie, data_entrada, codigo_empresa) VALUES
  (1, 55012, '1', CURRENT_DATE - 1, 1)
ON CONFLICT (sequencial_nota_entrada) DO UPDATE SET data_entrada = excluded.data_entrada;
INSERT INTO talvo_mat.nota_entrada_documentos (id_nota_entrada_documentos, sequencial_nota_entrada, id_nota_fiscal_produtor) VALUES
  (1, 1, 2)
ON CONFLICT DO NOTHING;

------------------------------------------------------------------------------------------
-- The week around today: purchase orders 10001 and on, for slaughter from three days ago
-- to three days ahead, 10 to 16 a line and day beside the orders above, in the states that
-- a reception goes through (letters of the pattern of the day, one per order in turn):
--   A to receive           approved ('AP', company 1) or closed by the buyer ('FE', company 2)
--   P partly received      as A, the first trucks in, the last one still on the road
--   R fully received       as A, every truck in, the reception still open
--   F closed               'RE', receptions closed
--   E schedule closed      as F, and the order's slaughter lot is on a closed schedule
--   S settled              as E, and the settlement with the rancher is done
-- Each truck brings a reception with its truck weighing, head counts by category and pen
-- (line 1 weighs its animals by pen on the livestock scale), a producer invoice with items
-- and sanitary certificate, and a document check where the destination asks for one.
-- A second load starts the week over from the loading day.
------------------------------------------------------------------------------------------

CREATE TEMP TABLE demo_ordem_antiga AS
SELECT id_ordem_compra_gado AS id FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado BETWEEN 10001 AND 19999;
CREATE TEMP TABLE demo_receb_antigo AS
SELECT id_recebimento_gado AS id FROM talvo_pec.recebimento_gado WHERE id_ordem_compra_gado IN (SELECT id FROM demo_ordem_antiga);
CREATE TEMP TABLE demo_nota_antiga AS
SELECT id_nota_fiscal_produtor AS id FROM talvo_pec.nota_fiscal_produtor WHERE id_ordem_compra_gado IN (SELECT id FROM demo_ordem_antiga);
CREATE TEMP TABLE demo_item_antigo AS
SELECT id_item_recebimento_gado AS id FROM talvo_pec.item_recebimento_gado WHERE id_recebimento_gado IN (SELECT id FROM demo_receb_antigo);

DELETE FROM talvo_mat.nota_entrada_documentos WHERE id_nota_fiscal_produtor IN (SELECT id FROM demo_nota_antiga);
DELETE FROM talvo_pec.atestado_sanitario WHERE id_nota_fiscal_produtor IN (SELECT id FROM demo_nota_antiga);
DELETE FROM talvo_pec.item_nota_fiscal_produtor WHERE id_nota_fiscal_produtor IN (SELECT id FROM demo_nota_antiga);
DELETE FROM talvo_pec.nota_fiscal_produtor WHERE id_nota_fiscal_produtor IN (SELECT id FROM demo_nota_antiga);
DELETE FROM talvo_pec.lote_abate_pesagem WHERE id_item_recebimento_gado IN (SELECT id FROM demo_item_antigo);
DELETE FROM talvo_pec.lote_abate_curral WHERE id_item_recebimento_gado IN (SELECT id FROM demo_item_antigo);
DELETE FROM talvo_pec.lote_matanca WHERE id_item_recebimento_gado IN (SELECT id FROM demo_item_antigo);
DELETE FROM talvo_pec.item_recebimento_gado WHERE id_item_recebimento_gado IN (SELECT id FROM demo_item_antigo);
DELETE FROM talvo_pec.recebimento_gado WHERE id_recebimento_gado IN (SELECT id FROM demo_receb_antigo);
DELETE FROM talvo_pec.recebimento_gado_assinatura WHERE id_ordem_compra_gado IN (SELECT id FROM demo_ordem_antiga);
DELETE FROM talvo_pec.pesagem_gado WHERE id_ordem_compra_gado IN (SELECT id FROM demo_ordem_antiga);
DELETE FROM talvo_pec.carcaca_pesagem
 WHERE id_lote_abate IN (SELECT id_lote_abate FROM talvo_pec.lote_abate WHERE id_ordem_compra_gado IN (SELECT id FROM demo_ordem_antiga));
DELETE FROM talvo_pec.lote_abate WHERE id_ordem_compra_gado IN (SELECT id FROM demo_ordem_antiga);
DELETE FROM talvo_pec.acerto WHERE id_ordem_compra_gado IN (SELECT id FROM demo_ordem_antiga);
DELETE FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado IN (SELECT id FROM demo_ordem_antiga);

-- The three slaughter lines, the pool of ranchers each buys from and the trucks that serve it.
CREATE TEMP TABLE demo_linha (linha, empresa, receber, lote, curral, pesa_curral) AS VALUES
  (1, 1, 'AP', 100, 0, true),
  (2, 1, 'AP', 200, 100, false),
  (4, 2, 'FE', 400, 0, false);

CREATE TEMP TABLE demo_fonte AS
SELECT row_number() OVER (PARTITION BY x.empresa ORDER BY x.id_entidade) AS i, x.*
  FROM (SELECT CASE WHEN ci.uf IN ('MS', 'SP') THEN 1 ELSE 2 END AS empresa, pr.id_entidade, pr.id_propriedade_rural,
               ci.uf, pa.id_pecuarista_assinatura, e.nome, pe.cpf_cnpj, pe.possui_cnpj,
               coalesce(d.distancia_terra, 0) AS terra, coalesce(d.distancia_asfalto, 0) AS asfalto
          FROM talvo_pec.propriedade_rural pr
          JOIN talvo_ven.entidade e ON e.id_entidade = pr.id_entidade AND e.ativa = 1
          JOIN talvo_pec.pecuarista pe ON pe.id_entidade = pr.id_entidade
          JOIN talvo_pec.pecuarista_assinatura pa ON pa.id_pecuarista = pe.id_pecuarista AND pa.data_vigencia IS NULL
          JOIN talvo_fin.cep ce ON ce.cep = pr.cep
          JOIN talvo_fin.cidade ci ON ci.id_cidade = ce.codigo_cidade
          LEFT JOIN talvo_pec.propriedade_rural_distancia d
                 ON d.id_propriedade_rural = pr.id_propriedade_rural
                AND d.codigo_empresa = CASE WHEN ci.uf IN ('MS', 'SP') THEN 1 ELSE 2 END
         -- the blocked property and the retreat of rancher 105 stay out of the week
         WHERE pr.id_propriedade_rural NOT IN (2, 7)) x;

CREATE TEMP TABLE demo_frota (empresa, i, equipamento, transportadora, motorista) AS VALUES
  (1, 1, 7, 1, 20), (1, 2, 8, 1, 21), (1, 3, 9, 2, 22), (1, 4, 10, 2, 23), (1, 5, 15, 6, 1), (1, 6, 16, 6, 2),
  (2, 1, 11, 4, 24), (2, 2, 12, 4, 25), (2, 3, 13, 5, 26), (2, 4, 14, 5, 20), (2, 5, 17, 2, 21), (2, 6, 18, 4, 22);

CREATE TEMP TABLE demo_padrao (dia, padrao) AS VALUES
  (-3, 'SSSESSSSESSSSESS'),
  (-2, 'SESSESSESSSESSES'),
  (-1, 'EESEEEESEEEEEESE'),
  ( 0, 'EFEPRESEAEEPFEER'),
  ( 1, 'APARFAPRAFEAAPRA'),
  ( 2, 'AAAPAAARAAAAPAAA'),
  ( 3, 'AAAAAAAAAAAAAAAA');

CREATE TEMP TABLE demo_observacao (i, texto) AS VALUES
  (0, 'Descarregar no curral de chegada 3.'),
  (1, 'Animais bravos: manejo com cuidado na descida.'),
  (2, 'Conferir brincos de rastreabilidade na descida.'),
  (3, 'Lote misto: apartar as vacas na chegada.'),
  (4, 'Frete por conta do frigorífico.');

-- The orders: head and prices vary with a number h drawn from the day, the line and the place.
CREATE TEMP TABLE demo_ordem AS
SELECT o.*,
       CASE WHEN o.estado IN ('A', 'P', 'R') THEN o.receber ELSE 'RE' END AS situacao,
       ((o.bois + o.vacas) + 39) / 40 AS carretas
  FROM (SELECT b.*,
               CASE WHEN b.h % 5 = 0 THEN 0 ELSE 12 + b.h * 7 % 27 END
                 + CASE WHEN b.estado = 'P' AND b.h % 5 <> 0 THEN 30 ELSE 0 END AS bois,
               CASE WHEN b.h % 5 = 0 THEN 18 + b.h * 5 % 25 + CASE WHEN b.estado = 'P' THEN 30 ELSE 0 END
                    ELSE b.h / 3 % 4 * 6 END AS vacas
          FROM (SELECT 10000 + row_number() OVER (ORDER BY d.dia, l.linha, k) AS id,
                       d.dia, l.linha, l.empresa, l.receber, l.lote, l.curral, l.pesa_curral, k,
                       substr(d.padrao, k, 1) AS estado,
                       (CURRENT_DATE + d.dia)::timestamp AS data_abate,
                       (d.dia + 10) * 131 + l.linha * 37 + k * 53 AS h
                  FROM demo_padrao d, demo_linha l,
                       generate_series(1, 10 + (l.linha * 5 + (d.dia + 3) * 3) % 7) k) b) o;

ALTER TABLE demo_ordem ADD COLUMN fonte int, ADD COLUMN assessor numeric, ADD COLUMN destino int,
                       ADD COLUMN preco_boi numeric, ADD COLUMN preco_vaca numeric;
UPDATE demo_ordem o
   SET fonte = 1 + (o.k * 7 + (o.dia + 3) * 5 + o.linha) % (SELECT count(*) FROM demo_fonte f WHERE f.empresa = o.empresa),
       assessor = 111 + o.h % 5,
       destino = CASE WHEN o.h % 9 = 0 THEN 1 WHEN o.h % 7 = 0 THEN 2 ELSE 3 END,
       preco_boi = 3150 + o.h % 7 * 50,
       preco_vaca = 2550 + o.h % 6 * 50;

INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_compra, data_abate,
       usuario, id_entidade_acessor, id_entidade_proprietario, id_propriedade_rural, valor_total, situacao,
       usuario_fechamento, data_fechamento, usuario_aprovacao, data_aprovacao, pesar_balanca, sequencial_transportadora,
       observacao_recebimento, id_ordem_compra_integracao, peso_morto, rastreado, id_destino_abate)
SELECT o.id, o.empresa, o.linha,
       o.data_abate - (4 + o.h % 5) * interval '1 day',
       o.data_abate, 'demo_operador', o.assessor, f.id_entidade, f.id_propriedade_rural,
       o.bois * o.preco_boi + o.vacas * o.preco_vaca, o.situacao,
       'demo_operador', o.data_abate - (3 + o.h % 5) * interval '1 day' + interval '10 hours',
       CASE WHEN o.empresa = 1 THEN 'demo_supervisor' END,
       CASE WHEN o.empresa = 1 THEN o.data_abate - (2 + o.h % 3) * interval '1 day' + interval '9 hours' END,
       1, fr.transportadora, ob.texto, CASE WHEN o.linha = 1 THEN 90000 + o.id END, 0, o.h % 2, o.destino
  FROM demo_ordem o
  JOIN demo_fonte f ON f.empresa = o.empresa AND f.i = o.fonte
  JOIN demo_frota fr ON fr.empresa = o.empresa AND fr.i = 1 + o.id % 6
  LEFT JOIN demo_observacao ob ON o.h % 3 = 0 AND ob.i = o.h / 3 % 5;

INSERT INTO talvo_pec.item_ordem_compra_gado (id_item_ordem_compra_gado, id_ordem_compra_gado, id_especie_gado, quantidade, valor_unitario)
SELECT 10000 + row_number() OVER (ORDER BY o.id, x.especie), o.id, x.especie, x.quantidade, x.preco
  FROM demo_ordem o
 CROSS JOIN LATERAL (VALUES (1, o.bois, o.preco_boi), (2, o.vacas, o.preco_vaca)) AS x(especie, quantidade, preco)
 WHERE x.quantidade > 0;

-- Slaughter lots of the orders received (on the schedule of their line and day); the
-- schedule of orders in E and S was closed the afternoon before the slaughter.
INSERT INTO talvo_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, sequencia, numero_lote, integral, situacao_lote,
       rastreado, habilitado_ue, data_fechamento, usuario_fechamento, id_destino_abate)
SELECT 10000 + row_number() OVER (ORDER BY o.id), o.id, o.data_abate, 10 + o.k, o.lote + 10 + o.k, 1, 'C', o.h % 2,
       CASE WHEN o.destino = 1 THEN 1 ELSE 0 END,
       CASE WHEN o.estado IN ('E', 'S') THEN least(o.data_abate - interval '7 hours', LOCALTIMESTAMP(0) - interval '1 minute') END,
       CASE WHEN o.estado IN ('E', 'S') THEN 'demo_supervisor' END, o.destino
  FROM demo_ordem o
 WHERE o.estado IN ('R', 'F', 'E', 'S');

INSERT INTO talvo_pec.acerto (id_acerto, id_ordem_compra_gado, data, encerrado, cancelado)
SELECT 10000 + row_number() OVER (ORDER BY o.id), o.id,
       least(o.data_abate + interval '15 hours', LOCALTIMESTAMP(0) - interval '1 minute'), 1, 0
  FROM demo_ordem o
 WHERE o.estado = 'S';

-- The trucks: every truck of an order in P but the last, every truck of the others.
CREATE TEMP TABLE demo_receb AS
SELECT t.*,
       t.chegada - t.viagem AS embarque
  FROM (SELECT 10000 + row_number() OVER (ORDER BY o.id, r) AS id_rec, o.id AS id_ordem, o.empresa, o.linha, o.estado,
               o.data_abate, o.k, o.h, o.curral, o.pesa_curral, o.destino, o.preco_boi, o.preco_vaca, r,
               o.bois / o.carretas + CASE WHEN r = 1 THEN o.bois % o.carretas ELSE 0 END AS bois,
               o.vacas / o.carretas + CASE WHEN r = 1 THEN o.vacas % o.carretas ELSE 0 END AS vacas,
               f.id_entidade, f.id_propriedade_rural, f.uf, f.id_pecuarista_assinatura, f.nome, f.cpf_cnpj, f.possui_cnpj,
               f.terra, f.asfalto,
               fr.equipamento, fr.transportadora, fr.motorista,
               -- trucks come in from four in the morning to six in the evening the day before
               least(o.data_abate - interval '20 hours' + ((o.k * 37 + r * 71) % 840) * interval '1 minute',
                     LOCALTIMESTAMP(0) - interval '1 hour' - r * interval '5 minutes') AS chegada,
               -- 50 km/h on paved road, 25 km/h on dirt road, at least an hour and a half
               greatest(interval '90 minutes',
                        (f.asfalto * 72 + f.terra * 144) * interval '1 second' + (o.h % 30) * interval '1 minute') AS viagem
          FROM demo_ordem o
          JOIN demo_fonte f ON f.empresa = o.empresa AND f.i = o.fonte
          CROSS JOIN LATERAL generate_series(1, o.carretas - CASE WHEN o.estado = 'P' THEN 1 ELSE 0 END) r
          JOIN demo_frota fr ON fr.empresa = o.empresa AND fr.i = 1 + (o.id + r - 1) % 6
         WHERE o.estado <> 'A') t;

INSERT INTO talvo_pec.pesagem_gado (id_pesagem_gado, id_ordem_compra_gado, id_propriedade_rural, peso_bruto, tara, peso_liquido,
       data_peso_bruto, data_tara, data, balanceiro, quantidade_bovino, placa_caminhao, uf_placa, km_rodado, motorista,
       data_embarque, data_chegada, observacao)
SELECT r.id_rec, r.id_ordem, r.id_propriedade_rural, w.tara + w.liquido, w.tara, w.liquido,
       r.chegada + interval '8 minutes', r.chegada + interval '47 minutes', r.chegada + interval '8 minutes', 'demo_operador',
       r.bois + r.vacas, eq.numero_placa, eq.uf_placa, r.asfalto + r.terra, fu.nome, r.embarque, r.chegada,
       CASE WHEN r.h % 11 = 0 THEN 'Um animal caído no desembarque.' END
  FROM demo_receb r
  JOIN talvo_fro.equipamento eq ON eq.codigo_equipamento = r.equipamento
  JOIN talvo_rh.funcionario fu ON fu.codigo_funcionario = r.motorista
 CROSS JOIN LATERAL (SELECT 14200 + (r.id_rec * 29) % 800 AS tara,
                            r.bois * (505 + r.h % 40) + r.vacas * (420 + r.h % 30) AS liquido) w;

-- Trucks of some of tomorrow's orders are over the weighbridge already and wait for their
-- reception (the reception's import button offers these weighings).
DELETE FROM talvo_pec.pesagem WHERE id_pesagem BETWEEN 10001 AND 19999;
INSERT INTO talvo_pec.pesagem (id_pesagem, placa, uf_placa, data_criacao, peso_bruto, data_peso_bruto, tara, data_tara,
       peso_liquido, observacao, id_categoria_pesagem, cancelado)
SELECT 10000 + row_number() OVER (ORDER BY o.id), eq.numero_placa, eq.uf_placa, CURRENT_DATE, w.tara + w.liquido, w.hora,
       w.tara, w.hora + interval '40 minutes', w.liquido, 'Carreta com ' || w.cabecas || ' cabeças', 1, 0
  FROM demo_ordem o
  JOIN demo_frota fr ON fr.empresa = o.empresa AND fr.i = 1 + (o.k / 5 + CASE o.linha WHEN 2 THEN 3 ELSE 0 END) % 6
  JOIN talvo_fro.equipamento eq ON eq.codigo_equipamento = fr.equipamento
 CROSS JOIN LATERAL (SELECT least(o.bois + o.vacas, 40) AS cabecas, 14200 + (o.id * 29) % 800 AS tara,
                            least(o.bois + o.vacas, 40) * 480 AS liquido,
                            greatest(CURRENT_DATE::timestamp, least(CURRENT_DATE + interval '5 hours' + o.k * interval '7 minutes',
                                                                   date_trunc('minute', LOCALTIMESTAMP(0)) - interval '1 hour')) AS hora) w
 WHERE o.dia = 1 AND o.estado = 'A' AND o.k IN (1, 6, 11);

-- Document checks: one per truck where the slaughter destination asks for it.
INSERT INTO talvo_pec.recebimento_gado_assinatura (id_recebimento_gado_assinatura, id_pecuarista_assinatura, id_ordem_compra_gado,
       data_conferencia, usuario_conferencia, responsavel_propriedade_nome, responsavel_propriedade_cpf,
       id_motivo_recusa_documentacao, documentacao_aceita, usuario_autorizacao)
SELECT r.id_rec, r.id_pecuarista_assinatura, r.id_ordem, r.chegada + interval '3 minutes', 'demo_operador',
       CASE WHEN r.possui_cnpj = 1 THEN 'Gerente da ' || r.nome ELSE r.nome END,
       CASE WHEN r.possui_cnpj = 1 THEN pg_temp.formatar_documento(pg_temp.cpf(200000000 + r.id_rec * 7)) ELSE pg_temp.formatar_documento(r.cpf_cnpj) END,
       NULL, 1, 'demo_supervisor'
  FROM demo_receb r
  JOIN talvo_pec.destino_abate d ON d.id_destino_abate = r.destino AND d.exige_conferencia_assinatura = 1;

INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, conferente, data_emissao, id_propriedade_rural,
       id_entidade_proprietario, pecuarista_principal, observacao, id_pesagem_gado, tempo_viagem, meio_transporte,
       sequencial_transportadora, motorista, codigo_motorista, data_embarque, data_chegada, km_recebimento, km_negociado,
       km_negociado_terra, placa_caminhao, uf_placa, minuta, codigo_tipo_frota, equipamento_codigo, valor_frete,
       cabecas_negociada, id_recebimento_gado_assinatura, id_recebimento_gado_integra, usuario_fechamento, data_fechamento)
SELECT r.id_rec, r.id_ordem, 'demo_operador', r.data_abate, r.id_propriedade_rural, r.id_entidade, 0,
       CASE WHEN r.h % 13 = 0 THEN 'Dois animais mancando.' END, r.id_rec,
       to_char(r.viagem, 'HH24:MI'), 'CA', r.transportadora, fu.nome, r.motorista, r.embarque, r.chegada,
       r.asfalto + r.terra + r.h % 7, r.asfalto, r.terra, eq.numero_placa, eq.uf_placa, lpad((400000 + r.id_rec)::text, 6, '0'),
       eq.codigo_tipo, r.equipamento, round((r.asfalto + r.terra) * 9.80, 2), r.bois + r.vacas, a.id_recebimento_gado_assinatura,
       NULL,
       CASE WHEN r.estado IN ('F', 'E', 'S') THEN 'demo_operador' END,
       CASE WHEN r.estado IN ('F', 'E', 'S')
            THEN least(r.data_abate - interval '3 hours', LOCALTIMESTAMP(0) - interval '10 minutes') END
  FROM demo_receb r
  JOIN talvo_fro.equipamento eq ON eq.codigo_equipamento = r.equipamento
  JOIN talvo_rh.funcionario fu ON fu.codigo_funcionario = r.motorista
  LEFT JOIN talvo_pec.recebimento_gado_assinatura a ON a.id_recebimento_gado_assinatura = r.id_rec;

-- Head counts by category (mostly Nelore; crosses and Angus now and then).
CREATE TEMP TABLE demo_item AS
SELECT 10000 + row_number() OVER (ORDER BY r.id_rec, x.especie) AS id_item, r.*, x.especie, x.quantidade, x.preco,
       CASE WHEN r.h % 4 = 0 THEN 3 WHEN r.h % 9 = 0 THEN 2 ELSE 1 END AS raca,
       r.curral + (r.k - 1) * 6 + (r.r - 1) * 2 + x.especie AS numero_curral
  FROM demo_receb r
 CROSS JOIN LATERAL (VALUES (1, r.bois, r.preco_boi), (2, r.vacas, r.preco_vaca)) AS x(especie, quantidade, preco)
 WHERE x.quantidade > 0;

INSERT INTO talvo_pec.item_recebimento_gado (id_item_recebimento_gado, id_recebimento_gado, id_especie_gado, quantidade, id_raca)
SELECT id_item, id_rec, especie, quantidade, raca FROM demo_item;

-- Line 1 weighs its animals on the livestock scale in groups of up to eight into the pen
-- (the database keeps the pens from the weighings); now and then one is weighed dead.
INSERT INTO talvo_pec.lote_abate_pesagem (id_lote_abate_pesagem, id_item_recebimento_gado, numero_curral, quantidade, peso, tara,
       manual, tipo_pesagem, data_criacao, usuario_criacao)
SELECT 10000 + row_number() OVER (ORDER BY i.id_item, g.n), i.id_item, i.numero_curral, g.quantidade,
       g.quantidade * CASE i.especie WHEN 1 THEN 498 + (i.id_item * 7 + g.n * 13) % 45 ELSE 412 + (i.id_item * 5 + g.n * 11) % 35 END,
       0, 0, g.tipo, date_trunc('day', i.chegada), 'demo_operador'
  FROM demo_item i
 CROSS JOIN LATERAL (
   SELECT k AS n, 'V' AS tipo, least(8, i.quantidade - CASE WHEN i.id_item % 17 = 0 THEN 1 ELSE 0 END - (k - 1) * 8) AS quantidade
     FROM generate_series(1, (i.quantidade + 7) / 8) k
   UNION ALL
   SELECT 99, 'M', 1 WHERE i.id_item % 17 = 0) g
 WHERE i.pesa_curral AND g.quantidade > 0;

-- The other lines type the pens of each item.
INSERT INTO talvo_pec.lote_abate_curral (id_lote_abate_curral, id_item_recebimento_gado, numero_curral, quantidade, quantidade_morto,
       quantidade_rejeitado, quantidade_emergencia, observacao, situacao, rastreado)
SELECT 20000 + row_number() OVER (ORDER BY i.id_item), i.id_item, i.numero_curral, i.quantidade, 0, 0, 0, NULL, 'C', i.h % 2
  FROM demo_item i
 WHERE NOT i.pesa_curral;

-- The closed schedule put the pens of its orders on their lots.
UPDATE talvo_pec.lote_abate_curral c SET id_lote_abate = l.id_lote_abate
  FROM demo_item i
  JOIN talvo_pec.lote_abate l ON l.id_ordem_compra_gado = i.id_ordem AND l.data_fechamento IS NOT NULL
 WHERE c.id_item_recebimento_gado = i.id_item;

-- One producer invoice per truck: within the state a producer's invoice with ICMS deferred,
-- from another state 12 % ICMS; ranchers with a CNPJ issue an electronic invoice.
INSERT INTO talvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_ordem_compra_gado, id_recebimento_gado, id_propriedade_rural,
       id_entidade, codigo_natureza_operacao, numero_nota_fiscal_produtor, serie, data_emissao, data_entrada,
       modelo_documento_fiscal, especie, chave_acesso, base_calculo_icms, aliquota_icms, valor_icms,
       valor_icms_frete_rec_origem, valor_total, id_controle_timbrado, forma_pagamento)
SELECT r.id_rec, r.id_ordem, r.id_rec, r.id_propriedade_rural, r.id_entidade, n.natureza, n.numero, n.serie,
       date_trunc('day', r.embarque), date_trunc('day', r.chegada),
       CASE WHEN r.possui_cnpj = 1 THEN 5 ELSE 4 END, CASE WHEN r.possui_cnpj = 1 THEN 'NFe' ELSE 'NFP' END,
       CASE WHEN r.possui_cnpj = 1 THEN
         pg_temp.chave_acesso(es.codigo_orgao_sefaz || to_char(r.embarque, 'YYMM') || r.cpf_cnpj || '55' ||
                              lpad(n.serie, 3, '0') || lpad(n.numero::text, 9, '0') || '1' || lpad(n.numero::text, 8, '0'))
       END,
       CASE WHEN n.aliquota > 0 THEN v.valor ELSE 0 END, n.aliquota, round(v.valor * n.aliquota / 100, 2) ,
       NULL, v.valor, NULL, NULL
  FROM demo_receb r
  JOIN talvo_fis.empresa e ON e.codigo_empresa = r.empresa
  JOIN talvo_mat.estado es ON es.uf = r.uf
 CROSS JOIN LATERAL (SELECT CASE WHEN r.uf = e.uf THEN 1101 ELSE 2101 END AS natureza,
                            CASE WHEN r.uf = e.uf THEN 0 ELSE 12 END AS aliquota,
                            1000 + (r.id_rec * 7919) % 89000 AS numero, CASE WHEN r.possui_cnpj = 1 THEN '2' ELSE '1' END AS serie) n
 CROSS JOIN LATERAL (SELECT r.bois * r.preco_boi + r.vacas * r.preco_vaca AS valor) v;

INSERT INTO talvo_pec.item_nota_fiscal_produtor (id_item_nota_fiscal_produtor, id_nota_fiscal_produtor, id_especie_gado, quantidade,
       valor, observacao, base_calculo_icms, aliquota_icms, valor_icms)
SELECT i.id_item, i.id_rec, i.especie, i.quantidade, i.quantidade * i.preco, NULL,
       CASE WHEN n.aliquota_icms > 0 THEN i.quantidade * i.preco ELSE 0 END, n.aliquota_icms,
       round(i.quantidade * i.preco * n.aliquota_icms / 100, 2)
  FROM demo_item i
  JOIN talvo_pec.nota_fiscal_produtor n ON n.id_nota_fiscal_produtor = i.id_rec;

-- the invoice's ICMS is the sum of its items'
UPDATE talvo_pec.nota_fiscal_produtor n SET valor_icms = s.icms
  FROM (SELECT id_nota_fiscal_produtor, sum(valor_icms) AS icms FROM talvo_pec.item_nota_fiscal_produtor
         WHERE id_nota_fiscal_produtor IN (SELECT id_rec FROM demo_receb) GROUP BY 1) s
 WHERE n.id_nota_fiscal_produtor = s.id_nota_fiscal_produtor AND n.valor_icms <> s.icms;

INSERT INTO talvo_pec.atestado_sanitario (id_atestado_sanitario, id_nota_fiscal_produtor, numero_atestado)
SELECT r.id_rec, r.id_rec, 'GTA-' || r.uf || '-' || lpad(((r.id_rec * 104729) % 900000 + 100000)::text, 6, '0')
  FROM demo_receb r;

------------------------------------------------------------------------------------------
-- Scale parameters of the workstation that loads the demo, and of the station DEMO that
-- scripts/demo runs as: the scale-indicator simulator over TCP on 127.0.0.1, read by the
-- generic routine (STX, status, six weight digits, six tare digits, CR; stable after three
-- equal readings).
------------------------------------------------------------------------------------------

INSERT INTO talvo_pcp.balanca (id_balanca, nome_modelo_balanca, rotina, forma_envio_peso, posicao_inicio_seq_pesagem, tamanho_seq_pesagem) VALUES
  (1, 'GENERICA', 'G', 0, NULL, NULL),
  (2, 'TOLEDO', 'M', 0, NULL, NULL),
  (3, 'LIDER', 'M', 0, NULL, NULL)
ON CONFLICT DO NOTHING;

INSERT INTO talvo_pcp.parametro_balanca (estacao, codigo_empresa, balanca, armazena_buffer, bits_dados, bits_parada, bits_segundos,
       caracter_estab, caracter_zerada, controle_fluxo, fim_string, inicio_string, intervalo_peso, mascara_string_peso,
       numero_decimais, paridade, porta, posicoes_estab, posicoes_peso, quantidade_verificacao_peso, sleep, tamanho_string,
       utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao, variacao_verificacao_peso, terminal_sem_porta_serial)
SELECT st.estacao, e.codigo_empresa, 'GENERICA', 0, 8, 1, 9600, ' ', 'Z', 'Nenhum', 13, 2, 0, '#,##0',
       0, 'Nenhum', 'COM1', 2, 3, 3, 0, 6, 0, 0, 0, 0
  FROM talvo_fis.empresa e, (SELECT DISTINCT unnest(ARRAY[upper(:'workstation'), 'DEMO']) AS estacao) st
 WHERE e.codigo_empresa IN (1, 2)
ON CONFLICT (estacao, codigo_empresa) DO NOTHING;

INSERT INTO talvo_pcp.parametro_balanca_item (id_parametro_balanca, id_balanca, padrao, descricao, comunicacao, ip, ip_porta,
       detectar_porta_serial, tamanho_buffer, protocolo_captura_peso)
SELECT p.id_parametro_balanca, 1, 1, 'Balança do recebimento (simulador)', 'I', '127.0.0.1', :balanca_porta, 0, 0, 0
  FROM talvo_pcp.parametro_balanca p
 WHERE p.estacao IN (upper(:'workstation'), 'DEMO') AND p.codigo_empresa IN (1, 2)
   AND NOT EXISTS (SELECT 1 FROM talvo_pcp.parametro_balanca_item i WHERE i.id_parametro_balanca = p.id_parametro_balanca);

-- A second station of the yard, on a serial port, searching for its scale when it opens.
INSERT INTO talvo_pcp.parametro_balanca (estacao, codigo_empresa, balanca, bits_dados, bits_parada, bits_segundos, caracter_estab,
       controle_fluxo, fim_string, inicio_string, mascara_string_peso, numero_decimais, paridade, porta, posicoes_estab,
       posicoes_peso, quantidade_verificacao_peso, sleep, tamanho_string, utiliza_estabilizacao_balanca,
       utiliza_estabilizacao_balancao, terminal_sem_porta_serial)
VALUES ('BALANCA-PATIO', 1, 'TOLEDO', 8, 1, 4800, ' ', 'Nenhum', 13, 2, '#,##0', 0, 'Nenhum', 'COM3', 2, 3, 3, 50, 6, 1, 1, 0)
ON CONFLICT (estacao, codigo_empresa) DO NOTHING;
INSERT INTO talvo_pcp.parametro_balanca_item (id_parametro_balanca, id_balanca, padrao, descricao, comunicacao, porta, detectar_porta_serial)
SELECT p.id_parametro_balanca, 2, 1, 'Balança rodoviária', 'S', 'COM3', 1
  FROM talvo_pcp.parametro_balanca p
 WHERE p.estacao = 'BALANCA-PATIO' AND p.codigo_empresa = 1
   AND NOT EXISTS (SELECT 1 FROM talvo_pcp.parametro_balanca_item i WHERE i.id_parametro_balanca = p.id_parametro_balanca);

------------------------------------------------------------------------------------------
-- Integration: the suite's integration service and the reception webhook (local stubs)
------------------------------------------------------------------------------------------

INSERT INTO talvo_mat.integracao_api (id_integracao_api, nome, url, usuario, senha) VALUES
  (1, 'MORVANTAAPI', :'api_url', nullif(:'api_usuario', ''), nullif(:'api_senha', '')),
  (2, 'MorvantaWebhooks', :'webhook_url', nullif(:'api_usuario', ''), nullif(:'api_senha', '')),
  -- an outside ERP integration registered but not configured (no URL): inactive
  (3, 'PROTHEUS', NULL, NULL, NULL)
ON CONFLICT (id_integracao_api) DO UPDATE
  SET url = excluded.url, usuario = excluded.usuario, senha = excluded.senha;

INSERT INTO talvo_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso, stored_procedure, frequencia,
       resolve_automatico) VALUES
  (1, 1, 'Recebimento', '/recebimento', 0, 0),
  (2, 1, 'EscalaAbate', '/escala-abate', 0, 0),
  (3, 1, 'PesagemAbate', '/pesagem-abate', 0, 0),
  (4, 2, 'RecebimentoAnimais', 'recebimento-animais', 0, 0),
  (5, 3, 'RECEBIMENTOANIMAIS', 'talvo_mat.pkg_integracao_erp__recebimento_animais', 0, 0)
ON CONFLICT DO NOTHING;

------------------------------------------------------------------------------------------
-- Sequences continue after the demo's own ids
------------------------------------------------------------------------------------------

DO $$
DECLARE
  s record;
  v_max numeric;
BEGIN
  FOR s IN
    SELECT sn.nspname AS esquema, sc.relname AS sequencia, tn.nspname AS esquema_tabela, t.relname AS tabela, a.attname AS coluna
      FROM pg_class sc
      JOIN pg_namespace sn ON sn.oid = sc.relnamespace
      JOIN pg_depend d ON d.objid = sc.oid AND d.classid = 'pg_class'::regclass AND d.deptype = 'a'
      JOIN pg_class t ON t.oid = d.refobjid
      JOIN pg_namespace tn ON tn.oid = t.relnamespace
      JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = d.refobjsubid
     WHERE sc.relkind = 'S' AND sn.nspname LIKE 'talvo%'
  LOOP
    EXECUTE format('SELECT max(%I) FROM %I.%I', s.coluna, s.esquema_tabela, s.tabela) INTO v_max;
    IF v_max IS NOT NULL THEN
      PERFORM setval(format('%I.%I', s.esquema, s.sequencia),
                     greatest(v_max::bigint, (SELECT last_value FROM pg_sequences
                                               WHERE schemaname = s.esquema AND sequencename = s.sequencia)), true);
    END IF;
  END LOOP;
END
$$;
