/*
 * Puts messages, choosers and modal loops on screen through the installed driver, or through one
 * shared Qt driver when none is installed. The convenience calls at the end fill a Message and
 * pass it to dialogs(), so changing the driver redirects them as well. In the Qt driver a dialog
 * lives on the stack, opens over the owner window and is brought to the front by a timer that its
 * own loop runs. The choosers write to the caller's struct only after the user accepted. The
 * installed pointer and the title are plain statics without a lock, shared by everything here.
 */
#include "platform/ui/Dialogs.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

#include "platform/ui/Action.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/OwnerWindow.h"

namespace ui {
namespace {

// Not owned, and null stands for the Qt driver. An installed driver must outlive its stay here,
// since dialogs() dereferences this pointer.
Dialogs* installedDialogs = nullptr;

// Built on first use and kept until the program ends. The class holds no state of its own, so one
// object serves nested dialogs too.
QtDialogs& qtDriver() {
    static QtDialogs d;
    return d;
}

// A local static, so the title exists even when the initialiser of another static asks for it.
std::string& titleStore() {
    static std::string t = "Talvo";
    return t;
}

// Line breaks as the screens write them: "\r\n", "\n" or a lone "\r".
QString lines(const std::string& s) {
    QString t = qstr(s);
    // The pair has to go first: with the lone "\r" replaced before it, "a\r\nb" would become
    // "a\n\nb" and show a blank line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// Ctrl+C on a message puts its caption, text and buttons on the clipboard, as plain text between
// dashed lines: what a person pastes into a support request (or a test reads through the X
// clipboard without calling into the program).
class MessageCopier : public QObject {
public:
    // The box is the parent as well as the watched object, so it deletes the copier and nobody
    // else has to.
    explicit MessageCopier(QMessageBox* box) : QObject(box), box_(box) { box->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        // Only a key press that reaches the box itself counts; one made on a focused button gets
        // here when the button lets it propagate.
        if (o != box_ || e->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(e)->matches(QKeySequence::Copy))
            return false;
        const QString traco = QStringLiteral("---------------------------\n");
        QString botoes;
        // The "&" that marks the Alt letter is dropped, and trimmed() below cuts the last gap: Yes
        // and No are copied as "Sim   Não".
        for (QAbstractButton* b : box_->buttons())
            botoes += QString(b->text()).remove(QLatin1Char('&')) + QStringLiteral("   ");
        QGuiApplication::clipboard()->setText(traco + box_->windowTitle() + QLatin1Char('\n') + traco + box_->text() +
                                              QLatin1Char('\n') + traco + botoes.trimmed() + QLatin1Char('\n') + traco);
        // True ends the key here, so the box does no copying of its own over this text.
        return true;
    }

private:
    QMessageBox* box_;
};

const char* buttonCaption(MsgButton b) {
    switch (b) {
    case mbOK: return "OK";
    case mbCancel: return "Cancelar";
    case mbYes: return "&Sim";
    case mbNo: return "&Não";
    case mbAbort: return "&Abortar";
    case mbRetry: return "&Repetir";
    case mbIgnore: return "&Ignorar";
    case mbAll: return "&Todos";
    case mbNoToAll: return "N&ão para todos";
    case mbYesToAll: return "S&im para todos";
    case mbClose: return "&Fechar";
    default: return "";
    }
}

// The role lets Qt place the button as the platform does, so the order on screen can differ from
// buttonList(). It has no part in the answer, which message() finds by comparing button pointers.
QMessageBox::ButtonRole roleOf(MsgButton b) {
    switch (b) {
    case mbOK:
    case mbYes:
    case mbYesToAll:
    case mbAll: return QMessageBox::AcceptRole;
    case mbNo:
    case mbNoToAll: return QMessageBox::NoRole;
    case mbCancel:
    case mbAbort:
    case mbClose: return QMessageBox::RejectRole;
    default: return QMessageBox::ActionRole;
    }
}

// A dialog of the seam comes up on top of the window it comes from, with the keyboard, once
// its own loop shows it.
void frontWhenShown(QDialog& d) {
    // A zero timer fires only when an event loop runs, which is inside exec(), after the dialog is
    // shown. With the dialog as context the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &d, [p = &d] { detail::bringToFront(p); });
}

// The answer when no button was clicked, taken from the mildest one present: Yes, No and Cancel
// give mrCancel, Yes and No give mrNo, OK alone gives mrOk. A set with none of the three gives
// mrCancel.
int closeAnswer(Buttons buttons) {
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    if (buttons & mbOK) return mrOk;
    return mrCancel;
}

} // namespace

// Takes a single button; a combination of bits falls through to mrNone. The table is needed
// because the numbers don't follow the bits: mbYes is 1 << 2, or 4, while mrYes is 6.
int resultOf(MsgButton b) {
    switch (b) {
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbClose: return mrClose;
    default: return mrNone;
    }
}

// Walks a fixed table, so the order in which the caller combined the bits has no effect and
// unknown bits are dropped. The first entry also matters to message(), which makes it the default
// button when none is named. A mask of 0 gives an empty list.
std::vector<MsgButton> buttonList(Buttons buttons) {
    static const MsgButton order[] = {mbYes,    mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                      mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbClose};
    std::vector<MsgButton> out;
    for (MsgButton b : order)
        if (buttons & b) out.push_back(b);
    return out;
}

// Independent of the captions in buttonCaption(), so rewording what the user sees leaves logs and
// tests alone.
const char* buttonName(MsgButton b) {
    switch (b) {
    case mbOK: return "OK";
    case mbCancel: return "Cancel";
    case mbYes: return "Yes";
    case mbNo: return "No";
    case mbAbort: return "Abort";
    case mbRetry: return "Retry";
    case mbIgnore: return "Ignore";
    case mbAll: return "All";
    case mbNoToAll: return "NoToAll";
    case mbYesToAll: return "YesToAll";
    case mbClose: return "Close";
    default: return "None";
    }
}

const char* iconName(Icon i) {
    switch (i) {
    case Icon::Error: return "Error";
    case Icon::Warning: return "Warning";
    case Icon::Information: return "Information";
    case Icon::Question: return "Question";
    default: return "None";
    }
}

// Looked up again at every call, so a newly installed driver serves the next message.
Dialogs& dialogs() { return installedDialogs ? *installedDialogs : qtDriver(); }

// The result is null when the Qt driver was in use. Passing it back to setDialogs() restores the
// former state in both cases.
Dialogs* setDialogs(Dialogs* d) {
    Dialogs* prev = installedDialogs;
    installedDialogs = d;
    return prev;
}

// ---- Qt driver ----------------------------------------------------------------------------

int QtDialogs::message(const Message& m) {
    NestedLoopScope scope;
    QMessageBox box(detail::ownerWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(qstr(m.caption));
    box.setText(lines(m.text));
    new MessageCopier(&box);
    switch (m.icon) {
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    // Keeps which MsgButton a widget stands for, because clickedButton() gives back just the
    // widget.
    std::vector<std::pair<QAbstractButton*, MsgButton>> made;
    // A mask of 0 is shown as a lone OK, so the user has something to answer with.
    std::vector<MsgButton> list = buttonList(m.buttons ? m.buttons : static_cast<Buttons>(mbOK));
    for (MsgButton b : list) {
        QPushButton* pb = box.addButton(qstr(buttonCaption(b)), roleOf(b));
        made.emplace_back(pb, b);
        // With mbYesNo and mbNone, Yes becomes the default because the list starts with it. A
        // default that isn't among the buttons matches nothing here and leaves the choice to Qt.
        if (b == m.defaultButton || (m.defaultButton == mbNone && b == list.front())) box.setDefaultButton(pb);
        // Esc and the window's close button then answer as a click on Cancel.
        if (b == mbCancel) box.setEscapeButton(pb);
    }
    frontWhenShown(box);
    box.exec();
    // Null when the box ended without a click; no pair matches then and closeAnswer() decides.
    QAbstractButton* clicked = box.clickedButton();
    for (auto& [w, b] : made)
        if (w == clicked) return resultOf(b);
    return closeAnswer(m.buttons);
}

// Not pure, so a driver without a file dialog needs no override. The caller's struct stays as it
// was.
bool Dialogs::saveFile(FileChoice&) { return false; }

bool QtDialogs::saveFile(FileChoice& f) {
    NestedLoopScope scope;
    QFileDialog dlg(detail::ownerWindow(), qstr(f.caption));
    dlg.setObjectName(QStringLiteral("SaveFileDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!f.filter.empty()) dlg.setNameFilter(qstr(f.filter));
    if (!f.defaultSuffix.empty()) dlg.setDefaultSuffix(qstr(f.defaultSuffix));
    QFileInfo sugerido(qstr(f.fileName));
    // An absolute "/tmp/r.pdf" opens /tmp with "r.pdf" filled in. A relative "out/r.pdf" opens the
    // home directory, and of the name only "r.pdf" is kept. An empty name also opens the home
    // directory, with nothing filled in.
    dlg.setDirectory(sugerido.isAbsolute() ? sugerido.absolutePath() : QDir::homePath());
    if (!f.fileName.empty()) dlg.selectFile(sugerido.fileName());
    frontWhenShown(dlg);
    // Returns before fileName is written, so after a cancel the caller still has its own
    // suggestion.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    f.fileName = dlg.selectedFiles().front().toStdString();
    return true;
}

bool QtDialogs::printerSetup(PrinterSetup& s) {
    NestedLoopScope scope;
    QDialog dlg(detail::ownerWindow());
    dlg.setObjectName(QStringLiteral("PrinterSetupDialog"));
    dlg.setWindowTitle(qstr(s.caption));
    auto* form = new QFormLayout;
    auto* printer = new QComboBox;
    // Editable, since a device or a file path may be typed as well as picked.
    printer->setEditable(true);
    QStringList names;
    for (const std::string& p : s.printers) names << qstr(p);
    // The caller's choices come first, then the system's printers not yet listed. The comparison
    // is exact, so names that differ in case both appear.
    for (const QString& p : QPrinterInfo::availablePrinterNames())
        if (!names.contains(p)) names << p;
    printer->addItems(names);
    // In an editable box this sets the text even when no item matches, so a saved printer that is
    // no longer offered still shows.
    printer->setCurrentText(qstr(s.printer));
    printer->setMinimumWidth(280);
    auto* copies = new QSpinBox;
    copies->setRange(1, 99);
    // The box holds 1 to 99: a stored 0 is shown as 1 and a stored 250 as 99.
    copies->setValue(std::max(1, s.copies));
    form->addRow(QStringLiteral("Impressora:"), printer);
    if (!s.hint.empty()) {
        auto* hint = new QLabel(qstr(s.hint));
        // Disabling the label draws it greyed, apart from the fields to be filled in.
        hint->setEnabled(false);
        form->addRow(QString(), hint);
    }
    form->addRow(QStringLiteral("Cópias:"), copies);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Nothing to print on until a printer is chosen.
    auto liberaOk = [ok, printer] { ok->setEnabled(!printer->currentText().trimmed().isEmpty()); };
    QObject::connect(printer, &QComboBox::currentTextChanged, &dlg, liberaOk);
    // The text was set before the connection was made, so the first state of OK has to be worked
    // out by hand.
    liberaOk();
    // The widgets above were made without a parent. Putting them into the layout of dlg hands them
    // to it, and they are deleted with it when the function returns.
    auto* v = new QVBoxLayout(&dlg);
    v->addLayout(form);
    v->addWidget(buttons);
    frontWhenShown(dlg);
    if (dlg.exec() != QDialog::Accepted) return false;
    // Trimmed as in the test that enables OK, so what is stored is the same text that was judged
    // not empty.
    s.printer = printer->currentText().trimmed().toStdString();
    s.copies = copies->value();
    return true;
}

bool QtDialogs::portSetup(PortSetup& s) {
    NestedLoopScope scope;
    QDialog dlg(detail::ownerWindow());
    dlg.setWindowTitle(qstr(s.caption));
    auto* form = new QFormLayout;
    // A value missing from the list is kept as text only if the box is editable: a baud rate of
    // 250000 shows as it is. In a fixed list setCurrentText() finds no match and the first item
    // stays, so 9 data bits would show as "5" and be stored as 5 on OK.
    auto combo = [&](const QStringList& items, const QString& current, bool editable) {
        auto* c = new QComboBox;
        c->setEditable(editable);
        c->addItems(items);
        int i = c->findText(current);
        if (i >= 0)
            c->setCurrentIndex(i);
        else
            c->setCurrentText(current);
        return c;
    };
    QStringList ports;
    for (const std::string& p : s.ports) ports << qstr(p);
    // Without names from the caller, COM1 to COM20 are offered; another name can still be typed.
    if (ports.isEmpty())
        for (int i = 1; i <= 20; ++i) ports << QStringLiteral("COM%1").arg(i);
    auto* port = combo(ports, qstr(s.port), true);
    // shown in the workstation's words, kept in the settings' own
    auto named = [](const QList<std::pair<QString, QString>>& items, const QString& current) {
        auto* c = new QComboBox;
        for (const auto& [value, shown] : items) c->addItem(shown, value);
        int i = c->findData(current);
        c->setCurrentIndex(i >= 0 ? i : 0);
        return c;
    };
    auto* baud = combo({"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000",
                        "57600", "115200", "128000", "256000"},
                       QString::number(s.baudRate), true);
    auto* data = combo({"5", "6", "7", "8"}, QString::number(s.dataBits), false);
    auto* stop = combo({"1", "1.5", "2"}, qstr(s.stopBits), false);
    auto* parity = named({{"None", QStringLiteral("Nenhuma")},
                          {"Odd", QStringLiteral("Ímpar")},
                          {"Even", QStringLiteral("Par")},
                          {"Mark", QStringLiteral("Marca")},
                          {"Space", QStringLiteral("Espaço")}},
                         qstr(s.parity));
    auto* flow = named({{"None", QStringLiteral("Nenhum")},
                        {"Hardware", QStringLiteral("Hardware (RTS/CTS)")},
                        {"Software", QStringLiteral("Software (XON/XOFF)")}},
                       qstr(s.flowControl));
    form->addRow(QStringLiteral("Porta:"), port);
    form->addRow(QStringLiteral("Velocidade:"), baud);
    form->addRow(QStringLiteral("Bits de dados:"), data);
    form->addRow(QStringLiteral("Bits de parada:"), stop);
    form->addRow(QStringLiteral("Paridade:"), parity);
    form->addRow(QStringLiteral("Controle de fluxo:"), flow);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* v = new QVBoxLayout(&dlg);
    v->addLayout(form);
    v->addWidget(buttons);
    frontWhenShown(dlg);
    if (dlg.exec() != QDialog::Accepted) return false;
    bool ok = false;
    // Typed text such as "abc" or "0" leaves the old baud rate in place, while the other fields
    // are still stored.
    int b = baud->currentText().toInt(&ok);
    if (ok && b > 0) s.baudRate = b;
    s.port = port->currentText().trimmed().toStdString();
    s.dataBits = data->currentText().toInt();
    s.stopBits = stop->currentText().toStdString();
    // Read from the data, because the visible text is the translated label.
    s.parity = parity->currentData().toString().toStdString();
    s.flowControl = flow->currentData().toString().toStdString();
    return true;
}

void QtDialogs::runModal(Form& form) {
    // Handlers run by the loop may delete the form. The pointer then turns null, which is why it
    // is tested before each use.
    QPointer<Form> f(&form);
    while (f && !f->modalDone() && f->isVisible()) {
        // Sleeps until an event arrives instead of spinning; the conditions are looked at again
        // after each batch of events.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        // Picks up a result that was set without closing the form. If the form refuses to close,
        // closeModal() puts the result back to mrNone and the loop goes on.
        if (f && !f->modalDone() && f->modalResult() != mrNone) f->closeModal();
    }
}

// ---- conveniences -------------------------------------------------------------------------

const std::string& applicationTitle() { return titleStore(); }
void setApplicationTitle(std::string title) { titleStore() = std::move(title); }

int messageDlg(const std::string& text, Icon icon, Buttons buttons, MsgButton defaultButton) {
    Message m;
    m.icon = icon;
    switch (icon) {
    case Icon::Error: m.caption = "Erro"; break;
    case Icon::Warning: m.caption = "Aviso"; break;
    case Icon::Information: m.caption = "Informação"; break;
    case Icon::Question: m.caption = "Confirmação"; break;
    default: m.caption = applicationTitle(); break;
    }
    m.text = text;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    return dialogs().message(m);
}

int messageBox(const std::string& text, const std::string& caption, Icon icon, Buttons buttons,
               MsgButton defaultButton) {
    Message m;
    m.icon = icon;
    m.caption = caption;
    m.text = text;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    return dialogs().message(m);
}

void showMessage(const std::string& text) { messageBox(text, applicationTitle(), Icon::None, mbOK); }

bool confirm(const std::string& text, const std::string& caption) {
    Message m;
    m.icon = Icon::Question;
    // An empty caption, which is also the default argument, becomes "Confirmação".
    m.caption = caption.empty() ? std::string("Confirmação") : caption;
    m.text = text;
    m.buttons = mbYesNo;
    // Anything but Yes counts as a refusal, including a closed box, which the Qt driver answers
    // with mrNo. No default button is named, so Yes is the default.
    return dialogs().message(m) == mrYes;
}

int showModal(Form& form) { return form.ShowModal(); }

} // namespace ui
