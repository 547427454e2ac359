#pragma once
// A private CUPS server for a test program, started the way scripts/pg starts PostgreSQL: its
// own cupsd.conf and cups-files.conf, state, spool and log folders in a fresh folder under the
// temporary directory, listening on 127.0.0.1 (a free port) and on a Unix socket; no browsing,
// no sharing. It stops when the object goes (and dies with the test program).
//
// Each queue is raw (no filters) on a backend of our own that appends the job's bytes to a file
// of its own and then notes the job as done, so a test reads back exactly what reached the
// "printer". Queues are given at start; one may be set not to accept jobs.
//
//   cups::PrivateCups server({{"ticket"}, {"closed", false}});
//   setenv("CUPS_SERVER", server.server().c_str(), 1);  // before the first CUPS call
//   ... print to "ticket" ...
//   std::string bytes = server.waitForJobs("ticket", 1);
#include <QtCore/QProcess>

#include <memory>
#include <string>
#include <vector>

namespace cups {

struct Queue {
    std::string name;
    bool accepting = true;
};

class PrivateCups {
public:
    // Starts cupsd and waits until it answers; throws std::runtime_error with its error log
    // when it does not come up.
    explicit PrivateCups(std::vector<Queue> queues);
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // What CUPS_SERVER takes: the server's socket.
    const std::string& server() const { return socket_; }
    int port() const { return port_; }
    const std::string& folder() const { return dir_; }
    // The bytes that reached the queue's printer so far.
    std::string output(const std::string& queue) const;
    // Waits (up to `timeoutMs`) until the queue's printer has finished `jobs` jobs in all and
    // returns its bytes; throws std::runtime_error when they do not come.
    std::string waitForJobs(const std::string& queue, int jobs, int timeoutMs = 15000) const;
    int jobsDone(const std::string& queue) const;
    // The server's error log (for failure messages).
    std::string errorLog() const;

private:
    std::string dir_, socket_;
    int port_ = 0;
    std::unique_ptr<QProcess> cupsd_;
};

} // namespace cups
