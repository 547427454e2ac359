#pragma once
// A dot-matrix ticket job: pages of a text grid (TicketPage) filled line by line and column by
// column, sent as ESC/P bytes (EscP.h) to the destination chosen in the printer setup dialog
// (PrintDestination.h).
//
//   print::TicketPrinter p;
//   p.onNewPage = [&] { p.print(12, 1, "  Pesagem", print::Bold); };  // captions of each page
//   p.setPageLength(36);
//   p.open();                          // first page: onNewPage runs
//   if (p.setup()) {                   // dialog through ui::Dialogs; false: cancelled
//       p.print(12, 11, "4711");
//       p.print(22, 34, weight, print::Bold | print::Condensed17);
//   }
//   p.close();                         // sends the job, unless the setup was cancelled
//
// Pages: the page length is set per job (66 lines unless changed, at most 127), 80 columns
// unless changed; both take effect at open(). A text written at a line past the page length
// continues on the next page: the current page is finished, a new one starts (onNewPage runs
// for it) and the text lands on line (line - page length) of it, again as often as needed.
// Texts written from inside onNewPage never start a further page event (a caption written past
// the page still opens its page, without captions, so a careless handler cannot loop).
// Columns past the last one are cut. Texts are taken as UTF-8 and printed without accents
// (printableText).
//
// The destination chosen in setup() is remembered for the job's title on this workstation (a
// settings file, PRINTERS.INI in the user's own folder rtl::userFolder() unless set otherwise,
// written 0600) and offered first the next time; with none remembered the screen is (the
// ticket shown, not printed: kPreviewDestination); a settings file someone else could have
// written is not read. An unsafe user folder stops open() with rtl::UnsafePathError. A job that cannot be delivered (no such queue, a queue that refuses jobs, a
// missing device, a file that cannot be written) shows why in an error message through
// ui::Dialogs, and close() returns false: only a job handed over whole counts as printed.
// The setup offers the screen, a file of the user's own folder (defaultFile) and the print
// server's queues. On the screen, close() shows the pages (one copy) as pictures and as text in
// a ui::PageViewer through ui::showModal and returns true. A job printed to a file leaves its
// text next to it (textFileOf), so that a person can read it with any text reader.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print/TicketPage.h"

namespace print {

class TicketPrinter {
public:
    // Shown: the destination was the screen (kPreviewDestination) and the pages were shown.
    enum class Outcome { None, Printed, Shown, Cancelled, Failed };

    TicketPrinter() = default;
    TicketPrinter(const TicketPrinter&) = delete;
    TicketPrinter& operator=(const TicketPrinter&) = delete;

    // Raised for the first page (by open()) and for every page a write opens.
    std::function<void()> onNewPage;

    void setPageLength(int lines); // 1..127
    int pageLength() const { return pageLength_; }
    void setColumns(int columns); // at least 1
    int columns() const { return columns_; }
    // The job's name in the print queue and the key its destination is remembered under.
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& title() const { return title_; }
    void setSetupCaption(std::string caption) { setupCaption_ = std::move(caption); }
    // The destination (a queue name or a path, see PrintDestination.h); setup() sets it, and
    // open() reads the one remembered for the title when none was set.
    void setDestination(std::string destination) { destination_ = std::move(destination); }
    const std::string& destination() const { return destination_; }
    int copies() const { return copies_; }

    // Starts a job with one empty page and raises onNewPage for it.
    void open();
    // The printer setup dialog. True when confirmed (the choice is kept and remembered);
    // false when cancelled: close() will print nothing.
    bool setup();
    // `text` from (line, column) in `fonts`. Requires an open job; line and column from 1.
    void print(int line, int column, std::string_view text, TicketFonts fonts = Plain);
    // `text` ending at `lastColumn` (its characters left of column 1 are cut).
    void printRight(int line, int lastColumn, std::string_view text, TicketFonts fonts = Plain);
    // Ends the job: sends every page (times the copies) unless the setup was cancelled. True
    // only when the destination took the whole job; a failure was shown to the user. Closing a
    // job that is not open does nothing and returns false.
    bool close();
    // Ends the job without sending anything (a ticket whose values failed half-way through
    // is better not printed at all).
    void discard();

    bool isOpen() const { return open_; }
    // The pages of the current job, or of the last one after close().
    const std::vector<TicketPage>& pages() const { return pages_; }
    int pageNumber() const { return static_cast<int>(pages_.size()); }
    Outcome outcome() const { return outcome_; }
    // The failure of the last close(), as shown to the user.
    const std::string& lastError() const { return lastError_; }

    // The workstation's settings file of remembered destinations.
    static void setSettingsFile(std::string path);
    static std::string settingsFile();
    static std::string rememberedDestination(const std::string& title);
    static void rememberDestination(const std::string& title, const std::string& destination);
    // The file a ticket of `title` is offered to go to in the user's own folder
    // (rtl::userFolder(), "Ticket Pesagem" -> ".../Ticket_Pesagem.prn").
    static std::string defaultFile(const std::string& title);
    // Where a ticket printed to the file `path` leaves its pages as text (as pagesText()
    // writes them): the same name with ".txt" added.
    static std::string textFileOf(const std::string& path);

private:
    void newPage();
    void preview();

    int pageLength_ = 66;
    int columns_ = 80;
    int jobLength_ = 66;
    int jobColumns_ = 80;
    std::string title_ = "Ticket";
    std::string setupCaption_ = "Impressora do ticket";
    std::string destination_;
    int copies_ = 1;
    bool open_ = false;
    bool cancelled_ = false;
    bool inNewPage_ = false;
    std::vector<TicketPage> pages_;
    Outcome outcome_ = Outcome::None;
    std::string lastError_;
};

} // namespace print
