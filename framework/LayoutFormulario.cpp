#include "framework/LayoutFormulario.h"

namespace {

// The suite's sizes.
constexpr int kAlturaRotulo = 18;   // a caption or a text on a record form
constexpr int kDescida = 3;         // caption below the top of the edit it names
constexpr int kAlturaEdicao = 22;   // an edit, a number, a date
constexpr int kLarguraRotulo = 110; // a caption whose form gives no column width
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

template <class C>
C* liga(C* c, const std::string& nome, const std::string& campo) {
    if (!nome.empty()) c->setName(nome);
    c->setDataField(campo);
    return c;
}

} // namespace

TLayoutFormulario::TLayoutFormulario(Estilo estilo, int larguraRotulo)
    : alturaRotulo_(estilo == Estilo::Dialogo ? kAlturaRotuloDialogo : kAlturaRotulo),
      descida_(estilo == Estilo::Ficha ? kDescida : 0),
      alturaEdicao_(estilo == Estilo::Dialogo ? kAlturaEdicaoDialogo : kAlturaEdicao),
      larguraRotulo_(larguraRotulo > 0 ? larguraRotulo
                                       : (estilo == Estilo::Dialogo ? kLarguraRotuloDialogo : kLarguraRotulo)) {}

ui::Label* TLayoutFormulario::rotulo(QWidget* pai, const std::string& texto, int x, int y, int largura,
                                     const std::string& nome) const {
    auto* l = new ui::Label(pai, texto);
    if (!nome.empty()) l->setName(nome);
    ui::setBounds(l, x, y + descida_, largura > 0 ? largura : larguraRotulo_, alturaRotulo_);
    return l;
}

ui::DBText* TLayoutFormulario::texto(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                                     int largura, bool negrito, db::DataSource* ds) const {
    auto* t = new ui::DBText(pai);
    if (!nome.empty()) t->setName(nome);
    if (ds) t->setDataSource(ds);
    t->setDataField(campo);
    ui::setBounds(t, x, y + descida_, largura, alturaRotulo_);
    if (negrito) ui::setBold(t, true);
    return t;
}

ui::DBEdit* TLayoutFormulario::edicao(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                                      int largura) const {
    auto* e = liga(new ui::DBEdit(pai), nome, campo);
    ui::setBounds(e, x, y, largura, alturaEdicao_);
    return e;
}

ui::DBNumEdit* TLayoutFormulario::numero(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                                         int largura, int decimais, bool milhares) const {
    auto* e = liga(new ui::DBNumEdit(pai, decimais, milhares), nome, campo);
    ui::setBounds(e, x, y, largura, alturaEdicao_);
    return e;
}

ui::DBDateTimeEdit* TLayoutFormulario::data(QWidget* pai, const std::string& nome, const std::string& campo, int x,
                                            int y, ui::DateTimeEdit::Kind tipo, int largura) const {
    auto* e = liga(new ui::DBDateTimeEdit(pai, tipo), nome, campo);
    if (largura <= 0) largura = tipo == ui::DateTimeEdit::Kind::Date ? kLarguraData : kLarguraDataHora;
    ui::setBounds(e, x, y, largura, alturaEdicao_);
    return e;
}

ui::DBComboBox* TLayoutFormulario::combo(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                                         int largura) const {
    auto* c = liga(new ui::DBComboBox(pai), nome, campo);
    ui::setBounds(c, x, y, largura, alturaEdicao_);
    return c;
}

ui::DBLookupComboBox* TLayoutFormulario::lista(QWidget* pai, const std::string& nome, const std::string& campo, int x,
                                               int y, int largura) const {
    auto* c = liga(new ui::DBLookupComboBox(pai), nome, campo);
    ui::setBounds(c, x, y, largura, alturaEdicao_);
    return c;
}

ui::DBMemo* TLayoutFormulario::memo(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                                    int largura, int altura) const {
    auto* m = liga(new ui::DBMemo(pai), nome, campo);
    ui::setBounds(m, x, y, largura, altura);
    return m;
}

ui::Edit* TLayoutFormulario::edicaoLivre(QWidget* pai, const std::string& nome, int x, int y, int largura) const {
    auto* e = new ui::Edit(pai);
    e->setName(nome);
    ui::setBounds(e, x, y, largura, alturaEdicao_);
    return e;
}

ui::NumEdit* TLayoutFormulario::numeroLivre(QWidget* pai, const std::string& nome, int x, int y, int largura,
                                            int decimais, bool milhares) const {
    auto* e = new ui::NumEdit(pai, decimais, milhares);
    e->setName(nome);
    ui::setBounds(e, x, y, largura, alturaEdicao_);
    return e;
}

ui::SpeedButton* TLayoutFormulario::pesquisa(QWidget* pai, const std::string& nome, const std::string& dica, int x,
                                             int y) const {
    auto* b = new ui::SpeedButton(pai, "...", dica);
    b->setName(nome);
    ui::setBounds(b, x, y, kLarguraPesquisa, alturaEdicao_);
    return b;
}

ui::SpeedButton* TLayoutFormulario::botao(QWidget* pai, const std::string& nome, const std::string& legenda,
                                          const std::string& dica, int x, int y, int largura) const {
    auto* b = new ui::SpeedButton(pai, legenda, dica);
    b->setName(nome);
    ui::setBounds(b, x, y, largura > 0 ? largura : kLarguraBotao, kAlturaBotao);
    return b;
}

ui::SpeedButton* TLayoutFormulario::botaoLateral(QWidget* pai, const std::string& nome, const std::string& legenda,
                                                 const std::string& dica, int y) const {
    return botao(pai, nome, legenda, dica, kMargemBotaoLateral, y, kLarguraBotaoLateral);
}

ui::Button* TLayoutFormulario::botaoDialogo(QWidget* pai, const std::string& nome, const std::string& legenda, int x,
                                            int y) const {
    auto* b = new ui::Button(pai, legenda);
    b->setName(nome);
    ui::setBounds(b, x, y, kLarguraBotaoDialogo, kAlturaBotaoDialogo);
    return b;
}

ui::Panel* TLayoutFormulario::painel(QWidget* pai, const std::string& nome, ui::Align lado, int tamanho) const {
    auto* p = new ui::Panel(pai);
    p->setName(nome);
    p->setBevel(ui::Panel::Bevel::None);
    const bool deitado = lado == ui::Align::alTop || lado == ui::Align::alBottom;
    ui::setBounds(p, 0, 0, deitado ? 100 : tamanho, deitado ? tamanho : 100);
    ui::setAlign(p, lado);
    return p;
}
