// A new reception entered from the record: its defaults, and the checks before it is posted,
// each refusing with its message and leaving the row in insert with what was entered (less
// the fields a check clears). The arrival entry is on screen while the checks run.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <functional>
#include <string>
#include <vector>

#include "platform/db/Errors.h"
#include "weighing/U_RecebimentoGadoDetalheRecebimento.h"
#include "tests/reception/ApoioDetalhe.h"

namespace ChecagemRecebimentoTest {

namespace {

using namespace apoio;

const char* const kFrota = R"sql(
INSERT INTO talvo_fro.tipo_frota (codigo_tipo, descricao) VALUES (7701, 'Boiadeiro');
INSERT INTO talvo_fro.equipamento (codigo_equipamento, numero_placa, uf_placa, carimbo_recepcao, ativo_inativo,
                                   codigo_tipo) VALUES
  (7711, 'AAA1A11', 'MS', 'CARIMBO-1', 'A', 7701),
  (7712, 'BBB2B22', 'MS', NULL, 'A', 7701),
  (7713, 'CCC3C33', 'MS', 'CARIMBO-3', 'I', 7701);
INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome, ativa) VALUES
  (7720, 97720, 'Motorista Ativo', 1), (7721, 97721, 'Transportes Parados Ltda', 0);
INSERT INTO talvo_rh.funcionario (codigo_funcionario, nome, id_entidade) VALUES (7730, 'Zé Motorista', 7720);
INSERT INTO talvo_ven.transportadora (sequencial_transportadora, id_entidade, razao_social) VALUES
  (7740, 7721, 'Transportes Parados Ltda');
)sql";

class ChecagemRecebimento : public Registro {
protected:
    void SetUp() override {
        Registro::SetUp();
        // The plant's ranchers are registered as ranchers (the arrival entry names them by
        // that), and the orders are not weighed on the truck scale here.
        sql("INSERT INTO talvo_ven.tipo_entidade (id_tipo_entidade, codigo_tipo_entidade, descricao)"
            " VALUES (7005, 5, 'Pecuarista');"
            "INSERT INTO talvo_ven.relacionamento_entidade (id_entidade, id_tipo_entidade)"
            " VALUES (7011, 7005), (7012, 7005), (7013, 7005);"
            "UPDATE talvo_pec.ordem_compra_gado SET pesar_balanca = 0");
    }
    // Opens the order, starts a new reception with "Inclui" and runs `script` on the arrival
    // entry with the record form; whatever was posted is dropped afterwards.
    // `avisosAoAbrir` messages the arrival entry shows as it opens are answered with OK.
    void
    novaRecepcao(int ordem,
                 const std::function<void(TF_RecebimentoGadoDetalhe&, TF_RecebimentoGadoDetalheRecebimento&)>& script,
                 int avisosAoAbrir = 0) {
        abreOrdem(ordem, [&](TF_RecebimentoGadoDetalhe& d) {
            bool entrou = false;
            for (int i = 0; i < avisosAoAbrir; ++i) dialogos_->answer(ui::mrOk);
            dialogos_->modal<TF_RecebimentoGadoDetalheRecebimento>([&](TF_RecebimentoGadoDetalheRecebimento& e) {
                entrou = true;
                ASSERT_EQ(d.Q_Recebimento.state(), db::DataSetState::Insert);
                script(d, e);
                descarta(d);
            });
            d.SpeedButton5->click();
            EXPECT_TRUE(entrou);
        });
    }
    // Nothing of the test reaches the tables: the reception's row and its truck weighing are
    // dropped before the arrival entry closes.
    static void descarta(TF_RecebimentoGadoDetalhe& d) {
        for (db::Query* q : {&d.Q_Recebimento, &d.Q_Pesagem}) {
            if (!q->active()) continue;
            if (q->state() != db::DataSetState::Browse) q->cancel();
            q->cancelUpdates();
        }
    }
    // Posts the row as saving would: true when every check passed.
    static bool posta(TF_RecebimentoGadoDetalhe& d) {
        try {
            d.Q_Recebimento.post();
            return true;
        } catch (const db::EAbort&) {
            return false;
        }
    }
    db::Field& campo(TF_RecebimentoGadoDetalhe& d, const char* nome) { return d.Q_Recebimento.fieldByName(nome); }
    std::string ultimaMensagem() {
        return dialogos_->messages().empty() ? std::string() : dialogos_->messages().back().text;
    }
    rtl::TDateTime emissao() {
        return rtl::TDateTime(std::stod(valor("select (DATE '2031-01-10' - DATE '1899-12-30')::text")));
    }
};

TEST_F(ChecagemRecebimento, ANewReceptionTakesTheOrdersDefaults) {
    sql("INSERT INTO talvo_pec.recebimento_gado_assinatura (id_recebimento_gado_assinatura, id_ordem_compra_gado,"
        " data_conferencia, usuario_conferencia, documentacao_aceita) VALUES"
        " (7801, 710001, '2031-01-09 08:00', 'ANA', 1), (7802, 710001, '2031-01-09 09:00', 'ANA', 1)");
    // The order has a receiving property: the reception is the receiving rancher's.
    novaRecepcao(OC_APROVADA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento&) {
        EXPECT_FALSE(campo(d, "Número Recebimento").isNull());
        EXPECT_EQ(campo(d, "Número Ordem").asInteger(), OC_APROVADA);
        EXPECT_EQ(campo(d, "Conferente").asString(), testdb::clerkLogin());
        EXPECT_EQ(campo(d, "Data Emissão").asDateTime().value(),
                  d.MainTable->fieldByName("Data Abate").asDateTime().value());
        EXPECT_EQ(campo(d, "CODIGO_PECUARISTA_OC").asInteger(), 97011);
        EXPECT_EQ(campo(d, "DESCRICAO_PROPRIEDADE_OC").asString(), "Fazenda Santa Fé");
        EXPECT_EQ(campo(d, "MEIO_TRANSPORTE").asString(), "CA");
        EXPECT_EQ(campo(d, "Código Propriedade Rural").asInteger(), 7032);
        EXPECT_EQ(campo(d, "Código Pecuarista").asInteger(), 97013);
        EXPECT_EQ(campo(d, "Pecuarista").asString(), "Antônio Pereira Lima");
        EXPECT_EQ(campo(d, "PECUARISTA_PRINCIPAL").asInteger(), 1);
        EXPECT_EQ(campo(d, "KM Negociado").asFloat(), 0);
        EXPECT_FALSE(campo(d, "Chegada").isNull());
        EXPECT_TRUE(campo(d, "Transportadora").isNull());
        EXPECT_DOUBLE_EQ(campo(d, "KM Recebimento").asFloat(), 92.5);
        EXPECT_EQ(campo(d, "ID_RECEBIMENTO_GADO_ASSINATURA").asInteger(), 7802);
        // Weighing per reception (the company's parameter is 0): the reception draws its weighing id.
        EXPECT_FALSE(campo(d, "Código Pesagem Gado").isNull());
        EXPECT_TRUE(posta(d)) << ultimaMensagem();
    });
    // No receiving property: the order's own rancher; weighings per order: no weighing id.
    sql("UPDATE talvo_pec.parametros SET pesagem_recebimento = 1 WHERE codigo_empresa = 71");
    novaRecepcao(OC_RECEBIDA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento&) {
        EXPECT_EQ(campo(d, "Código Propriedade Rural").asInteger(), 7031);
        EXPECT_EQ(campo(d, "Código Pecuarista").asInteger(), 97012);
        EXPECT_EQ(campo(d, "PECUARISTA_PRINCIPAL").asInteger(), 0);
        EXPECT_TRUE(campo(d, "Código Pesagem Gado").isNull());
        EXPECT_TRUE(campo(d, "ID_RECEBIMENTO_GADO_ASSINATURA").isNull());
    });
}

// Departure and arrival within 30 days of the emission either way, fractions of a day counting;
// the emission date must be there.
TEST_F(ChecagemRecebimento, DatesWithinThirtyDaysOfTheEmission) {
    const double minuto = 1.0 / 1440;
    struct Caso {
        const char* campo;
        double desvio;        // days from the emission
        const char* mensagem; // nullptr: accepted
    };
    const std::vector<Caso> casos = {
        {"Data Embarque", -30, nullptr},
        {"Data Embarque", 30, nullptr},
        {"Data Embarque", -30 - minuto, "Operação não permitida! Data de Embarque Inválida, Verifique!"},
        {"Data Embarque", 30 + minuto, "Operação não permitida! Data de Embarque Inválida, Verifique!"},
        {"Chegada", -30, nullptr},
        {"Chegada", 30 + minuto, "Operação não permitida! Data de Chegada Inválida, Verifique!"},
        {"Chegada", -30 - minuto, "Operação não permitida! Data de Chegada Inválida, Verifique!"},
    };
    novaRecepcao(OC_APROVADA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
        // The travel time the arrival entry computes on leaving these edits is its own affair
        // (tests/weighing): here only the record's check moves the focus between them.
        e.AdrockDBDateTimeEdit5->onExit = nullptr;
        e.AdrockDBDateTimeEdit6->onExit = nullptr;
        campo(d, "Data Emissão").setAsDateTime(emissao());
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.campo) + " " + std::to_string(c.desvio));
            campo(d, "Data Embarque").clear();
            campo(d, "Chegada").clear();
            campo(d, c.campo).setAsDateTime(rtl::TDateTime(emissao().value() + c.desvio));
            const size_t antes = dialogos_->messages().size();
            if (c.mensagem) dialogos_->answer(ui::mrOk);
            EXPECT_EQ(posta(d), c.mensagem == nullptr);
            if (c.mensagem) {
                ASSERT_EQ(dialogos_->messages().size(), antes + 1);
                EXPECT_EQ(ultimaMensagem(), c.mensagem);
                EXPECT_EQ(dialogos_->messages().back().caption, "Atenção");
                EXPECT_EQ(QApplication::focusWidget(), std::string(c.campo) == "Chegada"
                                                           ? static_cast<QWidget*>(e.AdrockDBDateTimeEdit6)
                                                           : static_cast<QWidget*>(e.AdrockDBDateTimeEdit5));
                EXPECT_NE(d.Q_Recebimento.state(), db::DataSetState::Browse);
            } else {
                d.Q_Recebimento.edit();
            }
        }
        // No emission date: refused even with the other two empty.
        campo(d, "Data Emissão").clear();
        campo(d, "Data Embarque").clear();
        campo(d, "Chegada").clear();
        dialogos_->answer(ui::mrOk);
        EXPECT_FALSE(posta(d));
        EXPECT_EQ(ultimaMensagem(), "Operação não permitida! Data de Emissão Inválida, Verifique!");
    });
}

TEST_F(ChecagemRecebimento, VehicleRulesApplyOnlyWhenTheCompanyAsksForThem) {
    sql(kFrota);
    struct Caso {
        const char* placa;
        const char* uf;
        int motorista;        // 0: none
        const char* mensagem; // nullptr: accepted
    };
    const std::vector<Caso> casos = {
        {nullptr, nullptr, 7730, "Atenção! Placa ou UF Placa do Veículo não informados"},
        {"ZZZ9Z99", "MS", 7730, "Atenção! Veículo não Localizado com a Placa Informada: ZZZ9Z99 - MS"},
        {"BBB2B22", "MS", 7730,
         "Atenção! Veículo não Possui Carimbo Recepção Informado! Verifique o Veículo: BBB2B22 - MS"},
        {"AAA1A11", "MS", 0, "Atenção! Motorista não Informado!"},
        // A driver who is not in the register is cleared, and then missing.
        {"AAA1A11", "MS", 9999, "Atenção! Motorista não Informado!"},
        {"CCC3C33", "MS", 7730, "Atenção! Veículo encontra-se Inativo no sistema. Verifique!"},
        {"AAA1A11", "MS", 7730, nullptr},
    };
    sql("UPDATE talvo_pec.parametros SET informar_veiculo_ponto1 = 1 WHERE codigo_empresa = 71");
    novaRecepcao(OC_APROVADA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento&) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.placa ? c.placa : "-");
            c.placa ? campo(d, "Placa").setAsString(c.placa) : campo(d, "Placa").clear();
            c.uf ? campo(d, "UF Placa").setAsString(c.uf) : campo(d, "UF Placa").clear();
            c.motorista ? campo(d, "CODIGO_MOTORISTA").setAsInteger(c.motorista) : campo(d, "CODIGO_MOTORISTA").clear();
            campo(d, "EQUIPAMENTO_CODIGO").clear();
            campo(d, "CARIMBO_RECEPCAO").clear();
            if (c.mensagem) dialogos_->answer(ui::mrOk);
            EXPECT_EQ(posta(d), c.mensagem == nullptr);
            if (c.mensagem)
                EXPECT_EQ(ultimaMensagem(), c.mensagem);
            else {
                EXPECT_EQ(campo(d, "EQUIPAMENTO_CODIGO").asInteger(), 7711);
                EXPECT_EQ(campo(d, "CARIMBO_RECEPCAO").asString(), "CARIMBO-1");
                d.Q_Recebimento.edit();
            }
        }
    });
    // Without the company's flag an unknown truck is accepted.
    sql("UPDATE talvo_pec.parametros SET informar_veiculo_ponto1 = 0 WHERE codigo_empresa = 71");
    novaRecepcao(OC_APROVADA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento&) {
        campo(d, "Placa").setAsString("ZZZ9Z99");
        campo(d, "UF Placa").setAsString("MS");
        EXPECT_TRUE(posta(d)) << ultimaMensagem();
        EXPECT_TRUE(campo(d, "EQUIPAMENTO_CODIGO").isNull());
    });
}

TEST_F(ChecagemRecebimento, UnknownCarrierIsClearedAndAnInactiveOneRefused) {
    sql(kFrota);
    novaRecepcao(OC_APROVADA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento&) {
        campo(d, "Transportadora").setAsInteger(9999);
        campo(d, "Razão Social").setAsString("Sem Cadastro");
        EXPECT_TRUE(posta(d)) << ultimaMensagem();
        EXPECT_TRUE(campo(d, "Transportadora").isNull());
        d.Q_Recebimento.edit();
        campo(d, "Transportadora").setAsInteger(7740);
        dialogos_->answer(ui::mrOk);
        EXPECT_FALSE(posta(d));
        EXPECT_EQ(ultimaMensagem(),
                  "Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ");
        EXPECT_EQ(dialogos_->messages().back().icon, ui::Icon::Error);
    });
}

TEST_F(ChecagemRecebimento, PropertyAndDistanceComeFirst) {
    novaRecepcao(OC_APROVADA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento&) {
        campo(d, "Código Propriedade Rural").setAsInteger(7030); // not rancher 97013's
        dialogos_->answer(ui::mrOk);
        EXPECT_FALSE(posta(d));
        EXPECT_EQ(ultimaMensagem(), "A Propriedade Rural não é do Pecuarista Informado!");
        EXPECT_EQ(dialogos_->messages().back().caption, "Atenção");
        campo(d, "Código Propriedade Rural").setAsInteger(7032);
        for (bool vazio : {false, true}) {
            vazio ? campo(d, "KM Recebimento").clear() : campo(d, "KM Recebimento").setAsFloat(0.4);
            dialogos_->answer(ui::mrOk);
            EXPECT_FALSE(posta(d));
            EXPECT_EQ(ultimaMensagem(), "Atenção! Distância \"KM\" não informada no Cadastro de Propriedade Rural! Por "
                                        "favor, verifique.");
            EXPECT_EQ(dialogos_->messages().back().icon, ui::Icon::Warning);
        }
    });
}

TEST_F(ChecagemRecebimento, AnotherRanchersCattle) {
    // The order's own rancher under the "other rancher" flag: refused and the supplier cleared.
    novaRecepcao(OC_APROVADA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
        campo(d, "Código Pecuarista").setAsInteger(97011);
        campo(d, "Código Propriedade Rural").setAsInteger(7030);
        dialogos_->answer(ui::mrOk);
        EXPECT_FALSE(posta(d));
        EXPECT_EQ(ultimaMensagem(), "Flag de Fornecedor diferente da OC foi marcada! O Pecuarista não pode ser o mesmo "
                                    "informado na OC!");
        for (const char* f : {"Código Pecuarista", "Pecuarista", "Código Propriedade Rural", "Propriedade Rural"})
            EXPECT_TRUE(campo(d, f).isNull()) << f;
        EXPECT_EQ(QApplication::focusWidget(), e.DBEditPecuarista);
    });
    // A property whose latest block-history row blocks it, with its reason; a later release lets it in.
    sql("INSERT INTO talvo_pec.historico_bloqueio_propriedade (id_propriedade_rural, data, tipo, motivo) VALUES"
        " (7032, '2031-01-01 08:00', 'L', 'Liberada'), (7032, '2031-01-02 08:00', 'B', 'Vacina vencida')");
    // the arrival entry says so as it opens, too
    novaRecepcao(
        OC_APROVADA,
        [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
            dialogos_->answer(ui::mrOk);
            EXPECT_FALSE(posta(d));
            EXPECT_EQ(ultimaMensagem(), "Atenção! Propriedade Rural Bloqueada!\rMotivo: Vacina vencida");
            EXPECT_TRUE(campo(d, "Propriedade Rural").isNull());
            EXPECT_EQ(QApplication::focusWidget(), e.DBEditPropriedade);
        },
        1);
    sql("INSERT INTO talvo_pec.historico_bloqueio_propriedade (id_propriedade_rural, data, tipo, motivo) VALUES"
        " (7032, '2031-01-03 08:00', 'L', 'Vacinada')");
    // The order already has its receiving property: another rancher's reception does not overwrite it.
    novaRecepcao(OC_APROVADA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento&) {
        campo(d, "Código Pecuarista").setAsInteger(97012);
        campo(d, "Código Propriedade Rural").setAsInteger(7031);
        campo(d, "ID_ENTIDADE_PROPRIETARIO").setAsInteger(7012);
        EXPECT_TRUE(posta(d)) << ultimaMensagem();
    });
    EXPECT_EQ(valor("select id_propriedade_rural_receb || '/' || id_entidade_proprietario_receb"
                    " from talvo_pec.ordem_compra_gado where id_ordem_compra_gado = 710001"),
              "7032/7013");
    // An order without one records the first other rancher's property.
    novaRecepcao(OC_RECEBIDA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento&) {
        campo(d, "PECUARISTA_PRINCIPAL").setAsInteger(1);
        campo(d, "Código Pecuarista").setAsInteger(97013);
        campo(d, "Código Propriedade Rural").setAsInteger(7032);
        campo(d, "ID_ENTIDADE_PROPRIETARIO").setAsInteger(7013);
        campo(d, "KM Recebimento").setAsFloat(40);
        EXPECT_TRUE(posta(d)) << ultimaMensagem();
    });
    EXPECT_EQ(valor("select id_propriedade_rural_receb || '/' || id_entidade_proprietario_receb"
                    " from talvo_pec.ordem_compra_gado where id_ordem_compra_gado = 710002"),
              "7032/7013");
}

// Within one showing of the record the list's row of the order is not read again: the second
// reception of another rancher starts from what the first recorded on the order, and does not
// overwrite it.
TEST_F(ChecagemRecebimento, ASecondOtherRancherInOneShowingKeepsTheOrdersReceivingProperty) {
    abreOrdem(OC_RECEBIDA, [&](TF_RecebimentoGadoDetalhe& d) {
        auto recepcao = [&](int pecuarista, int propriedade, int entidade, const std::function<void()>& padroes) {
            bool entrou = false;
            dialogos_->modal<TF_RecebimentoGadoDetalheRecebimento>([&](TF_RecebimentoGadoDetalheRecebimento&) {
                entrou = true;
                padroes();
                campo(d, "PECUARISTA_PRINCIPAL").setAsInteger(1);
                campo(d, "Código Pecuarista").setAsInteger(pecuarista);
                campo(d, "Código Propriedade Rural").setAsInteger(propriedade);
                campo(d, "ID_ENTIDADE_PROPRIETARIO").setAsInteger(entidade);
                campo(d, "KM Recebimento").setAsFloat(40);
                EXPECT_TRUE(posta(d)) << ultimaMensagem();
                descarta(d);
            });
            d.SpeedButton5->click();
            EXPECT_TRUE(entrou);
        };
        recepcao(97013, 7032, 7013, [&] {
            EXPECT_EQ(campo(d, "Código Propriedade Rural").asInteger(), 7031); // the order's own
            EXPECT_EQ(campo(d, "PECUARISTA_PRINCIPAL").asInteger(), 0);
        });
        recepcao(97011, 7030, 7011, [&] {
            EXPECT_EQ(campo(d, "Código Propriedade Rural").asInteger(), 7032);
            EXPECT_EQ(campo(d, "Código Pecuarista").asInteger(), 97013);
            EXPECT_EQ(campo(d, "PECUARISTA_PRINCIPAL").asInteger(), 1);
        });
    });
    EXPECT_EQ(valor("select id_propriedade_rural_receb || '/' || id_entidade_proprietario_receb"
                    " from talvo_pec.ordem_compra_gado where id_ordem_compra_gado = 710002"),
              "7032/7013");
}

} // namespace

} // namespace ChecagemRecebimentoTest
