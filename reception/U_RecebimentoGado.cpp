#include "reception/U_RecebimentoGado.h"

#include <QtCore/QPointer>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QTimer>

#include "data/U_TALVO.h"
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

ui::Label* titulo(QWidget* pai, const std::string& texto, int x, int y, int largura, Qt::Alignment alinhamento) {
    auto* l = new ui::Label(pai, texto);
    l->setAlignment(alinhamento | Qt::AlignVCenter);
    ui::setBounds(l, x, y, largura, 20);
    return l;
}

// A number box of the totals block: right-aligned in a sunken white frame.
template <class T>
T* caixaTotal(T* t, int x, int y) {
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    t->setAutoFillBackground(true);
    t->setColor(ui::clWindow);
    t->setContentsMargins(0, 0, 4, 0);
    ui::setBounds(t, x, y, 96, 22);
    return t;
}

ui::DBText* totalDoBanco(QWidget* pai, db::DataSource* ds, const std::string& campo, int x, int y) {
    auto* t = new ui::DBText(pai);
    t->setName("DBText_" + rtl::StringReplace(campo, " ", "", rtl::rfReplaceAll));
    t->setDataSource(ds);
    t->setDataField(campo);
    return caixaTotal(t, x, y);
}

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
    Panel_Selecao = new ui::Panel(this);
    Panel_Selecao->setName("Panel_Selecao");
    Panel_Selecao->setBevel(ui::Panel::Bevel::None);
    ui::setBounds(Panel_Selecao, 0, 34, 1080, 44);
    ui::setAlign(Panel_Selecao, ui::Align::alTop);
    Label_Linha = titulo(Panel_Selecao, "Linha Produção", 10, 12, 100, Qt::AlignLeft);
    DBLookupComboBox1 = new ui::DBLookupComboBox(Panel_Selecao);
    DBLookupComboBox1->setName("DBLookupComboBox1");
    DBLookupComboBox1->setListSource(&DS_Empresa);
    DBLookupComboBox1->setKeyField("ID_LINHA_PRODUCAO");
    DBLookupComboBox1->setListField("DESCRICAO");
    ui::setBounds(DBLookupComboBox1, 112, 10, 320, 24);
    Label_DataAbate = titulo(Panel_Selecao, "Data do Abate", 456, 12, 90, Qt::AlignLeft);
    AdrockDateTimeEdit1 = new ui::DateTimeEdit(Panel_Selecao, ui::DateTimeEdit::Kind::Date);
    AdrockDateTimeEdit1->setName("AdrockDateTimeEdit1");
    ui::setBounds(AdrockDateTimeEdit1, 548, 10, 104, 24);

    // Legend and totals
    Panel_Rodape = new ui::Panel(this);
    Panel_Rodape->setName("Panel_Rodape");
    Panel_Rodape->setBevel(ui::Panel::Bevel::None);
    ui::setBounds(Panel_Rodape, 0, 528, 1080, 112);
    ui::setAlign(Panel_Rodape, ui::Align::alBottom);

    GroupBox_Legenda = new ui::GroupBox(Panel_Rodape, "Legenda");
    GroupBox_Legenda->setName("GroupBox_Legenda");
    ui::setBounds(GroupBox_Legenda, 8, 6, 300, 96);
    Label_Recebidas = titulo(GroupBox_Legenda, "Ordens de Compra Recebidas", 14, 30, 270, Qt::AlignLeft);
    Label_Recebidas->setFontColor(ui::clBlue);
    Label_NaoRecebidas = titulo(GroupBox_Legenda, "Ordens de Compra não Recebidas", 14, 58, 270, Qt::AlignLeft);
    Label_NaoRecebidas->setFontColor(ui::clBlack);

    Panel_Totais = new ui::Panel(Panel_Rodape);
    Panel_Totais->setName("Panel_Totais");
    Panel_Totais->setBevel(ui::Panel::Bevel::None);
    ui::setBounds(Panel_Totais, 680, 0, 400, 112);
    ui::setAlign(Panel_Totais, ui::Align::alRight);
    // columns: row heads, to receive, received, difference
    const int xCab = 8, x1 = 100, x2 = 200, x3 = 300;
    Label_TituloAReceber = titulo(Panel_Totais, "A Receber", x1, 6, 96, Qt::AlignHCenter);
    Label_TituloRecebidas = titulo(Panel_Totais, "Recebidas", x2, 6, 96, Qt::AlignHCenter);
    Label_TituloDiferenca = titulo(Panel_Totais, "Diferença", x3, 6, 96, Qt::AlignHCenter);
    for (ui::Label* l : {Label_TituloAReceber, Label_TituloRecebidas, Label_TituloDiferenca}) ui::setBold(l, true);
    const int y1 = 28, y2 = 54, y3 = 80;
    Label_Machos = titulo(Panel_Totais, "Machos", xCab, y1 + 1, 88, Qt::AlignLeft);
    Label_Femeas = titulo(Panel_Totais, "Fêmeas", xCab, y2 + 1, 88, Qt::AlignLeft);
    Label_TotalGeral = titulo(Panel_Totais, "Total Geral", xCab, y3 + 1, 88, Qt::AlignLeft);
    ui::setBold(Label_TotalGeral, true);

    DBText_BoiAReceber = totalDoBanco(Panel_Totais, &DS_TotalAReceber, "Total Boi a Receber", x1, y1);
    DBText_VacaAReceber = totalDoBanco(Panel_Totais, &DS_TotalAReceber, "Total Vaca a Receber", x1, y2);
    DBText_GeralAReceber = totalDoBanco(Panel_Totais, &DS_TotalAReceber, "Total Geral a Receber", x1, y3);
    DBText_BoiRecebido = totalDoBanco(Panel_Totais, &DS_TotalRecebidas, "Total Boi Recebido", x2, y1);
    DBText_VacaRecebido = totalDoBanco(Panel_Totais, &DS_TotalRecebidas, "Total Vaca Recebido", x2, y2);
    DBText_GeralRecebido = totalDoBanco(Panel_Totais, &DS_TotalRecebidas, "Total Geral Recebido", x2, y3);
    Label_DiferencaMachos = caixaTotal(new ui::Label(Panel_Totais), x3, y1);
    Label_DiferencaMachos->setName("Label_DiferencaMachos");
    Label_DiferencaFemeas = caixaTotal(new ui::Label(Panel_Totais), x3, y2);
    Label_DiferencaFemeas->setName("Label_DiferencaFemeas");
    Label_DiferencaGeral = caixaTotal(new ui::Label(Panel_Totais), x3, y3);
    Label_DiferencaGeral->setName("Label_DiferencaGeral");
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
