#include "platform/print/TicketPrinter.h"

#include <QtCore/QScopedValueRollback>
#include <QtCore/QSettings>

#include <sys/stat.h>

#include <stdexcept>

#include "platform/print/EscP.h"
#include "platform/print/PrintDestination.h"
#include "platform/rtl/PrivateFiles.h"
#include "platform/ui/Dialogs.h"

namespace print {

namespace {

std::string& settingsPath() {
    static std::string path;
    return path;
}

QString settingsKey(const std::string& title) {
    // Titles are free text; the key keeps only what an INI key holds safely.
    QString key;
    for (QChar c : QString::fromStdString(title)) key += c.isLetterOrNumber() ? c : QChar('_');
    return QStringLiteral("Printers/") + (key.isEmpty() ? QStringLiteral("_") : key);
}

} // namespace

void TicketPrinter::setSettingsFile(std::string path) { settingsPath() = std::move(path); }

std::string TicketPrinter::settingsFile() {
    if (!settingsPath().empty()) return settingsPath();
    return rtl::userFolder() + "PRINTERS.INI";
}

std::string TicketPrinter::rememberedDestination(const std::string& title) {
    const std::string file = settingsFile();
    // a destination someone else could have written is no choice of this user's
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !rtl::trustProblem(file).empty()) return {};
    QSettings s(QString::fromStdString(file), QSettings::IniFormat);
    return s.value(settingsKey(title)).toString().toStdString();
}

void TicketPrinter::rememberDestination(const std::string& title, const std::string& destination) {
    const std::string file = settingsFile();
    if (!rtl::preparePrivateFile(file)) return;
    QSettings s(QString::fromStdString(file), QSettings::IniFormat);
    s.setValue(settingsKey(title), QString::fromStdString(destination));
    s.sync();
}

void TicketPrinter::setPageLength(int lines) {
    if (lines < 1 || lines > escp::kMaxPageLines)
        throw std::invalid_argument("ticket page length must be 1 to 127 lines");
    pageLength_ = lines;
}

void TicketPrinter::setColumns(int columns) {
    if (columns < 1) throw std::invalid_argument("a ticket needs at least one column");
    columns_ = columns;
}

void TicketPrinter::open() {
    pages_.clear();
    jobLength_ = pageLength_;
    jobColumns_ = columns_;
    cancelled_ = false;
    outcome_ = Outcome::None;
    lastError_.clear();
    if (destination_.empty()) destination_ = rememberedDestination(title_);
    open_ = true;
    newPage();
}

void TicketPrinter::newPage() {
    pages_.emplace_back(jobLength_, jobColumns_);
    if (!onNewPage || inNewPage_) return;
    QScopedValueRollback<bool> guard(inNewPage_, true);
    onNewPage();
}

bool TicketPrinter::setup() {
    ui::PrinterSetup s;
    s.caption = setupCaption_;
    s.printers = printQueues();
    s.printer = destination_;
    s.copies = copies_;
    s.hint = "Uma fila de impressão, ou o caminho de um dispositivo (/dev/usb/lp0) ou de um arquivo.";
    if (!ui::dialogs().printerSetup(s)) {
        cancelled_ = true;
        return false;
    }
    cancelled_ = false;
    destination_ = s.printer;
    copies_ = std::max(1, s.copies);
    rememberDestination(title_, destination_);
    return true;
}

void TicketPrinter::print(int line, int column, std::string_view text, TicketFonts fonts) {
    if (!open_) throw std::logic_error("ticket text written with no job open");
    if (line < 1 || column < 1) throw std::out_of_range("ticket lines and columns start at 1");
    while (line > jobLength_) {
        newPage();
        line -= jobLength_;
    }
    pages_.back().put(line, column, printableText(text), fonts);
}

void TicketPrinter::printRight(int line, int lastColumn, std::string_view text, TicketFonts fonts) {
    std::string ascii = printableText(text);
    int start = lastColumn - static_cast<int>(ascii.size()) + 1;
    if (start < 1) {
        ascii.erase(0, static_cast<std::size_t>(1 - start));
        start = 1;
    }
    print(line, start, ascii, fonts);
}

void TicketPrinter::discard() {
    if (!open_) return;
    open_ = false;
    outcome_ = Outcome::Cancelled;
}

bool TicketPrinter::close() {
    if (!open_) return false;
    open_ = false;
    if (cancelled_) {
        outcome_ = Outcome::Cancelled;
        return false;
    }
    std::vector<TicketPage> job;
    for (int i = 0; i < copies_; ++i) job.insert(job.end(), pages_.begin(), pages_.end());
    const SendResult r = send(Destination::parse(destination_), escp::encode(job), title_);
    if (r.ok) {
        outcome_ = Outcome::Printed;
        return true;
    }
    outcome_ = Outcome::Failed;
    lastError_ = r.error;
    ui::messageDlg(r.error, ui::Icon::Error);
    return false;
}

} // namespace print
