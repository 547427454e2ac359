#pragma once
// Test support of the reception list: the shared database "Data_Base" on this program's test
// database, every test inside a transaction that is rolled back, and a small plant: two
// companies (one approves its purchase orders, one does not), their slaughter lines, the
// orders due tomorrow in every situation, what was ordered and what was received.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/BancoCompartilhado.h"
#include "tests/support/QtAppEnv.h"

namespace apoio {

// Companies, lines and orders of the fixture.
constexpr int EMPRESA_APROVA = 71; // receives approved orders ('AP')
constexpr int EMPRESA_FECHA = 72;  // receives orders closed by the buyer ('FE')
constexpr int EMPRESA_SEM_PARAMETRO = 73;
constexpr int LINHA_APROVA = 7101;
constexpr int LINHA_INATIVA = 7102;
constexpr int LINHA_DESOSSA = 7103;
constexpr int LINHA_FECHA = 7201;
constexpr int LINHA_SEM_PARAMETRO = 7301;

constexpr int OC_APROVADA = 710001; // 20 bulls, 10 cows, 5 heifers; 8 bulls and 4 cows received
constexpr int OC_RECEBIDA = 710002; // 30 bulls, all received
constexpr int OC_FECHADA = 710003;
constexpr int OC_ABERTA = 710004;
constexpr int OC_CANCELADA = 710005;
constexpr int OC_DEPOIS = 710006;    // approved, slaughter the day after tomorrow
constexpr int OC_SEM_ITENS = 710007; // approved, nothing ordered yet
constexpr int OC_FE_FECHADA = 720001;
constexpr int OC_FE_APROVADA = 720002;
constexpr int OC_FE_RECEBIDA = 720003;

// The plant's data. Slaughter dates are tomorrow by the server's clock.
inline const char* const Planta = R"sql(
INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social) VALUES
  (71, 'Frigorífico Boa Vista Ltda'), (72, 'Frigorífico Rio Verde S/A'),
  (73, 'Frigorífico Sem Parâmetros');
INSERT INTO talvo_pec.parametros (codigo_empresa, balanca, aprovacao_ordem_compra) VALUES
  (71, 'toledo', 1), (72, NULL, 0);
INSERT INTO talvo_pec.parametro_ordem_compra_gado (codigo_empresa, exibicao_assessor_recebimento) VALUES
  (71, 'R'), (72, 'F'), (73, 'R');
INSERT INTO talvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo,
                                      pesagem_item_recebimento) VALUES
  (7101, 71, 'Abate Bovinos', 1, 'M', 1),
  (7102, 71, 'Abate Antigo', 0, 'M', 0),
  (7103, 71, 'Desossa', 1, 'D', 0),
  (7201, 72, 'Abate Rio Verde', 1, 'M', 0),
  (7301, 73, 'Abate Sem Parâmetros', 1, 'M', 0);
INSERT INTO talvo_pec.especie_gado (id_especie_gado, descricao, sexo) VALUES
  (7001, 'Boi', 'M'), (7002, 'Vaca', 'F'), (7003, 'Novilha', 'F'), (7004, 'Touro', 'M');
INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome, fantasia) VALUES
  (7010, 97010, 'Assessoria Pecuária Campos Ltda', 'Zé Campos'),
  (7011, 97011, 'João Ribeiro da Silva', 'Fazenda Ribeiro'),
  (7012, 97012, 'Maria Aparecida Souza', NULL),
  (7013, 97013, 'Antônio Pereira Lima', NULL);
INSERT INTO talvo_fin.cidade (id_cidade, codigo, descricao, uf) VALUES (7020, 5002704, 'Campo Grande', 'MS');
INSERT INTO talvo_fin.cep (cep, codigo_cidade) VALUES ('79000-000', 7020);
INSERT INTO talvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, descricao, cep) VALUES
  (7030, 7011, 'Fazenda Santa Fé', '79000-000'),
  (7031, 7012, 'Sítio Boa Esperança', NULL),
  (7032, 7013, 'Fazenda Três Irmãos', NULL);
INSERT INTO talvo_pec.propriedade_rural_distancia (id_propriedade_rural, codigo_empresa, distancia_terra,
                                                   distancia_asfalto) VALUES
  (7030, 71, 12.5, 80), (7031, 71, 3, 0);

INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_compra,
    data_abate, usuario, id_entidade_acessor, id_entidade_proprietario, id_propriedade_rural,
    id_propriedade_rural_receb, id_entidade_proprietario_receb, valor_total, situacao,
    observacao_recebimento, sequencial_transportadora)
SELECT o.id, o.empresa, o.linha, DATE '2031-01-10', current_date + o.dias, 'COMPRADOR', o.acessor,
       o.dono, o.prop, o.prop_receb, o.dono_receb, o.valor, o.situacao, o.obs, NULL
  FROM (VALUES
    (710001, 71, 7101, 1, 7010, 7011, 7030, 7032, 7013, 150000.50, 'AP', repeat('Chegar cedo. ', 30)),
    (710002, 71, 7101, 1, 7010, 7012, 7031, NULL, NULL, 90000.00, 'RE', 'Recebida'),
    (710003, 71, 7101, 1, 7010, 7011, 7030, NULL, NULL, 1000.00, 'FE', NULL),
    (710004, 71, 7101, 1, 7010, 7011, 7030, NULL, NULL, 1000.00, 'AB', NULL),
    (710005, 71, 7101, 1, 7010, 7011, 7030, NULL, NULL, 1000.00, 'CA', NULL),
    (710006, 71, 7101, 2, 7010, 7011, 7030, NULL, NULL, 1000.00, 'AP', NULL),
    (710007, 71, 7101, 1, NULL, 7013, NULL, NULL, NULL, NULL, 'AP', NULL),
    (720001, 72, 7201, 1, 7010, 7011, 7030, NULL, NULL, 500.00, 'FE', NULL),
    (720002, 72, 7201, 1, 7010, 7011, 7030, NULL, NULL, 500.00, 'AP', NULL),
    (720003, 72, 7201, 1, 7010, 7011, 7030, NULL, NULL, 500.00, 'RE', NULL),
    (730001, 73, 7301, 1, 7010, 7011, 7030, NULL, NULL, 500.00, 'AP', NULL)
  ) AS o(id, empresa, linha, dias, acessor, dono, prop, prop_receb, dono_receb, valor, situacao, obs);

INSERT INTO talvo_pec.item_ordem_compra_gado (id_ordem_compra_gado, id_especie_gado, quantidade) VALUES
  (710001, 7001, 20), (710001, 7002, 10), (710001, 7003, 5),
  (710002, 7001, 30),
  (710003, 7001, 10), (710004, 7001, 10), (710005, 7001, 10), (710006, 7001, 10),
  (720001, 7004, 7), (720001, 7002, 3), (720002, 7001, 99), (720003, 7002, 4);
INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado) VALUES
  (7401, 710001), (7402, 710002), (7403, 720003), (7404, 710003);
INSERT INTO talvo_pec.item_recebimento_gado (id_recebimento_gado, id_especie_gado, quantidade) VALUES
  (7401, 7001, 8), (7401, 7002, 4), (7402, 7001, 18), (7402, 7001, 12), (7403, 7002, 4), (7404, 7001, 10);
INSERT INTO talvo_pec.lote_abate (id_ordem_compra_gado, data, sequencia, numero_lote) VALUES
  (710001, current_date + 1, 2, 102), (710001, current_date + 1, 1, 101);
)sql";

using testsupport::BancoCompartilhado;

// The shared database with the plant loaded and company 71 as the session's company.
class Planta : public BancoCompartilhado {
protected:
    void SetUp() override {
        BancoCompartilhado::SetUp();
        sql(apoio::Planta);
        sql("select set_config('talvo.empresa', '71', true)");
    }
};

} // namespace apoio
