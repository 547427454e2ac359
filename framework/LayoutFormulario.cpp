/*
 * Creates the controls of a form with common sizes, so that callers give little more than a
 * parent, a name and a position. Each builder method makes one control on the given parent, names
 * it, binds it to a field where it has one, places it and returns the pointer. The style set in
 * the object decides the height of captions and edits, the default caption width and whether
 * captions are lowered; buttons, options and panels take the same sizes in all styles. The object
 * keeps no record of the controls it made, so one constant instance can serve many forms.
 */
#include "framework/LayoutFormulario.h"

namespace {

// The suite's sizes.
constexpr int kAlturaRotulo = 18;   // a caption or a text on a record form
constexpr int kDescida = 3;         // caption below the top of the edit it names
constexpr int kAlturaEdicao = 22;   // an edit, a number, a date
constexpr int kLarguraRotulo = 110; // a caption whose form gives no column width
// The Dialogo style replaces three measures: caption height, edit height and default caption
// width.
constexpr int kAlturaRotuloDialogo = 16;
constexpr int kAlturaEdicaoDialogo = 21;
constexpr int kLarguraRotuloDialogo = 140;
constexpr int kLarguraPesquisa = 24; // the "..." button, as tall as the edit beside it
constexpr int kAlturaBotao = 26;     // a flat command button
constexpr int kLarguraBotao = 96;
constexpr int kLarguraBotaoLateral = 80;
constexpr int kMargemBotaoLateral = 4;
constexpr int kLarguraBotaoDialogo = 75;
constexpr int kAlturaBotaoDialogo = 25;
constexpr int kLarguraData = 100;
constexpr int kLarguraDataHora = 150;
constexpr int kAlturaOpcao = 20; // a radio button or a check box
constexpr int kMargemValor = 4;  // between a boxed value and the right edge of its box

// Returns the control in its own type, so creation and binding fit in one expression. An empty
// name or field is skipped and leaves the control as constructed.
template <class C>
C* liga(C* c, const std::string& nome, const std::string& campo) {
    if (!nome.empty()) c->setName(nome);
    if (!campo.empty()) c->setDataField(campo);
    return c;
}

// A value shown in a sunken white box.
void emCaixa(ui::Label* l) {
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A label does not paint its own background by default; without this the window colour set
    // next would not show.
    l->setAutoFillBackground(true);
    l->setColor(ui::clWindow);
    // The text is aligned right, so only the right side needs a margin to keep the last digit off
    // the frame.
    l->setContentsMargins(0, 0, kMargemValor, 0);
}

} // namespace

int TLayoutFormulario::alturaRotulo() const {
    return estilo_ == Estilo::Dialogo ? kAlturaRotuloDialogo : kAlturaRotulo;
}

int TLayoutFormulario::alturaEdicao() const {
    return estilo_ == Estilo::Dialogo ? kAlturaEdicaoDialogo : kAlturaEdicao;
}

// Lets a caller give one y for a caption and its edit. On a Ficha at y 10 the edit covers 10 to 32
// and the caption 13 to 31, which centres it roughly; the other styles put both at 10.
int TLayoutFormulario::descida() const { return estilo_ == Estilo::Ficha ? kDescida : 0; }

// The width a call gives, else the form's caption column, else the style's.
int TLayoutFormulario::larguraRotulo(int dada) const {
    // Zero or less means not given. With a form column of 130, a call with 90 gets 90 and a call
    // with 0 gets 130; with no form column either, 0 gives 110, or 140 in a dialog.
    if (dada > 0) return dada;
    if (larguraRotulo_ > 0) return larguraRotulo_;
    return estilo_ == Estilo::Dialogo ? kLarguraRotuloDialogo : kLarguraRotulo;
}

ui::Label* TLayoutFormulario::rotulo(QWidget* pai, const std::string& texto, int x, int y, int largura,
                                     const std::string& nome) const {
    auto* l = new ui::Label(pai, texto);
    if (!nome.empty()) l->setName(nome);
    // The width passes through larguraRotulo, so captions made without one line up in the form's
    // caption column.
    ui::setBounds(l, x, y + descida(), larguraRotulo(largura), alturaRotulo());
    return l;
}

ui::DBText* TLayoutFormulario::texto(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                                     int largura, bool negrito, db::DataSource* ds) const {
    auto* t = new ui::DBText(pai);
    if (!nome.empty()) t->setName(nome);
    // Without a source the control keeps the one it was constructed with; null is never passed on.
    if (ds) t->setDataSource(ds);
    t->setDataField(campo);
    // Lowered and sized like a caption, so the text reads on one line with the rotulo beside it.
    // The width is used as given, with no default.
    ui::setBounds(t, x, y + descida(), largura, alturaRotulo());
    if (negrito) ui::setBold(t, true);
    return t;
}

ui::DBEdit* TLayoutFormulario::edicao(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                                      int largura) const {
    // No data source is set here, unlike texto and valor, which can take one.
    auto* e = liga(new ui::DBEdit(pai), nome, campo);
    ui::setBounds(e, x, y, largura, alturaEdicao());
    return e;
}

ui::DBNumEdit* TLayoutFormulario::numero(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                                         int largura, int decimais, bool milhares) const {
    // Decimals and the thousands separator are constructor arguments, so they are settled before
    // the field is bound.
    auto* e = liga(new ui::DBNumEdit(pai, decimais, milhares), nome, campo);
    ui::setBounds(e, x, y, largura, alturaEdicao());
    return e;
}

ui::DBDateTimeEdit* TLayoutFormulario::data(QWidget* pai, const std::string& nome, const std::string& campo, int x,
                                            int y, ui::DateTimeEdit::Kind tipo, int largura) const {
    auto* e = liga(new ui::DBDateTimeEdit(pai, tipo), nome, campo);
    // Zero or less asks for the default width: 100 for a date alone, 150 for the other kinds,
    // which need room for the time.
    if (largura <= 0) largura = tipo == ui::DateTimeEdit::Kind::Date ? kLarguraData : kLarguraDataHora;
    ui::setBounds(e, x, y, largura, alturaEdicao());
    return e;
}

ui::DBComboBox* TLayoutFormulario::combo(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                                         int largura) const {
    // The items are not filled here; comboLivre is the one that takes a list.
    auto* c = liga(new ui::DBComboBox(pai), nome, campo);
    ui::setBounds(c, x, y, largura, alturaEdicao());
    return c;
}

ui::DBLookupComboBox* TLayoutFormulario::lista(QWidget* pai, const std::string& nome, const std::string& campo, int x,
                                               int y, int largura) const {
    // Only the field that receives the choice is bound; the rows offered are not set here.
    auto* c = liga(new ui::DBLookupComboBox(pai), nome, campo);
    ui::setBounds(c, x, y, largura, alturaEdicao());
    return c;
}

ui::DBMemo* TLayoutFormulario::memo(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                                    int largura, int altura) const {
    auto* m = liga(new ui::DBMemo(pai), nome, campo);
    // The height comes from the caller, as a memo spans several lines and no style height fits it.
    ui::setBounds(m, x, y, largura, altura);
    return m;
}

ui::DBText* TLayoutFormulario::valor(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                                     int largura, db::DataSource* ds) const {
    auto* t = new ui::DBText(pai);
    if (!nome.empty()) t->setName(nome);
    if (ds) t->setDataSource(ds);
    t->setDataField(campo);
    emCaixa(t);
    // Unlike texto this one has the height of an edit and is not lowered, so that its box lines up
    // with the edits in the same row.
    ui::setBounds(t, x, y, largura, alturaEdicao());
    return t;
}

ui::Label* TLayoutFormulario::valorLivre(QWidget* pai, const std::string& nome, int x, int y, int largura) const {
    auto* l = new ui::Label(pai);
    if (!nome.empty()) l->setName(nome);
    // Same box as valor, but bound to no field: whoever creates it must write the text.
    emCaixa(l);
    ui::setBounds(l, x, y, largura, alturaEdicao());
    return l;
}

ui::Edit* TLayoutFormulario::edicaoLivre(QWidget* pai, const std::string& nome, int x, int y, int largura) const {
    auto* e = new ui::Edit(pai);
    // Set without a test, so here an empty name is passed on, whereas comboLivre and valorLivre
    // skip it.
    e->setName(nome);
    ui::setBounds(e, x, y, largura, alturaEdicao());
    return e;
}

ui::NumEdit* TLayoutFormulario::numeroLivre(QWidget* pai, const std::string& nome, int x, int y, int largura,
                                            int decimais, bool milhares) const {
    auto* e = new ui::NumEdit(pai, decimais, milhares);
    e->setName(nome);
    ui::setBounds(e, x, y, largura, alturaEdicao());
    return e;
}

ui::DateTimeEdit* TLayoutFormulario::dataLivre(QWidget* pai, const std::string& nome, int x, int y,
                                               ui::DateTimeEdit::Kind tipo, int largura) const {
    auto* e = new ui::DateTimeEdit(pai, tipo);
    e->setName(nome);
    // Same default rule as data, so bound and free dates come out equally wide; keep the two in
    // step.
    if (largura <= 0) largura = tipo == ui::DateTimeEdit::Kind::Date ? kLarguraData : kLarguraDataHora;
    ui::setBounds(e, x, y, largura, alturaEdicao());
    return e;
}

ui::ComboBox* TLayoutFormulario::comboLivre(QWidget* pai, const std::string& nome, int x, int y, int largura,
                                            const std::vector<std::string>& itens) const {
    // The DropDownList style allows a choice from the list but no free typing.
    auto* c = new ui::ComboBox(pai, ui::ComboBox::Style::DropDownList);
    if (!nome.empty()) c->setName(nome);
    // An empty list is skipped, so a caller may fill the combo later.
    if (!itens.empty()) c->setItems(itens);
    ui::setBounds(c, x, y, largura, alturaEdicao());
    return c;
}

ui::RadioButton* TLayoutFormulario::opcao(QWidget* pai, const std::string& nome, const std::string& legenda, int x,
                                          int y, int largura) const {
    auto* r = new ui::RadioButton(pai, legenda);
    r->setName(nome);
    // The height is 20 in each style and matches marcacao, so radio buttons and check boxes can
    // share a row.
    ui::setBounds(r, x, y, largura, kAlturaOpcao);
    return r;
}

ui::CheckBox* TLayoutFormulario::marcacao(QWidget* pai, const std::string& nome, const std::string& legenda, int x,
                                          int y, int largura) const {
    auto* c = new ui::CheckBox(pai, legenda);
    c->setName(nome);
    ui::setBounds(c, x, y, largura, kAlturaOpcao);
    return c;
}

ui::SpeedButton* TLayoutFormulario::pesquisa(QWidget* pai, const std::string& nome, const std::string& dica, int x,
                                             int y) const {
    auto* b = new ui::SpeedButton(pai, "...", dica);
    b->setName(nome);
    // The height follows the style, 22 or 21 in a dialog, so the button stays flush with an edit
    // placed at the same y.
    ui::setBounds(b, x, y, kLarguraPesquisa, alturaEdicao());
    return b;
}

ui::SpeedButton* TLayoutFormulario::botao(QWidget* pai, const std::string& nome, const std::string& legenda,
                                          const std::string& dica, int x, int y, int largura) const {
    auto* b = new ui::SpeedButton(pai, legenda, dica);
    b->setName(nome);
    // Zero or less gives the default width of 96; the height is fixed at 26.
    ui::setBounds(b, x, y, largura > 0 ? largura : kLarguraBotao, kAlturaBotao);
    return b;
}

ui::SpeedButton* TLayoutFormulario::botaoLateral(QWidget* pai, const std::string& nome, const std::string& legenda,
                                                 const std::string& dica, int y) const {
    // Placed 4 from the left and 80 wide, so a side panel 88 wide leaves equal margins. The caller
    // picks only y, and buttons stacked closer than 26 would overlap.
    return botao(pai, nome, legenda, dica, kMargemBotaoLateral, y, kLarguraBotaoLateral);
}

ui::Button* TLayoutFormulario::botaoDialogo(QWidget* pai, const std::string& nome, const std::string& legenda, int x,
                                            int y) const {
    auto* b = new ui::Button(pai, legenda);
    b->setName(nome);
    // Always 75 by 25, whatever the style of the layout object.
    ui::setBounds(b, x, y, kLarguraBotaoDialogo, kAlturaBotaoDialogo);
    return b;
}

ui::Panel* TLayoutFormulario::painel(QWidget* pai, const std::string& nome, ui::Align lado, int tamanho,
                                     ui::Panel::Bevel borda) const {
    auto* p = new ui::Panel(pai);
    p->setName(nome);
    p->setBevel(borda);
    // For a panel at the top or bottom tamanho is the height; for the other alignments it is the
    // width.
    const bool deitado = lado == ui::Align::alTop || lado == ui::Align::alBottom;
    // The 100 only fills the side that the alignment will stretch: alTop with 40 starts as 100 by
    // 40, alLeft with 88 as 88 by 100. The bounds come before setAlign so that the panel already
    // has its thickness when it is docked.
    ui::setBounds(p, 0, 0, deitado ? 100 : tamanho, deitado ? tamanho : 100);
    ui::setAlign(p, lado);
    return p;
}
