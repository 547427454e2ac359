// The road of a reception lived as a clerk lives it, in a real X window: the demo's world started
// as scripts/demo starts it (scripts/demo-world), the screens driven from outside with keys and
// clicks, and what ends up in the database and at the peers looked at afterwards. The pictures of
// every step are in build/road/<variant>/ (NN-step.png; FALHA-<step>.png for the step that failed).
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QThread>

#include <set>

#include "platform/print/TicketPage.h"
#include "tests/road/Mundo.h"
#include "tests/support/EscpDecoder.h"

namespace EstradaTest {

using estrada::Falha;
using estrada::Mundo;

namespace {

const std::string kLista = "Recebimento do Gado";
const std::string kRegistro = "Detalhes do Recebimento de Gado";
const std::string kConferencia = "Conferência Cartão de Assinatura x Documentação Recebida";
const std::string kLogin = "Login";
const std::string kChegada = "Controle Recebimento Gado";
const std::string kPesagemItem = "Itens do Recebimento de Matéria Prima";
const std::string kNota = "Notas Fiscais dos Produtores";
const std::string kNotaItem = "Itens das Notas Fiscais dos Produtores";
const std::string kPesagemCaminhao = "Recebimento Gado Detalhe Pesagem";
const std::string kItemDigitado = "Itens do Recebimento Gado";

// Line 1 ("Abate Bovinos - Turno A") weighs each truck with its arrival and the animals by pen;
// the order is bound for a destination that asks for the document check, and nothing of it has
// been received yet.
constexpr int kOrdemLinha1 = 10172;
// Line 4 ("Abate Bovinos - Unidade Jatobá", company 2) weighs the trucks of an order on the record's
// "Pesagem" page, each arrival pointing at one of them, and the head counts are typed over pens; the
// order comes from another state (its invoice carries ICMS) and nothing of it has been received.
constexpr int kOrdemLinha4 = 2001;

// Where the fields of the arrival's pages are, in its window (a person clicks them).
struct Ponto {
    int x, y;
};
constexpr Ponto kDataPesoBruto{340, 215}, kDataTara{340, 249}, kPlaca{160, 367}, kUfPlaca{254, 367},
    kMotorista{183, 397};
// The invoice's window: its total and the grid of its items.
constexpr Ponto kValorNota{190, 200}, kItensNota{300, 400}, kNaturezaNota{171, 149};
// The truck weighing form of line 4: plate, driver, head count.
constexpr Ponto kPlacaCaminhao{171, 349}, kMotoristaCaminhao{339, 413}, kQtdeCaminhao{158, 445};
// Line 4's arrival: the truck weighing it points at; its items page's grid.
constexpr Ponto kPesagemChegada{625, 115}, kItensChegada{300, 300};
// The item form with the head counts typed: its grid of the allocation to pens.
constexpr Ponto kGradeAlocacao{300, 300};
// The list's line of production.
constexpr Ponto kLinhaLista{270, 35};
// The record's grids (each page's grid stands in the same place).
constexpr Ponto kGradeRegistro{400, 280};

std::string hoje() { return QDate::currentDate().toString("ddMMyyyy").toStdString(); }
std::string amanha() { return QDate::currentDate().addDays(1).toString("dd/MM/yyyy").toStdString(); }

// A weighing form's display: its digits are lime while the scale is stable, yellow while it moves
// (what a person watches before pressing a weight button).
struct Visor {
    std::string janela;
    int x, y, w, h;
};
const Visor kVisorChegada{kChegada, 600, 225, 220, 70};
const Visor kVisorCurral{kPesagemItem, 20, 110, 460, 70};
const Visor kVisorCaminhao{kPesagemCaminhao, 300, 25, 260, 65};

void esperaVisor(Mundo& m, const Visor& v, bool estavel) {
    m.esperaCor(v.janela, v.x, v.y, v.w, v.h, estavel ? "#00FF00" : "#FFFF00");
}

// The weight button while the scale moves: refused with "Peso instável!", nothing stored.
void pesaEmMovimento(Mundo& m, const Visor& v, const std::string& tecla) {
    esperaVisor(m, v, false);
    m.tecla(tecla);
    const std::string msg = m.mensagem(v.janela, 5);
    if (msg != "Atenção") m.falha("the weight button in motion showed \"" + msg + "\"");
    const std::string texto = m.textoMensagem();
    if (texto.find("Peso instável!") == std::string::npos) m.falha("the refusal said: " + texto);
    m.tecla("Return");
    m.focoEm(v.janela);
}

// The weight button once the display has settled: the weight is taken. A reader that needs a few
// equal frames may still say "Peso instável!": pressed again, as a person would.
void pesaEstavel(Mundo& m, const Visor& v, const std::string& tecla) {
    esperaVisor(m, v, true);
    for (int tentativa = 0; tentativa < 10; ++tentativa) {
        m.tecla(tecla);
        const std::string msg = m.mensagem(v.janela, 2);
        if (msg.empty()) return;
        const std::string texto = m.textoMensagem();
        if (texto.find("Peso instável!") == std::string::npos) m.falha("the weight button said: " + texto);
        m.tecla("Return");
        m.focoEm(v.janela);
    }
    m.falha("the settled scale never gave its weight");
}

// A group of animals driven onto the livestock scale and weighed into a pen.
void pesaLote(Mundo& m, int curral, int cabecas, int peso) {
    m.indicador(std::vector<std::string>{"movimento", "peso " + std::to_string(peso)});
    m.tecla("F9");
    m.digita(std::to_string(curral));
    m.tecla("F7");
    m.digita(std::to_string(cabecas));
    pesaEmMovimento(m, kVisorCurral, "F5");
    m.indicador(std::vector<std::string>{"peso " + std::to_string(peso), "estavel"});
    pesaEstavel(m, kVisorCurral, "F5");
}

// A producer invoice with one item, typed on the record's "Notas Fiscais" page (shown).
struct Icms {
    std::string natureza, aliquota; // an interstate purchase: the item's ICMS is typed
};
void notaFiscal(Mundo& m, const std::string& numero, int cabecas, const std::string& valor,
                const Icms* icms = nullptr) {
    m.clica(m.janela(kRegistro), kGradeRegistro.x, kGradeRegistro.y);
    m.tecla("Insert");
    m.focoEm(kNota);
    m.digita(numero);
    const std::string nota = m.janela(kNota);
    if (icms) {
        m.clica(nota, kNaturezaNota.x, kNaturezaNota.y);
        m.tecla("ctrl+a");
        m.digita(icms->natureza);
        m.tecla("Tab");
    }
    m.clica(nota, kValorNota.x, kValorNota.y);
    m.tecla("ctrl+a");
    m.digita(valor);
    m.tecla("Tab");
    m.clica(nota, kItensNota.x, kItensNota.y);
    m.tecla("Insert");
    m.focoEm(kNotaItem);
    m.digita("1"); // Boi
    m.tecla("Tab");
    m.digita(std::to_string(cabecas));
    m.tecla("Tab");
    m.digita(valor);
    m.tecla("Tab");
    if (icms) {
        m.tecla("Tab");  // past "Observação"
        m.digita(valor); // the ICMS base
        m.tecla("Tab");
        m.digita(icms->aliquota);
        m.tecla("Tab"); // the ICMS value is worked out
    }
    m.tecla("alt+g"); // the item's "Grava"
    m.semJanela(kNotaItem);
    m.focoEm(kNota);
    // "&Grava" and "&Gerar Itens" share their letter on this window: its menu's Ctrl+S saves.
    m.tecla("ctrl+s");
    m.semJanela(kNota);
    m.focoEm(kRegistro);
}

// "&Fechar" or "&Reabrir" on the record, confirmed; waits until the database says it was done.
// A button that asks first: the question read, "Sim" answered.
void confirma(Mundo& m, const std::string& tecla, const std::string& pergunta) {
    m.tecla(tecla);
    m.focoEm("Confirmação");
    const std::string texto = m.textoMensagem();
    if (texto.find(pergunta) == std::string::npos) m.falha("the question was: " + texto);
    m.tecla("Return"); // "Sim"
}

void fechaOuReabre(Mundo& m, const std::string& tecla, const std::string& pergunta, const std::string& ordem,
                   bool fechado) {
    confirma(m, tecla, pergunta);
    m.esperaValor("SELECT count(*) FROM talvo_pec.recebimento_gado WHERE data_fechamento IS " +
                      std::string(fechado ? "NOT NULL" : "NULL") + " AND id_ordem_compra_gado = " + ordem,
                  "1", 60);
    m.focoEm(kRegistro);
}

// Close, reopen and close again, then leave the record and the list with "Sair".
void fechaReabreFechaESai(Mundo& m, const std::string& ordem) {
    m.passo("close the reception");
    fechaOuReabre(m, "alt+f", "Confirma o Fechamento do Recebimento Gado?", ordem, true);
    m.passo("reopen it");
    fechaOuReabre(m, "alt+r", "Confirma a Reabertura do Recebimento Gado?", ordem, false);
    m.passo("close it again");
    fechaOuReabre(m, "alt+f", "Confirma o Fechamento do Recebimento Gado?", ordem, true);

    m.passo("leave the record and the list");
    m.tecla("Escape");
    m.semJanela(kRegistro);
    m.focoEm(kLista);
    m.tecla("alt+s"); // "Sair"
    m.passo("Sair");
    EXPECT_EQ(m.esperaFim(30), 0);
}

void abreOrdem(Mundo& m, int indiceNaLista) {
    m.passo("find tomorrow's orders by typing the date");
    const std::string lista = m.janela(kLista);
    m.clica(lista, 620, 36); // "Data do Abate"
    m.tecla("ctrl+a");
    m.digita(amanha());
    m.tecla("Tab"); // to the grid: the list is read again for the date
    m.focoEm(kLista);

    m.passo("open the record of the order");
    for (int i = 0; i < indiceNaLista; ++i) m.tecla("Down");
    m.tecla("alt+d"); // "Detalhe"
    m.focoEm(kRegistro);
}

// The road of the order of line 1 up to its invoices: the document check, the arrival with its
// truck weighed, the item weighed into pens, two invoices. The order's number.
std::string ateAsNotas(Mundo& m) {
    // The list shows the orders of the line that are still to be received or being received.
    const int indice = std::stoi(m.valor(
        "SELECT count(*) FROM talvo_pec.ordem_compra_gado WHERE id_linha_producao = 1 AND situacao IN ('AP', 'RE') "
        "AND data_abate::date = current_date + 1 AND id_ordem_compra_gado < " +
        std::to_string(kOrdemLinha1)));
    abreOrdem(m, indice);

    m.passo("document check: name and CPF of the rancher's representative");
    const std::string registro = m.janela(kRegistro);
    m.clica(registro, kGradeRegistro.x, kGradeRegistro.y); // the grid of the "Recebimento" page
    // The truck stands on the scale before its arrival is opened.
    m.indicador(std::vector<std::string>{"peso 32000", "estavel"});
    m.tecla("Insert");
    m.focoEm(kConferencia);
    m.digita("Paulo Henrique Clara");
    m.tecla("Tab");
    m.digita("52998224725");
    m.tecla("alt+c"); // "Confirmar"

    m.passo("the supervisor's login authorizes the check");
    m.focoEm(kLogin);
    m.digita("demo_supervisor");
    m.tecla("Tab");
    m.digita(m.senhaSupervisor());
    m.tecla("Return");
    m.esperaValor(
        "SELECT usuario_autorizacao FROM talvo_pec.recebimento_gado_assinatura WHERE id_ordem_compra_gado = " +
            std::to_string(kOrdemLinha1),
        "demo_supervisor");

    m.passo("arrival: gross weight pressed while the truck moves, refused");
    const std::string chegada = m.janela(kChegada);
    m.focoEm(kChegada);
    m.clica(chegada, kDataPesoBruto.x, kDataPesoBruto.y);
    m.tecla("Home");
    m.digita(hoje());
    m.clica(chegada, kDataTara.x, kDataTara.y);
    m.tecla("Home");
    m.digita(hoje());
    m.indicador("movimento");
    pesaEmMovimento(m, kVisorChegada, "alt+b");

    m.passo("arrival: gross weight once the scale settles");
    m.indicador(std::vector<std::string>{"peso 32000", "estavel"});
    pesaEstavel(m, kVisorChegada, "alt+b");

    m.passo("arrival: tare, refused in motion, then taken");
    m.indicador(std::vector<std::string>{"movimento", "peso 12000"});
    pesaEmMovimento(m, kVisorChegada, "alt+t");
    m.indicador(std::vector<std::string>{"peso 12000", "estavel"});
    pesaEstavel(m, kVisorChegada, "alt+t");

    m.passo("arrival: the truck's plate on the transport page");
    m.tecla("ctrl+Tab");
    m.clica(chegada, kPlaca.x, kPlaca.y);
    m.tecla("Home");
    m.digita("ABC1D23");
    m.clica(chegada, kUfPlaca.x, kUfPlaca.y);
    m.digita("MS");
    m.clica(chegada, kMotorista.x, kMotorista.y);
    m.digita("22"); // a driver of the carrier
    m.tecla("Tab");

    m.passo("arrival: the items page saves the arrival and lists the order's items");
    m.tecla("ctrl+Tab");
    const std::string ordem = std::to_string(kOrdemLinha1);
    m.esperaValor("SELECT sum(i.quantidade) FROM talvo_pec.item_recebimento_gado i JOIN talvo_pec.recebimento_gado r "
                  "USING (id_recebimento_gado) WHERE r.id_ordem_compra_gado = " +
                      ordem,
                  "14");

    m.passo("the item weighed group by group into pens");
    m.tecla("Return"); // "Modifica" on the item
    m.focoEm(kPesagemItem);
    pesaLote(m, 5, 8, 3600);
    m.passo("second group into another pen");
    pesaLote(m, 6, 6, 2700);
    m.passo("the item's weighings saved");
    m.tecla("alt+g"); // "Grava"
    m.semJanela(kPesagemItem);
    m.focoEm(kChegada);

    m.passo("arrival saved");
    m.tecla("alt+g"); // "Grava"
    m.semJanela(kChegada);
    m.focoEm(kRegistro);
    m.esperaValor("SELECT count(*) FROM talvo_pec.recebimento_gado WHERE id_ordem_compra_gado = " + ordem, "1");

    m.passo("first producer invoice, with its item");
    m.tecla("ctrl+Tab"); // the "Notas Fiscais" page
    notaFiscal(m, "4711", 8, "21600,00");
    m.esperaValor("SELECT count(*) FROM talvo_pec.nota_fiscal_produtor WHERE id_ordem_compra_gado = " + ordem, "1");
    m.passo("second producer invoice");
    notaFiscal(m, "4712", 6, "16200,00");
    m.esperaValor("SELECT count(*) FROM talvo_pec.nota_fiscal_produtor WHERE id_ordem_compra_gado = " + ordem, "2");
    return ordem;
}

} // namespace

TEST(Estrada, PesagemPorCurral) {
    Mundo m({"curral"});
    try {
        m.inicia();
        const std::string ordem = ateAsNotas(m);

        fechaReabreFechaESai(m, ordem);

        // What the database holds of the arrival: the truck weighed from the scale, the plate,
        // the check that authorized it.
        EXPECT_EQ(m.valor("SELECT p.peso_bruto::int || ' ' || p.tara::int || ' ' || p.peso_liquido::int FROM "
                          "talvo_pec.recebimento_gado r JOIN talvo_pec.pesagem_gado p USING (id_pesagem_gado) "
                          "WHERE r.id_ordem_compra_gado = " +
                          ordem),
                  "32000 12000 20000");
        EXPECT_EQ(m.valor("SELECT placa_caminhao || ' ' || uf_placa FROM talvo_pec.recebimento_gado WHERE "
                          "id_ordem_compra_gado = " +
                          ordem),
                  "ABC 1D23 MS");
        EXPECT_EQ(m.valor("SELECT a.responsavel_propriedade_nome || ' ' || a.responsavel_propriedade_cpf || ' ' || "
                          "a.documentacao_aceita FROM talvo_pec.recebimento_gado r JOIN "
                          "talvo_pec.recebimento_gado_assinatura a USING (id_recebimento_gado_assinatura) WHERE "
                          "r.id_ordem_compra_gado = " +
                          ordem),
                  "Paulo Henrique Clara 529.982.247-25 1");
        // The groups weighed into their pens, each with the weight the scale showed, and the
        // allocation of the head to the pens.
        const std::string doItem =
            " JOIN talvo_pec.item_recebimento_gado i USING (id_item_recebimento_gado) JOIN "
            "talvo_pec.recebimento_gado r USING (id_recebimento_gado) WHERE r.id_ordem_compra_gado = " +
            ordem;
        EXPECT_EQ(
            m.valor("SELECT string_agg(p.numero_curral || ':' || p.quantidade || ':' || p.peso::int || ':' || "
                    "p.manual || p.tipo_pesagem, ' ' ORDER BY p.numero_curral) FROM talvo_pec.lote_abate_pesagem p" +
                    doItem),
            "5:8:3600:0V 6:6:2700:0V");
        EXPECT_EQ(m.valor("SELECT string_agg(c.numero_curral || ':' || c.quantidade || ':' || c.situacao, ' ' ORDER BY "
                          "c.numero_curral) FROM talvo_pec.lote_abate_curral c" +
                          doItem),
                  "5:8:C 6:6:C");
        // The invoices and their items, as typed.
        EXPECT_EQ(
            m.valor("SELECT string_agg(n.numero_nota_fiscal_produtor || ':' || n.valor_total || ':' || i.quantidade || "
                    "':' || i.valor || ':' || n.valor_icms, ' ' ORDER BY n.numero_nota_fiscal_produtor) FROM "
                    "talvo_pec.nota_fiscal_produtor n JOIN talvo_pec.item_nota_fiscal_produtor i USING "
                    "(id_nota_fiscal_produtor) WHERE n.id_ordem_compra_gado = " +
                    ordem),
            "4711:21600.00:8:21600.00:0.00 4712:16200.00:6:16200.00:0.00");
        // Closed in the end.
        EXPECT_EQ(
            m.valor("SELECT situacao || ' ' || (SELECT usuario_fechamento FROM talvo_pec.recebimento_gado r WHERE "
                    "r.id_ordem_compra_gado = o.id_ordem_compra_gado) FROM talvo_pec.ordem_compra_gado o WHERE "
                    "id_ordem_compra_gado = " +
                    ordem),
            "RE demo_operador");

        // On the wire: the service heard close, reopen, close; the webhook one document per invoice
        // each time: insert, delete, insert.
        const auto servico = estrada::pedidos(m.gravacoes() + "/integracao");
        ASSERT_EQ(servico.size(), 3u);
        EXPECT_EQ(servico[0].linha, "PUT http://127.0.0.1/recebimento");
        EXPECT_EQ(servico[1].linha, "POST http://127.0.0.1/recebimento");
        EXPECT_EQ(servico[2].linha, "PUT http://127.0.0.1/recebimento");
        for (int i : {0, 2}) {
            const auto& r = servico[i].json.at("recebimento").at(0);
            EXPECT_EQ(r.at("id_ordem_compra_gado"), kOrdemLinha1);
            EXPECT_EQ(r.at("placa_caminhao"), "ABC 1D23");
            EXPECT_EQ(servico[i].json.at("recebimento_pesagens").at(0).at("peso_liquido"), 20000);
            EXPECT_EQ(servico[i].json.at("recebimento_npr").size(), 2u);
            EXPECT_EQ(servico[i].json.at("recebimento_npr_item").size(), 2u);
        }
        EXPECT_EQ(servico[1].json.at("id_ordem_compra_gado"), 100172); // the order's number in the service
        const auto webhook = estrada::pedidos(m.gravacoes() + "/webhook");
        ASSERT_EQ(webhook.size(), 6u);
        const char* operacoes[] = {"insert", "insert", "delete", "delete", "insert", "insert"};
        for (std::size_t i = 0; i < webhook.size(); ++i) {
            EXPECT_EQ(webhook[i].linha, "POST /recebimento-animais") << i;
            EXPECT_EQ(webhook[i].json.at("operacao"), operacoes[i]) << i;
            EXPECT_EQ(webhook[i].json.at("dados").at("id_ordem_compra"), kOrdemLinha1) << i;
        }
        std::multiset<int> documentos;
        for (const auto& w : webhook) documentos.insert(w.json.at("dados").at("documento").get<int>());
        EXPECT_EQ(documentos, (std::multiset<int>{4711, 4711, 4711, 4712, 4712, 4712}));
    } catch (const Falha& f) {
        FAIL() << f.what();
    }
}

// The fault a gate sees every week: the webhook is down when the reception is closed. The clerk
// reads what was done and what was not, the database and the peers agree (nothing closed, the
// service told the reverse of what it had accepted), and once the webhook is back the next close
// goes through.
TEST(Estrada, WebhookForaNoFechamento) {
    Mundo m({"webhook-fora"});
    try {
        m.inicia();
        const std::string ordem = ateAsNotas(m);

        m.passo("close with the webhook down");
        m.paraWebhook();
        confirma(m, "alt+f", "Confirma o Fechamento do Recebimento Gado?");
        // The message comes once the peers have answered: the window in front is read until it is
        // no longer the question.
        std::string texto;
        for (int i = 0; i < 600 && texto.empty(); ++i) {
            const std::string titulo = m.tituloAtivo();
            if (!titulo.empty() && titulo != kRegistro && titulo != kLista) {
                const std::string lido = m.textoMensagem();
                if (lido.find("Confirma o Fechamento") == std::string::npos) texto = lido;
            }
            if (texto.empty()) QThread::msleep(100);
        }
        if (texto.empty()) m.falha("no message came after the failed close");
        m.passo("the clerk reads what was and was not done");
        std::printf("[ road webhook-fora ] message:\n%s\n", texto.c_str());
        // The cause first, then what the database and each peer hold.
        for (const char* trecho :
             {"Erro ao comunicar com o WebHooks",
              "Nota fiscal 4711: Não foi possível conectar ao servidor; nada foi enviado.",
              "Nota fiscal 4711: não aceitou o fechamento; nada mudou lá.",
              "O recebimento não foi fechado: o banco de dados continua com ele aberto.",
              "Serviço de integração: registrou o fechamento e já foi avisado de que o recebimento "
              "continua aberto.",
              "Nota fiscal 4712: não foi avisada."})
            EXPECT_NE(texto.find(trecho), std::string::npos) << trecho << " not in:\n" << texto;
        m.tecla("Return");
        m.focoEm(kRegistro);
        // Nothing closed in the database; the service heard the close and its reverse; the webhook
        // heard nothing.
        EXPECT_EQ(m.valor("SELECT count(*) FROM talvo_pec.recebimento_gado WHERE data_fechamento IS NULL AND "
                          "id_ordem_compra_gado = " +
                          ordem),
                  "1");
        {
            const auto servico = estrada::pedidos(m.gravacoes() + "/integracao");
            ASSERT_EQ(servico.size(), 2u);
            EXPECT_EQ(servico[0].linha, "PUT http://127.0.0.1/recebimento");
            EXPECT_EQ(servico[1].linha, "POST http://127.0.0.1/recebimento");
            EXPECT_EQ(servico[1].json.at("id_ordem_compra_gado"), 100172);
            EXPECT_TRUE(estrada::pedidos(m.gravacoes() + "/webhook").empty());
        }

        m.passo("the webhook is back: the next close goes through");
        m.voltaWebhook();
        fechaOuReabre(m, "alt+f", "Confirma o Fechamento do Recebimento Gado?", ordem, true);

        m.passo("leave the record and the list");
        m.tecla("Escape");
        m.semJanela(kRegistro);
        m.focoEm(kLista);
        m.tecla("alt+s"); // "Sair"
        m.passo("Sair");
        EXPECT_EQ(m.esperaFim(30), 0);

        const auto servico = estrada::pedidos(m.gravacoes() + "/integracao");
        ASSERT_EQ(servico.size(), 3u);
        EXPECT_EQ(servico[2].linha, "PUT http://127.0.0.1/recebimento");
        const auto webhook = estrada::pedidos(m.gravacoes() + "/webhook-2");
        ASSERT_EQ(webhook.size(), 2u);
        for (const auto& w : webhook) EXPECT_EQ(w.json.at("operacao"), "insert");
        EXPECT_EQ(m.valor("SELECT situacao FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = " + ordem),
                  "RE");
    } catch (const Falha& f) {
        FAIL() << f.what();
    }
}

// Line 4: the truck weighed on its own on the record's "Pesagem" page and its ticket printed, the
// arrival pointing at that weighing, the head counts typed over two pens, one invoice with ICMS,
// close, reopen, close.
TEST(Estrada, PesagemPorCaminhao) {
    Mundo m({"caminhao"});
    try {
        m.inicia();
        const std::string ordem = std::to_string(kOrdemLinha4);
        m.passo("choose line 4 in the list");
        m.clica(m.janela(kLista), kLinhaLista.x, kLinhaLista.y);
        m.tecla("End"); // the last line of the list: "Abate Bovinos - Unidade Jatobá"
        m.tecla("Return");
        m.focoEm(kLista);
        // Company 2 buys without approval: its list shows the orders closed for receiving.
        abreOrdem(m,
                  std::stoi(m.valor("SELECT count(*) FROM talvo_pec.ordem_compra_gado WHERE id_linha_producao = 4 AND "
                                    "situacao IN ('FE', 'RE') AND data_abate::date = current_date + 1 AND "
                                    "id_ordem_compra_gado < " +
                                    ordem)));

        m.passo("truck weighing: gross weight refused in motion, then taken");
        m.clica(m.janela(kRegistro), kGradeRegistro.x, kGradeRegistro.y); // the "Pesagem" page's grid
        m.tecla("Insert");
        m.focoEm(kPesagemCaminhao);
        m.indicador(std::vector<std::string>{"movimento", "peso 30000"});
        pesaEmMovimento(m, kVisorCaminhao, "alt+b");
        m.indicador(std::vector<std::string>{"peso 30000", "estavel"});
        pesaEstavel(m, kVisorCaminhao, "alt+b");
        m.passo("truck weighing: tare");
        m.indicador(std::vector<std::string>{"movimento", "peso 11000"});
        pesaEmMovimento(m, kVisorCaminhao, "alt+t");
        m.indicador(std::vector<std::string>{"peso 11000", "estavel"});
        pesaEstavel(m, kVisorCaminhao, "alt+t");
        m.passo("truck weighing: plate, driver, head count; saved");
        const std::string caminhao = m.janela(kPesagemCaminhao);
        m.clica(caminhao, kPlacaCaminhao.x, kPlacaCaminhao.y);
        m.tecla("Home");
        m.digita("JKL7M89");
        m.clica(caminhao, kMotoristaCaminhao.x, kMotoristaCaminhao.y);
        m.digita("Valdir Souza Lima");
        m.clica(caminhao, kQtdeCaminhao.x, kQtdeCaminhao.y);
        m.digita("40");
        m.tecla("Tab");
        m.tecla("alt+g"); // "Grava"
        m.semJanela(kPesagemCaminhao);
        m.focoEm(kRegistro);
        m.esperaValor("SELECT count(*) FROM talvo_pec.pesagem_gado WHERE id_ordem_compra_gado = " + ordem, "1");
        const std::string pesagem =
            m.valor("SELECT id_pesagem_gado FROM talvo_pec.pesagem_gado WHERE id_ordem_compra_gado = " + ordem);

        m.passo("the truck's ticket, printed to a file");
        m.tecla("alt+t"); // "Imprimir Ticket"
        m.focoEm("Impressora do ticket");
        m.tecla("ctrl+a"); // the choice offered first (the screen) replaced by the file
        m.digita(m.tickets());
        m.tecla("Return");
        m.semJanela("Impressora do ticket");
        m.focoEm(kRegistro);
        m.espera([&] { return QFile(QString::fromStdString(m.tickets())).size() > 0; }, 15, "the ticket's file");

        m.passo("arrival pointing at the truck weighing");
        m.tecla("ctrl+Tab"); // the "Recebimento" page
        m.clica(m.janela(kRegistro), kGradeRegistro.x, kGradeRegistro.y);
        m.tecla("Insert");
        m.focoEm(kChegada);
        const std::string chegada = m.janela(kChegada);
        m.clica(chegada, kPesagemChegada.x, kPesagemChegada.y);
        m.digita(pesagem);
        m.tecla("Tab");

        m.passo("the head counts typed over two pens");
        m.clica(chegada, kItensChegada.x, kItensChegada.y);
        m.tecla("Insert"); // the arrival is saved and its first item opens
        m.focoEm(kItemDigitado);
        m.esperaValor("SELECT count(*) FROM talvo_pec.recebimento_gado WHERE id_ordem_compra_gado = " + ordem, "1");
        m.digita("1"); // Boi
        m.tecla("Tab");
        m.tecla("Tab"); // no breed
        m.digita("40");
        m.tecla("Tab");
        const std::string item = m.janela(kItemDigitado);
        m.clica(item, kGradeAlocacao.x, kGradeAlocacao.y);
        m.tecla("Insert"); // a pen for the item
        m.digita("7");
        m.tecla("Tab");
        m.digita("25");
        m.tecla("Return");
        m.tecla("Insert");
        m.digita("8");
        m.tecla("Tab");
        m.digita("15");
        m.tecla("Return");
        confirma(m, "alt+g", "Existem alterações pendentes na Alocação de Currais! Deseja gravar?");
        m.semJanela(kItemDigitado);
        m.focoEm(kChegada);
        m.tecla("alt+g"); // the arrival's "Grava"
        m.semJanela(kChegada);
        m.focoEm(kRegistro);

        m.passo("producer invoice with ICMS");
        m.tecla("ctrl+Tab"); // the "Notas Fiscais" page
        const Icms interestadual{"2101", "12"};
        notaFiscal(m, "5101", 40, "100000,00", &interestadual);
        m.esperaValor("SELECT count(*) FROM talvo_pec.nota_fiscal_produtor WHERE id_ordem_compra_gado = " + ordem, "1");

        fechaReabreFechaESai(m, ordem);

        // The truck weighing, and the arrival pointing at it.
        EXPECT_EQ(
            m.valor(
                "SELECT peso_bruto::int || ' ' || tara::int || ' ' || peso_liquido::int || ' ' || placa_caminhao || "
                "' ' || motorista || ' ' || quantidade_bovino FROM talvo_pec.pesagem_gado WHERE "
                "id_ordem_compra_gado = " +
                ordem),
            "30000 11000 19000 JKL 7M89 Valdir Souza Lima 40");
        EXPECT_EQ(
            m.valor("SELECT id_pesagem_gado FROM talvo_pec.recebimento_gado WHERE id_ordem_compra_gado = " + ordem),
            pesagem);
        // The head counts over the pens.
        const std::string doItem =
            " JOIN talvo_pec.item_recebimento_gado i USING (id_item_recebimento_gado) JOIN "
            "talvo_pec.recebimento_gado r USING (id_recebimento_gado) WHERE r.id_ordem_compra_gado = " +
            ordem;
        EXPECT_EQ(
            m.valor("SELECT string_agg(c.numero_curral || ':' || c.quantidade, ' ' ORDER BY c.numero_curral) FROM "
                    "talvo_pec.lote_abate_curral c" +
                    doItem),
            "7:25 8:15");
        EXPECT_EQ(
            m.valor("SELECT sum(i.quantidade) FROM talvo_pec.item_recebimento_gado i JOIN talvo_pec.recebimento_gado r "
                    "USING (id_recebimento_gado) WHERE r.id_ordem_compra_gado = " +
                    ordem),
            "40");
        // The invoice with its ICMS, on the invoice and on its item.
        EXPECT_EQ(
            m.valor(
                "SELECT n.numero_nota_fiscal_produtor || ' ' || n.codigo_natureza_operacao || ' ' || n.valor_total || "
                "' ' || i.base_calculo_icms || ' ' || i.aliquota_icms || ' ' || i.valor_icms || ' ' || n.valor_icms "
                "FROM talvo_pec.nota_fiscal_produtor n JOIN talvo_pec.item_nota_fiscal_produtor i USING "
                "(id_nota_fiscal_produtor) WHERE n.id_ordem_compra_gado = " +
                ordem),
            "5101 2101 100000.00 100000.00 12.0000 12000.00 12000.00");
        EXPECT_EQ(m.valor("SELECT situacao FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = " + ordem),
                  "RE");

        // On the wire: line 4 does not report to the integration service; the webhook heard the
        // invoice at the close, its withdrawal at the reopening and the close again.
        EXPECT_TRUE(estrada::pedidos(m.gravacoes() + "/integracao").empty());
        const auto webhook = estrada::pedidos(m.gravacoes() + "/webhook");
        ASSERT_EQ(webhook.size(), 3u);
        const char* operacoes[] = {"insert", "delete", "insert"};
        for (std::size_t i = 0; i < webhook.size(); ++i) {
            EXPECT_EQ(webhook[i].json.at("operacao"), operacoes[i]) << i;
            EXPECT_EQ(webhook[i].json.at("dados").at("documento"), 5101) << i;
            EXPECT_EQ(webhook[i].json.at("dados").at("codigo_empresa"), 2) << i;
        }

        // On paper: the ticket as the printer lays it out.
        QFile f(QString::fromStdString(m.tickets()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const escpread::Decoded papel = escpread::decode(f.readAll().toStdString());
        EXPECT_TRUE(papel.problems.empty()) << papel.problems.front();
        ASSERT_EQ(papel.pages.size(), 1u);
        // Each line's characters, the columns' spaces made single.
        std::string linhas;
        for (int l = 1; l <= papel.pages[0].lines(); ++l) {
            std::string compacta;
            for (char c : papel.pages[0].lineText(l))
                if (!(c == ' ' && (compacta.empty() || compacta.back() == ' '))) compacta += c;
            linhas += compacta + "\n";
        }
        for (const std::string& linha :
             {"Pesagem " + pesagem + " Data ", std::string("Placa JKL 7M89\n"),
              "Peso Bruto " + QDate::currentDate().toString("dd/MM/yyyy").toStdString(), std::string(" 30.000,00 Kg\n"),
              std::string("Tara "), std::string(" 11.000,00 Kg\n"), std::string("Liquido 19.000,00 Kg\n")})
            EXPECT_NE(linhas.find(linha), std::string::npos) << linha << " not on the ticket:\n"
                                                             << print::pagesText(papel.pages);
    } catch (const Falha& f) {
        FAIL() << f.what();
    }
}

} // namespace EstradaTest
