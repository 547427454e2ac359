#pragma once
// A workstation with a scale for the reader's tests: a cache folder of the test's own in place of the
// user's (so PORT.INI and the workstation settings file are the test's own), COM1..COM20
// pointing at devices that do not exist, an indicator simulator on a pseudo-terminal that
// a COM name can be pointed at, and the station's parameter rows in the real database, inside
// a transaction rolled back at the end.
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/db/Database.h"
#include "platform/devices/IndicatorSimulator.h"
#include "platform/devices/SerialPort.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/TestDb.h"
#include "weighing/Rotinas.h"

class EstacaoComBalanca : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(pasta_.isValid());
        if (const char* t = std::getenv("XDG_CACHE_HOME")) tmpAntes_ = t, tinhaTmp_ = true;
        setenv("XDG_CACHE_HOME", pasta_.path().toUtf8().constData(), 1);
        for (int i = 1; i <= 20; ++i)
            ASSERT_TRUE(devices::mapPort("COM" + std::to_string(i), ausente(i), ArquivoEstacao()));
        ASSERT_TRUE(indicador.listenPty());

        banco_ = std::make_unique<db::Database>("Data_Base");
        banco_->attach(testdb::clerkConn());
        banco_->startTransaction();
        banco_->execScript(R"sql(
INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social) VALUES (7, 'Frigorífico Sete')
  ON CONFLICT DO NOTHING;
INSERT INTO talvo_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, balanca,
  porta, inicio_string, fim_string, posicoes_peso, posicoes_estab, tamanho_string,
  numero_decimais, caracter_estab, mascara_string_peso, quantidade_verificacao_peso,
  variacao_verificacao_peso, bits_segundos, bits_dados, bits_parada, paridade, controle_fluxo,
  sleep, utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao)
VALUES (501, 7, 'BALANCAO01', 'toledo', 'com3', 2, 13, 2, 1, 6, 0, 'E', '#,##0', 2, 0,
  9600, 8, 1, 'Nenhum', 'Nenhum', 0, 1, 1);
INSERT INTO talvo_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca,
  padrao, comunicacao, detectar_porta_serial)
VALUES (601, 501, 1, 'S', 1);
)sql");
    }
    void TearDown() override {
        if (banco_->inTransaction()) banco_->rollback();
        banco_->detach();
        if (tinhaTmp_)
            setenv("XDG_CACHE_HOME", tmpAntes_.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }

    std::string ausente(int i) const {
        return (pasta_.path() + "/nenhum-dispositivo-" + QString::number(i)).toStdString();
    }
    // Points a COM name at the simulator's pseudo-terminal.
    void ligarIndicadorEm(const std::string& com) {
        ASSERT_TRUE(devices::mapPort(com, indicador.ptyPath(), ArquivoEstacao()));
    }
    TParametrizacaoPeriferico parametros() { return CarregarParametrizacaoPeriferico(7, "BALANCAO01"); }
    std::string consulta(const std::string& sql) { return testdb::scalar(testdb::clerkConn(), sql); }

    devices::IndicatorSimulator indicador;
    ui::ScriptedDialogs dialogos;

private:
    QTemporaryDir pasta_;
    std::string tmpAntes_;
    bool tinhaTmp_ = false;
    std::unique_ptr<db::Database> banco_;
};
