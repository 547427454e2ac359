// The document check on the demo plant: the record's "Inclui" runs it before the arrival
// entry, the supervisor's login authorizes it, the check row and the order's lots are written
// together, and the signature card is saved and shown in the module's own window.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QBuffer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "documents/U_LoginOrdemCompra.h"
#include "documents/U_RecebimentoConferenciaDocumentacao.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Render.h"
#include "reception/U_RecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "tests/documents/ApoioDocumentos.h"
#include "tests/support/OtherUser.h"
#include "weighing/U_RecebimentoGadoDetalheRecebimento.h"

namespace ConferenciaDocumentacaoTest {

namespace {

using namespace apoiodoc;
using Conferencia = TF_RecebimentoConferenciaDocumentacao;

constexpr const char* kCpf = "52998224725";
constexpr const char* kCpfFormatado = "529.982.247-25";

class ConferenciaDocumentacao : public Documentos {
protected:
    // Runs the check of the order on a new form; `script` works the dialog while it is on screen.
    ui::FormPtr<Conferencia> confere(int ordem, const std::function<void(Conferencia&)>& script) {
        auto f = ui::make<Conferencia>();
        bool mostrou = false;
        dialogos_->modal<Conferencia>([&](Conferencia& c) {
            mostrou = true;
            script(c);
        });
        f->ConferirAssinatura(ordem);
        EXPECT_TRUE(mostrou);
        return f;
    }
    static void digita(QWidget* w, const std::string& texto) {
        ui::setFocus(w);
        QTest::keyClicks(w, QString::fromStdString(texto));
    }
    static void responsavel(Conferencia& c, const std::string& nome, const std::string& cpf) {
        digita(c.DBEdit_Nome, nome);
        digita(c.DBEdit_CPF, cpf);
    }
    // Refuses the documents, choosing the first reason of the list when asked to.
    static void recusa(Conferencia& c, bool comMotivo) {
        c.DBCheckBox_Recusar->SetFocus();
        QTest::keyClick(c.DBCheckBox_Recusar, Qt::Key_Space);
        if (comMotivo) {
            c.DBLookupComboBox_Motivo->SetFocus();
            QTest::keyClick(c.DBLookupComboBox_Motivo, Qt::Key_Down);
        }
    }
    // The next supervisor's login: typed as the user types it, then OK; a wrong password is
    // answered, and the login cancelled, as a user who gives up.
    void autoriza(const Login& l, bool senhaCerta = true) {
        dialogos_->modal<TF_LoginOrdemCompra>([this, l, senhaCerta](TF_LoginOrdemCompra& f) {
            f.Edit1->SetFocus();
            f.Edit1->selectAll();
            QTest::keyClick(f.Edit1, Qt::Key_Delete);
            QTest::keyClicks(f.Edit1, QString::fromStdString(l.usuario));
            f.Edit2->SetFocus();
            QTest::keyClicks(f.Edit2, QString::fromStdString(senhaCerta ? l.senha : senhaAleatoria()));
            if (!senhaCerta) dialogos_->answer(ui::mrOk);
            f.B_Ok->click();
            if (!senhaCerta) f.B_Cancel->click();
        });
    }
    // Check rows of the order, "id:accepted:reason" by id.
    std::string conferencias(int ordem) {
        return valor("select string_agg(id_recebimento_gado_assinatura || ':' || documentacao_aceita || ':' ||"
                     " coalesce(id_motivo_recusa_documentacao::text, '-'), ' ' order by id_recebimento_gado_assinatura)"
                     " from talvo_pec.recebimento_gado_assinatura where id_ordem_compra_gado = " +
                     std::to_string(ordem));
    }
    std::string destinosDosLotes(int ordem) {
        return valor("select string_agg(id_destino_abate::text, ' ' order by id_lote_abate)"
                     " from talvo_pec.lote_abate where id_ordem_compra_gado = " +
                     std::to_string(ordem));
    }
    std::vector<std::string> mensagens() const { return dialogos_->messageTexts(); }
};

// The record's "Inclui" on an order whose destination requires the check: a wrong supervisor
// password keeps the check open with the message; the right one writes the check and the
// arrival entry opens with the reception linked to it.
TEST_F(ConferenciaDocumentacao, TheSupervisorAuthorizesTheCheckAndTheArrivalEntryOpens) {
    auto* lista = ui::create<TF_RecebimentoGado>();
    F_RecebimentoGado = lista;
    const auto fim = qScopeGuard([lista] { lista->release(); });
    lista->Show();
    ASSERT_TRUE(lista->MainTable.locate("Número Ordem Compra", rtl::Variant(OC_EXIGE)));

    bool conferiu = false, entrou = false;
    rtl::Variant ligada;
    dialogos_->modal<TF_RecebimentoGadoDetalhe>([&](TF_RecebimentoGadoDetalhe& d) {
        dialogos_->modal<Conferencia>([&](Conferencia& c) {
            conferiu = true;
            EXPECT_EQ(c.DBText_OrdemCompra->caption(), std::to_string(OC_EXIGE));
            EXPECT_EQ(c.DBText_Fornecedor->caption(), "1002-Agropecuária Santa Clara Ltda");
            EXPECT_EQ(c.DBText_Cartao->caption(), "cartao_santa_clara.png");
            EXPECT_EQ(c.DBText_ConferidoPor->caption(), testdb::clerkLogin());
            EXPECT_FALSE(c.Panel_Motivo->isEnabled() && c.DBLookupComboBox_Motivo->isEnabled());
            responsavel(c, "Paulo Henrique Clara", kCpf);
            if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR"))
                ui::renderToPng(&c, std::string(dir) + "/conferencia_documentacao.png");

            autoriza(supervisor(), false);
            c.B_Confirmar->click();
            EXPECT_EQ(mensagens(), std::vector<std::string>{kMsgNaoCombinam});
            EXPECT_EQ(c.modalResult(), ui::mrNone);
            EXPECT_EQ(conferencias(OC_EXIGE), "");

            autoriza(supervisor());
            // this workstation has no scale: the arrival entry says so as it opens
            dialogos_->answer(ui::mrOk);
            dialogos_->modal<TF_RecebimentoGadoDetalheRecebimento>([&](TF_RecebimentoGadoDetalheRecebimento&) {
                entrou = true;
                ligada = d.Q_Recebimento.fieldByName("ID_RECEBIMENTO_GADO_ASSINATURA").value();
                // The reception itself is not part of this test.
                d.Q_Recebimento.cancel();
                d.Q_Recebimento.cancelUpdates();
            });
            c.B_Confirmar->click();
        });
        d.SpeedButton5->click();
    });
    lista->B_Altera->click();

    EXPECT_TRUE(conferiu);
    EXPECT_TRUE(entrou);
    const std::string id = valor("select id_recebimento_gado_assinatura from talvo_pec.recebimento_gado_assinatura"
                                 " where id_ordem_compra_gado = 1002");
    EXPECT_EQ(conferencias(OC_EXIGE), id + ":1:-");
    EXPECT_EQ(std::to_string(ligada.toInt()), id);
    // who checked (the station's login) and who authorized (the supervisor's) are both kept
    EXPECT_EQ(valor("select responsavel_propriedade_nome || ' ' || responsavel_propriedade_cpf || ' ' ||"
                    " usuario_conferencia || ' ' || id_pecuarista_assinatura || ' ' || usuario_autorizacao"
                    " from talvo_pec.recebimento_gado_assinatura where id_ordem_compra_gado = 1002"),
              std::string("Paulo Henrique Clara ") + kCpfFormatado + " " + testdb::clerkLogin() + " 2 " +
                  supervisor().usuario);
}

// Only the newest check of an order waits for its reception; one a reception refers to stays.
TEST_F(ConferenciaDocumentacao, ConfirmingAgainKeepsOnlyTheNewestUnreferencedCheck) {
    std::vector<double> ids;
    for (int vez = 0; vez < 3; ++vez) {
        auto f = confere(OC_EXIGE, [&](Conferencia& c) {
            responsavel(c, "Responsavel " + std::to_string(vez), kCpf);
            autoriza(supervisor());
            c.B_Confirmar->click();
        });
        ASSERT_TRUE(f->inserir_recebimento);
        ASSERT_FALSE(f->id_recebimento_gado_assinatura.isNull());
        ids.push_back(f->id_recebimento_gado_assinatura.toDouble());
        EXPECT_EQ(conferencias(OC_EXIGE), std::to_string(static_cast<long long>(ids.back())) + ":1:-");
        EXPECT_EQ(UltimaConferenciaAssinatura(OC_EXIGE).toDouble(), ids.back());
    }
    // A reception made with the third check keeps it when a fourth is confirmed.
    sql("INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, conferente,"
        " id_recebimento_gado_assinatura) VALUES (990001, 1002, 'ANA', " +
        std::to_string(static_cast<long long>(ids.back())) + ")");
    auto f = confere(OC_EXIGE, [&](Conferencia& c) {
        responsavel(c, "Responsavel 3", kCpf);
        autoriza(supervisor());
        c.B_Confirmar->click();
    });
    EXPECT_EQ(conferencias(OC_EXIGE), std::to_string(static_cast<long long>(ids.back())) + ":1:- " +
                                          std::to_string(f->id_recebimento_gado_assinatura.toInt()) + ":1:-");
}

// A refusal is saved with its reason. Where the destination moves refused lots on, the order's
// lots go to the next active destination that needs no check (the inactive one is passed
// over) and the reception goes ahead; elsewhere the lots stay and the reception is blocked.
TEST_F(ConferenciaDocumentacao, ARefusalMovesTheLotsOnlyWhereTheDestinationSaysSo) {
    struct Caso {
        int destino;
        const char* lotes;
        bool inserir;
    };
    for (const Caso& caso : {Caso{1, "3 3", true}, Caso{2, "1 1", false}}) {
        SCOPED_TRACE(caso.destino);
        sql("UPDATE talvo_pec.ordem_compra_gado SET id_destino_abate = " + std::to_string(caso.destino) +
            " WHERE id_ordem_compra_gado = 1002");
        sql("UPDATE talvo_pec.lote_abate SET id_destino_abate = 1 WHERE id_ordem_compra_gado = 1002");
        auto f = confere(OC_EXIGE, [&](Conferencia& c) {
            responsavel(c, "Paulo Henrique Clara", kCpf);
            recusa(c, true);
            EXPECT_TRUE(c.DBLookupComboBox_Motivo->isEnabled());
            autoriza(supervisor());
            c.B_Confirmar->click();
        });
        EXPECT_EQ(destinosDosLotes(OC_EXIGE), caso.lotes);
        EXPECT_EQ(f->inserir_recebimento, caso.inserir);
        EXPECT_EQ(f->documentacao_aceita, caso.inserir);
        // The first reason by its text: "Assinatura divergente do cartão".
        EXPECT_EQ(conferencias(OC_EXIGE), std::to_string(f->id_recebimento_gado_assinatura.toInt()) + ":0:1");
    }
}

// When writing the check fails, nothing of the confirmation stays: neither the check nor the
// lots' move; the dialog stays open and, left without a check, blocks the reception.
TEST_F(ConferenciaDocumentacao, AFailedSaveLeavesTheLotsWhereTheyWere) {
    // (A trigger is the table owner's to make: the administrator's.)
    testdb::exec(testdb::conn(),
                 "CREATE OR REPLACE FUNCTION public.test_falha() RETURNS trigger LANGUAGE plpgsql AS"
                 " $$BEGIN RAISE EXCEPTION 'conferencia recusada pelo teste'; END$$;"
                 "CREATE TRIGGER test_falha_conferencia BEFORE INSERT ON talvo_pec.recebimento_gado_assinatura"
                 " FOR EACH ROW EXECUTE FUNCTION public.test_falha()");
    auto f = confere(OC_EXIGE, [&](Conferencia& c) {
        responsavel(c, "Paulo Henrique Clara", kCpf);
        recusa(c, true);
        autoriza(supervisor());
        dialogos_->answer(ui::mrOk);
        c.B_Confirmar->click();
        ASSERT_EQ(mensagens().size(), 1u);
        EXPECT_NE(mensagens()[0].find("conferencia recusada pelo teste"), std::string::npos) << mensagens()[0];
        EXPECT_EQ(c.modalResult(), ui::mrNone);
        c.Close();
    });
    EXPECT_EQ(destinosDosLotes(OC_EXIGE), "1 1");
    EXPECT_EQ(conferencias(OC_EXIGE), "");
    EXPECT_FALSE(f->inserir_recebimento);
    EXPECT_FALSE(f->documentacao_aceita);
    EXPECT_TRUE(f->id_recebimento_gado_assinatura.isNull());
    EXPECT_FALSE(banco_->inTransaction());
}

// What is missing or wrong is said, and nothing goes further: no login, no row.
TEST_F(ConferenciaDocumentacao, EachMissingOrWrongEntryIsRefusedWithItsMessage) {
    struct Caso {
        const char* nome;
        const char* cpf;
        bool recusar;
        const char* mensagem;
    };
    const std::vector<Caso> casos = {
        {"", kCpf, false, "Informe o Nome do Responsável Legal!"},
        {"   ", kCpf, false, "Informe o Nome do Responsável Legal!"},
        {"Paulo", "", false, "Informe o CPF do Responsável Legal!"},
        {"Paulo", "52998224724", false, "CPF inválido !"},
        {"Paulo", "529982247", false, "CPF inválido !"},
        {"Paulo", kCpf, true, "Informe o motivo da recusa!"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.nome) + "/" + caso.cpf);
        auto f = confere(OC_EXIGE, [&](Conferencia& c) {
            responsavel(c, caso.nome, caso.cpf);
            if (caso.recusar) recusa(c, false);
            dialogos_->answer(ui::mrOk);
            c.B_Confirmar->click();
            EXPECT_EQ(mensagens(), std::vector<std::string>{caso.mensagem});
            EXPECT_EQ(c.modalResult(), ui::mrNone);
            dialogos_->clearLog();
            c.B_Cancelar->click();
        });
        EXPECT_TRUE(f->conferencia_cancelada);
        EXPECT_FALSE(f->inserir_recebimento);
    }
    EXPECT_EQ(conferencias(OC_EXIGE), "");
}

// The ways the check ends without a confirmation.
TEST_F(ConferenciaDocumentacao, WithoutAConfirmedCheckTheReceptionWaits) {
    // No check required: nothing shown, the reception goes ahead.
    {
        auto f = ui::make<Conferencia>();
        f->ConferirAssinatura(OC_LIVRE);
        EXPECT_FALSE(f->conferencia_exigida);
        EXPECT_TRUE(f->inserir_recebimento);
    }
    // The rancher's card expired: the warning, nothing shown.
    {
        auto f = ui::make<Conferencia>();
        dialogos_->answer(ui::mrOk);
        f->ConferirAssinatura(OC_SEM_CARTAO);
        EXPECT_EQ(mensagens(), std::vector<std::string>{
                                   "O fornecedor 1004-José Aparecido Moura não possui Cartão de Assinatura Vigente! "
                                   "Verifique o Cadastro de Entidades - Pecuarista!"});
        EXPECT_EQ(dialogos_->messages()[0].icon, ui::Icon::Warning);
        EXPECT_TRUE(f->conferencia_exigida);
        EXPECT_FALSE(f->inserir_recebimento);
    }
    // Closed with the window's button, or cancelled, after the entries were made.
    for (bool cancela : {false, true}) {
        auto f = confere(OC_EXIGE, [&](Conferencia& c) {
            responsavel(c, "Paulo Henrique Clara", kCpf);
            cancela ? c.B_Cancelar->click() : c.Close();
        });
        EXPECT_EQ(f->conferencia_cancelada, cancela);
        EXPECT_FALSE(f->inserir_recebimento);
        EXPECT_TRUE(f->id_recebimento_gado_assinatura.isNull());
    }
    EXPECT_EQ(conferencias(OC_EXIGE), "");
}

// Points the user's folder at a fresh temporary folder for the length of a test.
class PastaPropria {
public:
    PastaPropria() {
        if (const char* antes = std::getenv("XDG_CACHE_HOME")) antes_ = antes;
        tinha_ = std::getenv("XDG_CACHE_HOME") != nullptr;
        setenv("XDG_CACHE_HOME", tmp_.path().toUtf8().constData(), 1);
    }
    ~PastaPropria() {
        if (tinha_)
            setenv("XDG_CACHE_HOME", antes_.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    bool valida() const { return tmp_.isValid(); }
    std::string pasta() const { return tmp_.path().toStdString() + "/MORVANTA/"; }

private:
    QTemporaryDir tmp_;
    std::string antes_;
    bool tinha_ = false;
};

// The card is written into the module's folder under the last part of its stored name only,
// and shown in the module's own window; a name that cannot be a file's says so, naming it.
TEST_F(ConferenciaDocumentacao, TheCardIsSavedUnderItsOwnNameAndShown) {
    PastaPropria propria;
    ASSERT_TRUE(propria.valida());
    const std::string pasta = propria.pasta();
    const std::string conteudo = valor("select encode(cartao_assinatura_arquivo, 'hex')"
                                       " from talvo_pec.pecuarista_assinatura where id_pecuarista_assinatura = 2");
    struct Caso {
        const char* guardado; // the card's name as stored
        const char* salvo;    // the file written in the folder; nullptr: none
        const char* mensagem; // nullptr: shown
    };
    const std::vector<Caso> casos = {
        {"cartao_santa_clara.png", "cartao_santa_clara.png", nullptr},
        {"C:\\Cartoes\\Santa Clara\\cartao.png", "cartao.png", nullptr},
        {"../../../../tmp/fora.png", "fora.png", nullptr},
        // a picture whatever its name says
        {"cartao_sem_extensao", "cartao_sem_extensao", nullptr},
        {"..\\..", nullptr,
         "Erro ao Abrir o Cartão de Assinatura!\rO nome do arquivo guardado com o cartão (\"..\\..\") não serve para "
         "gravá-lo. Anexe o cartão de novo no Cadastro de Entidades - Pecuarista."},
        {"cartoes/", nullptr,
         "Erro ao Abrir o Cartão de Assinatura!\rO nome do arquivo guardado com o cartão (\"cartoes/\") não serve "
         "para gravá-lo. Anexe o cartão de novo no Cadastro de Entidades - Pecuarista."},
        {"", nullptr, "Cartão de Assinatura não anexado! Verifique."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.guardado);
        QDir(QString::fromStdString(pasta)).removeRecursively();
        sql(std::string("UPDATE talvo_pec.pecuarista_assinatura SET cartao_assinatura_nome = '") + caso.guardado +
            "' WHERE id_pecuarista_assinatura = 2");
        ui::RecordingDesktop desktop;
        confere(OC_EXIGE, [&](Conferencia& c) {
            if (caso.mensagem) dialogos_->answer(ui::mrOk);
            c.B_VisualizarCartao->click();
            if (caso.salvo) {
                ASSERT_TRUE(c.Visualizador_Cartao);
                ui::PageViewer& v = *c.Visualizador_Cartao;
                EXPECT_TRUE(v.isVisible());
                EXPECT_EQ(v.caption(), "Cartão de Assinatura - 1002-Agropecuária Santa Clara Ltda");
                EXPECT_EQ(v.Label_Arquivo->text().toStdString(), "Arquivo: " + pasta + caso.salvo);
                ASSERT_EQ(v.pages().size(), 1u);
                EXPECT_EQ(v.pages()[0].size(), QSize(200, 80));
            } else {
                EXPECT_FALSE(c.Visualizador_Cartao);
            }
            c.B_Cancelar->click();
            // the card goes with the check
            EXPECT_FALSE(c.Visualizador_Cartao);
        });
        EXPECT_EQ(mensagens(), caso.mensagem ? std::vector<std::string>{caso.mensagem} : std::vector<std::string>{});
        dialogos_->clearLog();
        EXPECT_TRUE(desktop.opened().empty());
        const QStringList escritos = QDir(QString::fromStdString(pasta)).entryList(QDir::Files);
        if (caso.salvo) {
            EXPECT_EQ(escritos, QStringList{caso.salvo});
            QFile f(QString::fromStdString(pasta + caso.salvo));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll().toHex().toStdString(), conteudo);
        } else {
            EXPECT_TRUE(escritos.isEmpty()) << escritos.join(",").toStdString();
        }
    }
}

// A small PDF of one page: a black bar on white.
QByteArray pdfDeUmaPagina() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter w(&buffer);
    w.setPageSize(QPageSize(QPageSize::A6));
    w.setResolution(72);
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    p.fillRect(QRect(20, 20, 200, 60), Qt::black);
    p.end();
    return bytes;
}

// The clerk's road with the keyboard: Alt+V shows the card beside the form, "+", "-", "0"
// and "*" zoom it, Esc closes it and the form goes on; a PDF card is drawn as its pages; a
// card of another kind goes to the desktop's application, and when none takes it the message
// names the file. "Abrir no sistema" hands the card shown to the desktop.
TEST_F(ConferenciaDocumentacao, TheClerkLooksAtTheCardWithTheKeyboard) {
    PastaPropria propria;
    ASSERT_TRUE(propria.valida());
    const std::string pasta = propria.pasta();
    // the demo's card is put back as it was
    const std::string original = valor("select encode(cartao_assinatura_arquivo, 'hex')"
                                       " from talvo_pec.pecuarista_assinatura where id_pecuarista_assinatura = 2");
    const auto devolve = qScopeGuard([&] {
        sql("UPDATE talvo_pec.pecuarista_assinatura SET cartao_assinatura_arquivo = decode('" + original +
            "', 'hex') WHERE id_pecuarista_assinatura = 2");
    });
    const auto guarda = [&](const std::string& nome, const QByteArray& bytes) {
        sql("UPDATE talvo_pec.pecuarista_assinatura SET cartao_assinatura_nome = '" + nome +
            "', cartao_assinatura_arquivo = decode('" + bytes.toHex().toStdString() +
            "', 'hex') WHERE id_pecuarista_assinatura = 2");
    };
    const auto tecla = [](QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, k, m);
    };
    // Alt+V, the button's mnemonic: Qt presses the button for a moment before it clicks
    const auto visualiza = [&tecla](Conferencia& c) {
        tecla(&c, Qt::Key_V, Qt::AltModifier);
        QTest::qWait(250);
    };
    const char* fotos = std::getenv("TALVO_SCREENSHOT_DIR");

    // the picture of the demo's card
    {
        ui::RecordingDesktop desktop;
        desktop.answer = false;
        confere(OC_EXIGE, [&](Conferencia& c) {
            visualiza(c);
            ASSERT_TRUE(c.Visualizador_Cartao);
            ui::PageViewer& v = *c.Visualizador_Cartao;
            ASSERT_TRUE(v.isVisible());
            ASSERT_EQ(v.pageLabels().size(), 1u);
            QLabel* pagina = v.pageLabels()[0];
            EXPECT_EQ(v.zoom(), 1.0) << "a card narrower than the window is shown at its size";
            EXPECT_EQ(pagina->size(), QSize(200, 80));
            tecla(&v, Qt::Key_Plus);
            tecla(&v, Qt::Key_Plus);
            EXPECT_EQ(pagina->size(), QSize(313, 125));
            tecla(&v, Qt::Key_Minus);
            EXPECT_EQ(pagina->size(), QSize(250, 100));
            tecla(&v, Qt::Key_Asterisk);
            EXPECT_GT(pagina->width(), 250) << "fitted to the window's width";
            EXPECT_LE(pagina->width(), v.Area->viewport()->width());
            if (fotos) {
                EXPECT_TRUE(ui::renderToPng(&v, std::string(fotos) + "/cartao_assinatura.png"));
            }
            tecla(&v, Qt::Key_0);
            EXPECT_EQ(pagina->size(), QSize(200, 80));
            // what the picture shows on screen is the card's own picture
            EXPECT_EQ(pagina->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                      v.pages()[0].convertToFormat(QImage::Format_RGB32));

            // the desktop has nothing for it: the message names the file
            dialogos_->answer(ui::mrOk);
            v.B_AbrirExterno->click();
            EXPECT_EQ(desktop.opened(), std::vector<std::string>{pasta + "cartao_santa_clara.png"});
            EXPECT_EQ(mensagens(), std::vector<std::string>{"Erro ao Abrir o Cartão de Assinatura!\rArquivo: " + pasta +
                                                            "cartao_santa_clara.png\rNenhum aplicativo do sistema "
                                                            "abriu o arquivo."});
            dialogos_->clearLog();

            tecla(&v, Qt::Key_Escape);
            EXPECT_FALSE(v.isVisible());
            EXPECT_TRUE(c.isVisible()) << "Esc on the card closes the card alone";
            // the form goes on with the keyboard
            responsavel(c, "Paulo Henrique Clara", kCpf);
            EXPECT_EQ(c.DBEdit_CPF->text(), kCpfFormatado);
            c.B_Cancelar->click();
        });
    }

    // a PDF card, drawn by pdftoppm
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) {
        ADD_FAILURE() << "pdftoppm (poppler-utils) is missing: scripts/install-deps installs it";
    } else {
        guarda("cartao_santa_clara.pdf", pdfDeUmaPagina());
        ui::RecordingDesktop desktop;
        confere(OC_EXIGE, [&](Conferencia& c) {
            visualiza(c);
            ASSERT_TRUE(c.Visualizador_Cartao);
            ui::PageViewer& v = *c.Visualizador_Cartao;
            ASSERT_EQ(v.pages().size(), 1u);
            const QImage& pagina = v.pages()[0];
            // A6 at 110 dpi, the bar black and the corner white
            EXPECT_NEAR(pagina.width(), 454, 2);
            EXPECT_NEAR(pagina.height(), 642, 2);
            EXPECT_EQ(qGray(pagina.pixel(120 * 110 / 72, 50 * 110 / 72)), 0);
            EXPECT_EQ(qGray(pagina.pixel(5, 5)), 255);
            EXPECT_EQ(v.Label_Arquivo->text().toStdString(), "Arquivo: " + pasta + "cartao_santa_clara.pdf");
            if (fotos) {
                EXPECT_TRUE(ui::renderToPng(&v, std::string(fotos) + "/cartao_assinatura_pdf.png"));
            }
            tecla(&v, Qt::Key_Escape);
            c.B_Cancelar->click();
        });
        EXPECT_TRUE(desktop.opened().empty());
        EXPECT_TRUE(mensagens().empty());
    }

    // neither a picture nor a PDF: the desktop's application, else a message naming the file
    guarda("cartao_santa_clara.doc", QByteArray("\xd0\xcf\x11\xe0 um documento", 16));
    for (bool abre : {true, false}) {
        SCOPED_TRACE(abre);
        ui::RecordingDesktop desktop;
        desktop.answer = abre;
        confere(OC_EXIGE, [&](Conferencia& c) {
            if (!abre) dialogos_->answer(ui::mrOk);
            visualiza(c);
            EXPECT_FALSE(c.Visualizador_Cartao);
            c.B_Cancelar->click();
        });
        EXPECT_EQ(desktop.opened(), std::vector<std::string>{pasta + "cartao_santa_clara.doc"});
        if (abre) {
            EXPECT_TRUE(mensagens().empty());
        } else {
            ASSERT_EQ(mensagens().size(), 1u);
            EXPECT_EQ(mensagens()[0].rfind("Erro ao Abrir o Cartão de Assinatura!\rArquivo: " + pasta +
                                               "cartao_santa_clara.doc\rO cartão não pôde ser mostrado aqui (o "
                                               "conteúdo não é uma imagem nem um PDF",
                                           0),
                      0u)
                << mensagens()[0];
            EXPECT_NE(mensagens()[0].find("e nenhum aplicativo do sistema o abriu."), std::string::npos);
        }
        dialogos_->clearLog();
    }
}

// The probe's attack, as nobody: in a cache folder both users share, he makes the module's
// folder first (open to all) and plants a link under the card's name to a file of the clerk's.
// The card is not written there (the message names the folder) and the clerk's file keeps its
// content. In the clerk's own folder the card is shown, written for the clerk alone, and a
// link left under its name is replaced, not followed.
TEST_F(ConferenciaDocumentacao, TheCardIsWrittenOnlyInTheClerksOwnFolder) {
    if (!otheruser::available()) GTEST_SKIP() << otheruser::whyNot();
    otheruser::SharedFolder compartilhada;
    const char* antes = std::getenv("XDG_CACHE_HOME");
    const std::string cacheAntes = antes ? antes : "";
    const auto volta = qScopeGuard([&] {
        if (antes)
            setenv("XDG_CACHE_HOME", cacheAntes.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    });
    setenv("XDG_CACHE_HOME", compartilhada.path().c_str(), 1);
    const std::string pasta = compartilhada.path() + "/MORVANTA";
    const std::string doBalconista = compartilhada.path() + "/../talvo-balconista-" + std::to_string(getpid());
    std::ofstream(doBalconista) << "anotações do balconista";
    const auto apaga = qScopeGuard([&] { std::remove(doBalconista.c_str()); });
    ASSERT_TRUE(otheruser::run([&] {
        return mkdir(pasta.c_str(), 0777) == 0 &&
               symlink(doBalconista.c_str(), (pasta + "/cartao_santa_clara.png").c_str()) == 0;
    }));
    sql("UPDATE talvo_pec.pecuarista_assinatura SET cartao_assinatura_nome = 'cartao_santa_clara.png'"
        " WHERE id_pecuarista_assinatura = 2");
    auto visualiza = [&](bool recusa) {
        confere(OC_EXIGE, [&](Conferencia& c) {
            if (recusa) dialogos_->answer(ui::mrOk);
            c.B_VisualizarCartao->click();
            c.B_Cancelar->click();
        });
    };
    {
        ui::RecordingDesktop desktop;
        visualiza(true);
        ASSERT_EQ(mensagens().size(), 1u);
        EXPECT_EQ(mensagens()[0].rfind("Erro ao Abrir o Cartão de Assinatura!\r", 0), 0u) << mensagens()[0];
        EXPECT_NE(mensagens()[0].find(pasta), std::string::npos) << mensagens()[0];
        EXPECT_NE(mensagens()[0].find("nobody"), std::string::npos) << mensagens()[0];
        EXPECT_TRUE(desktop.opened().empty());
        dialogos_->clearLog();
    }
    std::ifstream lido(doBalconista);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lido), {}), "anotações do balconista");

    // the clerk's own folder, with a link left under the card's name
    QTemporaryDir propria;
    ASSERT_TRUE(propria.isValid());
    setenv("XDG_CACHE_HOME", propria.path().toUtf8().constData(), 1);
    const std::string minha = propria.path().toStdString() + "/MORVANTA/";
    ASSERT_EQ(mkdir(minha.c_str(), 0700), 0);
    ASSERT_EQ(symlink(doBalconista.c_str(), (minha + "cartao_santa_clara.png").c_str()), 0);
    ui::RecordingDesktop desktop;
    visualiza(false);
    EXPECT_TRUE(mensagens().empty());
    EXPECT_TRUE(desktop.opened().empty()) << "a picture is shown in the module's own window";
    struct stat st {};
    ASSERT_EQ(lstat((minha + "cartao_santa_clara.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
    std::ifstream depois(doBalconista);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(depois), {}), "anotações do balconista");
}

} // namespace

} // namespace ConferenciaDocumentacaoTest
