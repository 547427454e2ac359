/*
 * Builds a complete cupsd setup in a fresh folder, runs the daemon as a child process and reads
 * results back from plain files. The constructor lays out the folders, writes the backend and the
 * configuration, starts cupsd and returns once its socket accepts a connection. From then on the
 * backend script and this class meet in the "out" folder: the script appends a job's bytes and
 * then a line to the ".jobs" file, and waitForJobs() polls that count before it reads the bytes.
 * The destructor stops the daemon before it removes the folder.
 */
#include "tests/support/PrivateCups.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <QtCore/QDir>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cups {

namespace {

// The backend: called with no arguments it announces itself; for a job it appends the bytes
// (the spool file, or standard input) to the file of its device URI, then one line to the
// file's ".jobs" list. Mode 700 makes cupsd run it as root, so it may write anywhere.
const char* kBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct talvofile "Unknown" "File for tests"'; exit 0; fi
out=${DEVICE_URI#talvofile:}
if [ -n "$6" ]; then cat "$6" >> "$out" || exit 1; else cat >> "$out" || exit 1; fi
echo "$1" >> "$out.jobs"
exit 0
)";

// The stream is closed before the check, so that a write failing at the last flush is noticed too.
void writeFile(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    f.close();
    if (!f) throw std::runtime_error("cannot write " + path);
    ::chmod(path.c_str(), mode);
}

// A file that does not exist reads as empty, which is what a queue without jobs looks like to
// output() and jobsDone().
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Binds to port 0, so the kernel picks a free port, and asks which one it was. The port is
// released again before cupsd takes it, so it is free at this moment but not reserved.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    if (!port) throw std::runtime_error("no free port on 127.0.0.1");
    return port;
}

// A successful connection shows that cupsd is listening; the socket file's mere presence would
// not.
bool answers(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The copy stops one byte short of the array, and `a` starts zeroed, so the path stays
    // terminated.
    socketPath.copy(a.sun_path, sizeof a.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

} // namespace

PrivateCups::PrivateCups(std::vector<Queue> queues) {
    char tmpl[] = "/tmp/talvo-cups-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("cannot make the CUPS folder");
    dir_ = tmpl;
    ::chmod(dir_.c_str(), 0755); // the daemon's user walks through it
    // Parents come before their children, since mkdir makes one level at a time.
    for (const char* sub : {"/etc", "/bin", "/bin/backend", "/bin/daemon", "/bin/filter", "/state", "/cache", "/spool",
                            "/spool/tmp", "/log", "/out"})
        ::mkdir((dir_ + sub).c_str(), 0755);
    ::symlink("/usr/lib/cups/daemon/cups-exec", (dir_ + "/bin/daemon/cups-exec").c_str());
    writeFile(dir_ + "/bin/backend/talvofile", kBackend, 0700);

    // cupsd will not run its jobs as root: as root the daemon works as "lp", which then owns
    // the folders it writes; otherwise it is the user running the tests.
    std::string user = "lp", group = "lp", systemGroup = "root";
    if (::geteuid() == 0) {
        const passwd* pw = ::getpwnam("lp");
        if (!pw) throw std::runtime_error("no user lp for cupsd");
        // The "etc" and "bin" folders stay with root; those handed over are the ones for state,
        // spool, logs and output.
        for (const char* sub : {"/state", "/cache", "/spool", "/spool/tmp", "/log", "/out"})
            if (::chown((dir_ + sub).c_str(), pw->pw_uid, pw->pw_gid) != 0)
                throw std::runtime_error("cannot hand the CUPS folders to lp");
    } else {
        const passwd* pw = ::getpwuid(::geteuid());
        const struct group* gr = ::getgrgid(::getegid());
        // The numeric ids may have no name on this system, hence the fallback names.
        user = pw ? pw->pw_name : "nobody";
        group = gr ? gr->gr_name : "nogroup";
        systemGroup = group;
    }

    port_ = freePort();
    socket_ = dir_ + "/cups.sock";
    writeFile(dir_ + "/etc/cups-files.conf",
              "User " + user + "\nGroup " + group + "\nSystemGroup " + systemGroup + "\nServerRoot " + dir_ +
                  "/etc\nServerBin " + dir_ + "/bin\nDataDir /usr/share/cups\nStateDir " + dir_ + "/state\nCacheDir " +
                  dir_ + "/cache\nRequestRoot " + dir_ + "/spool\nTempDir " + dir_ + "/spool/tmp\nAccessLog " + dir_ +
                  "/log/access_log\nErrorLog " + dir_ + "/log/error_log\nPageLog " + dir_ +
                  "/log/page_log\nFileDevice No\nSandboxing Relaxed\n",
              0644);
    writeFile(dir_ + "/etc/cupsd.conf",
              "Listen 127.0.0.1:" + std::to_string(port_) + "\nListen " + socket_ +
                  "\nBrowsing No\nBrowseLocalProtocols none\nDefaultShared No\nWebInterface No\n"
                  "LogLevel info\nMaxLogSize 0\n<Location />\n  Order allow,deny\n  Allow all\n"
                  "</Location>\n",
              0644);
    std::string printers;
    // The device URI ties three places together: for the queue "ticket" it ends in
    // /out/ticket.bin, the backend strips "talvofile:" to get that path, and output() and
    // jobsDone() build the same path again. Change one and the others must follow.
    for (const Queue& q : queues)
        printers += "<Printer " + q.name + ">\nInfo " + q.name + "\nDeviceURI talvofile:" + dir_ + "/out/" + q.name +
                    ".bin\nState Idle\nAccepting " + (q.accepting ? "Yes" : "No") + "\nShared No\n</Printer>\n";
    writeFile(dir_ + "/etc/printers.conf", printers, 0600);

    cupsd_ = std::make_unique<QProcess>();
    cupsd_->setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before cupsd replaces it. The kernel sends the signal when the thread that
    // started the child ends, so make the server on a thread that outlives its use.
    cupsd_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    cupsd_->start(QStringLiteral("/usr/sbin/cupsd"),
                  {QStringLiteral("-f"), QStringLiteral("-c"), QString::fromStdString(dir_ + "/etc/cupsd.conf"),
                   QStringLiteral("-s"), QString::fromStdString(dir_ + "/etc/cups-files.conf")});
    QDeadlineTimer deadline(15000);
    while (!answers(socket_)) {
        if (cupsd_->state() == QProcess::NotRunning || deadline.hasExpired())
            throw std::runtime_error("cupsd did not start: " + cupsd_->readAll().toStdString() + errorLog());
        QThread::msleep(20);
    }
}

// Asks cupsd to end and kills it after ten seconds; the folder goes last, so that the daemon is
// not still writing into it. Setting TALVO_KEEP_CUPS, even to an empty value, keeps the folder for
// a look at the logs.
PrivateCups::~PrivateCups() {
    if (cupsd_ && cupsd_->state() != QProcess::NotRunning) {
        cupsd_->terminate();
        if (!cupsd_->waitForFinished(10000)) cupsd_->kill();
        cupsd_->waitForFinished(2000);
    }
    if (!dir_.empty() && !std::getenv("TALVO_KEEP_CUPS")) {
        QDir(QString::fromStdString(dir_)).removeRecursively();
    }
}

std::string PrivateCups::output(const std::string& queue) const { return readFile(dir_ + "/out/" + queue + ".bin"); }

int PrivateCups::jobsDone(const std::string& queue) const {
    const std::string jobs = readFile(dir_ + "/out/" + queue + ".bin.jobs");
    int n = 0;
    // Counting line ends leaves out a line that is still being written.
    for (char c : jobs) n += c == '\n';
    return n;
}

// `jobs` counts from the server's start, not from this call: after waiting for a first job, wait
// for the second with 2. The result likewise holds the bytes of all jobs so far.
std::string PrivateCups::waitForJobs(const std::string& queue, int jobs, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (jobsDone(queue) < jobs) {
        if (deadline.hasExpired())
            throw std::runtime_error("queue " + queue + " finished " + std::to_string(jobsDone(queue)) + " of " +
                                     std::to_string(jobs) + " jobs; cupsd log:\n" + errorLog());
        QThread::msleep(20);
    }
    return output(queue);
}

std::string PrivateCups::errorLog() const { return readFile(dir_ + "/log/error_log"); }

} // namespace cups
