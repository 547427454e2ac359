/*
 * Collects the texts of a ticket into pages and delivers them as printer bytes or shows them on
 * the screen. open() fixes the page size and starts the first page, print() adds pages as lines
 * run past the end, and close() or discard() ends the job. setup() may change the destination and
 * the copies in between, and a cancelled setup makes close() drop the job. The pages stay readable
 * until the next open(). Destinations are kept per title in a settings file shared by all printers
 * of the process.
 */
#include "platform/print/TicketPrinter.h"

#include <QtCore/QScopedValueRollback>
#include <QtCore/QSettings>
#include <QtGui/QImage>

#include <sys/stat.h>

#include <stdexcept>

#include "platform/print/EscP.h"
#include "platform/print/PrintDestination.h"
#include "platform/rtl/PrivateFiles.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PageViewer.h"

namespace print {

namespace {

// Empty means that no path was set, and settingsFile() then falls back to the user's folder.
std::string& settingsPath() {
    static std::string path;
    return path;
}

// Titles are free text; a key or a file name keeps only letters and digits of it.
QString plainName(const std::string& title) {
    // Path separators become '_' as well, so a title cannot lead defaultFile() into another
    // folder. Titles that differ only in punctuation, such as "A-B" and "A B", share one key and
    // one file.
    QString key;
    for (QChar c : QString::fromStdString(title)) key += c.isLetterOrNumber() ? c : QChar('_');
    return key.isEmpty() ? QStringLiteral("_") : key;
}

QString settingsKey(const std::string& title) { return QStringLiteral("Printers/") + plainName(title); }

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
    // An empty result stands for a missing file, a rejected one or a title with no entry; setup()
    // then preselects the screen.
    if (::lstat(file.c_str(), &st) != 0 || !rtl::trustProblem(file).empty()) return {};
    QSettings s(QString::fromStdString(file), QSettings::IniFormat);
    return s.value(settingsKey(title)).toString().toStdString();
}

void TicketPrinter::rememberDestination(const std::string& title, const std::string& destination) {
    const std::string file = settingsFile();
    // Has to run before QSettings writes to the file. If it fails the choice is not remembered,
    // but destination_ still holds it for this job.
    if (!rtl::preparePrivateFile(file)) return;
    QSettings s(QString::fromStdString(file), QSettings::IniFormat);
    s.setValue(settingsKey(title), QString::fromStdString(destination));
    s.sync();
}

std::string TicketPrinter::defaultFile(const std::string& title) {
    return rtl::userFolder() + plainName(title).toStdString() + ".prn";
}

std::string TicketPrinter::textFileOf(const std::string& path) { return path + ".txt"; }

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
    // The job works on its own copies, so setPageLength() and setColumns() called while it is open
    // cannot mix page sizes within it.
    jobLength_ = pageLength_;
    jobColumns_ = columns_;
    cancelled_ = false;
    outcome_ = Outcome::None;
    lastError_.clear();
    if (destination_.empty()) destination_ = rememberedDestination(title_);
    // Set before newPage(), because the onNewPage handler writes through print(), which throws
    // when no job is open.
    open_ = true;
    newPage();
}

void TicketPrinter::newPage() {
    // The page is added before the handler runs, so captions land on the new page. The guard
    // resets the flag even if the handler throws.
    pages_.emplace_back(jobLength_, jobColumns_);
    if (!onNewPage || inNewPage_) return;
    QScopedValueRollback<bool> guard(inNewPage_, true);
    onNewPage();
}

bool TicketPrinter::setup() {
    ui::PrinterSetup s;
    s.caption = setupCaption_;
    // the screen and a file of the user's own come first: a station with no printer yet
    // still shows its tickets
    s.printers = {kPreviewDestination};
    try {
        s.printers.push_back(defaultFile(title_));
    } catch (const rtl::UnsafePathError&) {
        // no file of the user's own to offer; the screen and the queues still are
    }
    for (std::string& q : printQueues()) s.printers.push_back(std::move(q));
    s.printer = destination_.empty() ? std::string(kPreviewDestination) : destination_;
    s.copies = copies_;
    s.hint = "\"" + std::string(kPreviewDestination) +
             "\": o ticket na tela, sem imprimir.\n"
             "Um arquivo: os bytes da impressora, e ao lado dele (mesmo nome\n"
             "com .txt) o ticket em texto.\n"
             "Ou uma fila de impressão, ou um dispositivo (/dev/usb/lp0).";
    if (!ui::dialogs().printerSetup(s)) {
        // Destination and copies keep their earlier values. Texts can still be printed into the
        // pages, and a later confirmed setup lifts the cancellation.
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
    // Measured on the converted text, where one byte is one column. "123456" ending at column 4
    // gives start -1, so two characters are cut and "3456" goes to column 1.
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
    // Cleared first, so a job gets a single delivery attempt: after a failure a second close()
    // returns false without sending.
    open_ = false;
    if (cancelled_) {
        outcome_ = Outcome::Cancelled;
        return false;
    }
    const Destination where = Destination::parse(destination_);
    if (where.kind == Destination::Kind::Preview) {
        preview();
        outcome_ = Outcome::Shown;
        return true;
    }
    std::vector<TicketPage> job;
    // Copies are repeated as whole sets: two pages in three copies go out as 1, 2, 1, 2, 1, 2 in
    // one send.
    for (int i = 0; i < copies_; ++i) job.insert(job.end(), pages_.begin(), pages_.end());
    const SendResult r = send(where, escp::encode(job), title_);
    if (r.ok) {
        outcome_ = Outcome::Printed;
        // ESC/P bytes are no reading for a person: the ticket as text goes next to them
        if (where.kind == Destination::Kind::File) {
            const SendResult t =
                send(Destination{Destination::Kind::File, textFileOf(where.target)}, pagesText(job) + "\n", title_);
            // A missing text file is only a warning: the bytes were delivered, so the outcome
            // stays Printed and close() returns true.
            if (!t.ok)
                ui::messageDlg("O ticket foi gravado em " + where.target + ", mas o texto dele não: " + t.error,
                               ui::Icon::Warning);
        }
        return true;
    }
    outcome_ = Outcome::Failed;
    lastError_ = r.error;
    ui::messageDlg(r.error, ui::Icon::Error);
    return false;
}

void TicketPrinter::preview() {
    auto viewer = ui::make<ui::PageViewer>();
    viewer->setCaption(title_);
    std::vector<QImage> pictures;
    // Pictures and text both come from pages_, so the copies chosen in the setup do not multiply
    // what is shown.
    for (const TicketPage& p : pages_) pictures.push_back(p.picture());
    viewer->setPages(std::move(pictures));
    viewer->setText(pagesText(pages_));
    viewer->sizeToPages();
    ui::showModal(*viewer);
}

} // namespace print
