#include "reception/U_RecebimentoGado.h"

#include <QtCore/QPointer>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QTimer>

#include "data/U_TALVO.h"
#include "framework/LayoutFormulario.h"
#include "platform/db/Errors.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Action.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Translation.h"
#include "reception/SqlRecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"

using namespace sql::RecebimentoGado;

QPointer<TF_RecebimentoGado> F_RecebimentoGado;

namespace {

constexpr ui::TColor corSeqAbate = 12320767;       // light yellow
constexpr ui::TColor corSelecaoSemFoco = 0xF0DCC8; // light steel blue (BGR)

// A configuration flag of the suite that is on, in the configuration read by `q`.
bool configuracaoLigada(const db::Query& q, const std::string& coluna) {
    rtl::Variant v = ValorConfiguracao(q, coluna);
    return !v.isNull() && v.toDouble() == 1;
}

// The list's line and date on one row, its totals beside their row heads.
const TLayoutFormulario kLayoutLista(TLayoutFormulario::Estilo::Ficha, 100);

} // namespace

// ---- layout ------------------------------------------------------------------------------------

TCF_RecebimentoGado::TCF_RecebimentoGado(QWidget* owner) : TF_EntryGrid5(owner) {
    setObjectName("F_RecebimentoGado");
    setCaption("Recebimento do Gado");
    setPosition(ui::Position::poScreenCenter);
    resize(1080, 640);

    // Tool bar: the list opens orders, it neither creates nor deletes them.
    B_Novo->hide();
    B_Exclui->hide();
    Novo1->setVisible(false);
    Exclui1->setVisible(false);
    siLang_F_RecebimentoGado = new ui::TextTable(this);
    siLang_F_RecebimentoGado->add(
        [this](const std::string& t) {
            B_Altera->setCaption(t);
            Altera1->setCaption(t);
        },
        {"&Detalhe"});

    // The list is read-only: no cached updates, no update statements.
    MainTable.setCachedUpdates(false);
    MainTable.setUpdateObject(nullptr);
    MainTable.setReadOnly(true);
    MainTable.sql().setLines(SqlOrdensCompraRecebimento());
    // The search runs once when the list opens (with the line and date set), and again at
    // every change of them: prepared once per session, planned once by the server.
    AbreMainTableAoMostrar = false;
    MainTable.setPrepared(true);
    MainTable.paramByName("ID_LINHA_PRODUCAO").setDataType(db::FieldType::Float);
    MainTable.paramByName("DATA_ABATE").setDataType(db::FieldType::Date);

    Q_Empresa.setName("Q_Empresa");
    Q_Empresa.setReadOnly(true);
    Q_Empresa.sql().setLines(SqlLinhasProducao());
    Q_TotalAReceber.setName("Q_TotalAReceber");
    Q_TotalAReceber.sql().setLines(SqlTotalAReceber());
    Q_TotalRecebidas.setName("Q_TotalRecebidas");
    Q_TotalRecebidas.sql().setLines(SqlTotalRecebidas());
    for (db::Query* q : {&Q_TotalAReceber, &Q_TotalRecebidas}) {
        q->setReadOnly(true);
        q->paramByName("id_linha_producao").setDataType(db::FieldType::Float);
        q->paramByName("data_abate").setDataType(db::FieldType::Date);
    }
    Q_BalancaPec.setName("Q_BalancaPec");
    Q_BalancaPec.sql().setLines(SqlBalancaPec());
    Q_BalancaPec.paramByName("codigo_empresa").setDataType(db::FieldType::Integer);

    // Line and slaughter date
    Panel_Selecao = kLayoutLista.painel(this, "Panel_Selecao", ui::Align::alTop, 44);
    Label_Linha = kLayoutLista.rotulo(Panel_Selecao, "Linha Produção", 10, 11, 0, "Label_Linha");
    DBLookupComboBox1 = kLayoutLista.lista(Panel_Selecao, "DBLookupComboBox1", {}, 112, 11, 320);
    DBLookupComboBox1->setListSource(&DS_Empresa);
    DBLookupComboBox1->setKeyField("ID_LINHA_PRODUCAO");
    DBLookupComboBox1->setListField("DESCRICAO");
    Label_DataAbate = kLayoutLista.rotulo(Panel_Selecao, "Data do Abate", 456, 11, 90, "Label_DataAbate");
    AdrockDateTimeEdit1 = kLayoutLista.dataLivre(Panel_Selecao, "AdrockDateTimeEdit1", 548, 11);

    // Legend and totals
    Panel_Rodape = kLayoutLista.painel(this, "Panel_Rodape", ui::Align::alBottom, 112);

    GroupBox_Legenda = new ui::GroupBox(Panel_Rodape, "Legenda");
    GroupBox_Legenda->setName("GroupBox_Legenda");
    ui::setBounds(GroupBox_Legenda, 8, 6, 300, 96);
    Label_Recebidas = kLayoutLista.rotulo(GroupBox_Legenda, "Ordens de Compra Recebidas", 14, 28, 270, "Label_Recebidas");
    Label_Recebidas->setFontColor(ui::clBlue);
    Label_NaoRecebidas =
        kLayoutLista.rotulo(GroupBox_Legenda, "Ordens de Compra não Recebidas", 14, 56, 270, "Label_NaoRecebidas");
    Label_NaoRecebidas->setFontColor(ui::clBlack);

    Panel_Totais = kLayoutLista.painel(Panel_Rodape, "Panel_Totais", ui::Align::alRight, 400);
    // columns: row heads, to receive, received, difference; a row is a value box's height
    const int xCab = 8, x1 = 100, x2 = 200, x3 = 300, largura = 96;
    const int y0 = 4, y1 = 28, y2 = 54, y3 = 80;
    Label_TituloAReceber = kLayoutLista.rotulo(Panel_Totais, "A Receber", x1, y0, largura, "Label_TituloAReceber");
    Label_TituloRecebidas = kLayoutLista.rotulo(Panel_Totais, "Recebidas", x2, y0, largura, "Label_TituloRecebidas");
    Label_TituloDiferenca = kLayoutLista.rotulo(Panel_Totais, "Diferença", x3, y0, largura, "Label_TituloDiferenca");
    for (ui::Label* l : {Label_TituloAReceber, Label_TituloRecebidas, Label_TituloDiferenca}) {
        l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        ui::setBold(l, true);
    }
    Label_Machos = kLayoutLista.rotulo(Panel_Totais, "Machos", xCab, y1, 88, "Label_Machos");
    Label_Femeas = kLayoutLista.rotulo(Panel_Totais, "Fêmeas", xCab, y2, 88, "Label_Femeas");
    Label_TotalGeral = kLayoutLista.rotulo(Panel_Totais, "Total Geral", xCab, y3, 88, "Label_TotalGeral");
    ui::setBold(Label_TotalGeral, true);

    DBText_BoiAReceber =
        kLayoutLista.valor(Panel_Totais, "DBText_BoiAReceber", "Total Boi a Receber", x1, y1, largura, &DS_TotalAReceber);
    DBText_VacaAReceber =
        kLayoutLista.valor(Panel_Totais, "DBText_VacaAReceber", "Total Vaca a Receber", x1, y2, largura, &DS_TotalAReceber);
    DBText_GeralAReceber = kLayoutLista.valor(Panel_Totais, "DBText_GeralAReceber", "Total Geral a Receber", x1, y3, largura,
                                         &DS_TotalAReceber);
    DBText_BoiRecebido =
        kLayoutLista.valor(Panel_Totais, "DBText_BoiRecebido", "Total Boi Recebido", x2, y1, largura, &DS_TotalRecebidas);
    DBText_VacaRecebido =
        kLayoutLista.valor(Panel_Totais, "DBText_VacaRecebido", "Total Vaca Recebido", x2, y2, largura, &DS_TotalRecebidas);
    DBText_GeralRecebido = kLayoutLista.valor(Panel_Totais, "DBText_GeralRecebido", "Total Geral Recebido", x2, y3, largura,
                                         &DS_TotalRecebidas);
    Label_DiferencaMachos = kLayoutLista.valorLivre(Panel_Totais, "Label_DiferencaMachos", x3, y1, largura);
    Label_DiferencaFemeas = kLayoutLista.valorLivre(Panel_Totais, "Label_DiferencaFemeas", x3, y2, largura);
    Label_DiferencaGeral = kLayoutLista.valorLivre(Panel_Totais, "Label_DiferencaGeral", x3, y3, largura);
    for (QWidget* w : std::initializer_list<QWidget*>{DBText_GeralAReceber, DBText_GeralRecebido, Label_DiferencaGeral})
        ui::setBold(w, true);

    // The orders
    DBGrid1 = new ui::DBGrid(this);
    DBGrid1->setName("DBGrid1");
    DBGrid1->setDataSource(&DS_MainTable);
    DBGrid1->setReadOnly(true);
    ui::setBounds(DBGrid1, 0, 78, 1080, 450);
    ui::setAlign(DBGrid1, ui::Align::alClient);
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    const Coluna colunas[] = {
        {"Número Ordem Compra", "Ordem Compra", 100},
        {"Data", "Data", 130},
        {"Assessor", "Assessor Pecuário", 170},
        {"Pecuarista", "Pecuarista", 220},
        {"Observação", "Observação", 166},
        {"Quantidade a Receber", "Qtde Receber", 88},
        {"Quantidade Recebida", "Qtde Recebida", 96},
        {"Sequencia", "Seq Abate", 84},
    };
    for (const Coluna& c : colunas) {
        ui::GridColumn& col = DBGrid1->addColumn(c.campo, c.titulo, c.largura);
        col.titleAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    }
    ui::GridColumn& seq = DBGrid1->column(DBGrid1->columnOf("Sequencia"));
    seq.alignment = Qt::AlignRight | Qt::AlignVCenter;
    seq.color = corSeqAbate;
    DBGrid1->columnsChanged();
    // The selected order of a grid without the focus is marked in a light colour, on which
    // the blue of the received orders and the black of the others both read well.
    QPalette paleta = DBGrid1->palette();
    paleta.setColor(QPalette::Inactive, QPalette::Highlight, ui::toQColor(corSelecaoSemFoco));
    paleta.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    DBGrid1->setPalette(paleta);
}

// ---- the list ----------------------------------------------------------------------------------

TF_RecebimentoGado::TF_RecebimentoGado(QWidget* owner) : TCF_RecebimentoGado(owner) {
    DBLookupComboBox1->onClick = [this](QObject* s) { DBLookupComboBox1Click(s); };
    AdrockDateTimeEdit1->onChange = [this](QObject* s) { AdrockDateTimeEdit1Change(s); };
    AdrockDateTimeEdit1->onExit = [this](QObject* s) { AdrockDateTimeEdit1Exit(s); };
    AdrockDateTimeEdit1->onKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) {
        AdrockDateTimeEdit1KeyDown(s, k, m);
    };
    DBGrid1->onKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { DBGrid1KeyDown(s, k, m); };
    DBGrid1->onDrawColumnCell = [this](ui::DrawCellArgs& a) { DBGrid1DrawColumnCell(a); };
    DBGrid1->onTitleClick = [this](QObject* s, ui::GridColumn& c, int i) { DBGrid1TitleClick(s, c, i); };
    DBGrid1->onDblClick = [this](QObject* s) { DBGrid1DblClick(s); };
}

void TF_RecebimentoGado::FormCreate() {
    TCF_RecebimentoGado::FormCreate();
    F_RecebimentoGadoDetalhe = ui::create<TF_RecebimentoGadoDetalhe>(this);
}

void TF_RecebimentoGado::FormShow() {
    TCF_RecebimentoGado::FormShow();

    // The suite's flags, the server's clock and the lines: one round trip.
    db::Query configuracao, relogio;
    ConsultaConfiguracao(configuracao, {"LOTES_ABATE_MANUAL_RESERVADOS", "UTILIZA_ORDEM_RECEBIMENTO"});
    ConsultaDataHoraServidor(relogio);
    Q_Empresa.close();
    db::Query::openTogether({&configuracao, &relogio, &Q_Empresa});

    // Plants that reserve slaughter lots per rancher receive in another screen.
    if (configuracaoLigada(configuracao, "LOTES_ABATE_MANUAL_RESERVADOS")) {
        Q_Empresa.close(); // read along with the flags, but this screen lists nothing
        ui::messageDlg("Operação não permitida! O sistema está configurado para utilizar lotes reservados por "
                       "pecuarista e para isso é preciso utilizar o novo cadastro de Recebimentos de Animais!",
                       ui::Icon::Error, ui::mbOK);
        QTimer::singleShot(0, this, [self = QPointer<TF_RecebimentoGado>(this)] {
            if (self) ui::guarded(self, [&] { self->Close(); });
        });
        return;
    }

    DBLookupComboBox1->setKeyValue(Q_Empresa.isEmpty() ? rtl::Variant()
                                                       : Q_Empresa.fieldByName("ID_LINHA_PRODUCAO").value());

    // Tomorrow's slaughter by the server's clock.
    {
        QScopedValueRollback<bool> ajustando(ajustandoData_, true);
        AdrockDateTimeEdit1->setDateTime(DataHoraLida(relogio).datePart() + 1.0);
    }
    ultimoTextoData_ = AdrockDateTimeEdit1->text();

    BuscaOrdens(); // reads the station's scale settings too

    if (configuracaoLigada(configuracao, "UTILIZA_ORDEM_RECEBIMENTO")) {
        ui::messageDlg("Atenção! Para utilizar esta tela é necessario que o parametro \"Utiliza Ordem Recebimento\" "
                       "nas Configurações do Sistema seja igual a zero\"!",
                       ui::Icon::Error, ui::mbOK);
        QTimer::singleShot(0, this, [self = QPointer<TF_RecebimentoGado>(this)] {
            if (self) ui::guarded(self, [&] { self->Close(); });
        });
    }
}

void TF_RecebimentoGado::FormDestroy() {
    TCF_RecebimentoGado::FormDestroy();
    if (F_RecebimentoGado == this) F_RecebimentoGado = nullptr;
    TF_RecebimentoGadoDetalhe* detalhe = F_RecebimentoGadoDetalhe;
    if (detalhe && detalhe->parent() == this) {
        F_RecebimentoGadoDetalhe = nullptr;
        detalhe->release();
    }
}

int TF_RecebimentoGado::EmpresaLinhaAtual() const {
    if (!Q_Empresa.active() || Q_Empresa.isEmpty()) return 0;
    return static_cast<int>(Q_Empresa.fieldByName("CODIGO_EMPRESA").asInteger());
}

void TF_RecebimentoGado::CarregaParametroPeriferico() {
    const int empresa = EmpresaLinhaAtual();
    TParametrizacaoPeriferico p = CarregarParametrizacaoPeriferico(empresa, NomeComputadorCliente());
    if (!p.Parametrizado) {
        Q_BalancaPec.close();
        Q_BalancaPec.paramByName("codigo_empresa").setAsInteger(empresa);
        Q_BalancaPec.open();
        if (!Q_BalancaPec.isEmpty()) p.Balanca = rtl::UpperCase(Q_BalancaPec.fieldByName("BALANCA").asString());
        Q_BalancaPec.close();
    }
    parametroPeriferico = p;
}

void TF_RecebimentoGado::B_LocalizaClick(QObject* Sender) {
    TCF_RecebimentoGado::B_LocalizaClick(Sender);
    BuscaOrdens();
}

void TF_RecebimentoGado::BuscaOrdens() {
    rtl::TDateTime dataAbate;
    try {
        dataAbate = AdrockDateTimeEdit1->date();
    } catch (const rtl::ConvertError&) {
        ui::messageDlg("Data do Abate inválida: " + rtl::Trim(AdrockDateTimeEdit1->text()), ui::Icon::Error, ui::mbOK);
        // The edit shows again the date the list holds, selected to be typed over.
        if (!textoDataBuscada_.empty()) {
            QScopedValueRollback<bool> ajustando(ajustandoData_, true);
            AdrockDateTimeEdit1->setText(textoDataBuscada_);
            ultimoTextoData_ = AdrockDateTimeEdit1->text();
        }
        AdrockDateTimeEdit1->SetFocus();
        AdrockDateTimeEdit1->selectAll();
        // Refused while the edit was being left, the edit's own focus-out still runs after this
        // and drops the selection: select again once it has.
        QTimer::singleShot(0, AdrockDateTimeEdit1, [e = AdrockDateTimeEdit1] {
            if (e->hasFocus()) e->selectAll();
        });
        db::Abort();
    }
    textoDataBuscada_ = AdrockDateTimeEdit1->text();
    const rtl::Variant linha = DBLookupComboBox1->keyValue();

    ui::WaitCursor espera;
    MainTable.close();
    db::Param& pLinha = MainTable.paramByName("ID_LINHA_PRODUCAO");
    if (linha.isNull())
        pLinha.clear();
    else
        pLinha.setAsFloat(linha.toDouble());
    MainTable.paramByName("DATA_ABATE").setAsDate(dataAbate);

    for (db::Query* q : {&Q_TotalAReceber, &Q_TotalRecebidas}) {
        q->close();
        db::Param& p = q->paramByName("id_linha_producao");
        if (linha.isNull())
            p.clear();
        else
            p.setAsFloat(linha.toDouble());
        q->paramByName("data_abate").setAsDate(dataAbate);
    }
    // The orders and their two totals: one round trip.
    db::Query::openTogether({&MainTable, &Q_TotalAReceber, &Q_TotalRecebidas});
    auto total = [](db::Query& q, const char* campo) { return q.fieldByName(campo).asFloat(); };
    Label_DiferencaMachos->setCaption(
        rtl::FloatToStr(total(Q_TotalAReceber, "Total Boi a Receber") - total(Q_TotalRecebidas, "Total Boi Recebido")));
    Label_DiferencaFemeas->setCaption(rtl::FloatToStr(total(Q_TotalAReceber, "Total Vaca a Receber") -
                                                      total(Q_TotalRecebidas, "Total Vaca Recebido")));
    Label_DiferencaGeral->setCaption(rtl::FloatToStr(total(Q_TotalAReceber, "Total Geral a Receber") -
                                                     total(Q_TotalRecebidas, "Total Geral Recebido")));

    CarregaParametroPeriferico();
}

void TF_RecebimentoGado::DBLookupComboBox1Click(QObject*) { BuscaOrdens(); }

bool TF_RecebimentoGado::DataAbateCompleta() const {
    const std::string texto = AdrockDateTimeEdit1->text(); // "dd/mm/yyyy", blanks where nothing was typed
    rtl::TDateTime lida;
    const bool legivel = rtl::TryStrToDate(rtl::Trim(texto), lida);
    if (AdrockDateTimeEdit1->hasFocus()) {
        // Being typed: a year of fewer than four digits is not finished while the caret is
        // still in it ("16/12/20" on the way to 16/12/2026), and a day or month that makes no
        // date yet ("36/02/2027" while the day is typed over) waits for the next key.
        const bool anoIncompleto = texto.size() < 10 || texto.substr(6, 4).find(' ') != std::string::npos;
        if (anoIncompleto && AdrockDateTimeEdit1->cursorPosition() >= 6) return false;
        return legivel;
    }
    // Set by the program or left by the user: a complete text is searched (and refused with a
    // message when it is no date); one with blanks only when it reads as a date.
    return texto.find(' ') == std::string::npos || legivel;
}

void TF_RecebimentoGado::AdrockDateTimeEdit1Change(QObject*) {
    const std::string texto = AdrockDateTimeEdit1->text();
    if (texto == ultimoTextoData_) return;
    ultimoTextoData_ = texto;
    if (ajustandoData_) return;
    // A date being typed: nothing until the text has more than 7 characters and the date is
    // finished.
    if (rtl::Trim(texto).size() <= 7) return;
    if (!DataAbateCompleta()) return;
    BuscaOrdens();
}

void TF_RecebimentoGado::AdrockDateTimeEdit1Exit(QObject*) {
    // Leaving the edit finishes the date typed in it ("16/12/20" is then a date of 2020).
    const std::string texto = AdrockDateTimeEdit1->text();
    if (ajustandoData_ || texto == textoDataBuscada_ || rtl::Trim(texto).size() <= 7) return;
    BuscaOrdens();
}

void TF_RecebimentoGado::AdrockDateTimeEdit1KeyDown(QObject*, int& Key, Qt::KeyboardModifiers Shift) {
    // Enter finishes the date and goes to its orders: leaving the edit searches the date typed
    // or refuses it with a message, and a date refused keeps the focus.
    if (Key != Qt::Key_Return || Shift != Qt::NoModifier) return;
    Key = 0;
    if (ui::canFocus(DBGrid1)) DBGrid1->SetFocus();
}

void TF_RecebimentoGado::DBGrid1KeyDown(QObject*, int& Key, Qt::KeyboardModifiers Shift) {
    // Enter on an order opens it, as "Detalhe" does.
    if (Key != Qt::Key_Return || Shift != Qt::NoModifier) return;
    Key = 0;
    if (B_Altera->isEnabled()) B_Altera->click();
}

void TF_RecebimentoGado::B_AlteraClick(QObject* Sender) {
    TCF_RecebimentoGado::B_AlteraClick(Sender);
    if (!MainTable.active() || MainTable.isEmpty() || !F_RecebimentoGadoDetalhe) return;
    MainTable.checkBrowseMode();
    const rtl::Variant ordem = MainTable.fieldByName("Número Ordem Compra").value();
    // After the record form, the list and its totals show what was received meanwhile, still
    // on the same order.
    auto atualiza = [this, &ordem] {
        BuscaOrdens();
        MainTable.locate("Número Ordem Compra", ordem);
    };
    F_RecebimentoGadoDetalhe->MainTable = &MainTable;
    try {
        F_RecebimentoGadoDetalhe->ShowModal();
    } catch (...) {
        try {
            atualiza();
        } catch (...) {
        }
        throw;
    }
    atualiza();
}

void TF_RecebimentoGado::DBGrid1DblClick(QObject* Sender) { B_AlteraClick(Sender); }

void TF_RecebimentoGado::B_PrintClick(QObject* Sender) {
    Grid = DBGrid1;
    // The listing says what it lists.
    SubtituloListagem = "Linha Produção: " + ui::str(DBLookupComboBox1->currentText()) +
                        "   Data do Abate: " + rtl::Trim(AdrockDateTimeEdit1->text());
    TCF_RecebimentoGado::B_PrintClick(Sender);
}

void TF_RecebimentoGado::MainTableAfterOpen(db::Query& DataSet) {
    TCF_RecebimentoGado::MainTableAfterOpen(DataSet);
    MainTable.fieldByName("Valor Total").setDisplayFormat("##,###,##0.00");
    MainTable.fieldByName("Valor Total Geral").setDisplayFormat("##,###,##0.00");
}

void TF_RecebimentoGado::DBGrid1DrawColumnCell(ui::DrawCellArgs& Args) {
    // The selection of the focused grid is dark: white text. Without the focus it is light
    // (see the grid's palette), so received orders stay blue on it.
    if (Args.selected && Args.gridFocused)
        Args.fontColor = ui::clWhite;
    else if (Args.value("Situação").toString() == "RE")
        Args.fontColor = ui::clBlue;
}

void TF_RecebimentoGado::DBGrid1TitleClick(QObject*, ui::GridColumn& Column, int) { CliqueTitulo(*DBGrid1, Column); }
