/*
 * Walks the running application through its windows and saves pictures of them as PNG files. A
 * timer drives it: each tick looks up the front window and tries the current step of the current
 * group, finding windows and controls by object name. A step that cannot act yet is tried again on
 * the next tick; one that waits too long makes the walk give up its group, close the modal windows
 * and go on with the next group. group_, step_ and ticks_ hold the position and the waiting time,
 * previous_ the window already seen. After the last group the application must end by itself, or
 * the walk ends it with exit code 8.
 */
#include "host/ScreenTour.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTabWidget>

#include <cstdio>

namespace {

using Op = ScreenTour::Op;
using Step = ScreenTour::Step;

// How often the walk looks at the screens, and how long it waits for a window to appear.
constexpr int kTickMs = 20;
// Counted from the start of a step: a picture is taken on the step's third tick at the earliest,
// about 60 ms in.
constexpr int kSettleTicks = 3;
// 5000 / 20 = 250 ticks; the tests use >, so a wait is given up on tick 251, after about five
// seconds.
constexpr int kPatienceTicks = 5000 / kTickMs;

// These must equal the windows' objectName exactly; a renamed form is not found and its group is
// skipped.
const QString kLista = QStringLiteral("F_RecebimentoGado");
const QString kRegistro = QStringLiteral("F_RecebimentoGadoDetalhe");
const QString kEntrada = QStringLiteral("F_RecebimentoGadoDetalheRecebimento");
const QString kNota = QStringLiteral("F_OrdemCompraDetalheNFP");
const QString kConferencia = QStringLiteral("F_RecebimentoConferenciaDocumentacao");

// An empty file names the picture after the window; the name travels in the step's text field.
Step shot(const QString& file = {}) { return {Op::Shot, {}, {}, file}; }
Step click(const QString& window, const QString& button) { return {Op::Click, window, button, {}}; }
// Names no window: it closes whichever one is in front when the step runs.
Step close() { return {Op::Close, {}, {}, {}}; }
Step page(const QString& window, const QString& tab) { return {Op::Page, window, tab, {}}; }
Step row(const QString& window, const QString& grid, const QString& cell) { return {Op::Row, window, grid, cell}; }
Step choose(const QString& window, const QString& combo, const QString& item) {
    return {Op::Choose, window, combo, item};
}
Step type(const QString& window, const QString& edit, const QString& text) { return {Op::Type, window, edit, text}; }

// The record of an order of the list, opened with "Altera" on the row showing its number.
std::vector<Step> abreOrdem(const QString& ordem) { return {row(kLista, "DBGrid1", ordem), click(kLista, "B_Altera")}; }

// Lets groups share an opening such as abreOrdem; the left list is taken by value, so appending
// does not touch the caller's.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The walk on the demo data: company 1 weighs its animals by pen (line 1) and checks the documents
// of the orders bound for a destination that requires it; company 2 (line 4) weighs the trucks of
// an order on their own and types the head counts. Closed arrivals are looked at (an open one
// would be saved on its items page); every window is left with its cancel or close, so the walk
// writes nothing.
std::vector<ScreenTour::Group> passeio() {
    // Groups start from the list and must return to it, so the closes have to match the windows
    // opened: the invoice group opens the record, the invoice, its item and the search, and ends
    // with four closes.
    const QString linha1 = QStringLiteral("Abate Bovinos - Turno A");
    const QString linha4 = QStringLiteral("Abate Bovinos - Unidade Jatobá");
    // Orders of tomorrow's slaughter: received and closed, being received (an arrival still open,
    // with its invoice and truck weighing), and one whose destination requires the document check.
    const QString kRecebida1 = "10165", kRecebendo1 = "10164", kConferida1 = "1002";
    const QString kRecebida2 = "2002", kRecebendo2 = "10186";
    return {
        {kLista, {shot()}},
        {"F_FiltroGlobal2", {click(kLista, "B_Filtro"), shot(), close()}},
        {kRegistro, {click(kLista, "B_Altera"), shot(), close()}},
        {"F_VisualizacaoRelatorio, PrinterSetupDialog",
         {click(kLista, "B_Print"), shot(), click("F_VisualizacaoRelatorio", "B_Imprime"), shot(), close(), close()}},
        {kRegistro + "_NotasFiscais, " + kNota + ", " + kNota + "Item, F_PesquisaGlobal5",
         abreOrdem(kRecebendo1) + std::vector<Step>{page(kRegistro, "TabSheet3"), shot(kRegistro + "_NotasFiscais"),
                                                    click(kRegistro, "SpeedButton1"), shot(),
                                                    page(kNota, "TabSheet_Atestados"), shot(kNota + "_Atestados"),
                                                    page(kNota, "TabSheet_Itens"), click(kNota, "B_AlteraItem"), shot(),
                                                    click(kNota + "Item", "B_PesquisaEspecie"), shot(), close(),
                                                    close(), close(), close()}},
        {kEntrada + " (Pesagem, Transporte, Itens), F_RecebimentoGadoDetalheRecebimentoPesagem",
         abreOrdem(kRecebida1) + std::vector<Step>{page(kRegistro, "TabSheet2"), click(kRegistro, "SpeedButton6"),
                                                   page(kEntrada, "TabSheet_Pesagem"), shot(kEntrada + "_Pesagem"),
                                                   page(kEntrada, "TabSheet_Transporte"),
                                                   shot(kEntrada + "_Transporte"), page(kEntrada, "TabSheet_Itens"),
                                                   shot(kEntrada + "_Itens"), click(kEntrada, "SpeedButton17"), shot(),
                                                   close(), close(), close()}},
        {kConferencia + ", F_LoginOrdemCompra",
         abreOrdem(kConferida1) + std::vector<Step>{page(kRegistro, "TabSheet2"), click(kRegistro, "SpeedButton5"),
                                                    shot(), type(kConferencia, "DBEdit_Nome", "Paulo Henrique Clara"),
                                                    type(kConferencia, "DBEdit_CPF", "52998224725"),
                                                    click(kConferencia, "B_Confirmar"), shot(),
                                                    click("F_LoginOrdemCompra", "B_Cancel"),
                                                    click(kConferencia, "B_Cancelar"), close()}},
        {"F_RecebimentoGadoDetalheRecebimentoDetalhe",
         std::vector<Step>{choose(kLista, "DBLookupComboBox1", linha4)} + abreOrdem(kRecebida2) +
             std::vector<Step>{page(kRegistro, "TabSheet2"), click(kRegistro, "SpeedButton6"),
                               page(kEntrada, "TabSheet_Itens"), click(kEntrada, "SpeedButton17"), shot(), close(),
                               close(), close()}},
        {kRegistro + "_Pesagem, F_RecebimentoGadoDetalhePesagem",
         abreOrdem(kRecebendo2) + std::vector<Step>{page(kRegistro, "TabSheet1"), shot(kRegistro + "_Pesagem"),
                                                    click(kRegistro, "b_AlteraPesagem"), shot(), close(), close(),
                                                    choose(kLista, "DBLookupComboBox1", linha1)}},
        {"Sair", {click(kLista, "B_Sair")}},
    };
}

// Drops the mnemonic mark, so that a button shown as "&Sim" matches the text "Sim".
QString semAtalho(QString s) { return s.remove(QLatin1Char('&')).trimmed(); }

} // namespace

ScreenTour::ScreenTour(QString dir, QObject* parent) : QObject(parent), dir_(std::move(dir)), groups_(passeio()) {
    QDir().mkpath(dir_);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start(kTickMs);
}

// Popups, tool windows and tooltips are top-level widgets too; checking the type keeps an open
// combo list from passing for a screen.
bool ScreenTour::isScreen(const QWidget* w) {
    const Qt::WindowType t = w->windowType();
    return w->isVisible() && (t == Qt::Window || t == Qt::Dialog);
}

// A modal window comes first because it is the one taking input. The active window can be null, as
// when another application has the focus; then any visible screen serves, and null means there is
// none.
QWidget* ScreenTour::frontWindow() {
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    if (QWidget* a = QApplication::activeWindow(); a && isScreen(a)) return a;
    QWidget* last = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isScreen(w)) last = w;
    return last;
}

QWidget* ScreenTour::window(const QString& name) const {
    QWidget* w = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (isScreen(t) && t->objectName() == name) w = t;
    return w;
}

// Hidden and disabled controls count as missing, so a step waits until its control can be used. A
// button on an unselected tab page is hidden, which is why a Page step goes before its Click.
template <class T>
T* ScreenTour::control(const Step& s) const {
    QWidget* w = window(s.window);
    T* c = w ? w->findChild<T*>(s.control) : nullptr;
    return c && c->isVisible() && c->isEnabled() ? c : nullptr;
}

void ScreenTour::tick() {
    QWidget* front = frontWindow();
    if (skipping_) {
        // Back to the list one window a tick, the innermost first, so that each window's own
        // loop ends before the next is closed; a question on the way is left without saving.
        if (++ticks_ > kPatienceTicks) {
            // ticks_ is not reset between closes, so this limit covers the whole way back, however
            // many windows are open.
            std::fprintf(stderr, "talvo_host: cannot get back to the list\n");
            timer_.stop();
            QCoreApplication::exit(8);
        } else if (auto* box = qobject_cast<QMessageBox*>(front)) {
            box->reject();
        } else if (QWidget* m = QApplication::activeModalWidget()) {
            m->close();
        } else {
            // No modal window left is taken as being back at the list. With three nested windows
            // that close without a question, the fourth tick gets here.
            skipping_ = false;
            nextGroup();
        }
        return;
    }
    // Also keeps groups_ from being indexed past its end.
    if (group_ >= groups_.size()) {
        // "Sair" was pressed: the host ends by itself; if it does not, that is a fault.
        if (++ticks_ > kPatienceTicks) {
            std::fprintf(stderr, "talvo_host: the module's windows stayed open after Sair:");
            for (QWidget* w : QApplication::topLevelWidgets())
                if (isScreen(w)) std::fprintf(stderr, " %s", w->objectName().toLocal8Bit().constData());
            std::fprintf(stderr, "\n");
            // Stopped before exit(), which only asks the event loops to return, so that no further
            // tick repeats the message.
            timer_.stop();
            QCoreApplication::exit(8);
        }
        return;
    }
    const std::vector<Step>& g = groups_[group_].steps;
    if (step_ >= g.size()) {
        nextGroup();
        return;
    }
    // Counted before the attempt, so a step's first try sees ticks_ at 1.
    ++ticks_;
    runStep(g[step_], front);
}

void ScreenTour::runStep(const Step& s, QWidget* front) {
    // A message the walk did not ask for (a refusal, a device that does not answer) ends the group.
    if (auto* box = qobject_cast<QMessageBox*>(front); box && s.op != Op::Answer && ticks_ > kSettleTicks) {
        // Reached from the step's fourth tick on, so a Shot on its third tick or a Close on its
        // first can still deal with a message box.
        skip(QStringLiteral("the message \"%1\" came").arg(box->text()));
        return;
    }
    switch (s.op) {
    case Op::Shot:
        // After a click: wait for the new window to come to the front and settle.
        if (absent(front == previous_ || !front, QStringLiteral("no window opened"))) return;
        if (ticks_ < kSettleTicks) return;
        save(front, s.text);
        advance(front);
        return;
    case Op::Click: {
        auto* b = control<QAbstractButton>(s);
        if (absent(!b, s.control + " is not available")) return;
        // Records the window in front before the click, so that a Shot that follows waits for a
        // different one.
        advance(front);
        // Queued: the click may open a modal window whose loop runs this timer.
        QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
        return;
    }
    case Op::Close:
        if (!front) return;
        front->close();
        advance(nullptr);
        return;
    case Op::Page: {
        // Does not use control(), which would refuse the page: a page that is not selected is
        // hidden.
        QWidget* w = window(s.window);
        QWidget* pagina = w ? w->findChild<QWidget*>(s.control) : nullptr;
        QTabWidget* abas = nullptr;
        // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is not the
        // page's direct parent and has to be searched for upwards.
        for (QWidget* p = pagina ? pagina->parentWidget() : nullptr; p && !abas; p = p->parentWidget())
            abas = qobject_cast<QTabWidget*>(p);
        const int i = abas ? abas->indexOf(pagina) : -1;
        // i < 0 also covers a null abas and must be tested first.
        if (absent(i < 0 || !abas->isTabVisible(i) || !abas->isTabEnabled(i), s.control + " is not available")) return;
        abas->setCurrentIndex(i);
        // The next picture is of the same window.
        advance(nullptr);
        return;
    }
    case Op::Row: {
        auto* grade = control<QAbstractItemView>(s);
        QAbstractItemModel* m = grade ? grade->model() : nullptr;
        // The first cell, row by row, whose trimmed display text equals the wanted one wins. A
        // grid still being filled is searched again on the next tick.
        for (int r = 0; m && r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data().toString().trimmed() == s.text) {
                    grade->setCurrentIndex(m->index(r, c));
                    advance(front);
                    return;
                }
        absent(true, s.control + " shows no row " + s.text);
        return;
    }
    case Op::Choose: {
        auto* combo = control<QComboBox>(s);
        const int i = combo ? combo->findText(s.text) : -1;
        if (absent(i < 0, s.control + " offers no " + s.text)) return;
        // Moves on first because setCurrentIndex can run connected slots at once, before it
        // returns.
        advance(front);
        combo->setCurrentIndex(i);
        // Qt emits activated only for a choice made by the user, so setting the index in code has
        // to be followed by this call for its handlers to run.
        QMetaObject::invokeMethod(combo, "activated", Qt::QueuedConnection, Q_ARG(int, i));
        return;
    }
    case Op::Type: {
        QWidget* edit = control<QWidget>(s);
        if (absent(!edit, s.control + " is not available")) return;
        // Focus as if reached with Tab: a plain QLineEdit then selects its contents, and the typed
        // text replaces them.
        edit->setFocus(Qt::TabFocusReason);
        for (const QChar ch : s.text) {
            // Qt's codes for digits and basic Latin letters equal the uppercase character: 'a'
            // gives Key_A with the text "a". Other characters go under Key_Space, but the event's
            // text still carries the real one.
            const int key = ch.isDigit() || ch.isLetter() ? int(ch.toUpper().unicode()) : int(Qt::Key_Space);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(edit, &press);
            QCoreApplication::sendEvent(edit, &release);
        }
        advance(front);
        return;
    }
    case Op::Answer: {
        // With no message box in front the button list is empty, and the step waits like the
        // others.
        auto* box = qobject_cast<QMessageBox*>(front);
        for (QAbstractButton* b : box ? box->buttons() : QList<QAbstractButton*>{})
            if (semAtalho(b->text()) == s.text) {
                advance(nullptr);
                QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
                return;
            }
        absent(true, QStringLiteral("no message offers \"%1\"").arg(s.text));
        return;
    }
    }
}

// Returns missing unchanged, so callers can leave on it; the group is given up only once the
// patience has run out.
bool ScreenTour::absent(bool missing, const QString& why) {
    if (missing && ticks_ > kPatienceTicks) skip(why);
    return missing;
}

// Passing null lets the next Shot accept the window already in front; passing the window makes it
// wait for another. Clearing ticks_ gives the next step its full patience.
void ScreenTour::advance(QWidget* front) {
    previous_ = front;
    ++step_;
    ticks_ = 0;
}

// Only marks the group as given up: tick() then closes the windows and calls nextGroup(), so the
// group's remaining steps are not run. The walk goes on, and the exit code is not touched here.
void ScreenTour::skip(const QString& why) {
    std::fprintf(stdout, "screenshot: %s not reached: %s; skipped\n", groups_[group_].reaches.toLocal8Bit().constData(),
                 why.toLocal8Bit().constData());
    std::fflush(stdout);
    skipping_ = true;
    ticks_ = 0;
}

void ScreenTour::nextGroup() {
    ++group_;
    step_ = 0;
    ticks_ = 0;
    // The window in front now counts as seen, so a group that opened with a Shot would wait for a
    // new one.
    previous_ = frontWindow();
}

void ScreenTour::save(QWidget* w, const QString& file) {
    // Pictures with the same name replace each other, so a window taken on several tabs needs a
    // file name for each, such as kRegistro + "_Pesagem".
    const QString name = !file.isEmpty()             ? file
                         : w->objectName().isEmpty() ? QStringLiteral("window")
                                                     : w->objectName();
    const QString path = QDir(dir_).filePath(name + ".png");
    // grab() renders the widget itself, so windows lying over it do not appear. A failed write is
    // reported and the walk goes on.
    if (w->grab().save(path))
        std::fprintf(stdout, "screenshot: %s\n", path.toLocal8Bit().constData());
    else
        std::fprintf(stderr, "talvo_host: cannot write %s\n", path.toLocal8Bit().constData());
    std::fflush(stdout);
}
