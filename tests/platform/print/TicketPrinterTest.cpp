// A ticket job sent to each kind of destination, read back from where it arrived and decoded:
// a raw queue of a private CUPS server, a device (a pseudo-terminal), a file. Queues that are
// missing or refuse jobs, devices that are missing, files that cannot be written: a message,
// and the job is not counted as printed. A cancelled setup prints nothing.
#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/print/EscP.h"
#include "platform/print/PrintDestination.h"
#include "platform/print/TicketPrinter.h"
#include "platform/ui/PageViewer.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/EscpDecoder.h"
#include "tests/support/OtherUser.h"
#include "tests/support/PrivateCups.h"

namespace TicketPrinterTest {

namespace {

using print::TicketPrinter;

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A weighing ticket in small: captions from the new-page event, values in both fonts.
void printTicket(TicketPrinter& p) {
    p.print(12, 11, "4711");
    p.print(14, 11, "ABC 1D23");
    p.print(22, 34, "  1.234,50", print::Bold | print::Condensed17);
    p.print(26, 1, "Observação: gado chegou às 6h");
}

void captions(TicketPrinter& p) {
    p.onNewPage = [&p] {
        p.print(12, 1, "  Pesagem", print::Bold);
        p.print(15, 1, std::string(54, '_'));
        p.print(22, 1, "Liquido", print::Bold);
        p.print(22, 45, "Kg", print::Bold);
    };
}

// Runs one ticket job whose setup chooses `destination` (and `copies`); returns close().
// `refused`: the error message that follows is answered.
bool printTo(const std::string& destination, ui::ScriptedDialogs& dialogs, TicketPrinter& p, int copies = 1,
             bool refused = false) {
    captions(p);
    p.setPageLength(36);
    p.open();
    dialogs.printerSetupAnswer([destination, copies](ui::PrinterSetup& s) {
        s.printer = destination;
        s.copies = copies;
        return true;
    });
    if (refused) dialogs.answer(ui::mrOk);
    EXPECT_TRUE(p.setup());
    printTicket(p);
    return p.close();
}

class TicketPrinting : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new cups::PrivateCups({{"ticket"}, {"fechada", false}});
        setenv("CUPS_SERVER", server_->server().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static cups::PrivateCups* server_;
    ui::ScriptedDialogs dialogs_;
};
cups::PrivateCups* TicketPrinting::server_ = nullptr;

// Reads what a pseudo-terminal's other end got, until `size` bytes or the deadline.
std::string readPty(int master, std::size_t size) {
    std::string got;
    QDeadlineTimer deadline(10000);
    while (got.size() < size && !deadline.hasExpired()) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0) break;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

TEST_F(TicketPrinting, EachDestinationGetsTheTicketsBytes) {
    const std::string file = ::testing::TempDir() + "ticket-" + std::to_string(::getpid()) + ".prn";
    int master = -1, slave = -1;
    char slaveName[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, slaveName, nullptr, nullptr), 0);

    struct Case {
        std::string destination;
        int copies;
        std::function<std::string(std::size_t)> arrived; // the bytes that reached the printer
    };
    const std::vector<Case> cases = {
        {"ticket", 2, [](std::size_t) { return server_->waitForJobs("ticket", 1); }},
        {slaveName, 1, [&](std::size_t size) { return readPty(master, size); }},
        {file, 1, [&](std::size_t) { return readFile(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        TicketPrinter p;
        EXPECT_TRUE(printTo(c.destination, dialogs_, p, c.copies));
        EXPECT_EQ(p.outcome(), TicketPrinter::Outcome::Printed);
        std::vector<print::TicketPage> sent;
        for (int i = 0; i < c.copies; ++i) sent.insert(sent.end(), p.pages().begin(), p.pages().end());
        const std::string bytes = c.arrived(print::escp::encode(sent).size());
        EXPECT_EQ(bytes, print::escp::encode(sent));
        const escpread::Decoded d = escpread::decode(bytes);
        EXPECT_TRUE(d.problems.empty());
        EXPECT_EQ(d.pageLength, 36);
        ASSERT_EQ(d.pages.size(), static_cast<std::size_t>(c.copies));
        const print::TicketPage& page = d.pages.back();
        EXPECT_EQ(page.markedLine(12), "*  Pesagem* 4711");
        EXPECT_EQ(page.markedLine(14), "          ABC 1D23");
        EXPECT_EQ(page.markedLine(22), "*Liquido*" + std::string(26, ' ') + "{*  1.234,50*} *Kg*");
        EXPECT_EQ(page.lineText(26), "Observacao: gado chegou as 6h");
    }
    ::close(slave);
    ::close(master);
    std::remove(file.c_str());
    EXPECT_TRUE(dialogs_.messages().empty());
}

TEST_F(TicketPrinting, AJobNotDeliveredIsAMessageAndNotPrinted) {
    // A plain file under /dev (shared memory) is no printer.
    const std::string notADevice = "/dev/shm/talvo-ticket-" + std::to_string(::getpid());
    std::ofstream(notADevice) << "";
    struct Case {
        std::string destination;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"fechada", "A impressora \"fechada\" não está aceitando trabalhos."},
        {"sem_fila", "A impressora \"sem_fila\" não existe no servidor de impressão."},
        {"/dev/talvo-sem-impressora", "A impressora \"/dev/talvo-sem-impressora\" não foi encontrada."},
        {"/talvo/sem/pasta/ticket.prn", "Não foi possível gravar o ticket no arquivo \"/talvo/sem/pasta/ticket.prn\": "
                                        "No such file or directory."},
        {"", "Nenhuma impressora foi escolhida; o ticket não foi impresso."},
        {notADevice, "\"" + notADevice + "\" não é um dispositivo de impressora."},
        // a device that swallows the ticket would count it as printed
        {"/dev/null", "\"/dev/null\" não é um dispositivo de impressora."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        dialogs_.clearLog();
        TicketPrinter p;
        EXPECT_FALSE(printTo(c.destination, dialogs_, p, 1, /*refused=*/true));
        EXPECT_EQ(p.outcome(), TicketPrinter::Outcome::Failed);
        ASSERT_EQ(dialogs_.messages().size(), 1u);
        EXPECT_EQ(dialogs_.messages()[0].text, c.message);
        EXPECT_EQ(dialogs_.messages()[0].icon, ui::Icon::Error);
        EXPECT_EQ(p.lastError(), c.message);
    }
    EXPECT_EQ(server_->output("fechada"), "");
    EXPECT_EQ(readFile(notADevice), "");
    std::remove(notADevice.c_str());
}

TEST_F(TicketPrinting, ACancelledSetupPrintsNothingAndClosesTheJob) {
    const std::string file = ::testing::TempDir() + "cancelado-" + std::to_string(::getpid()) + ".prn";
    std::remove(file.c_str());
    TicketPrinter p;
    p.setDestination(file);
    captions(p);
    p.open();
    dialogs_.printerSetupAnswer(false);
    EXPECT_FALSE(p.setup());
    EXPECT_FALSE(p.close());
    EXPECT_FALSE(p.isOpen());
    EXPECT_EQ(p.outcome(), TicketPrinter::Outcome::Cancelled);
    EXPECT_FALSE(std::ifstream(file).good());

    // A job given up half-way after a confirmed setup: discarded, nothing sent either.
    p.open();
    dialogs_.printerSetupAnswer(true);
    EXPECT_TRUE(p.setup());
    printTicket(p);
    p.discard();
    EXPECT_FALSE(p.isOpen());
    EXPECT_FALSE(p.close());
    EXPECT_EQ(p.outcome(), TicketPrinter::Outcome::Cancelled);
    EXPECT_FALSE(std::ifstream(file).good());
    EXPECT_TRUE(dialogs_.messages().empty());
}

TEST_F(TicketPrinting, TheChosenPrinterIsRememberedForTheTicketOnThisWorkstation) {
    const std::string file = ::testing::TempDir() + "lembrado-" + std::to_string(::getpid()) + ".prn";
    {
        TicketPrinter first;
        first.setTitle("Ticket de pesagem");
        ASSERT_TRUE(printTo(file, dialogs_, first));
    }
    TicketPrinter next;
    next.setTitle("Ticket de pesagem");
    TicketPrinter other;
    other.setTitle("Outro ticket");
    next.open();
    other.open();
    ui::PrinterSetup offered;
    dialogs_.printerSetupAnswer([&](ui::PrinterSetup& s) {
        offered = s;
        return false;
    });
    next.setup();
    EXPECT_EQ(offered.printer, file);
    EXPECT_EQ(offered.printers,
              (std::vector<std::string>{"Visualizar na tela", TicketPrinter::defaultFile("Ticket de pesagem"),
                                        "fechada", "ticket"}));
    EXPECT_EQ(offered.caption, "Impressora do ticket");
    EXPECT_EQ(other.destination(), "");
    next.close();
    other.discard();
    std::remove(file.c_str());
}

// The probe's attack: as nobody, a printers' file in a folder both users share naming a file
// of the clerk's as the ticket's destination, and links under a ticket file's name to the
// clerk's file. The planted destination is not offered, and a ticket never goes through a link:
// the clerk's file keeps its content. The clerk's own choice is remembered and printed to.
TEST_F(TicketPrinting, AnotherUsersPrinterFileAndLinksAreNotFollowed) {
    if (!otheruser::available()) GTEST_SKIP() << otheruser::whyNot();
    otheruser::SharedFolder shared;
    const std::string clerks = shared.path() + "/../talvo-clerk-" + std::to_string(::getpid()) + ".txt";
    std::ofstream(clerks) << "the clerk's own file";
    const std::string planted = shared.path() + "/PRINTERS.INI";
    const std::string linkName = shared.path() + "/ticket.prn";
    ASSERT_TRUE(otheruser::run([&] {
        std::ofstream(planted) << "[Printers]\nTicket_Pesagem=" << clerks << "\n";
        return ::symlink(clerks.c_str(), linkName.c_str()) == 0;
    }));
    const std::string before = TicketPrinter::settingsFile();
    TicketPrinter::setSettingsFile(planted);
    {
        TicketPrinter p;
        p.setTitle("Ticket Pesagem");
        p.open();
        EXPECT_EQ(p.destination(), "");
        p.discard();
    }
    TicketPrinter::setSettingsFile(before);

    const std::string twoNames = shared.path() + "/ticket2.prn";
    ASSERT_EQ(::link(clerks.c_str(), twoNames.c_str()), 0); // as a planted second name of it
    for (const std::string& destination : {linkName, twoNames}) {
        SCOPED_TRACE(destination);
        dialogs_.clearLog();
        TicketPrinter p;
        EXPECT_FALSE(printTo(destination, dialogs_, p, 1, /*refused=*/true));
        ASSERT_EQ(dialogs_.messages().size(), 1u);
        EXPECT_NE(dialogs_.messages()[0].text.find("link"), std::string::npos) << dialogs_.messages()[0].text;
        EXPECT_EQ(readFile(clerks), "the clerk's own file");
    }

    // the clerk's own ticket file, in his own folder, chosen and remembered
    const std::string own = ::testing::TempDir() + "own-" + std::to_string(::getpid()) + ".prn";
    dialogs_.clearLog();
    TicketPrinter p;
    p.setTitle("Ticket Pesagem");
    EXPECT_TRUE(printTo(own, dialogs_, p));
    EXPECT_EQ(TicketPrinter::rememberedDestination("Ticket Pesagem"), own);
    EXPECT_EQ(readFile(own), print::escp::encode(p.pages()));
    std::remove(own.c_str());
    std::remove(clerks.c_str());
}

// Without a settings file set, the printers' file is in the user's own folder: one that
// another user made first is refused when the job opens, naming the folder.
TEST_F(TicketPrinting, ThePrintersFileLivesInTheUsersOwnFolder) {
    if (!otheruser::available()) GTEST_SKIP() << otheruser::whyNot();
    otheruser::SharedFolder shared;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string cacheBefore = cache ? cache : "";
    const std::string before = TicketPrinter::settingsFile();
    setenv("XDG_CACHE_HOME", shared.path().c_str(), 1);
    TicketPrinter::setSettingsFile("");
    ASSERT_TRUE(otheruser::run([&] { return ::mkdir((shared.path() + "/MORVANTA").c_str(), 0777) == 0; }));
    TicketPrinter p;
    try {
        p.open();
        ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(shared.path() + "/MORVANTA"), std::string::npos) << e.what();
    }
    (void)std::system(("rm -rf '" + shared.path() + "/MORVANTA'").c_str());
    EXPECT_EQ(TicketPrinter::settingsFile(), shared.path() + "/MORVANTA/PRINTERS.INI");
    TicketPrinter::rememberDestination("Ticket Pesagem", "ticket");
    struct stat st {};
    ASSERT_EQ(::stat(TicketPrinter::settingsFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(TicketPrinter::rememberedDestination("Ticket Pesagem"), "ticket");
    TicketPrinter::setSettingsFile(before);
    cache ? setenv("XDG_CACHE_HOME", cacheBefore.c_str(), 1) : unsetenv("XDG_CACHE_HOME");
}

// Keys to the window's focused control, as a keyboard sends them.
void key(QWidget* window, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* f = QApplication::focusWidget();
    QTest::keyClick(f && f->window() == window ? f : window, static_cast<Qt::Key>(k), m);
}

// The ticket's real setup dialog driven by the keyboard on a station where nothing was chosen:
// the screen is the choice offered, Enter takes it, and the ticket comes up as paper and as
// text until Esc. Then Down picks the file of the clerk's own folder: the printer's bytes and
// the ticket as text land there, for the clerk alone.
TEST_F(TicketPrinting, TheSetupOffersTheScreenAndAFileOfTheClerksOwn) {
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    const char* before = std::getenv("XDG_CACHE_HOME");
    const std::string cacheBefore = before ? before : "";
    setenv("XDG_CACHE_HOME", cache.path().toUtf8().constData(), 1);
    ui::QtDialogs qt;
    ui::Dialogs* driver = ui::setDialogs(&qt);
    const auto restore = qScopeGuard([&] {
        ui::setDialogs(driver);
        TicketPrinter::setSettingsFile({});
        if (before)
            setenv("XDG_CACHE_HOME", cacheBefore.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    });
    TicketPrinter::setSettingsFile({});
    const std::string folder = cache.path().toStdString() + "/MORVANTA/";
    const std::string file = folder + "Ticket_Pesagem.prn";
    const char* pictures = std::getenv("TALVO_SCREENSHOT_DIR");

    // The setup: what it offers, then `keys` pressed in it.
    struct Seen {
        std::string chosen;
        QStringList offered;
        std::string hint;
    };
    const auto inSetup = [&](Seen& seen, std::vector<int> keys) {
        QTimer::singleShot(0, [&seen, keys, pictures] {
            QWidget* dlg = QApplication::activeModalWidget();
            ASSERT_TRUE(dlg && dlg->objectName() == "PrinterSetupDialog");
            auto* combo = dlg->findChild<QComboBox*>();
            ASSERT_NE(combo, nullptr);
            seen.chosen = combo->currentText().toStdString();
            for (int i = 0; i < combo->count(); ++i) seen.offered << combo->itemText(i);
            for (QLabel* l : dlg->findChildren<QLabel*>())
                if (l->text().contains("Visualizar na tela")) seen.hint = l->text().toStdString();
            if (pictures) {
                EXPECT_TRUE(ui::renderToPng(dlg, std::string(pictures) + "/ticket_setup_tela.png"));
            }
            // the choice has the keyboard as the dialog opens
            for (int k : keys) QTest::keyClick(combo, static_cast<Qt::Key>(k));
        });
    };
    std::string shownText;
    std::vector<QImage> shownPages;
    bool closedByEsc = false;
    const auto onScreen = [&] {
        QTimer::singleShot(0, [&] {
            auto* v = dynamic_cast<ui::PageViewer*>(QApplication::activeModalWidget());
            ASSERT_NE(v, nullptr);
            shownText = v->text();
            shownPages = v->pages();
            key(v, Qt::Key_Plus);
            if (pictures) {
                EXPECT_TRUE(ui::renderToPng(v, std::string(pictures) + "/ticket_na_tela.png"));
            }
            key(v, Qt::Key_Escape);
            closedByEsc = v->modalResult() == ui::mrCancel;
        });
    };

    // 1. the screen
    {
        TicketPrinter p;
        p.setTitle("Ticket Pesagem");
        captions(p);
        p.setPageLength(36);
        p.open();
        Seen seen;
        inSetup(seen, {Qt::Key_Return});
        ASSERT_TRUE(p.setup());
        EXPECT_EQ(seen.chosen, "Visualizar na tela");
        ASSERT_GE(seen.offered.size(), 4);
        EXPECT_EQ(seen.offered.mid(0, 2), (QStringList{"Visualizar na tela", QString::fromStdString(file)}));
        EXPECT_TRUE(seen.offered.contains("ticket"));
        EXPECT_NE(seen.hint.find("com .txt) o ticket em texto"), std::string::npos) << seen.hint;
        printTicket(p);
        onScreen();
        EXPECT_TRUE(p.close());
        EXPECT_EQ(p.outcome(), TicketPrinter::Outcome::Shown);
        EXPECT_TRUE(closedByEsc);
        EXPECT_EQ(shownText, print::pagesText(p.pages()));
        ASSERT_EQ(shownPages.size(), 1u);
        EXPECT_EQ(shownPages[0], p.pages()[0].picture());
        EXPECT_NE(shownText.find("*Liquido*" + std::string(26, ' ') + "{*  1.234,50*} *Kg*"), std::string::npos)
            << shownText;
        EXPECT_FALSE(std::ifstream(file).good());
        EXPECT_EQ(TicketPrinter::rememberedDestination("Ticket Pesagem"), "Visualizar na tela");
    }
    // 2. the file of the clerk's own folder, one down the list
    {
        TicketPrinter p;
        p.setTitle("Ticket Pesagem");
        captions(p);
        p.setPageLength(36);
        p.open();
        Seen seen;
        inSetup(seen, {Qt::Key_Down, Qt::Key_Return});
        ASSERT_TRUE(p.setup());
        EXPECT_EQ(p.destination(), file);
        printTicket(p);
        EXPECT_TRUE(p.close());
        EXPECT_EQ(p.outcome(), TicketPrinter::Outcome::Printed);
        const escpread::Decoded d = escpread::decode(readFile(file));
        EXPECT_TRUE(d.problems.empty());
        ASSERT_EQ(d.pages.size(), 1u);
        EXPECT_EQ(d.pages[0], p.pages()[0]);
        EXPECT_EQ(readFile(file + ".txt"), print::pagesText(p.pages()) + "\n");
        for (const std::string& f : {folder, file, file + ".txt"}) {
            struct stat st {};
            ASSERT_EQ(::lstat(f.c_str(), &st), 0) << f;
            EXPECT_EQ(st.st_mode & 0777, f == folder ? 0700u : 0600u) << f;
        }
    }
}

// The setup dialog as it appears and a ticket as it comes out of the printer, written to
// TALVO_SCREENSHOT_DIR for a person to look at (to the temporary folder when not set).
TEST_F(TicketPrinting, PicturesOfTheSetupDialogAndATicket) {
    const char* asked = std::getenv("TALVO_SCREENSHOT_DIR");
    const std::string dir = asked ? std::string(asked) : ::testing::TempDir();
    TicketPrinter p;
    captions(p);
    p.setPageLength(36);
    p.open();
    printTicket(p);
    EXPECT_TRUE(p.pages()[0].savePicture(dir + "/ticket_page.png"));

    // The dialog exactly as the ticket asks for it.
    ui::PrinterSetup s;
    dialogs_.printerSetupAnswer([&](ui::PrinterSetup& offered) {
        s = offered;
        return false;
    });
    p.setup();
    ui::QtDialogs qt;
    std::string title;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        title = w->windowTitle().toStdString();
        EXPECT_TRUE(ui::renderToPng(w, dir + "/ticket_setup.png"));
        w->close();
    });
    EXPECT_FALSE(qt.printerSetup(s));
    EXPECT_EQ(title, "Impressora do ticket");
    EXPECT_FALSE(p.close());
}

} // namespace

} // namespace TicketPrinterTest
