/*
 * Classifies a destination text and delivers a finished job to it. Destination::parse picks the
 * kind, and send switches on it to reach a CUPS queue, a character device or a plain file, each
 * path reporting failure as a Portuguese sentence for the user. readiness switches on the same
 * kinds to probe the destination without transferring the job. Queue access shares connectServer,
 * queueRefusal and serverError, the last of which reads the error state CUPS keeps from its latest
 * call.
 */
#include "platform/print/PrintDestination.h"

#include <QtCore/QString>
#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/rtl/Strings.h"

namespace print {

// The order of the tests matters: a text with a '/' must be ruled out as a queue before the path
// tests run. After trimming, "laser" is a queue, "/dev/usb/lp0" a device and "/tmp/t.prn" a file.
// The device test looks for "/dev/" at the very start only, so "/home/dev/x" is a file.
Destination Destination::parse(std::string_view text) {
    Destination d;
    d.target = rtl::Trim(text);
    if (d.target.empty())
        d.kind = Kind::None;
    else if (QString::fromStdString(d.target).compare(QLatin1String(kPreviewDestination), Qt::CaseInsensitive) == 0)
        d.kind = Kind::Preview;
    else if (d.target.find('/') == std::string::npos)
        d.kind = Kind::Queue;
    else if (d.target.rfind("/dev/", 0) == 0)
        d.kind = Kind::Device;
    else
        d.kind = Kind::File;
    return d;
}

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Writes everything to a non-blocking descriptor, waiting for room until the deadline.
bool writeAll(int fd, const std::string& bytes, int timeoutMs, std::string& why) {
    // One deadline covers the whole job, not each write. The steady clock keeps a change of the
    // system time from stretching or cutting it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            // A write may take only part: if 400 of 1000 bytes go, the next one starts at offset
            // 400.
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            why = std::strerror(errno);
            return false;
        }
        // Reached only when the descriptor had no room, so the deadline is never looked at while
        // bytes keep flowing.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            why = "tempo esgotado";
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        // A poll that times out or is interrupted is no error here; the loop tries the write again
        // and the deadline check decides.
        if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
            why = std::strerror(errno);
            return false;
        }
    }
    return true;
}

SendResult toDevice(const std::string& path, const std::string& bytes, int timeoutMs) {
    SendResult r;
    // O_NONBLOCK keeps both the open and the later writes from hanging on a printer that is not
    // ready, which is what lets writeAll enforce its timeout. O_NOCTTY stops a serial line from
    // becoming the process's controlling terminal.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved first because building the message can change it.
        const int e = errno;
        r.error = e == ENOENT ? "A impressora " + quoted(path) + " não foi encontrada."
                              : "A impressora " + quoted(path) + " não está disponível: " + std::strerror(e) + ".";
        return r;
    }
    // Printers are character devices; a disk or a plain file under /dev is no place for a job,
    // and neither are the memory devices (/dev/null, /dev/zero, /dev/full...), which swallow a
    // ticket that would then count as printed.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || major(st.st_rdev) == 1) {
        ::close(fd);
        r.error = quoted(path) + " não é um dispositivo de impressora.";
        return r;
    }
    // A printer on a serial line (or a pseudo-terminal) must get the bytes as they are: no
    // line-feed translation, no flow characters taken out.
    termios t{};
    if (::isatty(fd) && ::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    std::string why;
    const bool written = writeAll(fd, bytes, timeoutMs, why);
    // A failed close after a full write still counts as a failure. When the write itself failed,
    // its own reason is kept.
    if (::close(fd) != 0 && written) why = std::strerror(errno);
    if (written && why.empty())
        r.ok = true;
    else
        r.error = "A impressora " + quoted(path) + " não recebeu o ticket: " + why + ".";
    return r;
}

SendResult toFile(const std::string& path, const std::string& bytes) {
    SendResult r;
    // Not blocking: a named pipe with no reader is refused at once rather than hanging. Never
    // through a link: a link planted at the path would make the ticket overwrite its target.
    // Emptied only once it is known to be a plain file of one name.
    struct stat st {};
    // lstat looks at the link itself where stat would follow it. It fails harmlessly when the file
    // does not exist yet, and the open below creates it.
    const bool link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    // O_NOFOLLOW covers a link that appears between the lstat and this open; the open then fails
    // with ELOOP and gets the same message. There is no O_TRUNC, because truncating here would
    // empty the file before the checks below.
    const int fd =
        link ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    std::string why;
    if (link) {
        why = "o caminho é um link, e um link não é seguido";
    } else if (fd < 0) {
        why = errno == ELOOP ? "o caminho é um link, e um link não é seguido" : std::strerror(errno);
    } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "não é um arquivo comum";
        ::close(fd);
    } else if (st.st_nlink != 1) {
        why = "o arquivo tem outros nomes (links), e um link não é seguido";
        ::close(fd);
    } else if (::ftruncate(fd, 0) != 0) {
        why = std::strerror(errno);
        ::close(fd);
    } else {
        // A timeout of 0 still writes everything, since writeAll consults the deadline only after
        // a write that found no room.
        writeAll(fd, bytes, 0, why); // a plain file never makes it wait
        if (::close(fd) != 0 && why.empty()) why = std::strerror(errno);
    }
    // An empty `why` is the success signal for the whole chain above, so each failing branch has
    // to fill it.
    if (why.empty())
        r.ok = true;
    else
        r.error = "Não foi possível gravar o ticket no arquivo " + quoted(path) + ": " + why + ".";
    return r;
}

http_t* connectServer() {
    // Connects in blocking mode and gives up after 10000 ms. The caller owns the connection and
    // must close it with httpClose; a null result means there was no connection.
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr);
}

std::string serverError(const std::string& queue) {
    // Reads the status left by the latest CUPS call, so it must run before any other CUPS request
    // replaces it.
    const ipp_status_t st = cupsLastError();
    const std::string detail = cupsLastErrorString() ? cupsLastErrorString() : "";
    if (st == IPP_STATUS_ERROR_NOT_FOUND)
        return "A impressora " + quoted(queue) + " não existe no servidor de impressão.";
    if (st == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
        return "A impressora " + quoted(queue) + " não está aceitando trabalhos.";
    return "A impressora " + quoted(queue) + " recusou o ticket: " + detail;
}

// Whether the queue exists and takes jobs; the reason when not. Asked before the job is made
// so that the person at the scale reads what is wrong rather than a transport error.
std::string queueRefusal(http_t* http, const std::string& queue) {
    char uri[HTTP_MAX_URI];
    // The URI only names the printer inside the request; the request itself travels over `http`.
    // The assembling call also percent-encodes characters of the queue name that a URI cannot
    // hold.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-is-accepting-jobs");
    // cupsDoRequest frees the request, so only the response is deleted below.
    ipp_t* response = cupsDoRequest(http, request, "/");
    std::string refusal;
    // IPP_STATUS_OK_CONFLICTING is the upper bound of the statuses taken as success here; anything
    // above it becomes a refusal.
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        refusal = serverError(queue);
    } else {
        ipp_attribute_t* a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        // A server that leaves the attribute out is taken as accepting; creating the job will show
        // otherwise.
        if (a && !ippGetBoolean(a, 0)) refusal = "A impressora " + quoted(queue) + " não está aceitando trabalhos.";
    }
    ippDelete(response);
    return refusal;
}

// Runs connect, ask, create job, start document, write, finish, in that order. r.error holds the
// refusal or stays empty, and the connection is closed on each way out once it was made.
SendResult toQueue(const std::string& queue, const std::string& bytes, const std::string& title) {
    SendResult r;
    http_t* http = connectServer();
    if (!http) {
        r.error =
            "O servidor de impressão (" + std::string(cupsServer()) + ") não respondeu; o ticket não foi impresso.";
        return r;
    }
    r.error = queueRefusal(http, queue);
    if (r.error.empty()) {
        const int job = cupsCreateJob(http, queue.c_str(), title.c_str(), 0, nullptr);
        if (job <= 0) {
            r.error = serverError(queue);
        } else if (cupsStartDocument(http, queue.c_str(), job, title.c_str(), CUPS_FORMAT_RAW, 1) !=
                       HTTP_STATUS_CONTINUE ||
                   cupsWriteRequestData(http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE ||
                   cupsFinishDocument(http, queue.c_str()) != IPP_STATUS_OK) {
            // The error text is taken before the cancel, which would overwrite the CUPS status.
            // Cancelling keeps a half-sent ticket from staying in the queue.
            r.error = serverError(queue);
            cupsCancelJob2(http, queue.c_str(), job, 0);
        } else {
            r.ok = true;
        }
    }
    httpClose(http);
    return r;
}

} // namespace

SendResult send(const Destination& d, const std::string& bytes, const std::string& title, int deviceTimeoutMs) {
    switch (d.kind) {
    case Destination::Kind::Queue: return toQueue(d.target, bytes, title);
    // The timeout applies to devices alone; queues use the connection's own limit.
    case Destination::Kind::Device: return toDevice(d.target, bytes, deviceTimeoutMs);
    case Destination::Kind::File: return toFile(d.target, bytes);
    case Destination::Kind::Preview: return {false, "O ticket é mostrado na tela, não enviado a uma impressora."};
    case Destination::Kind::None: break;
    }
    return {false, "Nenhuma impressora foi escolhida; o ticket não foi impresso."};
}

std::string readiness(const Destination& d) {
    switch (d.kind) {
    case Destination::Kind::Queue: {
        http_t* http = connectServer();
        if (!http) return "O servidor de impressão (" + std::string(cupsServer()) + ") não respondeu.";
        std::string why = queueRefusal(http, d.target);
        httpClose(http);
        return why;
    }
    case Destination::Kind::Device: {
        // Opens with the same flags as toDevice, so a missing or busy device fails here in the
        // same way. Nothing is written.
        const int fd = ::open(d.target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            return e == ENOENT ? "A impressora " + quoted(d.target) + " não foi encontrada."
                               : "A impressora " + quoted(d.target) + " não está disponível: " + std::strerror(e) + ".";
        }
        struct stat st {};
        const bool character = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
        ::close(fd);
        return character ? std::string() : quoted(d.target) + " não é um dispositivo de impressora.";
    }
    case Destination::Kind::File: {
        struct stat st {};
        if (::stat(d.target.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode))
                return "Não foi possível gravar o ticket no arquivo " + quoted(d.target) + ": não é um arquivo comum.";
            if (::access(d.target.c_str(), W_OK) != 0)
                return "Não foi possível gravar o ticket no arquivo " + quoted(d.target) + ": " + std::strerror(errno) +
                       ".";
            return {};
        }
        const auto slash = d.target.rfind('/');
        // For a file that does not exist yet, its folder is what counts: "/tmp/t.prn" gives
        // "/tmp", while "/t.prn" has its slash at 0 and gives "/".
        const std::string folder = slash == 0 ? std::string("/") : d.target.substr(0, slash);
        // Creating an entry in a folder needs both write and search permission.
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            return "Não foi possível gravar o ticket no arquivo " + quoted(d.target) + ": " + std::strerror(errno) +
                   ".";
        return {};
    }
    case Destination::Kind::Preview: return {};
    case Destination::Kind::None: break;
    }
    return "Nenhuma impressora foi escolhida.";
}

std::vector<std::string> printQueues() {
    std::vector<std::string> names;
    http_t* http = connectServer();
    if (!http) return names;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    if (ipp_t* response = cupsDoRequest(http, request, "/")) {
        // The response holds one group per printer, each with its own printer-name, so the search
        // continues from the last match instead of reading several values of one attribute. The
        // strings belong to the response and are copied before it is deleted.
        for (ipp_attribute_t* a = ippFindAttribute(response, "printer-name", IPP_TAG_NAME); a;
             a = ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME))
            names.emplace_back(ippGetString(a, 0, nullptr));
        ippDelete(response);
    }
    httpClose(http);
    return names;
}

} // namespace print
