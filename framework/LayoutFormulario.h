#pragma once
// Places a form's controls the one way the suite lays them out: a caption, a bound edit, a
// number, a date, a bold text of a field, a value in a sunken box, the "..." search button
// beside an edit, a command button, a radio button, a check box, an aligned panel. The
// suite's sizes (heights, the search button's width, default widths) live in
// LayoutFormulario.cpp; a form gives only positions and the widths that are its own.
//
// Two styles:
//   - Ficha: the record forms. A row is an edit's height (22); a caption or a text beside an
//     edit sits 3 pixels lower, so its letters meet the edit's. Forms whose captions stand above
//     their values, or beside texts only, use FichaSemDescida (same sizes, no drop).
//   - Dialogo: the small modal dialogs (login, document check): 16-pixel captions, 21-pixel
//     edits, 75x25 push buttons.
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"

namespace db {
class DataSource;
}

class TLayoutFormulario {
public:
    enum class Estilo { Ficha, FichaSemDescida, Dialogo };

    // larguraRotulo: the width of a caption when the call gives none (the form's caption column).
    // A constant expression: a builder in a form's name space is ready before any code of the
    // library runs. The library makes its search dialogs while it is being loaded, possibly
    // before the dynamic initialisers of their files; their builders are declared constinit.
    constexpr explicit TLayoutFormulario(Estilo estilo = Estilo::Ficha, int larguraRotulo = 0)
        : estilo_(estilo), larguraRotulo_(larguraRotulo) {}

    // A caption; `nome` may be empty.
    ui::Label* rotulo(QWidget* pai, const std::string& texto, int x, int y, int largura = 0,
                      const std::string& nome = {}) const;
    // A field's display text; bold unless said otherwise. `ds` when the parent form's is not the one.
    ui::DBText* texto(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y, int largura,
                      bool negrito = true, db::DataSource* ds = nullptr) const;
    ui::DBEdit* edicao(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                       int largura) const;
    ui::DBNumEdit* numero(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y, int largura,
                          int decimais = 0, bool milhares = false) const;
    // A date (100 wide) or a date and time (150 wide) unless the width is given.
    ui::DBDateTimeEdit* data(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                             ui::DateTimeEdit::Kind tipo = ui::DateTimeEdit::Kind::Date, int largura = 0) const;
    ui::DBComboBox* combo(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                          int largura) const;
    // A lookup list; `campo` empty for one bound to no field (the form reads its key value).
    ui::DBLookupComboBox* lista(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                                int largura) const;
    ui::DBMemo* memo(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y, int largura,
                     int altura) const;
    // A value (a total, a difference) in a sunken white box as tall as an edit, right-aligned:
    // a field's value, or a caption the form writes.
    ui::DBText* valor(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y, int largura,
                      db::DataSource* ds = nullptr) const;
    ui::Label* valorLivre(QWidget* pai, const std::string& nome, int x, int y, int largura) const;
    // Edits not bound to a field.
    ui::Edit* edicaoLivre(QWidget* pai, const std::string& nome, int x, int y, int largura) const;
    ui::NumEdit* numeroLivre(QWidget* pai, const std::string& nome, int x, int y, int largura, int decimais,
                             bool milhares) const;
    ui::DateTimeEdit* dataLivre(QWidget* pai, const std::string& nome, int x, int y,
                                ui::DateTimeEdit::Kind tipo = ui::DateTimeEdit::Kind::Date, int largura = 0) const;
    // A list to choose from (no typing), with its items.
    ui::ComboBox* comboLivre(QWidget* pai, const std::string& nome, int x, int y, int largura,
                             const std::vector<std::string>& itens = {}) const;
    // A radio button and a check box with their captions, 20 high.
    ui::RadioButton* opcao(QWidget* pai, const std::string& nome, const std::string& legenda, int x, int y,
                           int largura) const;
    ui::CheckBox* marcacao(QWidget* pai, const std::string& nome, const std::string& legenda, int x, int y,
                           int largura) const;
    // The "..." button that opens a search, beside an edit of the same row.
    ui::SpeedButton* pesquisa(QWidget* pai, const std::string& nome, const std::string& dica, int x, int y) const;
    // A command button: a flat one (with its hint) or, in dialogs, a push button.
    ui::SpeedButton* botao(QWidget* pai, const std::string& nome, const std::string& legenda, const std::string& dica,
                           int x, int y, int largura = 0) const;
    // A button of the strip beside a grid (add, change, delete): 80 wide, 4 from the strip's left.
    ui::SpeedButton* botaoLateral(QWidget* pai, const std::string& nome, const std::string& legenda,
                                  const std::string& dica, int y) const;
    ui::Button* botaoDialogo(QWidget* pai, const std::string& nome, const std::string& legenda, int x, int y) const;
    // A panel aligned to a side of its parent (the other size follows the side), without bevel
    // unless one is given (the search dialogs' raised strip).
    ui::Panel* painel(QWidget* pai, const std::string& nome, ui::Align lado, int tamanho,
                      ui::Panel::Bevel borda = ui::Panel::Bevel::None) const;

    int alturaRotulo() const;
    int alturaEdicao() const;
    int descida() const;

private:
    int larguraRotulo(int dada) const;

    Estilo estilo_;
    int larguraRotulo_;
};
