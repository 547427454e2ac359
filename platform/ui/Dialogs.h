#pragma once
// The one seam for message boxes and modal windows.
//
// Every message box, confirmation, printer-setup and port-setup dialog and every modal form
// of the module goes through the installed Dialogs. The Qt implementation shows real
// dialogs; tests install a ScriptedDialogs (ScriptedDialogs.h) that records each message,
// answers from a queue and runs a callback in place of a modal form's event loop.
//
// Results are the classic modal-result numbers (mrYes is 6), so code that receives a
// "dialog result" integer from a caller can compare it with them.
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ui {

class Form;

enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11,
};

enum class Icon { None, Error, Warning, Information, Question };

// Buttons of a message, combined with |.
enum MsgButton : unsigned {
    mbNone = 0,
    mbOK = 1u << 0,
    mbCancel = 1u << 1,
    mbYes = 1u << 2,
    mbNo = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbClose = 1u << 10,
};
using Buttons = unsigned;
constexpr Buttons mbOKCancel = mbOK | mbCancel;
constexpr Buttons mbYesNo = mbYes | mbNo;
constexpr Buttons mbYesNoCancel = mbYes | mbNo | mbCancel;

// The modal result a button gives (mbYes -> mrYes).
int resultOf(MsgButton b);
// Buttons in display order.
std::vector<MsgButton> buttonList(Buttons buttons);
// "OK", "Cancel", "Yes"...: the stable English name of a button, for logs and tests.
const char* buttonName(MsgButton b);
const char* iconName(Icon i);

struct Message {
    Icon icon = Icon::None;
    std::string caption; // window title
    std::string text;    // UTF-8; line breaks ("\n", "\r\n" or "\r") start new lines
    Buttons buttons = mbOK;
    MsgButton defaultButton = mbNone; // mbNone: the first button
};

// The printer chosen for a printed job (dot-matrix tickets, reports).
struct PrinterSetup {
    std::string caption = "Configurar impressão";
    std::vector<std::string> printers; // choices offered; the current one is `printer`
    std::string printer;               // chosen printer, device or file path
    int copies = 1;
    std::string hint; // a line under the choice saying what may be typed there
};

// A file the user names for the program to write (a report saved as PDF).
struct FileChoice {
    std::string caption = "Salvar como";
    std::string filter;        // "Arquivos PDF (*.pdf)"
    std::string defaultSuffix; // added when the name chosen has none ("pdf")
    std::string fileName;      // suggested name in; chosen path out
};

// Settings of a serial port, in the terms of a port-setup dialog.
struct PortSetup {
    std::string caption = "Configuração da porta";
    std::vector<std::string> ports; // names offered ("COM1"...)
    std::string port = "COM1";
    int baudRate = 9600;
    int dataBits = 8;
    std::string stopBits = "1";       // "1", "1.5", "2"
    std::string parity = "None";      // "None", "Odd", "Even", "Mark", "Space"
    std::string flowControl = "None"; // "None", "Hardware", "Software"
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows a message and returns the modal result of the button answered (mrCancel, or
    // mrNo / mrOk when there is no Cancel button, when the window is closed otherwise).
    virtual int message(const Message& m) = 0;
    // True when the user confirmed; `s` then holds the choice.
    virtual bool printerSetup(PrinterSetup& s) = 0;
    virtual bool portSetup(PortSetup& s) = 0;
    // True when the user chose a file; `f.fileName` then holds its path. (A driver that
    // offers no file choice answers as if cancelled.)
    virtual bool saveFile(FileChoice& f);
    // Runs the modal part of Form::ShowModal: the form is already shown; this returns when
    // the form has a modal result (or is no longer visible).
    virtual void runModal(Form& form) = 0;
};

// The installed driver; the Qt one unless another was installed.
Dialogs& dialogs();
// Installs `d` (not owned; nullptr puts the Qt driver back). Returns the previous one.
Dialogs* setDialogs(Dialogs* d);

// Qt driver: real dialogs and a real nested event loop.
class QtDialogs : public Dialogs {
public:
    int message(const Message& m) override;
    bool printerSetup(PrinterSetup& s) override;
    bool portSetup(PortSetup& s) override;
    bool saveFile(FileChoice& f) override;
    void runModal(Form& form) override;
};

// ---- conveniences ------------------------------------------------------------------------

// The application's title: the caption of plain messages (default "Talvo").
const std::string& applicationTitle();
void setApplicationTitle(std::string title);

// A message dialog with the caption of its kind ("Erro", "Aviso", "Informação",
// "Confirmação"; the application title without an icon).
int messageDlg(const std::string& text, Icon icon, Buttons buttons = mbOK, MsgButton defaultButton = mbNone);
// A message box with a caption of the caller's choice ("Atenção").
int messageBox(const std::string& text, const std::string& caption, Icon icon, Buttons buttons = mbOK,
               MsgButton defaultButton = mbNone);
// The text alone, OK button, the application title as caption.
void showMessage(const std::string& text);
// A question with Yes and No; true for Yes.
bool confirm(const std::string& text, const std::string& caption = {});

// Form::ShowModal through the seam; returns the modal result.
int showModal(Form& form);

} // namespace ui
