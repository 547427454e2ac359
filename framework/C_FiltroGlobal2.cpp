/*
 * Lets the user edit a list of criteria and turns them into the WHERE part of a caller's query.
 * Filtro collects the caller's fields and parameter values, shows the dialog and, on OK, passes to
 * AplicaFiltro, which cuts out the old filter, builds the new one with MontaClausulaFiltro, tries
 * it on QryTeste and only then changes the caller's statement. The criteria live in Q_Criterio;
 * the grid of rows is a window on that dataset, writing into it what is typed and redrawing when
 * its data link reports a change. OK tells the caller whether the filter took effect.
 */
#include "framework/C_FiltroGlobal2.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <array>

#include "framework/LayoutFormulario.h"
#include "framework/U_BarraFerramentas.h"
#include "platform/db/Errors.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Action.h"
#include "platform/ui/Dialogs.h"

using rtl::Trim;
using rtl::UpperCase;

// ---- literals ----------------------------------------------------------------------------------

const std::vector<std::string>& OperadoresFiltro() {
    // These names are both what the combo box offers and what is stored in the criteria. Each
    // needs an entry in the table of OperadorSql, or a criterion using it is refused as invalid.
    static const std::vector<std::string> ops = {"CONTENDO", "DENTRO", "DIFERENTE",   "ENTRE", "FINALIZADO",  "IGUAL",
                                                 "INICIADO", "MAIOR",  "MAIOR IGUAL", "MENOR", "MENOR IGUAL", "NULO"};
    return ops;
}

// Matches the name exactly, so the caller trims it and puts it in upper case first. An unknown
// name gives an empty string, which MontaClausulaFiltro takes as an invalid criterion.
std::string OperadorSql(std::string_view operador) {
    static const std::vector<std::pair<std::string, std::string>> tabela = {
        {"IGUAL", "="},         {"DIFERENTE", "<>"},   {"MAIOR", ">"},       {"MAIOR IGUAL", ">="},
        {"MENOR", "<"},         {"MENOR IGUAL", "<="}, {"CONTENDO", "LIKE"}, {"INICIADO", "LIKE"},
        {"FINALIZADO", "LIKE"}, {"ENTRE", "BETWEEN"},  {"DENTRO", "IN"},     {"NULO", "IS NULL"}};
    for (const auto& [op, sql] : tabela)
        if (op == operador) return sql;
    return {};
}

namespace {

bool digito(char c) { return c >= '0' && c <= '9'; }

// [+-] digits [sep digits] | [+-] sep digits, with '.' (and ',' when allowed) as separator.
std::optional<std::string> numero(std::string_view t, bool aceitaVirgula) {
    // Rebuilds the number character by character, so the result holds only an optional minus,
    // digits and one point, and can stand in a statement without quotes. "1234,5" gives "1234.5"
    // when the comma is allowed, "-.5" gives "-0.5", "7." gives "7.0" and "+3" gives "3".
    // "1.234,5" is refused at its second separator.
    size_t i = 0;
    std::string r;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') r += '-';
        ++i;
    }
    bool antes = false, depois = false, separador = false;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (digito(c)) {
            (separador ? depois : antes) = true;
            r += c;
        } else if ((c == '.' || (aceitaVirgula && c == ',')) && !separador) {
            separador = true;
            if (!antes) r += '0';
            r += '.';
        } else {
            return std::nullopt;
        }
    }
    // At least one digit is required: an empty text, a lone sign and a lone separator end here.
    if (!antes && !depois) return std::nullopt;
    if (separador && !depois) r += '0';
    return r;
}

} // namespace

// A single value may use the decimal comma. Inside a list the comma separates the items, so
// ListaDentroSql calls numero without it.
std::optional<std::string> LiteralNumeroSql(std::string_view texto) { return numero(rtl::TrimView(texto), true); }

// Reads what was typed for DENTRO as a list of quoted texts and plain numbers and writes it anew,
// so nothing of the typed text reaches the statement unparsed. 'A', 10 becomes ('A', 10), and 1,5
// becomes (1, 5), two items and not a decimal. The user types no parentheses: "(1" is not a number
// and the whole list is refused.
std::optional<std::string> ListaDentroSql(std::string_view texto) {
    const std::string_view s = texto;
    if (s.find('\0') != std::string_view::npos) return std::nullopt;
    std::vector<std::string> itens;
    size_t i = 0;
    const size_t n = s.size();
    auto pulaBrancos = [&] {
        while (i < n && static_cast<unsigned char>(s[i]) <= ' ') ++i;
    };
    // Each turn reads one item and the comma after it. The loop ends only after an item, so an
    // empty list and a trailing comma both fail at the top.
    for (;;) {
        pulaBrancos();
        if (i >= n) return std::nullopt; // empty list, or a comma with nothing after it
        if (s[i] == '\'') {
            std::string valor;
            size_t j = i + 1;
            bool fechou = false;
            // Two quotes in a row stand for one quote inside the text: 'D''x' is read as D'x.
            // Commas and blanks between quotes belong to the item.
            while (j < n) {
                if (s[j] == '\'') {
                    if (j + 1 < n && s[j + 1] == '\'') {
                        valor += '\'';
                        j += 2;
                        continue;
                    }
                    fechou = true;
                    break;
                }
                valor += s[j++];
            }
            if (!fechou) return std::nullopt;
            // The unescaped text is quoted again by LiteralSql; when that refuses it, the whole
            // list is refused.
            auto lit = LiteralSql(valor);
            if (!lit) return std::nullopt;
            itens.push_back(*lit);
            i = j + 1;
        } else {
            // An unquoted item runs up to the next comma or blank. The comparison is made on
            // unsigned bytes, so accented letters above 127 do not count as blanks.
            size_t j = i;
            while (j < n && s[j] != ',' && static_cast<unsigned char>(s[j]) > ' ') ++j;
            auto num = numero(s.substr(i, j - i), false);
            if (!num) return std::nullopt;
            itens.push_back(*num);
            i = j;
        }
        pulaBrancos();
        if (i >= n) break;
        // After an item only a comma may follow, so 'A' 'B' without one is refused.
        if (s[i] != ',') return std::nullopt;
        ++i;
    }
    std::string r = "(";
    for (size_t k = 0; k < itens.size(); ++k) {
        if (k) r += ", ";
        r += itens[k];
    }
    return r + ")";
}

// Builds the filter as lines: the marker, "WHERE ", then one line per criterion. NOME INICIADO Jo
// followed by OU VALOR ENTRE 1 and 5 gives the conditions NOME LIKE 'Jo%' and, on the next line,
// OR VALOR BETWEEN 1 AND 5, when NOME is a text and VALOR a number. `tipoCampo` decides which
// fields exist and how their values are written. No criteria give no lines, not even the marker.
TClausulaFiltro MontaClausulaFiltro(const std::vector<TCriterioFiltro>& criterios,
                                    const std::function<std::optional<db::FieldType>(const std::string&)>& tipoCampo) {
    TClausulaFiltro r;
    // Errors are only noted and the loop goes on, so a bad date in a later criterion is still
    // found after another kind of error.
    bool invalido = false, dataInvalida = false;
    for (size_t i = 0; i < criterios.size(); ++i) {
        const TCriterioFiltro& c = criterios[i];
        const std::string campo = Trim(c.Campo);
        const std::string op = UpperCase(Trim(c.Operador));
        const std::string opSql = OperadorSql(op);
        std::optional<db::FieldType> tipo;
        // An empty name, or one with a zero character in it, is not looked up; it leaves `tipo`
        // unset and so makes the criterion invalid.
        if (!campo.empty() && campo.find('\0') == std::string::npos) tipo = tipoCampo(campo);
        if (opSql.empty() || !tipo) invalido = true;

        std::string valor;
        // A list is not matched against the type of the field here; a mismatch shows when the
        // server refuses the test statement.
        if (op == "DENTRO") {
            auto lista = ListaDentroSql(c.Valor1);
            if (lista)
                valor = *lista;
            else
                invalido = true;
        } else if (op != "NULO" && !opSql.empty()) {
            // Writes one typed value as a literal for the type of the field. ENTRE calls it twice,
            // once for each end of the range.
            auto prepara = [&](const std::string& digitado) -> std::string {
                std::string v = Trim(digitado);
                // The LIKE operators search for what was typed, a backslash included.
                if (opSql == "LIKE") v = PadraoLike(v);
                if (op == "CONTENDO")
                    v = "%" + v + "%";
                else if (op == "INICIADO")
                    v += "%";
                else if (op == "FINALIZADO")
                    v = "%" + v;
                if (!tipo) return {};
                switch (*tipo) {
                case db::FieldType::String: {
                    auto lit = LiteralSql(v);
                    if (lit) return *lit;
                    invalido = true;
                    return {};
                }
                case db::FieldType::Date:
                case db::FieldType::DateTime: {
                    rtl::TDateTime d;
                    if (!rtl::TryStrToDate(v, d)) {
                        dataInvalida = true;
                        return {};
                    }
                    // The date is written from its parsed value with two-digit day and month, so
                    // 5/3/2024 is sent as 05/03/2024 and the format given to TO_DATE always fits
                    // the order of the parts.
                    return "TO_DATE('" + rtl::FormatDateTime("dd/mm/yyyy", d) + "', 'DD-MM-YYYY')";
                }
                default: {
                    auto num = LiteralNumeroSql(v);
                    if (num) return *num;
                    invalido = true;
                    return {};
                }
                }
            };
            valor = prepara(c.Valor1);
            if (op == "ENTRE") valor += " AND " + prepara(c.Valor2);
        }

        // The connector of the first criterion is ignored, and anything but OU counts as AND. No
        // parentheses are added, so the SQL precedence applies: A OU B E C means A OR (B AND C).
        const std::string conector = i == 0 ? "" : (UpperCase(Trim(c.Conector)) == "OU" ? "OR" : "AND");
        if (i == 0) {
            r.Linhas.push_back(kMarcadorWhere);
            r.Linhas.push_back("WHERE ");
        }
        r.Linhas.push_back(conector + "  " + IdentificadorSql(campo) + " " + opSql + " " + valor);
    }
    // A date error takes precedence over the others because it has its own message. The lines are
    // dropped in either case, so a caller cannot use half a clause.
    if (dataInvalida || invalido) {
        r.Resultado = dataInvalida ? TResultadoClausula::DataInvalida : TResultadoClausula::CriterioInvalido;
        r.Linhas.clear();
    }
    return r;
}

// ---- the criteria rows -------------------------------------------------------------------------

namespace {
// The index into this array is the column number used all through the grid: the same order holds
// for kEsquerda, kLargura and Linha::coluna.
const char* const kColunas[5] = {"CONECTOR", "CAMPO", "OPERADOR", "VALOR1", "VALOR2"};
// The captions above the rows, and a row's combo boxes and edits (as tall as the suite's edits).
constinit const TLayoutFormulario kLayoutFiltro(TLayoutFormulario::Estilo::FichaSemDescida);
constexpr int kAlturaLinha = 28;
constexpr int kTopoCampo = 3; // a row's controls below its top
// Left and width of each column inside a row.
constexpr int kEsquerda[5] = {4, 52, 246, 360, 514};
// Each column ends 4 pixels before the next begins (4 + 44 = 48, then 52; 52 + 190 = 242, then
// 246). The last ends at 514 + 150 = 664, inside the row panel of 668.
constexpr int kLargura[5] = {44, 190, 110, 150, 150};
} // namespace

// Shows the criteria through a fixed set of kLinhasVisiveis screen rows whose controls are created
// once and reused. Screen row i stands for criterion topo_ + i, so scrolling only changes topo_
// and redraws. The dataset holds the truth: a control first writes to the current record, and
// `atualiza` then fills the controls from the dataset.
class TF_FiltroGlobal2::TGradeCriterios : public QFrame {
public:
    struct Linha {
        QFrame* painel = nullptr;
        ui::ComboBox* conector = nullptr;
        ui::ComboBox* campo = nullptr;
        ui::ComboBox* operador = nullptr;
        ui::Edit* valor1 = nullptr;
        ui::Edit* valor2 = nullptr;
        // Gives the control of a column number, in the order of kColunas; a number outside 0 to 3
        // yields valor2.
        QWidget* coluna(int c) const {
            switch (c) {
            case 0: return conector;
            case 1: return campo;
            case 2: return operador;
            case 3: return valor1;
            default: return valor2;
            }
        }
    };

    TGradeCriterios(TF_FiltroGlobal2* dono, QWidget* parent) : QFrame(parent), dono_(dono), link_(this) {
        setObjectName("DBCtrlGrid1");
        setFrameShape(QFrame::Box);
        for (int i = 0; i < kLinhasVisiveis; ++i) {
            Linha l;
            l.painel = new QFrame(this);
            l.painel->setObjectName(QString("DBCtrlGrid1_Painel%1").arg(i + 1));
            l.painel->setGeometry(1, 1 + i * kAlturaLinha, 668, kAlturaLinha);
            l.painel->setAutoFillBackground(true);
            l.conector = kLayoutFiltro.comboLivre(l.painel, {}, kEsquerda[0], kTopoCampo, kLargura[0], {"E", "OU"});
            l.campo = kLayoutFiltro.comboLivre(l.painel, {}, kEsquerda[1], kTopoCampo, kLargura[1]);
            l.operador = kLayoutFiltro.comboLivre(l.painel, {}, kEsquerda[2], kTopoCampo, kLargura[2]);
            l.operador->setSorted(true);
            l.operador->setItems(OperadoresFiltro());
            l.valor1 = kLayoutFiltro.edicaoLivre(l.painel, {}, kEsquerda[3], kTopoCampo, kLargura[3]);
            l.valor2 = kLayoutFiltro.edicaoLivre(l.painel, {}, kEsquerda[4], kTopoCampo, kLargura[4]);
            // The five controls of a row report focus and clicks to eventFilter, which makes their
            // criterion the current one.
            for (int c = 0; c < 5; ++c) l.coluna(c)->installEventFilter(this);
            const int linha = i;
            for (int c = 0; c < 3; ++c) {
                auto* combo = static_cast<ui::ComboBox*>(l.coluna(c));
                combo->onChange = [this, linha, c](QObject* sender) { escolheu(linha, c, sender); };
            }
            for (int c = 3; c < 5; ++c) {
                auto* edit = static_cast<ui::Edit*>(l.coluna(c));
                // textEdited comes only from the user's typing and not from setText, so the
                // refresh in `atualiza` does not come back here as input. The guarded pointer
                // covers the case that the edit is gone when the action runs.
                QObject::connect(edit, &QLineEdit::textEdited, edit, [this, linha, c, edit](const QString&) {
                    QPointer<ui::Edit> e(edit);
                    ui::runAction(edit, [this, linha, c, e] {
                        if (e) digitou(linha, c, ui::str(e->QLineEdit::text()));
                    });
                });
            }
            linhas_[static_cast<size_t>(i)] = l;
        }
        barra_ = new QScrollBar(Qt::Vertical, this);
        barra_->setObjectName("DBCtrlGrid1_Barra");
        barra_->setGeometry(671, 1, 16, kLinhasVisiveis * kAlturaLinha);
        // Moves the window over the criteria without changing the current one, hence the redraw
        // that does not scroll back to it. Changes made by `atualiza` itself are ignored through
        // atualizando_.
        QObject::connect(barra_, &QScrollBar::valueChanged, this, [this](int v) {
            if (atualizando_) return;
            topo_ = v;
            atualiza(false);
        });
        // The width is the bar's left 671 plus its 16 and a border of 2, which makes 689; the
        // height adds the same 2 to the rows.
        setFixedSize(689, kLinhasVisiveis * kAlturaLinha + 2);
        // Linked only now that the rows and the bar exist, since a notification of the link runs
        // `atualiza`, which uses them all.
        link_.setDataSource(&dono_->DS_Criterio);
        atualiza(true);
    }

    // New items can leave a combo box without its selection, so the rows are filled again from the
    // dataset.
    void defineCampos(const std::vector<std::string>& campos) {
        for (auto& l : linhas_) l.campo->setItems(campos);
        atualiza(true);
    }

    // The row of the current criterion, nullptr when it is not on screen.
    const Linha* linhaAtual() const {
        db::Query* q = link_.dataSet();
        if (!q || !q->active()) return nullptr;
        // The result is null when the current criterion has been scrolled out of sight or the
        // query holds none, so callers have to test it.
        int i = q->displayIndex() - topo_;
        if (i < 0 || i >= kLinhasVisiveis || q->displayIndex() >= q->displayCount()) return nullptr;
        return &linhas_[static_cast<size_t>(i)];
    }
    const Linha& linha(int i) const { return linhas_.at(static_cast<size_t>(i)); }
    int topo() const { return topo_; }

    // Shows the criteria from the first row on screen; with `mostraAtual`, scrolls so that the
    // current criterion is visible.
    void atualiza(bool mostraAtual) {
        db::Query* q = link_.dataSet();
        const bool ativo = q && q->active();
        const int n = ativo ? q->displayCount() : 0;
        const int atual = ativo ? q->displayIndex() : -1;
        if (mostraAtual && atual >= 0) {
            // Scrolls by the least that brings the current criterion into view. If 8 rows were
            // visible, criterion 9 would set the top to 9 - 8 + 1 = 2, showing 2 to 9.
            if (atual < topo_) topo_ = atual;
            if (atual >= topo_ + kLinhasVisiveis) topo_ = atual - kLinhasVisiveis + 1;
        }
        // After a deletion the old top can lie too far down; the clamp pulls it back so that no
        // empty rows appear while criteria are hidden above.
        topo_ = std::clamp(topo_, 0, std::max(0, n - kLinhasVisiveis));
        // Setting the range or the value makes the bar emit valueChanged, whose handler would call
        // this method again; the flag holds it off.
        atualizando_ = true;
        barra_->setRange(0, std::max(0, n - kLinhasVisiveis));
        barra_->setPageStep(kLinhasVisiveis);
        barra_->setValue(topo_);
        atualizando_ = false;
        for (int i = 0; i < kLinhasVisiveis; ++i) {
            Linha& l = linhas_[static_cast<size_t>(i)];
            const int idx = topo_ + i;
            const bool mostra = idx < n;
            // Screen rows past the last criterion hide their controls but keep their panel, so the
            // grid keeps its size.
            for (int c = 0; c < 5; ++c) l.coluna(c)->setVisible(mostra);
            QPalette p = l.painel->palette();
            p.setColor(QPalette::Window,
                       idx == atual && mostra ? QColor(0xE8, 0xF0, 0xFF) : palette().color(QPalette::Base));
            l.painel->setPalette(p);
            if (!mostra) continue;
            std::string v[5];
            for (int c = 0; c < 5; ++c) {
                db::Field* f = q->findField(kColunas[c]);
                if (!f) continue;
                // The current row is read from the field, which includes an edit in progress; the
                // others are read by their position.
                v[c] = idx == atual ? f->asString() : q->valueAt(idx, *f).toString();
            }
            for (int c = 0; c < 3; ++c) {
                auto* combo = static_cast<ui::ComboBox*>(l.coluna(c));
                // Signals are blocked so that showing a value does not count as a choice and put
                // the record into edit. A stored text that is not among the items gives index -1
                // and an empty combo box.
                QSignalBlocker b(combo);
                const int k = combo->findText(ui::qstr(Trim(v[c])));
                if (combo->currentIndex() != k) combo->setCurrentIndex(k);
            }
            for (int c = 3; c < 5; ++c) {
                auto* edit = static_cast<ui::Edit*>(l.coluna(c));
                // The text is set only when it differs. Each keystroke is written to the dataset
                // and comes back here through the link; setting the same text again would move the
                // caret to the end.
                if (ui::str(edit->QLineEdit::text()) != v[c]) {
                    QSignalBlocker b(edit);
                    edit->QLineEdit::setText(ui::qstr(v[c]));
                }
                if (db::Field* f = q->findField(kColunas[c]); f && f->size() > 0) edit->setMaxLength(f->size());
            }
            const std::string op = UpperCase(Trim(v[2]));
            // The second value can be typed only for ENTRE, the first for everything but NULO.
            l.valor1->setReadOnly(op == "NULO");
            l.valor2->setReadOnly(op != "ENTRE");
        }
    }

    // Makes the criterion of screen row `linha` the current one.
    void vaiPara(int linha) {
        db::Query* q = link_.dataSet();
        if (!q || !q->active()) return;
        const int idx = topo_ + linha;
        if (idx >= q->displayCount() || idx == q->displayIndex()) return;
        q->setRecNo(idx + 1);
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::FocusIn || ev->type() == QEvent::MouseButtonPress ||
            ev->type() == QEvent::MouseButtonDblClick) {
            for (int i = 0; i < kLinhasVisiveis; ++i) {
                const Linha& l = linhas_[static_cast<size_t>(i)];
                for (int c = 0; c < 5; ++c) {
                    if (l.coluna(c) != obj) continue;
                    const QEvent::Type tipo = ev->type();
                    // The move comes first because DBEdit1Click and DBEdit2Click reach their edit
                    // through the current criterion. Everything is captured by value, as the event
                    // object does not outlive this call.
                    ui::runAction(obj, [this, i, c, tipo, obj] {
                        vaiPara(i);
                        if (c == 3 && tipo != QEvent::FocusIn) dono_->DBEdit1Click(obj);
                        if (c == 4) dono_->DBEdit2Click(obj);
                    });
                    // False lets the control go on to handle the event itself, so the click still
                    // places the caret or opens the list.
                    return false;
                }
            }
        }
        return QFrame::eventFilter(obj, ev);
    }
    // One notch of a usual wheel is 120 units and moves one row; turning it up gives a positive
    // delta and so a smaller top. Only the view moves, the current criterion stays.
    void wheelEvent(QWheelEvent* e) override { barra_->setValue(barra_->value() - e->angleDelta().y() / 120); }

private:
    // Turns notifications of the dataset into redraws. Opening, reloading and moving scroll to the
    // current criterion; a changed field or edit state redraws in place.
    class Link : public db::DataLink {
    public:
        explicit Link(TGradeCriterios* g) : g_(g) {}

    protected:
        void activeChanged() override { g_->atualiza(true); }
        void dataSetChanged() override { g_->atualiza(true); }
        void dataSetScrolled() override { g_->atualiza(true); }
        void recordChanged(db::Field*) override { g_->atualiza(false); }
        void editingChanged() override { g_->atualiza(false); }

    private:
        TGradeCriterios* g_;
    };

    db::Field* campoDe(int coluna) {
        db::Query* q = link_.dataSet();
        return q ? q->findField(kColunas[coluna]) : nullptr;
    }

    void escolheu(int linha, int coluna, QObject* sender) {
        db::Query* q = link_.dataSet();
        if (!q || !q->active()) return;
        vaiPara(linha);
        db::Field* f = campoDe(coluna);
        if (!f) return;
        auto* combo = static_cast<ui::ComboBox*>(linhas_[static_cast<size_t>(linha)].coluna(coluna));
        // The record has to be in edit before the field is set. The order with vaiPara matters
        // too: edit() acts on the current record, which must already be the one of this row.
        q->edit();
        f->setAsString(combo->text());
        // Another operator can make typed values meaningless, so the dialog clears them and sets
        // the edits accordingly.
        if (coluna == 2) dono_->DBComboBox2Change(sender);
    }

    // The text arrives as an argument, read before vaiPara, because a move redraws the edits from
    // the dataset and would replace what was just typed.
    void digitou(int linha, int coluna, const std::string& texto) {
        db::Query* q = link_.dataSet();
        if (!q || !q->active()) return;
        vaiPara(linha);
        db::Field* f = campoDe(coluna);
        if (!f || f->readOnly()) return;
        q->edit();
        f->setAsString(texto);
    }

    TF_FiltroGlobal2* dono_;
    Link link_;
    std::array<Linha, kLinhasVisiveis> linhas_;
    QScrollBar* barra_ = nullptr;
    int topo_ = 0;
    bool atualizando_ = false;
};

// ---- the dialog --------------------------------------------------------------------------------

TF_FiltroGlobal2::TF_FiltroGlobal2(QWidget* owner) : ui::Form(owner) {
    setObjectName("F_FiltroGlobal2");
    setCaption("Filtro");
    setBorderStyle(ui::BorderStyle::bsSingle);
    setPosition(ui::Position::poScreenCenter);
    setClientSize(697, 318);
    setKeyPreview(true);

    Q_Criterio.setName("Q_Criterio");
    // The same five columns in the same order as the list form's Q_Criterio_Filtro2; a column
    // added or moved here has to change there as well, since records are copied between them by
    // position.
    Q_Criterio.sql().setLines({"select  rpad(' ',2)::varchar(2) conector, ", "rpad(' ',30)::varchar(30) campo,",
                               "rpad(' ',15)::varchar(15) operador,", "rpad(' ',40)::varchar(40) valor1,",
                               "rpad(' ',40)::varchar(40) valor2", "where 1 = 0"});
    // Statements with only a comment let the cached rows be edited although no table stands behind
    // them.
    Upd_Criterio.insertSQL().setText("/* inserido para permitir inserir */");
    Upd_Criterio.modifySQL().setText("/* inserido para permitir alterar */");
    Upd_Criterio.deleteSQL().setText("/* inserido para permitir excluir */");
    Q_Criterio.setCachedUpdates(true);
    Q_Criterio.setUpdateObject(&Upd_Criterio);
    Q_Criterio.afterInsert = [this](db::Query& q) { Q_CriterioAfterInsert(q); };
    QryTeste.setName("QryTeste");

    const TBarraFerramentas barra = CriaBarraFerramentas(this, 697);
    Panel_ToolBar = barra.Panel_ToolBar;
    ToolBar1 = barra.ToolBar1;
    B_OK = ToolBar1->addButton("B_OK", "&OK");
    B_Cancela = ToolBar1->addButton("B_Cancela", "&Cancela");
    B_OK->onClick = [this](QObject* s) { B_OKClick(s); };
    B_Cancela->onClick = [this](QObject* s) { B_CancelaClick(s); };

    Label_Criterio = kLayoutFiltro.rotulo(this, "Critério de Seleção", 8, 41, 300, "Label_Criterio");
    ui::setBold(Label_Criterio, true);
    const char* cabecalhos[3] = {"Campo", "Operador", "Valor"};
    // Three captions for five columns: the connector has none, and "Valor" stands over the first
    // of the two value columns. The 4 added below is the left of the grid inside the form.
    const int posicoes[3] = {kEsquerda[1], kEsquerda[2], kEsquerda[3]};
    for (int i = 0; i < 3; ++i)
        kLayoutFiltro.rotulo(this, cabecalhos[i], 4 + posicoes[i], 63, 100, std::string("Label_") + cabecalhos[i]);
    DBNavigator1_Insere = new QToolButton(this);
    DBNavigator1_Insere->setObjectName("DBNavigator1_Insere");
    DBNavigator1_Insere->setText("+");
    DBNavigator1_Insere->setToolTip("Inserir critério");
    DBNavigator1_Insere->setGeometry(633, 40, 28, 22);
    DBNavigator1_Exclui = new QToolButton(this);
    DBNavigator1_Exclui->setObjectName("DBNavigator1_Exclui");
    DBNavigator1_Exclui->setText("−");
    DBNavigator1_Exclui->setToolTip("Excluir critério");
    DBNavigator1_Exclui->setGeometry(663, 40, 28, 22);
    connect(DBNavigator1_Insere, &QToolButton::clicked, this,
            [this] { ui::runAction(DBNavigator1_Insere, [this] { InsereCriterio(); }); });
    connect(DBNavigator1_Exclui, &QToolButton::clicked, this,
            [this] { ui::runAction(DBNavigator1_Exclui, [this] { ExcluiCriterio(); }); });

    DBCtrlGrid1 = new TGradeCriterios(this, this);
    DBCtrlGrid1->move(4, 84);
}

TF_FiltroGlobal2::~TF_FiltroGlobal2() = default;

// This and the next four give the controls of the current criterion, which differ from one
// criterion to the next, so the pointer should not be kept across a move. They return null when
// that criterion is not on screen.
ui::ComboBox* TF_FiltroGlobal2::DBComboBox3() const {
    auto* l = DBCtrlGrid1->linhaAtual();
    return l ? l->conector : nullptr;
}
ui::ComboBox* TF_FiltroGlobal2::DBComboBox1() const {
    auto* l = DBCtrlGrid1->linhaAtual();
    return l ? l->campo : nullptr;
}
ui::ComboBox* TF_FiltroGlobal2::DBComboBox2() const {
    auto* l = DBCtrlGrid1->linhaAtual();
    return l ? l->operador : nullptr;
}
ui::Edit* TF_FiltroGlobal2::DBEdit1() const {
    auto* l = DBCtrlGrid1->linhaAtual();
    return l ? l->valor1 : nullptr;
}
ui::Edit* TF_FiltroGlobal2::DBEdit2() const {
    auto* l = DBCtrlGrid1->linhaAtual();
    return l ? l->valor2 : nullptr;
}

void TF_FiltroGlobal2::FormCreate() { ui::Form::FormCreate(); }

void TF_FiltroGlobal2::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    ui::Form::FormKeyDown(Key, Shift);
    // Esc leaves the dialog as "Cancela" does.
    if (Key == Qt::Key_Escape && Shift == Qt::NoModifier) {
        Key = 0;
        B_Cancela->click();
    }
}

void TF_FiltroGlobal2::FormShow() {
    ui::Form::FormShow();
    DBCtrlGrid1->atualiza(true);
    // With no criterion there is no row to focus, and the focus stays where it is.
    if (auto* c = DBComboBox1()) c->SetFocus();
}

// Always starts empty, since the statement returns no rows: criteria left in the cache are
// discarded. The caller copies its remembered ones in afterwards.
void TF_FiltroGlobal2::AbreCriterios() {
    Q_Criterio.close();
    Q_Criterio.open();
}

// Takes the values as stored, blanks included; MontaClausulaFiltro does the trimming. A row still
// in edit has to be posted before this, as AplicaFiltro does.
std::vector<TCriterioFiltro> TF_FiltroGlobal2::Criterios() {
    std::vector<TCriterioFiltro> r;
    if (!Q_Criterio.active()) return r;
    db::Field* f[5];
    for (int c = 0; c < 5; ++c) f[c] = &Q_Criterio.fieldByName(kColunas[c]);
    const int n = Q_Criterio.displayCount();
    for (int i = 0; i < n; ++i) {
        TCriterioFiltro c;
        c.Conector = Q_Criterio.valueAt(i, *f[0]).toString();
        c.Campo = Q_Criterio.valueAt(i, *f[1]).toString();
        c.Operador = Q_Criterio.valueAt(i, *f[2]).toString();
        c.Valor1 = Q_Criterio.valueAt(i, *f[3]).toString();
        c.Valor2 = Q_Criterio.valueAt(i, *f[4]).toString();
        r.push_back(std::move(c));
    }
    return r;
}

// Fills a new criterion so that only the value remains to be typed. For rows copied in by
// CopiaRegistros these defaults are overwritten at once.
void TF_FiltroGlobal2::Q_CriterioAfterInsert(db::Query& q) {
    q.fieldByName("CONECTOR").setAsString("E");
    q.fieldByName("OPERADOR").setAsString("IGUAL");
    if (Trim(q.fieldByName("CAMPO").asString()).empty()) q.fieldByName("CAMPO").setAsString(CampoDefault);
}

// Drops the values the new operator does not use: going from ENTRE 1 and 5 to IGUAL keeps the 1
// and clears the 5, while NULO clears both. Otherwise a value in an edit that can no longer be
// typed in would stay behind in the record.
void TF_FiltroGlobal2::DBComboBox2Change(QObject*) {
    if (!Q_Criterio.active() || Q_Criterio.displayCount() == 0) return;
    const std::string op = UpperCase(Trim(Q_Criterio.fieldByName("OPERADOR").asString()));
    Q_Criterio.edit();
    if (op == "NULO") Q_Criterio.fieldByName("VALOR1").setAsString("");
    if (op != "ENTRE") Q_Criterio.fieldByName("VALOR2").setAsString("");
    DBEdit1Click(nullptr);
    DBEdit2Click(nullptr);
}

void TF_FiltroGlobal2::DBEdit1Click(QObject*) {
    ui::Edit* e = DBEdit1();
    if (!e || !Q_Criterio.active()) return;
    const bool nulo = UpperCase(Trim(Q_Criterio.fieldByName("OPERADOR").asString())) == "NULO";
    e->setReadOnly(nulo);
    e->setCursor(nulo ? Qt::ForbiddenCursor : Qt::IBeamCursor);
}

void TF_FiltroGlobal2::DBEdit2Click(QObject*) {
    ui::Edit* e = DBEdit2();
    if (!e || !Q_Criterio.active()) return;
    const bool entre = UpperCase(Trim(Q_Criterio.fieldByName("OPERADOR").asString())) == "ENTRE";
    e->setReadOnly(!entre);
    e->setCursor(entre ? Qt::IBeamCursor : Qt::ForbiddenCursor);
}

void TF_FiltroGlobal2::B_OKClick(QObject*) { setModalResult(ui::mrOk); }
void TF_FiltroGlobal2::B_CancelaClick(QObject*) { setModalResult(ui::mrCancel); }

void TF_FiltroGlobal2::InsereCriterio() {
    if (!Q_Criterio.active()) AbreCriterios();
    Q_Criterio.append();
}

void TF_FiltroGlobal2::ExcluiCriterio() {
    if (!Q_Criterio.active() || Q_Criterio.displayCount() == 0) return;
    Q_Criterio.remove();
}

// Has to run after the statement of `q` has been set, because the values are put into the
// parameters that statement has. Names it does not contain are passed over.
void TF_FiltroGlobal2::RestauraParametros(db::Query& q) const {
    for (const ParametroGuardado& p : ParametersValues) {
        db::Param* alvo = q.params().findParam(p.nome);
        if (!alvo) continue;
        alvo->setDataType(p.tipo);
        alvo->setValue(p.valor);
    }
}

// Works on the caller's query in place and reports through OK. A cancel leaves the statement
// untouched, and the caller's criteria are expected in Q_Criterio already; when it is closed, an
// empty set is opened.
void TF_FiltroGlobal2::Filtro(db::Query& MTable) {
    // 1. the fields offered: the columns of the statement (a calculated field is not one)
    CamposFiltro.clear();
    for (int i = 0; i < MTable.fieldCount(); ++i)
        if (!MTable.field(i).calculated()) CamposFiltro.push_back(MTable.field(i).fieldName());
    // The first column becomes the field proposed for a new criterion, or an empty text when the
    // query has no fields.
    CampoDefault = CamposFiltro.empty() ? std::string() : CamposFiltro.front();
    DBCtrlGrid1->defineCampos(CamposFiltro);

    // 2. the parameter values, kept while the statement is rewritten
    struct Limpa {
        // Clears the kept values on every way out: cancel, success, and the exception raised for
        // an invalid date.
        std::vector<ParametroGuardado>& v;
        ~Limpa() { v.clear(); }
    } limpa{ParametersValues};
    ParametersValues.clear();
    db::Params& ps = MTable.params();
    for (int i = 0; i < ps.count(); ++i) ParametersValues.push_back({ps[i].name(), ps[i].dataType(), ps[i].value()});

    // 3.
    const std::vector<std::string> sqlOriginal = MTable.sql().lines();
    if (!Q_Criterio.active()) AbreCriterios();
    if (!Q_Criterio.isEmpty()) Q_Criterio.first();
    // Reset before the dialog is shown, so that a cancel cannot be taken for a filter that was
    // applied.
    OK = false;

    // 4.
    if (ui::showModal(*this) != ui::mrOk) return;

    // One message serves an invalid criterion, a refused test and a list that would not open. An
    // invalid date does not get here, because AplicaFiltro shows its own message and leaves by
    // exception.
    if (!AplicaFiltro(MTable, sqlOriginal)) ui::messageDlg("Erro no Critério de Seleção!", ui::Icon::Error, ui::mbOK);
}

// Needs ParametersValues filled by Filtro. The caller's statement stays untouched until the test
// has passed, and `sqlOriginal` is what it returns to when the list then fails to open. True means
// the list is open with the new filter.
bool TF_FiltroGlobal2::AplicaFiltro(db::Query& MTable, const std::vector<std::string>& sqlOriginal) {
    // A criterion still being typed counts.
    if (Q_Criterio.active()) Q_Criterio.checkBrowseMode();
    const std::vector<TCriterioFiltro> criterios = Criterios();

    // 5. the ordering part is kept aside; the previous filter goes
    std::vector<std::string> trabalho = sqlOriginal;
    std::vector<std::string> ordem;
    auto ultimaCom = [&trabalho](const char* marcador) {
        for (int i = static_cast<int>(trabalho.size()) - 1; i >= 0; --i)
            if (trabalho[static_cast<size_t>(i)].find(marcador) != std::string::npos) return i;
        return -1;
    };
    const int iOrdem = ultimaCom(kMarcadorOrderBy);
    if (iOrdem > 0) {
        ordem.assign(trabalho.begin() + iOrdem, trabalho.end());
        trabalho.resize(static_cast<size_t>(iOrdem));
    }
    const int iWhere = ultimaCom(kMarcadorWhere);
    if (iWhere > 0) trabalho.resize(static_cast<size_t>(iWhere));

    // 6. the new WHERE part
    TClausulaFiltro clausula =
        MontaClausulaFiltro(criterios, [&MTable](const std::string& nome) -> std::optional<db::FieldType> {
            db::Field* f = MTable.findField(nome);
            if (!f || f->calculated()) return std::nullopt;
            return f->dataType();
        });
    if (clausula.Resultado == TResultadoClausula::DataInvalida) {
        ui::messageDlg("Data Inválida!\nFormato válido : DD/MM/AAAA", ui::Icon::Error, ui::mbOK);
        // Leaves by exception, so the generic error message of Filtro is not shown after this one.
        // The list has not been changed yet.
        db::Abort();
    }
    if (clausula.Resultado != TResultadoClausula::Ok) return false;
    // Without criteria nothing is added, and the statement ends up with no filter and no WHERE
    // marker.
    trabalho.insert(trabalho.end(), clausula.Linhas.begin(), clausula.Linhas.end());

    // 7. the test: the statement with a condition that is never true, read with no row
    // wanted, so that the server checks names, types and values without reading the table
    std::vector<std::string> teste = trabalho;
    // The extra condition continues the WHERE part when there is one; without criteria there is no
    // WHERE yet, so it has to start one.
    teste.push_back(criterios.empty() ? "WHERE 1 = 0" : "AND 1 = 0");
    teste.push_back("LIMIT 0");
    QryTeste.close();
    QryTeste.sql().setLines(teste);
    RestauraParametros(QryTeste);
    try {
        QryTeste.open();
        QryTeste.close();
    } catch (const db::EAbort&) {
        // EAbort is passed on and not reported as a wrong criterion; every other exception of the
        // test means that the server refused the statement.
        throw;
    } catch (const std::exception&) {
        QryTeste.close();
        return false;
    }

    // 8. the list gets its new statement, its parameters and its ordering back
    const bool estavaAberta = MTable.active();
    std::vector<std::string> novo = trabalho;
    // The saved part begins with the ORDER BY marker, so later ordering and filtering find it
    // again.
    novo.insert(novo.end(), ordem.begin(), ordem.end());
    MTable.sql().setLines(novo);
    RestauraParametros(MTable);
    try {
        MTable.open();
    } catch (const db::EAbort&) {
        throw;
    } catch (const std::exception&) {
        // A value the server refuses only while reading rows: the list goes back to what it
        // showed.
        MTable.sql().setLines(sqlOriginal);
        RestauraParametros(MTable);
        if (estavaAberta) {
            try {
                // A second failure is not raised: the result is false in either case, and the
                // caller shows the message for it.
                MTable.open();
            } catch (const std::exception&) {
            }
        }
        return false;
    }
    // Set only once the list is open with the new statement; B_FiltroClick relies on it to decide
    // whether these criteria become the remembered ones.
    OK = true;
    return true;
}
