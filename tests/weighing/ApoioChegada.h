#pragma once
// A small plant for the arrival entry, committed on a connection of the screen's own (the
// arrival's save commits): company 22 with one slaughter line, two ranchers with their
// properties, a carrier, a fleet type with two trucks, a driver, and purchase orders due
// tomorrow. The workstation's scale is the indicator simulator, on a pseudo-terminal that COM3
// points at or on a TCP port of 127.0.0.1; PORT.INI and the printers' file live in a temporary
// folder. The reception list and the record form are on screen as the user opens them.
// Everything committed is removed again after each test. (The ranchers' entity type is the
// database's own when it already has one: the benchmarks load the plant next to the volume data.)
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <memory>
#include <string>

#include "data/U_TALVO.h"
#include "framework/C_PesquisaGlobal5.h"
#include "platform/db/Database.h"
#include "platform/devices/IndicatorSimulator.h"
#include "platform/devices/SerialPort.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reception/U_RecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "tests/support/QtAppEnv.h"
#include "tests/support/TestDb.h"
#include "weighing/Rotinas.h"
#include "weighing/U_RecebimentoGadoDetalheRecebimento.h"

namespace chegada {

constexpr int EMPRESA = 22;
constexpr int OC = 220001;             // the order's own rancher 922010, weighed per arrival
constexpr int OC_SEM_BALANCA = 220002; // not weighed on the truck scale (pesar_balanca 0)
constexpr int OC_PESO_MORTO = 220003;  // bought by carcass weight

inline const char* const kPlanta = R"sql(
INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social) VALUES (22, 'Frigorífico Vinte e Dois');
INSERT INTO talvo_pec.parametros (codigo_empresa, balanca, pesagem_recebimento) VALUES (22, 'generica', 0);
INSERT INTO talvo_pec.parametro_ordem_compra_gado (codigo_empresa, exibicao_assessor_recebimento) VALUES (22, 'R');
INSERT INTO talvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo,
                                      pesagem_item_recebimento) VALUES (2201, 22, 'Abate Bovinos', 1, 'M', 0);
INSERT INTO talvo_pec.especie_gado (id_especie_gado, descricao, sexo) VALUES
  (22001, 'Boi', 'M'), (22002, 'Vaca', 'F'), (22003, 'Novilha', 'F');
INSERT INTO talvo_pec.raca (id_raca, codigo_raca, descricao) VALUES (22090, 'NEL', 'Nelore');
INSERT INTO talvo_ven.tipo_entidade (id_tipo_entidade, codigo_tipo_entidade, descricao)
  SELECT 22005, 5, 'Pecuarista' WHERE NOT EXISTS (SELECT 1 FROM talvo_ven.tipo_entidade WHERE codigo_tipo_entidade = 5);
INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj, ativa) VALUES
  (22010, 922010, 'João Ribeiro da Silva', '111', 1),
  (22011, 922011, 'Maria Aparecida Souza', '222', 1),
  (22012, 922012, 'Transportes Rápidos Ltda', '333', 1),
  (22013, 922013, 'Transportes Parados Ltda', '444', 0),
  (22014, 922014, 'Zé Motorista', '555', 1),
  (22015, 922015, 'Pedro Pecuarista Inativo', '666', 0),
  (22016, 922016, 'Carlos Ex-Motorista', '777', 0);
INSERT INTO talvo_ven.relacionamento_entidade (id_entidade, id_tipo_entidade)
  SELECT e, t.id_tipo_entidade FROM talvo_ven.tipo_entidade t, unnest(ARRAY[22010, 22011, 22015]) e
   WHERE t.codigo_tipo_entidade = 5;
INSERT INTO talvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, descricao) VALUES
  (22030, 22010, 'Fazenda Santa Fé'), (22031, 22011, 'Sítio Boa Esperança'), (22032, 22011, 'Fazenda Três Irmãos');
INSERT INTO talvo_pec.propriedade_rural_distancia (id_propriedade_rural, codigo_empresa, distancia_terra,
                                                   distancia_asfalto) VALUES
  (22030, 22, 20, 100), (22031, 22, 5, 40), (22032, 22, 1, 9);
INSERT INTO talvo_ven.transportadora (sequencial_transportadora, id_entidade, razao_social) VALUES
  (22040, 22012, 'Transportes Rápidos Ltda'), (22041, 22013, 'Transportes Parados Ltda');
INSERT INTO talvo_fro.tipo_frota (codigo_tipo, descricao, visibilidade_compras) VALUES
  (22050, 'Boiadeiro', 1), (22051, 'Carreta de Frota', 0);
INSERT INTO talvo_fro.equipamento (codigo_equipamento, numero_placa, uf_placa, carimbo_recepcao, ativo_inativo,
                                   codigo_tipo) VALUES
  (22060, 'ABC 1D23', 'MS', 'CARIMBO-22', 'A', 22050),
  (22061, 'DEF 4G56', 'MS', NULL, 'A', 22050);
INSERT INTO talvo_rh.funcionario (codigo_funcionario, nome, id_entidade, situacao) VALUES
  (22070, 'Zé Motorista', 22014, 'A'), (22071, 'Carlos Ex-Motorista', 22016, 'A');
INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_compra,
    data_abate, usuario, id_entidade_proprietario, id_propriedade_rural, valor_total, situacao, pesar_balanca,
    peso_morto)
VALUES (220001, 22, 2201, DATE '2031-01-10', current_date + 1, 'COMPRADOR', 22010, 22030, 1000, 'AP', 1, 0),
       (220002, 22, 2201, DATE '2031-01-10', current_date + 1, 'COMPRADOR', 22010, 22030, 1000, 'AP', 0, 0),
       (220003, 22, 2201, DATE '2031-01-10', current_date + 1, 'COMPRADOR', 22010, 22030, 1000, 'AP', 1, 1);
INSERT INTO talvo_pec.item_ordem_compra_gado (id_ordem_compra_gado, id_especie_gado, quantidade) VALUES
  (220001, 22001, 20), (220001, 22002, 10), (220002, 22001, 5), (220003, 22001, 5);
)sql";

inline const char* const kLimpeza = R"sql(
DELETE FROM talvo_pec.lote_abate_pesagem WHERE id_item_recebimento_gado IN
  (SELECT i.id_item_recebimento_gado FROM talvo_pec.item_recebimento_gado i
     JOIN talvo_pec.recebimento_gado r ON r.id_recebimento_gado = i.id_recebimento_gado
    WHERE r.id_ordem_compra_gado BETWEEN 220000 AND 229999);
DELETE FROM talvo_pec.lote_abate_curral WHERE id_item_recebimento_gado IN
  (SELECT i.id_item_recebimento_gado FROM talvo_pec.item_recebimento_gado i
     JOIN talvo_pec.recebimento_gado r ON r.id_recebimento_gado = i.id_recebimento_gado
    WHERE r.id_ordem_compra_gado BETWEEN 220000 AND 229999);
DELETE FROM talvo_pec.lote_abate_curral WHERE id_lote_abate IN
  (SELECT id_lote_abate FROM talvo_pec.lote_abate WHERE id_ordem_compra_gado BETWEEN 220000 AND 229999);
DELETE FROM talvo_pec.item_recebimento_gado WHERE id_recebimento_gado IN
  (SELECT id_recebimento_gado FROM talvo_pec.recebimento_gado WHERE id_ordem_compra_gado BETWEEN 220000 AND 229999);
DELETE FROM talvo_pec.recebimento_gado WHERE id_ordem_compra_gado BETWEEN 220000 AND 229999;
DELETE FROM talvo_pec.recebimento_gado_assinatura WHERE id_ordem_compra_gado BETWEEN 220000 AND 229999;
DELETE FROM talvo_pec.pesagem_gado WHERE id_ordem_compra_gado BETWEEN 220000 AND 229999;
DELETE FROM talvo_pec.lote_abate WHERE id_ordem_compra_gado BETWEEN 220000 AND 229999;
DELETE FROM talvo_pec.item_ordem_compra_gado WHERE id_ordem_compra_gado BETWEEN 220000 AND 229999;
DELETE FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado BETWEEN 220000 AND 229999;
DELETE FROM talvo_pec.pesagem WHERE id_pesagem BETWEEN 22000 AND 22999;
DELETE FROM talvo_pec.categoria_pesagem WHERE id_categoria_pesagem BETWEEN 22000 AND 22999;
DELETE FROM talvo_pec.historico_bloqueio_propriedade WHERE id_propriedade_rural BETWEEN 22000 AND 22999;
DELETE FROM talvo_pec.propriedade_rural_distancia WHERE id_propriedade_rural BETWEEN 22000 AND 22999;
DELETE FROM talvo_pec.propriedade_rural WHERE id_propriedade_rural BETWEEN 22000 AND 22999;
DELETE FROM talvo_fro.equipamento WHERE codigo_equipamento BETWEEN 22000 AND 22999;
DELETE FROM talvo_fro.tipo_frota WHERE codigo_tipo BETWEEN 22000 AND 22999;
DELETE FROM talvo_ven.transportadora WHERE sequencial_transportadora BETWEEN 22000 AND 22999;
DELETE FROM talvo_rh.funcionario WHERE codigo_funcionario BETWEEN 22000 AND 22999 OR username = 'talvo_teste_conferente';
DELETE FROM talvo_ven.relacionamento_entidade WHERE id_entidade BETWEEN 22000 AND 22999;
DELETE FROM talvo_ven.entidade WHERE id_entidade BETWEEN 22000 AND 22999;
DELETE FROM talvo_ven.tipo_entidade WHERE id_tipo_entidade = 22005;
DELETE FROM talvo_pec.raca WHERE id_raca BETWEEN 22000 AND 22999;
DELETE FROM talvo_pec.especie_gado WHERE id_especie_gado BETWEEN 22000 AND 22999;
DELETE FROM talvo_pcp.linha_producao WHERE id_linha_producao = 2201;
DELETE FROM talvo_pcp.parametro_balanca WHERE codigo_empresa = 22;
DELETE FROM talvo_pcp.balanca WHERE id_balanca = 2290;
DELETE FROM talvo_pec.parametro_ordem_compra_gado WHERE codigo_empresa = 22;
DELETE FROM talvo_pec.parametros WHERE codigo_empresa = 22;
DELETE FROM talvo_fis.empresa WHERE codigo_empresa = 22;
UPDATE talvo.config_talvo SET arquivo_balancao = NULL, layout_ticket_balancao_receb = NULL,
       permite_pecuarista_nulo_oc = 0, codigo_pais_empresa = 55;
)sql";

// Types into an edit from its first position, as a person does after clicking into it.
inline void digita(QWidget* w, const std::string& texto) {
    ui::setFocus(w);
    QTest::keyClick(w, Qt::Key_Home);
    QTest::keyClicks(w, QString::fromStdString(texto));
}

// The bytes of a file.
inline std::string arquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class Chegada : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ScriptedDialogs::setDefaultFailureHook([](const std::string& w) { ADD_FAILURE() << w; });
        ASSERT_TRUE(pasta_.isValid());
        if (const char* t = std::getenv("XDG_CACHE_HOME")) tmpAntes_ = t, tinhaTmp_ = true;
        setenv("XDG_CACHE_HOME", pasta_.path().toUtf8().constData(), 1);
        for (int i = 1; i <= 20; ++i)
            ASSERT_TRUE(devices::mapPort("COM" + std::to_string(i),
                                         (pasta_.path() + "/nenhum-" + QString::number(i)).toStdString(),
                                         ArquivoEstacao()));
        ASSERT_TRUE(indicador.listenPty());
        ASSERT_TRUE(devices::mapPort("COM3", indicador.ptyPath(), ArquivoEstacao()));

        testdb::exec(testdb::conn(), kLimpeza);
        testdb::exec(testdb::conn(), kPlanta);
        conexao_ = conectaEstacao();
        banco_ = std::make_unique<db::Database>("Data_Base");
        banco_->attach(conexao_);
        banco_->execScript("select set_config('talvo.empresa', '22', false)");
        dialogos = std::make_unique<ui::ScriptedDialogs>();
        pesquisa_ = ui::create<TF_PesquisaGlobal5>();
        F_PesquisaGlobal5 = pesquisa_;
    }
    void TearDown() override {
        fechaLista();
        if (pesquisa_) pesquisa_->release();
        dialogos.reset();
        if (banco_->inTransaction()) banco_->rollback();
        banco_->detach();
        banco_.reset();
        PQfinish(conexao_);
        testdb::exec(testdb::conn(), kLimpeza);
        if (tinhaTmp_)
            setenv("XDG_CACHE_HOME", tmpAntes_.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }

    // The station's scale: the generic reader on the simulator's status frames (STX, status,
    // six digits of weight, six of tare, CR), stable when the status is 'E'; on the serial port
    // COM3 or on the simulator's TCP port.
    void balanca(char comunicacao) {
        const std::string ip = comunicacao == 'I' ? "'127.0.0.1'" : "NULL";
        const std::string porta = comunicacao == 'I' ? std::to_string(indicador.tcpPort()) : "NULL";
        commit("INSERT INTO talvo_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, balanca,"
               " porta, inicio_string, fim_string, posicoes_peso, posicoes_estab, tamanho_string, numero_decimais,"
               " caracter_estab, mascara_string_peso, quantidade_verificacao_peso, variacao_verificacao_peso,"
               " bits_segundos, bits_dados, bits_parada, paridade, controle_fluxo, sleep,"
               " utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao) VALUES (2201, 22, '" +
               NomeComputadorCliente() +
               "', 'generica', 'COM3', 2, 13, 3, 2, 6, 0, 'E', '#,##0', 0, 0, 9600, 8, 1, 'Nenhum', 'Nenhum', 0, 1,"
               " 1);"
               "INSERT INTO talvo_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca,"
               " padrao, comunicacao, detectar_porta_serial, ip, ip_porta) VALUES (2202, 2201, 1, '" +
               std::string(1, comunicacao) + "', 0, " + ip + ", " + porta + ")");
    }

    // The station's scale as `p` sets it (codes, positions, stability, routine and model,
    // capture protocol), on COM3 or on the simulator's TCP port: rows replaced in the database,
    // read by the list on its next search.
    void balancaComo(const TParametrizacaoPeriferico& p) {
        auto n = [](double v) { return std::to_string(static_cast<long long>(v)); };
        auto texto = [](const std::string& t) { return t.empty() ? std::string("NULL") : "'" + t + "'"; };
        const bool tcp = p.balancaComunicacao == "I";
        commit("DELETE FROM talvo_pcp.parametro_balanca_item WHERE id_parametro_balanca = 2201;"
               "DELETE FROM talvo_pcp.parametro_balanca WHERE id_parametro_balanca = 2201;"
               "INSERT INTO talvo_pcp.balanca (id_balanca, nome_modelo_balanca, rotina) VALUES (2290, " +
               texto(p.Balanca.empty() ? "GENERICA" : p.Balanca) + ", " + texto(p.TipoRotinaBalanca) +
               ") ON CONFLICT (id_balanca) DO UPDATE SET nome_modelo_balanca = excluded.nome_modelo_balanca,"
               " rotina = excluded.rotina;"
               "INSERT INTO talvo_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, balanca,"
               " porta, inicio_string, fim_string, posicoes_peso, posicoes_estab, tamanho_string, numero_decimais,"
               " caracter_estab, mascara_string_peso, quantidade_verificacao_peso, variacao_verificacao_peso,"
               " bits_segundos, bits_dados, bits_parada, paridade, controle_fluxo, sleep,"
               " utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao) VALUES (2201, 22, '" +
               NomeComputadorCliente() + "', 'generica', 'COM3', " + n(p.CaracterInicio) + ", " + n(p.CaracterFim) +
               ", " + n(p.PosicoesInicioPeso) + ", " + n(p.PosicoesInicioEstab) + ", " + n(p.TamanhoString) + ", " +
               n(p.NumeroDecimais) + ", " + texto(p.CaracterEstab) + ", '#,##0', " + n(p.QuantidadeVerificacaoPeso) +
               ", 0, 9600, 8, 1, 'Nenhum', 'Nenhum', 0, " + n(p.UtilizaEstabilizacaoBalanca) + ", " +
               n(p.UtilizaEstabilizacaoBalancao) +
               ");"
               "INSERT INTO talvo_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca,"
               " padrao, comunicacao, detectar_porta_serial, ip, ip_porta, id_balanca, protocolo_captura_peso)"
               " VALUES (2202, 2201, 1, '" +
               (tcp ? "I" : "S") + "', 0, " + (tcp ? "'127.0.0.1'" : "NULL") + ", " +
               (tcp ? n(p.balancaIpPorta) : "NULL") + ", 2290, " + n(p.protocoloCapturaPeso) + ")");
    }

    // Closes the reception list: the next order opens in a new one, which reads the lines again.
    void fechaLista() {
        if (!lista_) return;
        TF_RecebimentoGado* f = lista_;
        lista_ = nullptr;
        f->release();
    }

    // Opens the order in the record form as the list's "&Detalhe" opens it; `script` runs while
    // the record is on screen.
    void abreOrdem(int ordem, const std::function<void(TF_RecebimentoGadoDetalhe&)>& script) {
        if (!lista_) {
            lista_ = ui::create<TF_RecebimentoGado>();
            F_RecebimentoGado = lista_;
            lista_->Show();
        } else {
            lista_->BuscaOrdens(); // the orders as they are now
        }
        ASSERT_TRUE(lista_->MainTable.locate("Número Ordem Compra", rtl::Variant(ordem)));
        bool mostrou = false;
        dialogos->modal<TF_RecebimentoGadoDetalhe>([&](TF_RecebimentoGadoDetalhe& d) {
            mostrou = true;
            script(d);
        });
        lista_->B_Altera->click();
        ASSERT_TRUE(mostrou);
    }

    // "Inclui" on the record's receptions: `script` runs on the arrival entry. `avisos` messages
    // shown as it opens are answered with OK.
    void novaChegada(TF_RecebimentoGadoDetalhe& d,
                     const std::function<void(TF_RecebimentoGadoDetalheRecebimento&)>& script, int avisos = 0) {
        bool entrou = false;
        for (int i = 0; i < avisos; ++i) dialogos->answer(ui::mrOk);
        dialogos->modal<TF_RecebimentoGadoDetalheRecebimento>([&](TF_RecebimentoGadoDetalheRecebimento& e) {
            entrou = true;
            script(e);
        });
        d.SpeedButton5->click();
        EXPECT_TRUE(entrou);
    }
    // "Altera" on the current reception.
    void alteraChegada(TF_RecebimentoGadoDetalhe& d,
                       const std::function<void(TF_RecebimentoGadoDetalheRecebimento&)>& script) {
        bool entrou = false;
        dialogos->modal<TF_RecebimentoGadoDetalheRecebimento>([&](TF_RecebimentoGadoDetalheRecebimento& e) {
            entrou = true;
            script(e);
        });
        d.SpeedButton6->click();
        EXPECT_TRUE(entrou);
    }

    // The workstation's connection (the clerk's session the screens work on); a benchmark puts
    // it behind a slow link.
    virtual PGconn* conectaEstacao() { return testdb::connectClerk(); }

    void commit(const std::string& sql) { testdb::exec(testdb::conn(), sql); }
    std::string valor(const std::string& consulta) { return testdb::scalar(testdb::conn(), consulta); }
    std::string pasta() const { return pasta_.path().toStdString(); }
    std::string ultimaMensagem() const {
        return dialogos->messages().empty() ? std::string() : dialogos->messages().back().text;
    }

    devices::IndicatorSimulator indicador;
    std::unique_ptr<ui::ScriptedDialogs> dialogos;

private:
    QTemporaryDir pasta_;
    std::string tmpAntes_;
    bool tinhaTmp_ = false;
    PGconn* conexao_ = nullptr;
    std::unique_ptr<db::Database> banco_;
    TF_PesquisaGlobal5* pesquisa_ = nullptr;
    TF_RecebimentoGado* lista_ = nullptr;
};

} // namespace chegada
