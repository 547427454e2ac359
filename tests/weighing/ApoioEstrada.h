#pragma once
// The gate's road through the real forms, action by action, with what each action cost on the
// workstation's connection: round trips to the server, statements sent and wall time. The
// reception list opened and searched again, the order's record opened, "Inclui" of an arrival
// of another rancher, each F3 search and code typed and left on it, the truck weighed on the
// scale, "Grava", the arrival and the record closed and the list refreshed. Used by the
// round-trip test (tests/weighing) and by the benchmark of a distant database
// (bench/reception_distante).
#include <QtTest/QTest>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "tests/weighing/ApoioChegada.h"
#include "weighing/LeitorBalanca.h"

namespace estrada {

// What one action cost.
struct Passo {
    std::string acao;
    long long idas = 0;     // round trips of the screens' connection
    long long comandos = 0; // statements sent
    double ms = 0;          // wall time
    long long rede = 0;     // answers seen on the wire (a relay's count), when one counts them
    std::vector<std::string> sql; // what was sent, "> " where a round trip began
};

// Takes the cost of each action as the difference since the previous mark.
class Medidor {
public:
    // Counts answers on the wire, when the connection goes through a relay that counts them.
    std::function<long long()> contaRede;

    Medidor() = default;
    Medidor(const Medidor&) = delete;
    Medidor& operator=(const Medidor&) = delete;
    ~Medidor() {
        if (banco_ && db::Database::exists(banco_)) banco_->traceStatement = nullptr;
    }

    void inicia() {
        db::Database* b = db::Database::find("Data_Base");
        if (b && b != banco_) {
            banco_ = b;
            b->traceStatement = [this](std::string_view sql, bool novo) {
                std::string linha(novo ? "> " : "  ");
                for (char c : sql.substr(0, 160)) linha += (c == '\n' ? ' ' : c);
                sql_.push_back(linha);
            };
        }
        sql_.clear();
        idas_ = b ? b->roundTrips() : 0;
        comandos_ = b ? b->statementCount() : 0;
        rede_ = contaRede ? contaRede() : 0;
        t_ = std::chrono::steady_clock::now();
    }
    // Records what was spent since the last mark as `acao`.
    void marca(const std::string& acao) {
        db::Database* b = db::Database::find("Data_Base");
        Passo p;
        p.acao = acao;
        p.idas = (b ? b->roundTrips() : 0) - idas_;
        p.comandos = (b ? b->statementCount() : 0) - comandos_;
        p.rede = (contaRede ? contaRede() : 0) - rede_;
        p.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t_).count();
        p.sql = sql_;
        passos.push_back(p);
        inicia();
    }
    std::vector<Passo> passos;

private:
    db::Database* banco_ = nullptr;
    std::vector<std::string> sql_;
    long long idas_ = 0, comandos_ = 0, rede_ = 0;
    std::chrono::steady_clock::time_point t_;
};

class Estrada : public chegada::Chegada {
protected:
    void SetUp() override {
        Chegada::SetUp();
        commit("UPDATE talvo.config_talvo SET permite_pecuarista_nulo_oc = 1");
        balanca('S');
    }

    // F3 in an edit, the focus in it.
    static void f3(QWidget* w) {
        ui::setFocus(w);
        QTest::keyClick(w, Qt::Key_F3);
    }

    // The scale sends `peso`, stable, until the reader has it.
    bool pesa(TF_RecebimentoGadoDetalheRecebimento& e, double peso) {
        indicador.reading().weight = peso;
        indicador.reading().stable = true;
        if (!indicador.running()) {
            indicador.setRate(25);
            indicador.start();
        }
        return QTest::qWaitFor([&] { return e.Leitor->Numero == peso; }, 5000);
    }

    // Drives the road once; the arrival saved goes to `numero`.
    std::vector<Passo> percorre(Medidor& m, std::string& numero) {
        m.inicia();
        TF_RecebimentoGado* lista = ui::create<TF_RecebimentoGado>();
        F_RecebimentoGado = lista;
        lista->Show();
        m.marca("lista: abre");
        lista->B_Localiza->click();
        m.marca("lista: busca de novo");
        EXPECT_TRUE(lista->MainTable.locate("Número Ordem Compra", rtl::Variant(chegada::OC)));
        bool mostrou = false;
        m.inicia();
        dialogos->modal<TF_RecebimentoGadoDetalhe>([&](TF_RecebimentoGadoDetalhe& d) {
            mostrou = true;
            m.marca("registro: abre");
            bool entrou = false;
            dialogos->modal<TF_RecebimentoGadoDetalheRecebimento>([&](TF_RecebimentoGadoDetalheRecebimento& e) {
                entrou = true;
                m.marca("chegada: Inclui");
                QTest::mouseClick(e.DBCheckBox1, Qt::LeftButton);
                m.marca("chegada: outro pecuarista");
                dialogos->modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& f) {
                    QTest::keyClicks(f.Word_Search, "Aparecida");
                    QTest::keyClick(f.Word_Search, Qt::Key_Return);
                });
                e.b_Pecuarista->click();
                m.marca("chegada: F3 pecuarista");
                dialogos->modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& f) {
                    EXPECT_TRUE(f.Query.locate("Propriedade Rural", rtl::Variant(22032)));
                    f.B_OKClick(&f);
                });
                f3(e.DBEditPropriedade);
                m.marca("chegada: F3 propriedade");
                e.PageControl1->selectPage(e.TabSheet_Transporte);
                m.marca("chegada: página transporte");
                chegada::digita(e.DBEdit8, "22040");
                chegada::digita(e.DBEdit_Minuta, "MIN-22");
                m.marca("chegada: transportadora digitada");
                dialogos->modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& f) {
                    QTest::keyClicks(f.Word_Search, "22050");
                    QTest::keyClick(f.Word_Search, Qt::Key_Return);
                });
                f3(e.DBNumEdit4);
                m.marca("chegada: F3 frota");
                const std::string hoje = valor("select to_char(current_date, 'DDMMYYYY')");
                m.inicia();
                chegada::digita(e.AdrockDBMaskEdit1, "abc1d23");
                chegada::digita(e.DBEdit9, "ms");
                chegada::digita(e.AdrockDBDateTimeEdit5, hoje + "060000");
                chegada::digita(e.AdrockDBDateTimeEdit6, hoje + "143000");
                ui::setFocus(e.DBEdit_Minuta);
                m.marca("chegada: placa e horários");
                dialogos->modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& f) {
                    EXPECT_TRUE(f.Query.locate("Código", rtl::Variant(22070)));
                    f.B_OKClick(&f);
                });
                f3(e.edtMotorista);
                m.marca("chegada: F3 motorista");
                e.PageControl1->selectPage(e.TabSheet_Pesagem);
                chegada::digita(e.AdrockDBDateTimeEdit2, hoje);
                chegada::digita(e.AdrockDBDateTimeEdit3, hoje);
                m.marca("chegada: página pesagem");
                EXPECT_TRUE(pesa(e, 32540));
                m.inicia();
                e.b_PesoBruto->click();
                m.marca("chegada: peso bruto");
                EXPECT_TRUE(pesa(e, 14500));
                m.inicia();
                e.b_Tara->click();
                m.marca("chegada: tara");
                e.B_GravaClick(e.B_Grava);
                m.marca("chegada: Grava");
                numero = d.Q_Recebimento.fieldByName("Número Recebimento").asString();
                e.B_SairClick(e.B_Sair);
            });
            d.SpeedButton5->click();
            m.marca("chegada: fecha");
            EXPECT_TRUE(entrou);
        });
        lista->B_Altera->click();
        m.marca("registro: fecha, lista atualizada");
        EXPECT_TRUE(mostrou);
        F_RecebimentoGado = nullptr;
        lista->release();
        return m.passos;
    }
};

} // namespace estrada
